#pragma once
// One ancestor in the ancestor chart: the person's table (the family's events in the woman's box
// only, so a couple's events show once), coloured as man or woman, and the commands that open the
// person's other charts and editor or number the person's ancestors.

#include "charts/views/AncestorChartBox.h"

class AncestorChartPersonBox final : public AncestorChartBox {
public:
    // Made on the layer with its content and all its ancestors; not yet in the layer. The heights
    // are left to whoever lays the boxes out (ChartBox::fitHeights).
    static std::shared_ptr<AncestorChartPersonBox> make(Drawplane *layer, Person *person, Family *family,
                                                        int level, AncestorChartPane *pane);

    AncestorChartPersonBox(AncestorChartPane *pane = nullptr, Person *person = nullptr,
                           Family *family = nullptr, int level = 0);

    Person *personObject() const { return m_person; }
    Family *familyObject() const { return m_family; }

    void generateContent() override;
    void generateSubObjects() override;
    void setConnectionLineParameters(ChartLine &line, AncestorChartBox &box, Family *family) override;
    bool canShowChartBoxOptions() const override { return true; }
    void generateWidget(ChartBoxOptionsWidget &widget) override;
    QStringList archiveClasses() const override;

    // The commands.
    void jumpToPane(const QString &paneName);
    // Numbers the person 1 and the ancestors after, as one undo step, and rebuilds the chart.
    void generateKekule();

private:
    Person *m_person = nullptr; // the context keeps deleted objects allocated while it lives
    Family *m_family = nullptr;
};
