// The handheld panes in the real main window of the sample document, against the peer device.

#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MyDocument.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ProgressWindow.h"
#include "handheld/Wayfarer2DatabaseCreator.h"
#include "handheld/Wayfarer2DatabaseSync.h"
#include "handheld/Wayfarer2Store.h"
#include "handheld/WayfarerLink.h"
#include "handheld/views/HandheldViews.h"
#include "handheld/views/Wayfarer2DatabaseSyncSheet.h"
#include "handheld/views/Wayfarer2DevicePane.h"
#include "handheld/views/WayfarerPane.h"
#include "model/ContextOperations.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/handheld/DeviceStoreEditor.h"
#include "tests/handheld/WayfarerTestPeer.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QApplication>
#include <QFile>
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

const QString annasName = QStringLiteral("Anna's handheld\u00a7\u00a7\u00a7Phone\u00a7\u00a7\u00a72");

class HandheldPanesTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        ASSERT_TRUE(peer.listen());
    }

    WayfarerPane *openDeviceList()
    {
        clickSidebarItem(QStringLiteral("Handheld"));
        auto *pane = dynamic_cast<WayfarerPane *>(currentPane());
        EXPECT_NE(pane, nullptr);
        return pane;
    }
    int rowOf(WayfarerPane *pane, const QString &deviceName)
    {
        QAbstractItemModel *model = pane->deviceTableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == deviceName)
                return row;
        }
        return -1;
    }
    // Publishes the peer, opens the list and then its device pane; nullptr when any step fails.
    Wayfarer2DevicePane *openDevicePane()
    {
        peer.publish(annasName);
        return openDeviceFrom(openDeviceList());
    }
    Wayfarer2DevicePane *openDeviceFrom(WayfarerPane *list)
    {
        if (!list)
            return nullptr;
        if (!WidgetTest::waitUntil([&] {
                const int row = rowOf(list, QStringLiteral("Anna's handheld"));
                return row >= 0 && !list->devices().at(row)->hostAddress.isEmpty();
            })) {
            ADD_FAILURE() << "the device is not listed with an address";
            return nullptr;
        }
        doubleClickRow(list->deviceTableView(), rowOf(list, QStringLiteral("Anna's handheld")));
        auto *pane = dynamic_cast<Wayfarer2DevicePane *>(currentPane());
        if (!pane) {
            ADD_FAILURE() << "no device pane";
            return nullptr;
        }
        if (!WidgetTest::waitUntil([&] { return button(pane, "sendButton")->isVisible(); })) {
            ADD_FAILURE() << "no info reply; the peer got " << peer.commands().join(u',').toStdString()
                          << ", connected " << (pane->link() && pane->link()->isConnected());
            return nullptr;
        }
        return pane;
    }
    static QPushButton *button(BaseFunctionPaneController *pane, const char *name)
    {
        return pane->contentView()->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static QLabel *label(BaseFunctionPaneController *pane, const char *name)
    {
        return pane->contentView()->findChild<QLabel *>(QString::fromLatin1(name));
    }
    static void click(QPushButton *button)
    {
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void saveDocument() { ASSERT_TRUE(document()->saveDocument(nullptr)); }
    void editSomething()
    {
        Person *someone = ContextOperations::createNewPerson(context());
        ASSERT_TRUE(someone->setValueForKey(QStringLiteral("firstName"), QStringLiteral("Edited")).ok());
        context().processPendingChanges();
        ASSERT_TRUE(document()->isDocumentEdited());
    }
    // The device's copy of the saved document with a person and her birth made on the device.
    QByteArray deviceCopyWithNewPerson()
    {
        Wayfarer2DatabaseCreator creator(context());
        Result<QByteArray> bytes = creator.generateSQLiteDatabaseForWayfarerVersion(QStringLiteral("2.1"));
        EXPECT_TRUE(bytes.ok());
        const QString path = m_deviceFolder.filePath(QStringLiteral("device.sqlite"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.value());
        file.close();
        {
            DeviceStoreEditor device(path);
            ManagedObject *wanda = device.insert(QStringLiteral("Person"));
            device.save();
            device.log(1, QStringLiteral("Person"), wanda);
            DeviceStoreEditor::set(wanda, QStringLiteral("firstName"), QStringLiteral("Wanda"));
            DeviceStoreEditor::set(wanda, QStringLiteral("lastName"), QStringLiteral("Wayfarer"));
            DeviceStoreEditor::set(wanda, QStringLiteral("isFemale"), true);
            device.log(0, QStringLiteral("Person"), wanda);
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
    QMessageBox *waitForDoneAlert(Wayfarer2DevicePane *pane)
    {
        QPointer<Wayfarer2DevicePane> guard = pane;
        EXPECT_TRUE(WidgetTest::waitUntil([&] { return guard && guard->syncDoneAlert(); }, 20000));
        return guard ? guard->syncDoneAlert() : nullptr;
    }
    // The device has the whole of the tree the pane sent.
    bool waitForStoreAtDevice()
    {
        return WidgetTest::waitUntil([&] { return !lastStoreSent().isEmpty(); }, 20000);
    }
    QByteArray lastStoreSent() const
    {
        for (qsizetype index = peer.received.size() - 1; index >= 0; --index) {
            if (peer.received.at(index).dictionary.value(QStringLiteral("Command")) ==
                QStringLiteral("WriteDatabase"))
                return peer.received.at(index).data;
        }
        return {};
    }

    WayfarerTestPeer peer;
    QTemporaryDir m_deviceFolder;
};

TEST_F(HandheldPanesTest, DevicesComeAndGoInTheList)
{
    WayfarerPane *list = openDeviceList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->deviceTableView()->model()->rowCount(), 0);
    screenshot(QStringLiteral("handheld-device-list-empty"));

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
    QTest::keyClick(list->deviceTableView(), Qt::Key_Return);
    EXPECT_EQ(pathTitles(), titles);
    EXPECT_FALSE(button(list, "selectDeviceButton")->isEnabled());

    peer.withdraw();
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return rowOf(list, QStringLiteral("Anna's handheld")) < 0; }, 3000));
    EXPECT_EQ(list->deviceTableView()->model()->rowCount(), 1);
}

