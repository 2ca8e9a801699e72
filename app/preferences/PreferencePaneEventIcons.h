#pragma once
// The preference pane of the event icons ("eventInfos"): a table of the event types that have an
// icon, an add pop-up offering the person types (then, after a separator, the family types) that
// have none, and add, remove and reset buttons. An added picture is stored scaled to the size of
// the standard icons, as archived PNG data.
//
// Tags of the add pop-up's items: -1 the title item, t for person type t, -10 - t for family
// type t. Add with the title item selected does nothing.

#include "auxiliary/VexPreferencePane.h"

#include "platform/foundation/UserDefaults.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVariantMap>

#include <functional>

class PreferencePaneEventIcons final : public VexPreferencePane {
    Q_OBJECT
public:
    static QString className() { return QStringLiteral("PreferencePaneEventIcons"); }
    static QString nibFileName() { return QStringLiteral("PreferencePaneEventIcons.nib"); }
    static constexpr int titleItemTag = -1;
    // The edge of a stored icon, as the standard icons are stored.
    static constexpr int storedIconSize = 32;
    static void registerPane();

    // Asks for a picture file as a sheet on the window and calls `done` with the chosen path, or
    // with an empty one when the user cancels. Tests answer without a dialog.
    using FileChooser = std::function<void(QWidget *window, std::function<void(const QString &path)> done)>;
    static void setFileChooser(FileChooser chooser);

    PreferencePaneEventIcons();
    ~PreferencePaneEventIcons() override;

    void loadNib() override;

    QComboBox *addPopUpButton() const { return m_addPopUpButton; }
    QTableWidget *eventInfoTable() const { return m_eventInfoTable; }
    QPushButton *addButton() const { return m_addButton; }
    QPushButton *removeButton() const { return m_removeButton; }
    QPushButton *resetButton() const { return m_resetButton; }

    // Rebuilds the add pop-up from the types that have no entry yet.
    void updateAddEventMenu();
    // Asks for a picture for the type selected in the add pop-up.
    void add();
    // The chosen file (empty: cancelled) becomes the icon of the selected type; a file that is no
    // image, or the title item selected, adds nothing.
    void addPictureDidEnd(const QString &path);
    // Removes every entry equal to the selected one.
    void remove();
    // Back to exactly the standard icons.
    void reset();

    // The selected entry of the table; empty without a selection.
    QVariantMap selectedEventInfo() const;
    // The event key of an add pop-up tag; empty for the title item or a tag naming no type.
    static QString eventKeyForTag(int tag);

    // The builder of the pane's interface file.
    QWidget *buildInterface();

private:
    void reloadTable();

    QPointer<QComboBox> m_addPopUpButton;
    QPointer<QTableWidget> m_eventInfoTable;
    QPointer<QPushButton> m_addButton;
    QPointer<QPushButton> m_removeButton;
    QPointer<QPushButton> m_resetButton;
    UserDefaults::Token m_observer = 0;
};
