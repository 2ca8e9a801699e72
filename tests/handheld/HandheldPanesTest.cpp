// The handheld panes in the real main window of the sample document, against the peer device.

#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ProgressWindow.h"
#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2DatabaseSync.h"
#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerDatabaseCreator.h"
#include "handheld/WayfarerDatabaseSync.h"
#include "handheld/WayfarerLink.h"
#include "handheld/views/HandheldViews.h"
#include "handheld/views/Wayfarer2DatabaseSyncSheet.h"
#include "handheld/views/Wayfarer2DevicePane.h"
#include "handheld/views/WayfarerDatabaseSyncSheet.h"
#include "handheld/views/WayfarerDevicePane.h"
#include "handheld/views/WayfarerPane.h"
#include "model/ContextOperations.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/handheld/DeviceDatabase.h"
#include "tests/handheld/DeviceStoreEditor.h"
#include "tests/handheld/WayfarerTestPeer.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Three parts split by three section signs: the name shown in the list's first column, the kind of
// device shown in the second, and the version, which leads to a Wayfarer2DevicePane. Escapes keep
// the sign independent of the source file's encoding.
const QString annasName = QStringLiteral("Anna's handheld\u00a7\u00a7\u00a7Phone\u00a7\u00a7\u00a72");
// No version part: the first generation.
const QString bertsName = QStringLiteral("Bert's handheld\u00a7\u00a7\u00a7Tablet");

// Every wrapped text of the window has the height its lines need at its width: none is cut off.
void expectWholeTexts(const QWidget *window)
{
    // findChildren searches the whole tree below the window, so labels in nested layouts and boxes
    // are checked too.
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->wordWrap() || label->text().isEmpty())
            continue;
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // smaller actual height would cut off the last line. The label's name and text go into the
        // message because the loop covers many labels.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
    }
}

