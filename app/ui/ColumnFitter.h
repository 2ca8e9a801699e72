#pragma once
// Sizes the text columns of a table to their content within the table's width, for as long as the
// user has not sized them: each text column (one the user may resize) gets what its title and its
// visible rows need; when together they need more than there is, the widest give up width until
// they fit; width left over goes to the widest. Columns of a fixed size (icons) keep theirs. Fits
// again when the rows, their values or the table's width change.
//
// A column the user drags to a width turns fitting off for the table, and so do widths the user
// settings hold under the table's autosave name (TableColumnAutosave): the user's widths win. The
// table owns the fitter.

#include <QObject>
#include <QPointer>
#include <QString>

class QTableView;

class ColumnFitter final : public QObject {
    Q_OBJECT
public:
    explicit ColumnFitter(QTableView *table, QString autosaveName = {});
    ~ColumnFitter() override;

    // Fits now (when fitting is on and the table shows); changes ask for a fit on the next pass of
    // the event loop.
    void fit();
    bool isFitting() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleFit();

    QPointer<QTableView> m_table;
    // Told apart by address alone: while the table is destroyed its viewports still send events
    // here, and by then it is no longer a table to ask for them.
    const QObject *m_tableViewport = nullptr;
    const QObject *m_headerViewport = nullptr;
    QString m_autosaveName;
    bool m_userSized = false;
    bool m_headerPressed = false;
    bool m_resizing = false;
    bool m_scheduled = false;
};

// Shows in the table's header the order its list is sorted by (the array controller's first sort
// key), as the user last chose it; nothing for a key no column shows.
void showSortOrderInHeader(QTableView *table);
