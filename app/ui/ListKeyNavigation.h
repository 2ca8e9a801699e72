#pragma once
// Home and End in every table of the program go to the first and the last row, as lists do on any
// Linux desktop (a table view's own Home and End move between the columns of one row). One filter
// on the application serves the lists of the panes, the sheets and the start window alike.

#include <QObject>

class QAbstractItemView;

class ListKeyNavigation final : public QObject {
    Q_OBJECT
public:
    // Installs the one filter on the running application; later calls change nothing.
    static void install();
    // Makes the first (or the last) row current and selected, keeping the current column; false
    // when the view shows no rows.
    static bool goToEnd(QAbstractItemView *view, bool last);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