// Runs the panes against a peer in the same process. A test first sets what the peer will answer
// (trees, store, version), then opens the pane through the sidebar and the device list, presses
// its buttons, and at the end compares the document with what the peer received. The helpers that
// open a pane return null on failure, so the test checks the result with ASSERT_TRUE before using
// it.
class HandheldPanesTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests can count on a
        // listening peer.
        ASSERT_TRUE(peer.listen());
    }

    WayfarerPane *openDeviceList()
    {
        clickSidebarItem(QStringLiteral("Handheld"));
        // The cast gives null when the click led to some other pane. The failure is recorded here,
        // but the caller still has to check the pointer.
        auto *pane = dynamic_cast<WayfarerPane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    int rowOf(WayfarerPane *pane, const QString &deviceName)
    {
        QAbstractItemModel *model = pane->deviceTableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            // The whole text has to match. The result is -1 when the device is not listed, which
            // the tests also use to see that it has gone.
            if (model->index(row, 0).data().toString() == deviceName)
                return row;
        }
        return -1;
    }
    // Publishes the peer, opens the list and then its device pane; nullptr when any step fails.
    Wayfarer2DevicePane *openDevicePane()
    {
        peer.publish(annasName);
        // Null passes straight through: openDeviceFrom returns null for a null list, and a cast of
        // null stays null. One check in the test therefore covers the whole way.
        return dynamic_cast<Wayfarer2DevicePane *>(openDeviceFrom(openDeviceList()));
    }
    // The same for a first-generation device (a name of two parts).
    WayfarerDevicePane *openFirstGenerationPane(const QString &version)
    {
        // The version is set before the device is published, so it is in place by the time a
        // client can connect and ask for it.
        peer.wayfarerVersion = version;
        peer.publish(bertsName);
        return dynamic_cast<WayfarerDevicePane *>(
            openDeviceFrom(openDeviceList(), QStringLiteral("Bert's handheld")));
    }
    // Opens a published device in two waits: first for its row and address, then for its reply to
    // the info request. Tests call it directly when the device is already published and the list
    // is showing, as on a second visit.
    WayfarerDevicePaneBase *openDeviceFrom(WayfarerPane *list,
                                           const QString &deviceName = QStringLiteral("Anna's handheld"))
    {
        if (!list)
            return nullptr;
        // A row can be there before its address is known, so both are waited for. The row is
        // looked up anew on each try because it may move as devices come and go; the same number
        // indexes the model and devices(), which share their order.
        if (!WidgetTest::waitUntil([&] {
                const int row = rowOf(list, deviceName);
                return row >= 0 && !list->devices().at(row)->hostAddress.isEmpty();
            })) {
            ADD_FAILURE() << "the device is not listed with an address";
            return nullptr;
        }
        // The row is looked up once more, since the list may have changed during the wait.
        doubleClickRow(list->deviceTableView(), rowOf(list, deviceName));
        auto *pane = dynamic_cast<WayfarerDevicePaneBase *>(currentPane());
        if (!pane) {
            ADD_FAILURE() << "no device pane";
            return nullptr;
        }
        // The send button becoming visible is the sign that the device's info reply has arrived.
        // On a timeout the message lists the commands the peer got and the state of the link,
        // which tells a request that was never sent from a reply that was lost.
        if (!WidgetTest::waitUntil([&] { return button(pane, "sendButton")->isVisible(); })) {
            ADD_FAILURE() << "no info reply; the peer got " << peer.commands().join(u',').toStdString()
                          << ", connected " << (pane->link() && pane->link()->isConnected());
            return nullptr;
        }
        return pane;
    }
    static QPushButton *button(BaseFunctionPaneController *pane, const char *name)
    {
        // Finds the button by its object name at any depth; null when the name is missing or
        // belongs to a widget of another type.
        return pane->contentView()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static QLabel *label(BaseFunctionPaneController *pane, const char *name)
    {
        return pane->contentView()->findChild<QLabel *>(QString::fromLatin1(name));
    }
    static void click(QPushButton *button)
    {
        // A hidden or disabled button fails here instead of swallowing the click unnoticed.
        // ASSERT_TRUE leaves only this helper, so the calling test goes on and its next wait runs
        // out.
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void saveDocument() { ASSERT_TRUE(document()->saveDocument(nullptr)); }
    void editSomething()
    {
        Person *someone = ContextOperations::createNewPerson(context());
        ASSERT_TRUE(someone->setValueForKey(QStringLiteral("firstName"), QStringLiteral("Edited")).ok());
        // The edited state is read right below without any wait, so the pending change is
        // processed first.
        context().processPendingChanges();
        ASSERT_TRUE(document()->isDocumentEdited());
    }
    // The device's copy of the saved document with a person and her birth made on the device.
    QByteArray deviceCopyWithNewPerson()
    {
        // The copy is generated from the document's context, so tests save the document before
        // they call this; the addresses in the copy are then those of saved objects.
        Wayfarer2DatabaseCreator creator(context());
        Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"));
        EXPECT_TRUE(bytes.ok());
        const QString path = m_deviceFolder.filePath(QStringLiteral("device.sqlite"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.value());
        // Closing flushes the buffered bytes; the editor below opens the file by its path and
        // needs all of them.
        file.close();
        {
            // The inner scope destroys the editor and its context before the file is read back at
            // the end.
            DeviceStoreEditor device(path);
            ManagedObject *wanda = device.insert(QStringLiteral("Person"));
            // log() reads the object's address at the moment it is called, so Wanda is put into
            // the store first.
            device.save();
            // Type 1 logs an insertion and type 0 an update. The four log calls give Person 1,
            // Person 0, PersonEvent 1, PersonEvent 0, one second apart, and the sync sheet is
            // expected to show four rows in that order.
            device.log(1, QStringLiteral("Person"), wanda);
            DeviceStoreEditor::set(wanda, QStringLiteral("firstName"), QStringLiteral("Wanda"));
            DeviceStoreEditor::set(wanda, QStringLiteral("lastName"), QStringLiteral("Wayfarer"));
            DeviceStoreEditor::set(wanda, QStringLiteral("isFemale"), true);
            device.log(0, QStringLiteral("Person"), wanda);
            // The person is passed as an object wrapped in a QVariant, so the relationship goes
            // through the same setter as the plain values.
            ManagedObject *birth =
                device.insert(QStringLiteral("PersonEvent"),
                              {{QStringLiteral("type"), 5}, // a birth
                               {QStringLiteral("date"), QStringLiteral("2 FEB 2020")},
                               {QStringLiteral("place"), QStringLiteral("Tromsø")},
                               {QStringLiteral("person"), KeyValueCoding::toVariant(wanda)}});
            device.log(1, QStringLiteral("PersonEvent"), birth);
            device.log(0, QStringLiteral("PersonEvent"), birth);
            device.save();
        }
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return written.readAll();
    }
    QMessageBox *waitForDoneAlert(WayfarerDevicePaneBase *pane)
    {
        // waitUntil lets events run, and the pane may be removed and deleted meanwhile. The
        // QPointer turns null in that case, so the condition never touches a dead pane and the
        // result is null.
        QPointer<WayfarerDevicePaneBase> guard = pane;
        EXPECT_TRUE(WidgetTest::waitUntil([&] { return guard && guard->syncDoneAlert(); }, 20000));
        return guard ? guard->syncDoneAlert() : nullptr;
    }
    // The device has the whole of the tree the pane sent.
    bool waitForStoreAtDevice()
    {
        // A store left in peer.received by an earlier send would satisfy this at once, so a test
        // that sends more than once clears the list in between.
        return WidgetTest::waitUntil([&] { return !lastStoreSent().isEmpty(); }, 20000);
    }
    QByteArray lastStoreSent() const
    {
        // Searches from the end, so that the latest WriteDatabase counts when there are several.
        for (qsizetype index = peer.received.size() - 1; index >= 0; --index) {
            if (peer.received.at(index).dictionary.value(QStringLiteral("Command")) ==
                QStringLiteral("WriteDatabase")) {
                const WayfarerMessage &message = peer.received.at(index);
                // The store can arrive as data of the message itself or inside its dictionary;
                // both forms are accepted. The result is empty when nothing was written yet, which
                // waitForStoreAtDevice() relies on.
                return message.hasData
                           ? message.data
                           : message.dictionary.value(QStringLiteral("DatabaseData")).toByteArray();
            }
        }
        return {};
    }

    // The first-generation copy of the saved document; with changes, the device added Wanda with her
    // birth and renamed the first person.
    QByteArray firstGenerationCopy(bool withChanges)
    {
        WayfarerDatabaseCreator creator(context());
        Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("1.0"));
        EXPECT_TRUE(bytes.ok());
        const QString path =
            DeviceDatabase::write(bytes.value(), m_deviceFolder.filePath(QStringLiteral("WayfarerDB.sql")));
        if (withChanges) {
            // The database is closed at the end of this block, before the file is read below.
            DeviceDatabase device(path);
            // run() returns the new row's id, which the change row names and the birth refers to
            // as its personID.
            const qint64 wanda = device.run(QStringLiteral(
                "INSERT INTO Persons (firstName, lastName, isFemale) VALUES ('Wanda', 'Wayfarer', 1);"));
            // No coreDataID is given for a row made on the device: the desktop has no object for
            // it yet. The log gets three rows: Wanda's insertion, her birth's insertion and the
            // renaming.
            device.logChange(1, QStringLiteral("Persons"), wanda);
            const qint64 birth =
                device.run(QStringLiteral("INSERT INTO PersonEvents (personID, type, date, place) "
                                          "VALUES (?, 5, '2 FEB 2020', 'Tromsø');"),
                           {wanda});
            device.logChange(1, QStringLiteral("PersonEvents"), birth);
            device.run(QStringLiteral("UPDATE Persons SET firstName = 'Renamed' WHERE id = 0;"));
            // This person came from the desktop, so the change carries the coreDataID stored at
            // the export, by which the desktop object can be found again.
            device.logChange(
                0, QStringLiteral("Persons"), 0,
                device.value(QStringLiteral("SELECT coreDataID FROM Persons WHERE id = 0;")).toString());
        }
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return written.readAll();
    }
    // The database the device last received, in a file.
    QString lastDatabaseSent()
    {
        return DeviceDatabase::write(lastStoreSent(), m_deviceFolder.filePath(QStringLiteral("received.db")));
    }
    // Types the name into the person list's filter; the texts of the one row left, or none.
    QStringList filterPersonList(QAbstractItemModel *model, const QString &name)
    {
        QLineEdit *filter = nullptr;
        // The search starts at the window, not the pane's own view, so a filter field outside the
        // pane is found too. When several visible fields have a placeholder, the last one is used.
        for (QLineEdit *field : currentPane()->contentView()->window()->findChildren<QLineEdit *>())
            if (field->isVisible() && !field->placeholderText().isEmpty())
                filter = field;
        EXPECT_TRUE(filter);
        if (!filter)
            return {};
        typeInto(filter, name);
        // Filtering need not finish within the typing, so the row count is waited for. The name
        // has to fit exactly one person.
        EXPECT_TRUE(WidgetTest::waitUntil([&] { return model->rowCount() == 1; }));
        QStringList shown;
        // The row count is tested again with each column: if the filter did not leave one row, the
        // result stays empty and no text of a wrong person is returned.
        for (int column = 0; column < model->columnCount() && model->rowCount() == 1; ++column)
            shown.append(model->index(0, column).data().toString());
        return shown;
    }
    bool personNamed(const QString &firstName)
    {
        Result<QList<ManagedObject *>> persons =
            context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
        for (ManagedObject *person : persons.value())
            if (person->stringForKey(QStringLiteral("firstName")) == firstName)
                return true;
        return false;
    }

    WayfarerTestPeer peer;
    // Holds the device copies and the received databases. GoogleTest makes a new fixture for each
    // test and the folder is deleted with it, so no test sees the files of another.
    QTemporaryDir m_deviceFolder;
};

TEST_F(HandheldPanesTest, DevicesComeAndGoInTheList)
{
    WayfarerPane *list = openDeviceList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->deviceTableView()->model()->rowCount(), 0);
    screenshot(QStringLiteral("handheld-device-list-empty"));

    // A second peer whose name has no separators stands for a service that is not a handheld: it
    // is listed, but must not open.
    WayfarerTestPeer printer;
    peer.publish(annasName);
    printer.publish(QStringLiteral("Printer in the hall"));
    // Seen on both interfaces of the namespace, listed once each, within 3 s.
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return list->deviceTableView()->model()->rowCount() == 2; }, 3000));
    const int anna = rowOf(list, QStringLiteral("Anna's handheld"));
    ASSERT_GE(anna, 0);
    EXPECT_EQ(list->deviceTableView()->model()->index(anna, 1).data().toString(), QStringLiteral("Phone"));
    const int plain = rowOf(list, QStringLiteral("Printer in the hall"));
    ASSERT_GE(plain, 0);
    clickRow(list->deviceTableView(), anna);
    screenshot(QStringLiteral("handheld-device-list"));

    // A plain name opens nothing, by double click or Return.
    const QStringList titles = pathTitles();
    doubleClickRow(list->deviceTableView(), plain);
    // The double click has made this row the current one, so Return acts on it as well.
    QTest::keyClick(list->deviceTableView(), Qt::Key_Return);
    EXPECT_EQ(pathTitles(), titles);
    EXPECT_FALSE(button(list, "selectDeviceButton")->isEnabled());

    peer.withdraw();
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return rowOf(list, QStringLiteral("Anna's handheld")) < 0; }, 3000));
    // The printer is still published; only the withdrawn device may leave the list.
    EXPECT_EQ(list->deviceTableView()->model()->rowCount(), 1);
}

