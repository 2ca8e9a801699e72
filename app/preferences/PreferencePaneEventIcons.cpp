/*
 * Edits the list stored under "eventInfos", whose entries pair an event key with an archived
 * picture. The pane keeps no copy: the table, the selected entry and the pop-up are worked out
 * from the setting each time, and a table row number is the index of its entry. Adding goes from
 * the pop-up's tag through the file chooser to addPictureDidEnd, which appends an entry and writes
 * the list back. An observer registered in loadNib reloads the table when the setting changes, but
 * the pop-up has no observer, so code that writes the list must also call updateAddEventMenu.
 */
#include "app/preferences/PreferencePaneEventIcons.h"

#include "app/preferences/PreferencePaneSupport.h"
#include "model/Event.h"
#include "model/FamilyEvent.h"
#include "model/PersonEvent.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/LocalizedString.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// These names are part of the stored setting: entries already saved are found only as long as they
// stay the same.
const QString eventInfosKey = QStringLiteral("eventInfos");
const QString eventKeyKey = QStringLiteral("eventKey");
const QString iconKey = QStringLiteral("icon");

// Returns at once; the answer comes later through done, from either the selected file or the
// rejection. The dialog deletes itself on closing, so nobody else has to own it.
void chooseFileWithDialog(QWidget *window, std::function<void(const QString &path)> done)
{
    auto *dialog = new QFileDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done](const QString &path) { done(path); });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [done] { done({}); });
    dialog->open();
}

// One chooser shared by all panes, created at first use and replaced through the returned
// reference.
PreferencePaneEventIcons::FileChooser &fileChooser()
{
    static PreferencePaneEventIcons::FileChooser chooser = chooseFileWithDialog;
    return chooser;
}

QVariantList eventInfos()
{
    return UserDefaults::standard().array(eventInfosKey);
}

bool hasEntryForKey(const QVariantList &infos, const QString &key)
{
    return std::any_of(infos.cbegin(), infos.cend(), [&key](const QVariant &info) {
        return info.toMap().value(eventKeyKey).toString() == key;
    });
}

// The picture as the standard icons are kept: at most 32 by 32, PNG, archived.
QByteArray archivedIconOf(const QImage &image)
{
    const int edge = PreferencePaneEventIcons::storedIconSize;
    // The longer side becomes 32 and the other follows in proportion: 64 by 48 is stored as 32 by
    // 24, and a small 16 by 16 picture is enlarged to 32 by 32.
    const QImage scaled = image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    scaled.save(&buffer, "PNG");
    return KeyedArchiver::archivedDataWithRootObject(QVariant(png));
}

} // namespace

void PreferencePaneEventIcons::registerPane()
{
    PreferencePaneSupport::registerPane<PreferencePaneEventIcons>();
}

void PreferencePaneEventIcons::setFileChooser(FileChooser chooser)
{
    // An empty function brings the file dialog back, so the stored chooser can be called without a
    // test.
    fileChooser() = chooser ? std::move(chooser) : FileChooser(chooseFileWithDialog);
}

PreferencePaneEventIcons::PreferencePaneEventIcons() = default;

PreferencePaneEventIcons::~PreferencePaneEventIcons()
{
    // The observer's callback holds a bare pointer to this pane, so it must be gone before the
    // pane is. A token of 0 means that none was registered.
    if (m_observer)
        UserDefaults::standard().removeObserver(m_observer);
}

void PreferencePaneEventIcons::loadNib()
{
    VexPreferencePane::loadNib();
    if (!contentView())
        return;
    updateAddEventMenu();
    reloadTable();
    // Registered once even if the interface is loaded again, because there is only one token to
    // remove it with.
    if (!m_observer)
        m_observer =
            UserDefaults::standard().observe(eventInfosKey, [this](const QString &) { reloadTable(); });
}

