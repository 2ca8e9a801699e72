#pragma once
// The preference pane of the ordered date-format list ("dateFormatsV6") with which the date parser
// reads the free-text dates: a table of the patterns (row number, pattern, today's date in it),
// reordered by dragging a row, edited in place, with add, remove and standard buttons.
//
// Every edit writes the list through to the setting, which empties the parser's cache and posts
// "DateFormatsChanged"; the open documents re-date their events once a burst of edits pauses.

#include "app/preferences/PreferencePaneDateFormatsTableView.h"
#include "auxiliary/VexPreferencePane.h"

#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QVariantList>

#include <functional>

class QAbstractTableModel;
class QMimeData;

class PreferencePaneDateFormats final : public VexPreferencePane {
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("PreferencePaneDateFormats"); }
    static QString nibFileName() { return QStringLiteral("PreferencePaneDateFormats.nib"); }
    static QString dateIndexPasteboardType() { return QStringLiteral("dateIndex"); }
    // Registers the pane class and the builder of its interface.
    static void registerPane();
    // What "today" is for the sample column (tests pin it); the current time by default.
    static void setClock(std::function<QDateTime()> clock);

    PreferencePaneDateFormats();
    ~PreferencePaneDateFormats() override;

    void loadNib() override;

    PreferencePaneDateFormatsTableView *dateTableView() const { return m_dateTableView; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *standardButton() const { return m_standardButton; }
    const QVariantList &dateFormats() const { return m_dateFormats; }

    // Replaces the working list with the setting when it has a value.
    void readArrayFromPrefs();
    // Writes the list to the setting and empties the parser's cache.
    void setArrayToPrefs();
    // Appends "yyyy".
    void add();
    // Removes the selected row; nothing without a selection.
    void remove();
    // Restores the standard list.
    void setStandard();

    // The table's data by column identifier ("rowIndex", "formatString", "sample"); an invalid
    // value for any other column or a row out of range.
    QVariant objectValue(const QString &columnIdentifier, int row) const;
    // A new pattern typed into the "formatString" column of the row.
    void setObjectValue(const QVariant &value, const QString &columnIdentifier, int row);

    // The drag of a row: the pasteboard type "dateIndex" with the row as decimal text.
    static QMimeData *pasteboardDataForRow(int row);
    // Moves the dragged entry so that it stands before the entry shown at dropRow (at the end for a
    // drop below the last row); false when the data holds no valid row.
    bool acceptDrop(const QMimeData *data, int dropRow);

    // The builder of the pane's interface file.
    QWidget *buildInterface();

private:
    void awakeFromNib();
    void reloadTable();
    void tableViewSelectionDidChange();

    QVariantList m_dateFormats;
    QPointer<PreferencePaneDateFormatsTableView> m_dateTableView;
    QPointer<QPushButton> m_addButton;
    QPointer<QPushButton> m_removeButton;
    QPointer<QPushButton> m_standardButton;
    QAbstractTableModel *m_model = nullptr; // owned by the pane (QObject child)
};