TEST_F(HandheldPanesTest, UnsavedChangesHoldSendingBackUntilSaved)
{
    // An edited document without a file: a warning, no save button. (The imported sample may have
    // its file already: the pane is shown one that has none.)
    const HandheldViews::DocumentAccess access = HandheldViews::documentAccess();
    HandheldViews::DocumentAccess untitled = access;
    // Only fileName is replaced in the copy; the other functions still work on the real document.
    // The empty name makes the document look as if it had never been saved.
    untitled.fileName = [](PaneDocument *) { return QString(); };
    HandheldViews::registerPanes(untitled);
    peer.availableTrees = {QStringLiteral("Sample")};
    editSomething();
    Wayfarer2DevicePane *pane = openDevicePane();
    // The real access is put back before the assertion, so a pane that failed to open cannot leave
    // the replaced one registered for later tests.
    HandheldViews::registerPanes(access);
    ASSERT_TRUE(pane);
    EXPECT_EQ(label(pane, "wayfarerVersion")->text(), QStringLiteral("2.1"));
    EXPECT_EQ(label(pane, "deviceName")->text(), QStringLiteral("Anna's handheld"));
    EXPECT_FALSE(button(pane, "sendButton")->isEnabled());
    EXPECT_TRUE(label(pane, "saveWarningText")->isVisible());
    // Without a file there is no place to save to, so the pane warns but offers no button for it.
    EXPECT_FALSE(button(pane, "saveNowButton")->isVisible());
    screenshot(QStringLiteral("handheld-device-unsaved"));

    // Saved once, edited again: now "save now" is offered, and saving enables sending.
    saveDocument();
    EXPECT_TRUE(button(pane, "sendButton")->isEnabled());
    path()->removeLastFunctionPane();
    // The first link has to be closed before the device is opened again, or the peer would still
    // be holding the old client. The old pane pointer must not be used from here on; it is
    // assigned anew below.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.client() == nullptr; }));
    peer.received.clear();
    editSomething();
    // The device is still published and the list is the current pane again, so openDevicePane(),
    // which would publish it a second time, is not used.
    pane = dynamic_cast<Wayfarer2DevicePane *>(openDeviceFrom(dynamic_cast<WayfarerPane *>(currentPane())));
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->syncFirst());
    EXPECT_TRUE(button(pane, "replaceButton")->isVisible());
    // Replacing also sends the document's tree, so it is held back by unsaved changes just as the
    // sync is.
    EXPECT_FALSE(button(pane, "replaceButton")->isEnabled());
    screenshot(QStringLiteral("handheld-device-save-now"));
    click(button(pane, "saveNowButton"));
    EXPECT_FALSE(document()->isDocumentEdited());
    EXPECT_TRUE(button(pane, "sendButton")->isEnabled());
    EXPECT_TRUE(button(pane, "replaceButton")->isEnabled());
    EXPECT_FALSE(label(pane, "saveWarningText")->isVisible());
}

