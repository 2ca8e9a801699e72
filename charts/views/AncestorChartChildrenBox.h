#pragma once
// The root box of a family's ancestor chart: the tables of the family's children, oldest first,
// in the children's colour; the partners' boxes are its parents.

#include "charts/views/AncestorChartBox.h"

class AncestorChartChildrenBox final : public AncestorChartBox {
public:
    // With its content and the partners' boxes, the heights not yet fitted (see the person box).
    static std::shared_ptr<AncestorChartChildrenBox> make(Drawplane *layer, Family *family,
                                                          AncestorChartPane *pane);

    explicit AncestorChartChildrenBox(AncestorChartPane *pane = nullptr, Family *family = nullptr);

    Family *familyObject() const { return m_family; }
    void generateContent() override;
    void generateSubObjects() override;
    QStringList archiveClasses() const override;

private:
    Family *m_family = nullptr;
};
