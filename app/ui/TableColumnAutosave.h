#pragma once
// Keeps a table's column order and widths in the user settings under an autosave name: saved
// whenever the user drags a column to another place or to another width, put back by restore()
// (at once when made, and again whenever the table's owner rebuilt its columns). Columns are known
// by the identifier their model answers for ArrayTableModel::ColumnIdentifierRole in the
// horizontal header (the title when it answers none), so shown, hidden or added columns keep their own
// widths. Columns without a saved entry keep their place and width; fixed-size columns keep their width.
//
// Stored as a list, in the columns' order, of maps with "identifier" and "width"; entries of
// columns not shown at the time of saving are kept behind them. Anything else stored under the
// name is ignored.

#include <QObject>
#include <QPointer>
#include <QString>

class QHeaderView;

class TableColumnAutosave final : public QObject {
    Q_OBJECT
public:
    // Lets the user move the header's sections. The header owns the autosave.
    TableColumnAutosave(QHeaderView *header, const QString &autosaveName);
    ~TableColumnAutosave() override;

    const QString &autosaveName() const { return m_autosaveName; }

    void restore();
    void save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString identifierOfSection(int logical) const;

    QPointer<QHeaderView> m_header;
    // By address alone: while the header is destroyed its viewport still sends events here.
    const QObject *m_headerViewport = nullptr;
    QString m_autosaveName;
    bool m_pressed = false; // a mouse button is down on the header
    bool m_changed = false; // and the columns moved or changed width since
    bool m_restoring = false;
};