TEST_F(HandheldPanesTest, AFullSyncAppliesTheDeviceChangesSavesAndSendsTheTree)
{
    saveDocument();
    // The name equals that of the document's tree, so the pane offers to sync before it sends.
    peer.availableTrees = {QStringLiteral("Sample")};
    peer.deviceStore = deviceCopyWithNewPerson();
    Wayfarer2DevicePane *pane = openDevicePane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(button(pane, "sendButton")->text(),
              localizedString(QStringLiteral("_WayfarerDevicePane_UploadButtonNameSync")));
    screenshot(QStringLiteral("handheld-device-ready"));

    // The fetch shows its progress until the device's copy is whole.
    peer.holdDatabase = true;
    click(button(pane, "sendButton"));
    // Two commands: the info request made when the pane opened and the fetch the click started.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.commands().size() == 2; }));
    EXPECT_EQ(peer.commands(),
              (QStringList{QStringLiteral("GetDeviceAndTreeInfo"), QStringLiteral("GetDatabase")}));
    EXPECT_EQ(peer.received.last().dictionary.value(QStringLiteral("DatabaseName")),
              QStringLiteral("Sample"));
    ASSERT_TRUE(pane->progressWindow());
    screenshotWithSheet(pane->progressWindow()->progressWindow(), QStringLiteral("handheld-fetch-progress"));
    expectWholeTexts(pane->progressWindow()->progressWindow());
    peer.releaseDatabase();
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return pane->syncSheet() && pane->syncSheet()->isOpen(); }, 10000));
    EXPECT_FALSE(pane->progressWindow()) << "the fetch's progress closes when the copy arrives";
    std::shared_ptr<Wayfarer2DatabaseSyncSheet> sheet = pane->syncSheet();
    QAbstractItemModel *rows = sheet->changeDictionariesTableView()->model();
    // The rows follow the device's log: Wanda inserted, Wanda updated, her birth inserted, her
    // birth updated. Columns 1, 2 and 3 show the type of change, the kind of object and its name.
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(rows->index(0, 1).data().toString(), Wayfarer2DatabaseSync::changeTypeString(1));
    EXPECT_EQ(rows->index(0, 2).data().toString(),
              localizedString(QStringLiteral("_Wayfarer2DatabaseSync_Kind_Person")));
    EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("Wanda Wayfarer"));
    EXPECT_EQ(rows->index(2, 2).data().toString(),
              localizedString(QStringLiteral("_Wayfarer2DatabaseSync_Kind_PersonEvent")));
    screenshotWithSheet(sheet->sheet(), QStringLiteral("handheld-sync-sheet"));

    // Counted before the sync button is pressed, to show later that exactly one person was added
    // although the log names her twice.
    const qint64 personsBefore = *context().countForFetchRequest(FetchRequest(QStringLiteral("Person")));
    click(sheet->outlet<QPushButton>(QStringLiteral("syncButton")));
    QMessageBox *done = waitForDoneAlert(pane);
    ASSERT_TRUE(done);
    // The local shared_ptr keeps the sheet alive, so it can still be asked after the pane has
    // finished with it.
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_FALSE(document()->isDocumentEdited()) << "the document is saved before the tree goes";
    ASSERT_TRUE(waitForStoreAtDevice());
    EXPECT_EQ(peer.commands().last(), QStringLiteral("WriteDatabase"));
    EXPECT_EQ(peer.received.last().dictionary.value(QStringLiteral("Name")), QStringLiteral("Sample"));
    screenshotWithSheet(done, QStringLiteral("handheld-sync-done"));

    // The tree the device received opens with the handheld model and holds every person.
    const QString received = m_deviceFolder.filePath(QStringLiteral("received.sqlite"));
    {
        // The inner scope closes the file, so that all bytes are written before the store is
        // opened.
        QFile file(received);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lastStoreSent());
    }
    Result<std::unique_ptr<ObjectContext>> device = Wayfarer2Store::openExistingStore(received);
    ASSERT_TRUE(device.ok()) << device.error().toStdString();
    Result<QList<ManagedObject *>> devicePersons =
        (*device)->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    Result<QList<ManagedObject *>> desktopPersons =
        context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_TRUE(devicePersons.ok() && desktopPersons.ok());
    EXPECT_EQ(desktopPersons->size(), personsBefore + 1);
    // Each desktop person's address must be found among the device's persons, and the two counts
    // must match. With N different addresses on the desktop and N persons on the device, none can
    // be missing, extra or doubled.
    QSet<QString> addresses;
    for (ManagedObject *person : *devicePersons)
        addresses.insert(person->stringForKey(QStringLiteral("objectIDinARBDatabase")));
    for (ManagedObject *person : *desktopPersons)
        EXPECT_TRUE(addresses.contains(person->objectIDString()));
    EXPECT_EQ(devicePersons->size(), desktopPersons->size());

    QTest::mouseClick(done->button(QMessageBox::Ok), Qt::LeftButton);
    // Confirming the alert takes the pane away and leads back to the device list.
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }));

    // The person list shows the device's person, with her birth.
    clickSidebarItem(QStringLiteral("Persons"));
    ASSERT_TRUE(currentPane());
    auto *table = currentPane()->contentView()->findChild<QTableView *>();
    ASSERT_TRUE(table);
    bool listed = false;
    QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount() && !listed; ++row) {
        for (int column = 0; column < model->columnCount(); ++column)
            listed = listed || model->index(row, column).data().toString().contains(QStringLiteral("Wanda"));
    }
    EXPECT_TRUE(listed);
    const QStringList shown = filterPersonList(model, QStringLiteral("Wanda"));
    EXPECT_TRUE(shown.contains(QStringLiteral("2 FEB 2020"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Tromsø"))) << shown.join(u'|').toStdString();
    Person *wanda = nullptr;
    for (ManagedObject *person : *desktopPersons)
        if (person->stringForKey(QStringLiteral("firstName")) == QStringLiteral("Wanda"))
            wanda = static_cast<Person *>(person);
    ASSERT_TRUE(wanda);
    // The birth was logged as an insertion and as an update, yet it must end up as one event.
    ASSERT_EQ(wanda->events().size(), 1);
    EXPECT_EQ(wanda->events().first()->integerForKey(QStringLiteral("type")), 5);
    // The device never set this attribute on Wanda, so the value shows that the cached birth date
    // was worked out from the event that came over.
    EXPECT_EQ(wanda->stringForKey(QStringLiteral("cached_birthDate")), QStringLiteral("2 FEB 2020"));
    EXPECT_EQ(wanda->events().first()->stringForKey(QStringLiteral("place")), QStringLiteral("Tromsø"));
    screenshot(QStringLiteral("handheld-person-list-after-sync"));
}

TEST_F(HandheldPanesTest, ReplaceSkipsTheFetchAndClosingTheSheetSendsNothing)
{
    saveDocument();
    peer.availableTrees = {QStringLiteral("Sample")};
    peer.deviceStore = deviceCopyWithNewPerson();
    Wayfarer2DevicePane *pane = openDevicePane();
    ASSERT_TRUE(pane);

    click(button(pane, "sendButton"));
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return pane->syncSheet() && pane->syncSheet()->isOpen(); }, 10000));
    std::shared_ptr<Wayfarer2DatabaseSyncSheet> sheet = pane->syncSheet();
    click(sheet->outlet<QPushButton>(QStringLiteral("closeButton")));
    EXPECT_FALSE(sheet->isOpen());
    // The pane has let go of its sheet; the local shared_ptr is what keeps it valid for the check
    // above.
    EXPECT_FALSE(pane->syncSheet());
    EXPECT_EQ(currentPane(), pane) << "the pane stays ready";
    EXPECT_TRUE(button(pane, "sendButton")->isEnabled());
    EXPECT_FALSE(document()->isDocumentEdited()) << "nothing was applied";

    // With the earlier commands gone, the list below shows what the replace button alone causes: a
    // write with no fetch before it.
    peer.received.clear();
    click(button(pane, "replaceButton"));
    ASSERT_TRUE(waitForDoneAlert(pane));
    ASSERT_TRUE(waitForStoreAtDevice());
    EXPECT_EQ(peer.commands(), QStringList{QStringLiteral("WriteDatabase")});
}

