#pragma once
// The main window of the sample document with an ancestor chart in it: the persons and families
// the chart tests start from, opening a chart pane, and clicking a box's command button.

#include "tests/support/SampleDocumentWindow.h"

#include "drawing/objects/Drawplane.h"

#include <QList>
#include <QString>

#include <vector>

class AncestorChartBox;
class AncestorChartPane;
class BaseChartFunctionPaneController;
class ChartBox;
class Family;
class ManagedObject;
class ObjectContext;
class Person;
class SavedChart;
class QPushButton;

class ChartWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override;
    void TearDown() override;

    // The person of the sample with the most ancestors within four generations.
    Person *personWithAncestors();
    // A family with both partners and at least one child whose partners have parents.
    Family *familyWithChildrenAndAncestors();
    // Appends the chart of the object ("personObject" or "familyObject"; none for nullptr) to the
    // path and answers it once it is on screen.
    AncestorChartPane *openChart(const QString &key, ManagedObject *object);
    // The same for a chart pane of that name.
    BaseChartFunctionPaneController *openPane(const QString &paneName, const QString &key,
                                              ManagedObject *object);
    // New records of the document, for charts of a known shape.
    Person *makePerson(const QString &firstName, const QString &lastName, bool female,
                       const QString &birthDate = {});
    Family *makeFamily(Person *man, Person *woman, const QList<Person *> &children);
    // Clicks the command button of the box in the chart view and answers the button of that name
    // in the command list that opened.
    QPushButton *commandButton(BaseChartFunctionPaneController *pane, ChartBox &box, const QString &name);
    static void settle();
    // The saved charts of the context that are not deleted.
    static QList<SavedChart *> savedCharts(ObjectContext &context);
    static int boxCount(AncestorChartPane *pane);
};

// The drawables of class T in the layer, in drawing order.
template <typename T> std::vector<T *> objectsOf(const Drawplane &layer)
{
    std::vector<T *> found;
    for (const GraphicsObjectPtr &object : layer.objects()) {
        if (auto *typed = dynamic_cast<T *>(object.get()))
            found.push_back(typed);
    }
    return found;
}
