#pragma once
// The toolbar's customisation: a palette of the items the toolbar may hold (the allowed items,
// flexible space, space and separator) and a strip of the toolbar's items in their order. An item
// dragged from the palette goes where it is dropped in the strip (an item the toolbar holds already
// moves there; spaces and separators may come any number of times), items dragged within the strip
// change places, and an item dragged back onto the palette leaves the toolbar. The buttons do the
// same from the keyboard. Every change is stored at once, so every main window shows it while the
// dialog is open. Window-modal over its main window; deletes itself when closed.

#include <QDialog>
#include <QListWidget>
#include <QStringList>

class QMimeData;
class QPushButton;

// One of the dialog's two lists; drags carry item identifiers (and, from the strip, its row).
class ToolbarItemList final : public QListWidget {
    Q_OBJECT
public:
    static QString mimeType(); // "application/x-arborly-toolbar-item"

    ToolbarItemList(bool isStrip, QWidget *parent);
    bool isStrip() const { return m_isStrip; }
    // The drag data of the items of the rows.
    QMimeData *mimeDataForRows(const QList<int> &rows) const;
    // The row before which a drop at the position inserts (the count for the end).
    int insertionRowAt(QPoint position) const;

Q_SIGNALS:
    // A drop of items (from the palette, or from the strip with their rows) before the row.
    void itemsDropped(const QStringList &identifiers, const QList<int> &fromStripRows, int beforeRow);

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
    QStringList mimeTypes() const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_isStrip;
};

class ToolbarCustomisationDialog final : public QDialog {
    Q_OBJECT
public:
    // The palette offers the identifiers given, in their order.
    ToolbarCustomisationDialog(QWidget *window, const QStringList &paletteIdentifiers);

    ToolbarItemList *palette() const { return m_palette; }
    ToolbarItemList *strip() const { return m_strip; }
    // The strip's identifiers, in order.
    QStringList stripIdentifiers() const;

    // The edits behind the drops and the buttons; each stores the new item list.
    // Puts the identifiers before the row (an item of the toolbar moves; spaces and separators are
    // added), or moves the strip's rows there.
    void place(const QStringList &identifiers, const QList<int> &fromStripRows, int beforeRow);
    void removeRows(const QList<int> &rows);
    void moveRow(int row, int by);
    void restoreDefaults();

    // The label of an identifier as the lists show it.
    static QString labelForIdentifier(const QString &identifier);

private:
    void store(const QStringList &identifiers, int selectRow);
    void fillStrip(const QStringList &identifiers, int selectRow);
    void updateButtons();

    ToolbarItemList *m_palette;
    ToolbarItemList *m_strip;
    QPushButton *m_addButton;
    QPushButton *m_removeButton;
    QPushButton *m_leftButton;
    QPushButton *m_rightButton;
};