TEST_F(HandheldPanesTest, GivingUpOnASilentDeviceClosesTheLinkAndThePane)
{
    saveDocument();
    peer.availableTrees = {QStringLiteral("Sample")};
    peer.deviceStore = deviceCopyWithNewPerson();
    peer.holdDatabase = true; // the device does not answer the fetch
    Wayfarer2DevicePane *pane = openDevicePane();
    ASSERT_TRUE(pane);
    click(button(pane, "sendButton"));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.commands().size() == 2; }));
    ASSERT_TRUE(pane->progressWindow());
    QPushButton *cancel = pane->progressWindow()->cancelButton();
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), localizedString(QStringLiteral("_Common_CancelButton")));
    screenshotWithSheet(pane->progressWindow()->progressWindow(),
                        QStringLiteral("handheld-fetch-progress-cancel"));
    expectWholeTexts(pane->progressWindow()->progressWindow());
    // Cancelling may delete the dialog. The QPointer then becomes null, and the check below
    // accepts either a deleted or a hidden dialog.
    QPointer<QDialog> progress = pane->progressWindow()->progressWindow();
    // Listens before the click, so that a link closed at once is not missed.
    QSignalSpy closed(&peer, &WayfarerTestPeer::clientDisconnected);
    click(cancel);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }, 10000));
    EXPECT_TRUE(!progress || !progress->isVisible());
    // wait() notices only signals that come after it is called, so those already counted are
    // looked at first.
    EXPECT_TRUE(closed.count() > 0 || closed.wait(5000)) << "the link is closed";
    EXPECT_FALSE(document()->isDocumentEdited()) << "nothing was applied";
}