QWidget *PreferencePaneEventIcons::buildInterface()
{
    QVBoxLayout *layout = nullptr;
    QWidget *view =
        PreferencePaneSupport::newPaneView(QStringLiteral("PreferencePaneEventIcons"), 420,
                                           QStringLiteral("_PreferencePaneEventIcons_Explanation"), &layout);

    m_eventInfoTable = new QTableWidget(0, 2, view);
    m_eventInfoTable->setObjectName(QStringLiteral("eventInfoTable"));
    m_eventInfoTable->setHorizontalHeaderLabels(
        {localizedString(QStringLiteral("_PreferencePaneEventIcons_ColumnIcon")),
         localizedString(QStringLiteral("_PreferencePaneEventIcons_ColumnEvent"))});
    m_eventInfoTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_eventInfoTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_eventInfoTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_eventInfoTable->setIconSize(QSize(storedIconSize, storedIconSize));
    m_eventInfoTable->verticalHeader()->hide();
    m_eventInfoTable->verticalHeader()->setDefaultSectionSize(storedIconSize + 6);
    m_eventInfoTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_eventInfoTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    layout->addWidget(m_eventInfoTable, 1);

    auto *buttons = new QHBoxLayout;
    m_addPopUpButton = new QComboBox(view);
    m_addPopUpButton->setObjectName(QStringLiteral("addPopUpButton"));
    m_addPopUpButton->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_addButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneEventIcons_AddButton"),
                                         QStringLiteral("addButton"), [this] { add(); });
    m_removeButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneEventIcons_RemoveButton"),
                                         QStringLiteral("removeButton"), [this] { remove(); });
    m_resetButton =
        PreferencePaneSupport::newButton(view, QStringLiteral("_PreferencePaneEventIcons_ResetButton"),
                                         QStringLiteral("resetButton"), [this] { reset(); });
    buttons->addWidget(m_addPopUpButton);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addStretch();
    buttons->addWidget(m_resetButton);
    layout->addLayout(buttons);

    connect(m_addPopUpButton, &QComboBox::currentIndexChanged, this,
            [this] { m_addButton->setEnabled(m_addPopUpButton->currentData().toInt() != titleItemTag); });
    // The button follows the stored entry rather than the bare selection: a selected row whose
    // entry is no longer in the list leaves it disabled.
    connect(m_eventInfoTable, &QTableWidget::itemSelectionChanged, this,
            [this] { m_removeButton->setEnabled(!selectedEventInfo().isEmpty()); });
    return view;
}

// Undoes the tag shift made in updateAddEventMenu: 3 is person type 3, -10 is family type 0 and
// -12 is family type 2. The tags -1 to -9 name no type and give an empty key.
QString PreferencePaneEventIcons::eventKeyForTag(int tag)
{
    if (tag >= 0)
        return PersonEvent::eventKeyForType(tag);
    if (tag <= -10)
        return FamilyEvent::eventKeyForType(-10 - tag);
    return {};
}

void PreferencePaneEventIcons::updateAddEventMenu()
{
    if (!m_addPopUpButton)
        return;
    const QVariantList infos = eventInfos();
    QList<EventMenuItem> personItems;
    for (const EventMenuItem &item : PersonEvent::eventMenu()) {
        // An item with a negative tag stands for no type, so it is kept without looking for an
        // entry.
        if (item.tag < 0 || !hasEntryForKey(infos, PersonEvent::eventKeyForType(item.tag)))
            personItems.append(item);
    }
    QList<EventMenuItem> familyItems;
    for (EventMenuItem item : FamilyEvent::eventMenu()) {
        if (item.tag < 0) {
            familyItems.append(item);
            continue;
        }
        if (hasEntryForKey(infos, FamilyEvent::eventKeyForType(item.tag)))
            continue;
        // Moves the family types out of the range of the person types, so family type 3 gets the
        // tag -13. The lookup above needs the plain type and so comes first; item is a copy, which
        // leaves the menu's source as it was.
        item.tag = -10 - item.tag;
        familyItems.append(item);
    }

    // Clearing and refilling would otherwise emit currentIndexChanged in the middle of the
    // rebuild. With the signal held back, the add button's state has to be set by hand at the end.
    const QSignalBlocker blocker(m_addPopUpButton);
    m_addPopUpButton->clear();
    m_addPopUpButton->addItem(
        localizedString(QStringLiteral("_PreferencePaneEventIcons_AddEventPopUpButton")), titleItemTag);
    auto append = [this](const EventMenuItem &item) {
        if (item.icon.isNull())
            m_addPopUpButton->addItem(item.title, item.tag);
        else
            m_addPopUpButton->addItem(QIcon(QPixmap::fromImage(item.icon)), item.title, item.tag);
    };
    for (const EventMenuItem &item : personItems)
        append(item);
    m_addPopUpButton->insertSeparator(m_addPopUpButton->count());
    for (const EventMenuItem &item : familyItems)
        append(item);
    m_addPopUpButton->setCurrentIndex(0);
    m_addButton->setEnabled(false);
}