TEST_F(HandheldPanesTest, UnsavedChangesHoldSendingBackUntilSaved)
{
    // An edited document without a file: a warning, no save button. (The imported sample may have
    // its file already: the pane is shown one that has none.)
    const HandheldViews::DocumentAccess access = HandheldViews::documentAccess();
    HandheldViews::DocumentAccess untitled = access;
    untitled.fileName = [](PaneDocument *) { return QString(); };
    HandheldViews::registerPanes(untitled);
    peer.availableTrees = {QStringLiteral("Sample")};
    editSomething();
    Wayfarer2DevicePane *pane = openDevicePane();
    HandheldViews::registerPanes(access);
    ASSERT_TRUE(pane);
    EXPECT_EQ(label(pane, "wayfarerVersion")->text(), QStringLiteral("2.1"));
    EXPECT_EQ(label(pane, "deviceName")->text(), QStringLiteral("Anna's handheld"));
    EXPECT_FALSE(button(pane, "sendButton")->isEnabled());
    EXPECT_TRUE(label(pane, "saveWarningText")->isVisible());
    EXPECT_FALSE(button(pane, "saveNowButton")->isVisible());
    screenshot(QStringLiteral("handheld-device-unsaved"));

    // Saved once, edited again: now "save now" is offered, and saving enables sending.
    saveDocument();
    EXPECT_TRUE(button(pane, "sendButton")->isEnabled());
    path()->removeLastFunctionPane();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.client() == nullptr; }));
    peer.received.clear();
    editSomething();
    pane = openDeviceFrom(dynamic_cast<WayfarerPane *>(currentPane()));
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->syncFirst());
    EXPECT_TRUE(button(pane, "replaceButton")->isVisible());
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
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return peer.commands().size() == 2; }));
    EXPECT_EQ(peer.commands(),
              (QStringList{QStringLiteral("GetDeviceAndTreeInfo"), QStringLiteral("GetDatabase")}));
    EXPECT_EQ(peer.received.last().dictionary.value(QStringLiteral("DatabaseName")),
              QStringLiteral("Sample"));
    ASSERT_TRUE(pane->progressWindow());
    screenshotWithSheet(pane->progressWindow()->progressWindow(), QStringLiteral("handheld-fetch-progress"));
    peer.releaseDatabase();
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return pane->syncSheet() && pane->syncSheet()->isOpen(); }, 10000));
    EXPECT_FALSE(pane->progressWindow()) << "the fetch's progress closes when the copy arrives";
    std::shared_ptr<Wayfarer2DatabaseSyncSheet> sheet = pane->syncSheet();
    QAbstractItemModel *rows = sheet->changeDictionariesTableView()->model();
    ASSERT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(rows->index(0, 1).data().toString(), Wayfarer2DatabaseSync::changeTypeString(1));
    EXPECT_EQ(rows->index(0, 2).data().toString(),
              localizedString(QStringLiteral("_Wayfarer2DatabaseSync_Kind_Person")));
    EXPECT_EQ(rows->index(1, 3).data().toString(), QStringLiteral("Wanda Wayfarer"));
    EXPECT_EQ(rows->index(2, 2).data().toString(),
              localizedString(QStringLiteral("_Wayfarer2DatabaseSync_Kind_PersonEvent")));
    screenshotWithSheet(sheet->sheet(), QStringLiteral("handheld-sync-sheet"));

    const qint64 personsBefore = *context().countForFetchRequest(FetchRequest(QStringLiteral("Person")));
    click(sheet->outlet<QPushButton>(QStringLiteral("syncButton")));
    QMessageBox *done = waitForDoneAlert(pane);
    ASSERT_TRUE(done);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_FALSE(document()->isDocumentEdited()) << "the document is saved before the tree goes";
    ASSERT_TRUE(waitForStoreAtDevice());
    EXPECT_EQ(peer.commands().last(), QStringLiteral("WriteDatabase"));
    EXPECT_EQ(peer.received.last().dictionary.value(QStringLiteral("Name")), QStringLiteral("Sample"));
    screenshotWithSheet(done, QStringLiteral("handheld-sync-done"));

    // The tree the device received opens with the handheld model and holds every person.
    const QString received = m_deviceFolder.filePath(QStringLiteral("received.sqlite"));
    {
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
    QSet<QString> addresses;
    for (ManagedObject *person : *devicePersons)
        addresses.insert(person->stringForKey(QStringLiteral("objectIDinARBDatabase")));
    for (ManagedObject *person : *desktopPersons)
        EXPECT_TRUE(addresses.contains(person->objectIDString()));
    EXPECT_EQ(devicePersons->size(), desktopPersons->size());

    QTest::mouseClick(done->button(QMessageBox::Ok), Qt::LeftButton);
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
    QLineEdit *filter = nullptr;
    for (QLineEdit *field : currentPane()->contentView()->window()->findChildren<QLineEdit *>())
        if (field->isVisible() && !field->placeholderText().isEmpty())
            filter = field;
    ASSERT_TRUE(filter);
    typeInto(filter, QStringLiteral("Wanda"));
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return model->rowCount() == 1; }));
    QStringList shown;
    for (int column = 0; column < model->columnCount(); ++column)
        shown.append(model->index(0, column).data().toString());
    EXPECT_TRUE(shown.contains(QStringLiteral("2 FEB 2020"))) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Tromsø"))) << shown.join(u'|').toStdString();
    Person *wanda = nullptr;
    for (ManagedObject *person : *desktopPersons)
        if (person->stringForKey(QStringLiteral("firstName")) == QStringLiteral("Wanda"))
            wanda = static_cast<Person *>(person);
    ASSERT_TRUE(wanda);
    ASSERT_EQ(wanda->events().size(), 1);
    EXPECT_EQ(wanda->events().first()->integerForKey(QStringLiteral("type")), 5);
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
    EXPECT_FALSE(pane->syncSheet());
    EXPECT_EQ(currentPane(), pane) << "the pane stays ready";
    EXPECT_TRUE(button(pane, "sendButton")->isEnabled());
    EXPECT_FALSE(document()->isDocumentEdited()) << "nothing was applied";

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
    QPointer<QDialog> progress = pane->progressWindow()->progressWindow();
    QSignalSpy closed(&peer, &WayfarerTestPeer::clientDisconnected);
    click(cancel);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }, 10000));
    EXPECT_TRUE(!progress || !progress->isVisible());
    EXPECT_TRUE(closed.count() > 0 || closed.wait(5000)) << "the link is closed";
    EXPECT_FALSE(document()->isDocumentEdited()) << "nothing was applied";
}

TEST_F(HandheldPanesTest, ALostLinkRemovesThePane)
{
    saveDocument();
    peer.availableTrees = {QStringLiteral("Sample")};
    peer.dropWhenAskedForDatabase = true;
    Wayfarer2DevicePane *pane = openDevicePane();
    ASSERT_TRUE(pane);
    click(button(pane, "sendButton"));
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return dynamic_cast<WayfarerPane *>(currentPane()) != nullptr; }, 10000));
    EXPECT_FALSE(document()->isDocumentEdited());
}

} // namespace