TEST_F(HandheldPanesTest, ALostLinkRemovesThePane)
{
    saveDocument();
    peer.availableTrees = {QStringLiteral("Sample")};
    // The peer drops the link when the fetch arrives, so no device store is needed here. The pane
    // must go away without any click by the user.
    peer.dropWhenAskedForDatabase = true;
    Wayfarer2DevicePane *pane = openDevicePane();
    ASSERT_TRUE(pane);
    click(button(pane, "sendButton"));
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }, 10000));
    EXPECT_FALSE(document()->isDocumentEdited());
}

TEST_F(HandheldPanesTest, FirstGenerationSyncAppliesTheTickedChangesAndSendsTheDatabase)
{
    saveDocument();
    peer.availableTrees = {QStringLiteral("Sample")};
    peer.deviceStore = firstGenerationCopy(true);
    WayfarerDevicePane *pane = openFirstGenerationPane(QStringLiteral("1.0"));
    ASSERT_TRUE(pane);
    EXPECT_EQ(label(pane, "wayfarerVersion")->text(), QStringLiteral("1.0"));
    EXPECT_EQ(label(pane, "deviceName")->text(), QStringLiteral("Bert's handheld"));
    EXPECT_TRUE(pane->syncFirst());
    EXPECT_FALSE(button(pane, "saveNowButton")->isVisible());
    screenshot(QStringLiteral("handheld-gen1-device-ready"));

    click(button(pane, "sendButton"));
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return pane->syncSheet() && pane->syncSheet()->isOpen(); }, 10000));
    EXPECT_EQ(peer.commands(),
              (QStringList{QStringLiteral("GetDeviceAndTreeInfo"), QStringLiteral("GetDatabase")}));
    std::shared_ptr<WayfarerDatabaseSyncSheet> sheet = pane->syncSheet();
    QAbstractItemModel *rows = sheet->changesTableView()->model();
    // Three rows here, against four in the second-generation test, because this log has one row
    // for each insertion and one for the renaming.
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->index(0, 1).data().toString(), WayfarerDatabaseSync::typeString(1));
    EXPECT_EQ(rows->index(0, 3).data().toString(), QStringLiteral("Wanda Wayfarer"));
    EXPECT_EQ(rows->index(1, 2).data().toString(),
              localizedString(QStringLiteral("_WayfarerDatabaseSync_Kind_PersonEvents")));
    // The event's text puts something before the name, so only its end is compared.
    EXPECT_TRUE(rows->index(1, 3).data().toString().endsWith(QStringLiteral("Wanda Wayfarer")))
        << rows->index(1, 3).data().toString().toStdString();
    // Eight characters are the seven of the new first name and the space after it; the surname
    // depends on which person of the sample has row 0.
    EXPECT_EQ(rows->index(2, 3).data().toString().left(8), QStringLiteral("Renamed "));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(rows->index(row, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // The user leaves the renaming out: a click on its tick box.
    QTableView *table = sheet->changesTableView();
    const QRect tick = table->visualRect(rows->index(2, 0));
    // Aims ten pixels inside the cell's left edge, at half its height, where the tick box is
    // expected.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(tick.left() + 10, tick.center().y()));
    // Styles place the box differently. If the click missed it, the tick is cleared through the
    // model, so what follows does not depend on the style.
    if (rows->index(2, 0).data(Qt::CheckStateRole).toInt() ==
        Qt::Checked) // the box sits elsewhere in the cell
        rows->setData(rows->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    // The third change must be inactive in the sync itself, not just unticked in the table.
    EXPECT_FALSE(sheet->databaseSync().changes().at(2).active);
    screenshotWithSheet(sheet->sheet(), QStringLiteral("handheld-gen1-sync-sheet"));

    // Fetched before the changes are applied; its size is compared with that of the later fetch,
    // which must be one larger.
    Result<QList<ManagedObject *>> before =
        context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    click(sheet->outlet<QPushButton>(QStringLiteral("okButton")));
    QMessageBox *done = waitForDoneAlert(pane);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->button(QMessageBox::Ok)->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(document()->isDocumentEdited()) << "the document is saved before the tree goes";
    EXPECT_TRUE(personNamed(QStringLiteral("Wanda")));
    EXPECT_FALSE(personNamed(QStringLiteral("Renamed"))) << "the unticked change is left out";
    ASSERT_TRUE(waitForStoreAtDevice());
    EXPECT_EQ(peer.commands().last(), QStringLiteral("WriteDatabase"));
    EXPECT_EQ(peer.received.last().dictionary.value(QStringLiteral("Name")), QStringLiteral("Sample"));
    screenshotWithSheet(done, QStringLiteral("handheld-gen1-sync-done"));

    // The device holds every person of the document with its address, Wanda and her birth among them.
    DeviceDatabase received(lastDatabaseSent());
    Result<QList<ManagedObject *>> persons =
        context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_EQ(persons->size(), before->size() + 1);
    EXPECT_EQ(received.value(QStringLiteral("SELECT count(*) FROM Persons;")).toLongLong(), persons->size());
    // One row for each address, together with equal totals, means that the device has each person
    // exactly once.
    for (ManagedObject *person : *persons)
        EXPECT_EQ(received
                      .value(QStringLiteral("SELECT count(*) FROM Persons WHERE coreDataID = ?;"),
                             {person->objectIDString()})
                      .toLongLong(),
                  1);
    // The database that goes back starts with an empty log; the changes just dealt with must not
    // be offered again at the next sync.
    EXPECT_EQ(received.value(QStringLiteral("SELECT count(*) FROM Changes;")).toLongLong(), 0);
    // Row ids are specific to each database, so the birth is reached through the join: it must
    // point to Wanda's row in the database that was sent.
    EXPECT_EQ(
        received
            .value(QStringLiteral("SELECT e.place FROM PersonEvents e JOIN Persons p ON p.id = e.personID "
                                  "WHERE p.firstName = 'Wanda';"))
            .toString(),
        QStringLiteral("Tromsø"));

    QTest::mouseClick(done->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }));
    clickSidebarItem(QStringLiteral("Persons"));
    ASSERT_TRUE(currentPane());
    QTableView *list = currentPane()->contentView()->findChild<QTableView *>();
    ASSERT_TRUE(list);
    const QStringList shown = filterPersonList(list->model(), QStringLiteral("Wanda"));
    EXPECT_TRUE(shown.contains(QStringLiteral("2 FEB 2020"))) << shown.join(u'|').toStdString();
    screenshot(QStringLiteral("handheld-gen1-person-list-after-sync"));
}

