#pragma once
// The bottom bar of the capture sheets' interfaces: their buttons in a row, each titled from the
// media strings and found by its object name; a button without a name stands for the stretch
// between the left and the right group.

#include <QList>

class QWidget;

namespace RecordSheetBar {

struct Button {
    const char *name; // nullptr: the stretch
    const char *titleKey;
};

// Adds the bar ("bottomBarContentView") to the interface's top-level widget.
QWidget *build(QWidget *holder, int width, const QList<Button> &buttons);

} // namespace RecordSheetBar