void PreferencePaneEventIcons::add()
{
    if (!m_addPopUpButton || eventKeyForTag(m_addPopUpButton->currentData().toInt()).isEmpty())
        return;
    // The chooser may answer long after add has returned, when the pane may already be deleted;
    // the guarded pointer then drops the answer.
    QPointer<PreferencePaneEventIcons> self(this);
    fileChooser()(contentView() ? contentView()->window() : nullptr, [self](const QString &path) {
        if (self)
            self->addPictureDidEnd(path);
    });
}

// The type is read from the pop-up when the answer arrives, so the item selected at that moment
// decides which event gets the picture.
void PreferencePaneEventIcons::addPictureDidEnd(const QString &path)
{
    if (path.isEmpty() || !m_addPopUpButton)
        return;
    const QString key = eventKeyForTag(m_addPopUpButton->currentData().toInt());
    if (key.isEmpty())
        return;
    QImageReader reader(path);
    // The content decides the format, so a PNG file named with the ending of another format still
    // loads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return;
    QVariantList infos = eventInfos();
    infos.append(QVariantMap{{eventKeyKey, key}, {iconKey, archivedIconOf(image)}});
    UserDefaults::standard().setValue(eventInfosKey, infos);
    updateAddEventMenu();
}

QVariantMap PreferencePaneEventIcons::selectedEventInfo() const
{
    if (!m_eventInfoTable)
        return {};
    const QList<QTableWidgetItem *> selected = m_eventInfoTable->selectedItems();
    if (selected.isEmpty())
        return {};
    // An index beyond the end of the list yields an empty map, which callers treat as no
    // selection.
    return eventInfos().value(selected.front()->row()).toMap();
}

void PreferencePaneEventIcons::remove()
{
    const QVariantMap selected = selectedEventInfo();
    if (selected.isEmpty())
        return;
    QVariantList infos = eventInfos();
    // Compares whole entries, key and picture: an entry with the same key but another picture
    // stays.
    infos.removeAll(QVariant(selected));
    UserDefaults::standard().setValue(eventInfosKey, infos);
    updateAddEventMenu();
}

void PreferencePaneEventIcons::reset()
{
    // The user's value has to go first, so that the standard entries are not added to the user's
    // own.
    UserDefaults::standard().removeValue(eventInfosKey);
    // Both classes write the one standard list; the second finds it there.
    Event::addStandardEventInfos();
    updateAddEventMenu();
    reloadTable();
}

void PreferencePaneEventIcons::reloadTable()
{
    if (!m_eventInfoTable)
        return;
    const QVariantList infos = eventInfos();
    m_eventInfoTable->clearContents();
    // One row for each entry in list order, even for an entry without a key, because
    // selectedEventInfo uses the row number as the list index.
    m_eventInfoTable->setRowCount(int(infos.size()));
    for (int row = 0; row < infos.size(); ++row) {
        const QString key = infos.at(row).toMap().value(eventKeyKey).toString();
        auto *icon = new QTableWidgetItem;
        // The picture is looked up by event key, not taken from the entry of this row, so two
        // entries with one key show the same picture.
        const QImage image = Event::iconForEventKey(key);
        if (!image.isNull())
            icon->setIcon(QIcon(QPixmap::fromImage(image)));
        m_eventInfoTable->setItem(row, 0, icon);
        QString title = Event::localizedStringForEventKey(key);
        // A key without a localized title is shown as it is, so that the row can still be
        // recognised and removed.
        m_eventInfoTable->setItem(row, 1, new QTableWidgetItem(title.isEmpty() ? key : title));
    }
    // The same selected row may now stand for another entry or for none, so the button is worked
    // out again.
    m_removeButton->setEnabled(!selectedEventInfo().isEmpty());
}
