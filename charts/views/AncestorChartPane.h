#pragma once
// The ancestor chart of a person ("personObject") or of both partners of a family ("familyObject",
// whose children fill the root box): person boxes joined by lines, growing to the right
// (alignment 0) or in generation rows downwards (alignment 1).

#include "charts/views/BaseChartFunctionPaneController.h"

#include <QSet>

class AncestorChartBox;
class Family;
class Person;

class AncestorChartPane final : public BaseChartFunctionPaneController {
    Q_OBJECT
public:
    explicit AncestorChartPane(std::shared_ptr<FunctionPaneDescription> description);
    ~AncestorChartPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString chartDisplayName() const override;
    QString nibName() const override;
    QVariant defaultValueForKey(const QString &key) const override;

    void rebuild() override;
    AncestorChartBox *rootBox() const { return m_rootBox.get(); }
    double largestNonChildBoxHeight() const { return m_largestNonChildBoxHeight; }
    Person *personObject() const;
    Family *familyObject() const;

    // While a chart is built: the generations it shows and whether another box may be made for
    // the person (the budget of boxes, and no person twice on one way down to the root).
    int generationsCount() const { return m_generations; }
    bool mayMakeBoxForPerson(const Person *person) const;
    void enterPerson(const Person *person);
    void leavePerson(const Person *person);

protected:
    QWidget *buildOptionsView() override;

private:
    void layOut(int alignment);

    std::shared_ptr<AncestorChartBox> m_rootBox;
    double m_largestNonChildBoxHeight = 0;
    int m_generations = 10;
    int m_boxesLeft = 0;
    QSet<const Person *> m_path;
};
