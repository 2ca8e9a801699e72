#pragma once
// The main window of the sample document with an ancestor chart in it: the persons and families
// the chart tests start from, opening a chart pane, and clicking a box's command button.

#include "tests/support/SampleDocumentWindow.h"

#include <QString>

class AncestorChartBox;
class AncestorChartPane;
class Family;
class ManagedObject;
class Person;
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
    // Clicks the command button of the box in the chart view and answers the button of that name
    // in the command list that opened.
    QPushButton *commandButton(AncestorChartPane *pane, AncestorChartBox &box, const QString &name);
    static void settle();
    static int boxCount(AncestorChartPane *pane);
};