TEST_F(HandheldPanesTest, FirstGenerationEmptyLogSendsAtOnceAndCancelSendsNothing)
{
    saveDocument();
    peer.availableTrees = {QStringLiteral("Sample")};
    peer.deviceStore = firstGenerationCopy(false);
    WayfarerDevicePane *pane = openFirstGenerationPane(QStringLiteral("1.0"));
    ASSERT_TRUE(pane);
    click(button(pane, "sendButton"));
    // With an empty log there is nothing to choose, so the click leads from the fetch straight to
    // the send and the alert.
    ASSERT_TRUE(waitForDoneAlert(pane)) << "no changes: no sheet";
    EXPECT_FALSE(pane->syncSheet());
    ASSERT_TRUE(waitForStoreAtDevice());
    EXPECT_EQ(peer.commands().last(), QStringLiteral("WriteDatabase"));
    QTest::mouseClick(pane->syncDoneAlert()->button(QMessageBox::Ok), Qt::LeftButton);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.client() == nullptr; }));

    // Cancelling the sheet applies and sends nothing; the device's copy is removed here at once.
    peer.received.clear();
    peer.deviceStore = firstGenerationCopy(true);
    pane = dynamic_cast<WayfarerDevicePane *>(
        openDeviceFrom(dynamic_cast<WayfarerPane *>(currentPane()), QStringLiteral("Bert's handheld")));
    ASSERT_TRUE(pane);
    click(button(pane, "sendButton"));
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return pane->syncSheet() && pane->syncSheet()->isOpen(); }, 10000));
    std::shared_ptr<WayfarerDatabaseSyncSheet> sheet = pane->syncSheet();
    click(sheet->outlet<QPushButton>(QStringLiteral("cancelButton")));
    EXPECT_FALSE(sheet->isOpen());
    // The sheet object is still alive through the local pointer, so the database must have been
    // closed by the cancelling itself, not by a destructor.
    EXPECT_FALSE(sheet->databaseSync().isOpen());
    EXPECT_FALSE(pane->syncSheet());
    EXPECT_EQ(currentPane(), pane) << "the pane stays ready";
    EXPECT_FALSE(document()->isDocumentEdited());
    EXPECT_FALSE(personNamed(QStringLiteral("Wanda")));
    EXPECT_EQ(peer.commands(),
              (QStringList{QStringLiteral("GetDeviceAndTreeInfo"), QStringLiteral("GetDatabase")}));
}

TEST_F(HandheldPanesTest, FirstGenerationPicturesByVersionAndTreeNamesCompareExactly)
{
    // A person of the sample gets a picture of 1200 by 800.
    Result<QList<ManagedObject *>> persons =
        context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_TRUE(persons.ok() && !persons->isEmpty());
    auto *container = dynamic_cast<MediaContainer *>(persons->first());
    ASSERT_TRUE(container);
    MediaPicture *picture = container->createNewMediaPicture();
    ASSERT_TRUE(picture);
    {
        // Larger than the picture expected at the device, so that scaling can be seen, and with
        // sides of 3 to 2, so that a distorted result would show.
        QImage image(1200, 800, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        picture->setPictureData(bytes);
    }
    saveDocument();
    // Differs in case only: not on the device, so the tree goes at once.
    peer.availableTrees = {QStringLiteral("sample")};
    // The two versions lie on either side of a limit: 0.2 gets no pictures, 0.3 does.
    for (const char *version : {"0.2", "0.3"}) {
        SCOPED_TRACE(version);
        // Without this, lastStoreSent() could find the first round's database while the second is
        // still on its way.
        peer.received.clear();
        // version[2] is the digit after the point. The round for "0.2" publishes the device and
        // opens it from the sidebar; the round for "0.3" gets null here and takes the block below.
        WayfarerDevicePane *pane =
            version[2] == '2' ? openFirstGenerationPane(QString::fromLatin1(version)) : nullptr;
        if (!pane) {
            // The device is still published and its list is showing after the first round, so only
            // the version it reports is changed before it is opened again.
            peer.wayfarerVersion = QString::fromLatin1(version);
            pane = dynamic_cast<WayfarerDevicePane *>(openDeviceFrom(
                dynamic_cast<WayfarerPane *>(currentPane()), QStringLiteral("Bert's handheld")));
        }
        ASSERT_TRUE(pane);
        EXPECT_FALSE(pane->syncFirst());
        EXPECT_FALSE(button(pane, "replaceButton")->isVisible());
        click(button(pane, "sendButton"));
        QMessageBox *done = waitForDoneAlert(pane);
        ASSERT_TRUE(done);
        ASSERT_TRUE(waitForStoreAtDevice());
        // No GetDatabase between the two: a tree the device does not have is sent without fetching
        // anything.
        EXPECT_EQ(peer.commands(),
                  (QStringList{QStringLiteral("GetDeviceAndTreeInfo"), QStringLiteral("WriteDatabase")}));
        DeviceDatabase received(lastDatabaseSent());
        const QList<QVariantList> media =
            received.rows(QStringLiteral("SELECT coreDataID, data FROM Media;"));
        if (version[2] == '2') {
            EXPECT_TRUE(media.isEmpty());
        } else {
            ASSERT_EQ(media.size(), 1);
            EXPECT_EQ(media.first().at(0), picture->objectIDString());
            // The PNG of 1200 by 800 arrives as a JPEG scaled by 0.32 on both sides: 1200 × 0.32 =
            // 384 and 800 × 0.32 = 256.
            EXPECT_EQ(QImage::fromData(media.first().at(1).toByteArray(), "JPEG").size(), QSize(384, 256));
        }
        QTest::mouseClick(done->button(QMessageBox::Ok), Qt::LeftButton);
        ASSERT_TRUE(
            WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }));
        // The next round opens a new link to the same peer, so the old one has to be gone first.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.client() == nullptr; }));
    }
}

} // namespace
