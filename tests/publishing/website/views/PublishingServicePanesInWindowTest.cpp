// The tree publishing service as a user meets it in the main window of the sample document: sign
// in, the list of trees, a new tree through the settings pane, the upload behind its progress sheet
// and the success pane; a new account; removing and replacing a tree; the failures. The service is
// the loopback stand-in; passwords go to the test's own secret store.

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/website/TreePublishingService.h"
#include "publishing/website/views/ARBLoginWebSitePane.h"
#include "publishing/website/views/ARBManageWebSitePane.h"
#include "publishing/website/views/ARBPaneSupport.h"
#include "publishing/website/views/ARBRegisterWebSitePane.h"
#include "publishing/website/views/ARBSuccessWebSitePane.h"
#include "publishing/website/views/ARBWebSitePane.h"
#include "publishing/website/views/PublishingSeams.h"
#include "publishing/website/views/WebSitePane.h"
#include "tests/publishing/website/views/PublishingServiceStandIn.h"
#include "tests/publishing/website/views/SecretStoreTestSupport.h"
#include "tests/publishing/website/views/WebViewTestSupport.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The upload's sheet: its bar and the texts under it, photographed once megabytes show.
class RecordedProgress final : public Progress {
public:
    // Both lists are borrowed and have to outlive this object. The callback may be empty, since it
    // is tested before the call.
    RecordedProgress(QWidget *window, std::function<void(QWidget *)> photograph, QList<double> *values,
                     QStringList *texts)
        : m_sheet(window), m_photograph(std::move(photograph)), m_values(values), m_texts(texts)
    {
    }
    void setHeadline(const QString &text) override { m_sheet.setHeadline(text); }
    // Here the informative text marks the phase, not the headline: recording starts with the
    // localized upload text and stops with any other.
    void setInformativeText(const QString &text) override
    {
        m_sheet.setInformativeText(text);
        m_upload = text == localizedString(u"_ARBWebSitePane_ProgressWindow_Upload"_s);
    }
    // Empty texts are recorded as well, because the test expects the last one to be empty. The
    // first text that is not empty triggers the one picture, after the sheet has received it.
    void setProgressText(const QString &text) override
    {
        m_sheet.setProgressText(text);
        if (!m_upload)
            return;
        m_texts->append(text);
        if (!text.isEmpty() && m_photograph) {
            m_photograph(m_sheet.window().progressWindow());
            m_photograph = {};
        }
    }
    // Values are kept as they come, including the negative one that the test looks for at the end.
    void setProgress(double value) override
    {
        m_sheet.setProgress(value);
        if (m_upload)
            m_values->append(value);
    }
    void setIconName(const QString &name) override { m_sheet.setIconName(name); }
    void open() override { m_sheet.open(); }
    void close() override { m_sheet.close(); }

private:
    ProgressWindowAdapter m_sheet;
    bool m_upload = false;
    std::function<void(QWidget *)> m_photograph;
    QList<double> *m_values;
    QStringList *m_texts;
};

std::optional<QString> storedPassword(const QString &account)
{
    return SecretStoreTest::storedPassword(ARBPaneSupport::credentialService(), account);
}

// Whether any file of the settings holds the text.
bool settingsHold(const QByteArray &text)
{
    // Writes pending values to disk first, since the search reads the files themselves.
    UserDefaults::standard().synchronize();
    QDirIterator files(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is passed over, so false means "not found in what could be
        // read". The account test therefore also searches for a text that has to be there.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

// The service is a member, so each test starts with a fresh one holding the account anna and one
// tree. Alerts, questions and opened addresses go into lists, and questions are answered by
// questionAnswer without a dialog.
class PublishingServicePanesInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal failure in the base's SetUp does not stop this one by itself.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(service.isListening());
        DateParser::setStandardDateFormats();
        setDefault(TreePublishingService::baseUrlKey(), service.baseUrl());
        // With no last name remembered, the sign-in fields start empty. The tests that type into
        // them without selecting the old text first rely on that.
        setDefault(u"ARBLoginWebSitePane_lastLoginName"_s, QVariant());
        // The ampersand and the equals sign separate fields in a form body. Sent unescaped, this
        // password would arrive as pa, with a second field ss holding word.
        service.accounts.insert(u"anna"_s, u"pa&ss=word"_s);
        // The value says whether the tree is public: false appears as No in the list of trees,
        // true as Yes.
        service.trees[u"anna"_s].insert(u"Old Tree"_s, false);
        // Stored passwords outlast a single test, so both account names used here are cleared each
        // time.
        for (const char *account : {"anna", "bob"})
            ASSERT_TRUE(
                SecretStoreTest::forget(ARBPaneSupport::credentialService(), QString::fromLatin1(account)));
        m_previousAlert = PublishingSeams::setAlertHandler(
            [this](QWidget *, const QString &message, const QString &informative) {
                alerts.append(message + u" | "_s + informative);
            });
        m_previousOpener = PublishingSeams::setUrlOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
        // The answer is the index of a button in the list passed in. It is given inside the
        // handler, so the question is settled before the handler returns.
        m_previousQuestion = PublishingSeams::setQuestionHandler(
            [this](QWidget *, const QString &message, const QString &, const QStringList &buttons,
                   const std::function<void(int)> &answered) {
                questions.append(message + u" | "_s + buttons.join(u", "_s));
                answered(questionAnswer);
            });
    }
    // The handlers capture the fixture and the progress factory captures locals of the test body,
    // so they are replaced before the window goes. The service is a member and is still there
    // while the window is torn down.
    void TearDown() override
    {
        PublishingSeams::setAlertHandler(m_previousAlert);
        PublishingSeams::setUrlOpener(m_previousOpener);
        PublishingSeams::setQuestionHandler(m_previousQuestion);
        PublishingSeams::setProgressFactory({});
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        SampleDocumentWindow::TearDown();
    }

    // The result of the wait is not needed: after a timeout the second cast gives null, which
    // callers check. If a pane of the wanted type is already showing, it is returned at once, so
    // the call cannot tell a new pane from an old one of the same type. Uploads pass a longer
    // limit than the default of 20 seconds.
    template <typename Pane> Pane *waitForPane(int timeoutMs = 20000)
    {
        WidgetTest::waitUntil([this] { return dynamic_cast<Pane *>(currentPane()) != nullptr; }, timeoutMs);
        return dynamic_cast<Pane *>(currentPane());
    }
    ARBLoginWebSitePane *openLogin()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_ARBWebSitePaneName"_s));
        return dynamic_cast<ARBLoginWebSitePane *>(currentPane());
    }
    // Null means that the sign-in pane or the list of trees was not reached. The list's pane
    // appears before its rows have arrived, hence the second wait for it to stop being busy.
    ARBManageWebSitePane *signIn(const QString &name, const QString &password)
    {
        ARBLoginWebSitePane *login = openLogin();
        if (!login)
            return nullptr;
        login->loginName()->selectAll();
        typeInto(login->loginName(), name);
        login->loginPassword()->selectAll();
        typeInto(login->loginPassword(), password);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        auto *manage = waitForPane<ARBManageWebSitePane>();
        if (manage)
            WidgetTest::waitUntil([manage] { return !manage->isBusy(); });
        return manage;
    }

    PublishingServiceStandIn service;
    QStringList alerts;
    QStringList questions;
    // Index of the button that answers the next question: for "Remove, Cancel", 0 removes and 1
    // cancels.
    int questionAnswer = 0;
    QList<QUrl> openedUrls;

private:
    PublishingSeams::AlertHandler m_previousAlert;
    PublishingSeams::UrlOpener m_previousOpener;
    PublishingSeams::QuestionHandler m_previousQuestion;
};

// Follows one tree from signing in to the opened page, then tries the same name again. What the
// service received is compared with what was typed, and the sheet's recorded values with the
// course of the upload.
TEST_F(PublishingServicePanesInWindowTest, TheUserSignsInPublishesANewTreeWithProgressAndSeesItOnline)
{
    ARBLoginWebSitePane *login = openLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Sign In"_s);
    typeInto(login->loginName(), u"anna"_s);
    typeInto(login->loginPassword(), u"pa&ss=word"_s);
    screenshot(u"website-service-login"_s);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    auto *manage = waitForPane<ARBManageWebSitePane>();
    ASSERT_NE(manage, nullptr) << alerts.join(u'\n').toStdString();
    // Both conditions are needed: the pane is there before the list is, and a pane that is not
    // busy may still have no rows.
    ASSERT_TRUE(
        WidgetTest::waitUntil([manage] { return !manage->isBusy() && manage->pageList()->rowCount() == 1; }));
    EXPECT_EQ(manage->pageList()->item(0, 0)->text(), u"Old Tree"_s);
    EXPECT_EQ(manage->pageList()->item(0, 1)->text(), u"No"_s);
    EXPECT_FALSE(manage->emptyListText()->isVisible());
    EXPECT_EQ(service.lastValues.value(u"checkuser"_s).value(u"password"_s), u"pa&ss=word"_s)
        << "the password reaches the service whole";
    screenshot(u"website-service-manage"_s);

    // New: the settings pane, Next, the upload pane.
    QTest::mouseClick(manage->newButton(), Qt::LeftButton);
    auto *settings = waitForPane<WebSitePane>();
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
    auto *upload = waitForPane<ARBWebSitePane>();
    ASSERT_NE(upload, nullptr);
    EXPECT_TRUE(upload->treeNameField()->isEnabled());
    EXPECT_FALSE(upload->treePasswordExplanation()->text().isEmpty());
    // Two blanks before and a tab after the name: the service has to receive plain "Our Tree",
    // checked below as treename.
    typeInto(upload->treeNameField(), u"  Our Tree\t"_s);
    typeInto(upload->treePassword(), u"view me ü"_s);
    screenshot(u"website-service-upload-pane"_s);

    QList<double> bar;
    QStringList underBar;
    bool photographed = false;
    // The lambda refers to the three locals above, which have to last as long as the factory can
    // be called. TearDown empties the factory afterwards.
    PublishingSeams::setProgressFactory([&](QWidget *window) {
        return std::make_unique<RecordedProgress>(
            window,
            [&](QWidget *sheet) {
                screenshotWithSheet(sheet, u"website-service-upload-progress"_s);
                photographed = true;
            },
            &bar, &underBar);
    });
    // Log and body lengths are cleared together, so that entry i of one belongs to entry i of the
    // other. The requests from signing in are dropped with them.
    service.log.clear();
    service.bodyLengths.clear();
    QTest::mouseClick(upload->startButton(), Qt::LeftButton);
    auto *success = waitForPane<ARBSuccessWebSitePane>(120000);
    ASSERT_NE(success, nullptr) << alerts.join(u'\n').toStdString();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();

    // Create, upload, person index: in that order, each with its body's length.
    ASSERT_EQ(service.log.size(), 3) << service.log.join(u'\n').toStdString();
    EXPECT_TRUE(service.log[0].startsWith(u"createtree "_s));
    const QMap<QString, QString> created = service.lastValues.value(u"createtree"_s);
    EXPECT_EQ(created.value(u"treename"_s), u"Our Tree"_s);
    EXPECT_EQ(created.value(u"public"_s), u"1"_s);
    EXPECT_EQ(created.value(u"viewpassword"_s), u"view me ü"_s);
    EXPECT_TRUE(service.log[1].startsWith(u"uploadtree "_s));
    EXPECT_TRUE(service.log[2].startsWith(u"uploadtreeinfo "_s));
    const QByteArray index = service.personIndexes.value(u"anna/Our Tree"_s);
    // An entry is the command, a blank and a length. The length equals the index's own size, so
    // the index is the whole body, with no form around it.
    EXPECT_EQ(service.log[2], u"uploadtreeinfo "_s + QString::number(index.size()));
    // section cuts off the command: "uploadtree 48213" gives 48213. The lower limit rules out an
    // almost empty zip.
    EXPECT_GT(service.log[1].section(u' ', 1).toLongLong(), 10000);
    ASSERT_EQ(service.bodyLengths.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(service.log[i].section(u' ', 1).toLongLong(), service.bodyLengths[i])
            << "the length sent is the body's";
    // Had the zip wrapped the site in a folder, the start page would lie one level deeper.
    EXPECT_TRUE(QFileInfo(service.sitesFolder() + u"/anna/Our Tree/index.html"_s).isFile())
        << "the zip holds the site's contents at its top";
    // Lines of the index are separated by a carriage return alone, and two of them end it.
    EXPECT_TRUE(index.contains("\rbirthDate=")) << index.left(200).constData();
    EXPECT_TRUE(index.endsWith("\r\r"));
    // The request targets must show neither a password field nor the escaped start of anna's
    // password, pa%26ss. It belongs in the body.
    for (const QString &target : service.targets)
        EXPECT_FALSE(target.contains(u"pa%26ss"_s) || target.contains(u"password"_s)) << target.toStdString();

    // The sheet: megabytes under the bar, busy from 99 % on.
    EXPECT_TRUE(photographed);
    ASSERT_FALSE(bar.isEmpty());
    // -1 is the sheet's value for a bar that is busy without a known share.
    EXPECT_EQ(bar.last(), -1);
    ASSERT_FALSE(underBar.isEmpty());
    // Both checks together ask for the form "1 MB of 3 MB": a lone "3 MB" has the ending but not
    // the middle.
    EXPECT_TRUE(underBar.front().endsWith(u" MB"_s) && underBar.front().contains(u" MB of "_s))
        << underBar.front().toStdString();
    // Once the bar turns busy, the amount under it is cleared.
    EXPECT_TRUE(underBar.last().isEmpty());

    // The success pane's address shows the start page of the unpacked site.
    const QString address = service.baseUrl() + u"/anna/Our%20Tree/"_s;
    EXPECT_EQ(success->internetAdress()->text(), address);
    screenshot(u"website-service-success"_s);
    QTest::mouseClick(success->openButton(), Qt::LeftButton);
    ASSERT_EQ(openedUrls.size(), 1);
    QWebEngineView view;
    view.resize(1000, 700);
    view.show();
    EXPECT_TRUE(WebViewTest::load(&view, openedUrls.front()));
    EXPECT_EQ(WebViewTest::evaluate(&view, u"document.querySelector('.headlinediv').textContent.trim()"_s)
                  .toString(),
              u"Our Family Tree"_s);

    // Back in the list, the new tree is there; a second tree of the same name is refused.
    EXPECT_TRUE(service.trees.value(u"anna"_s).contains(u"Our Tree"_s));
    // Dropping the success pane brings the upload pane back.
    ASSERT_TRUE(path()->removeLastFunctionPane());
    auto *again = waitForPane<ARBWebSitePane>();
    ASSERT_NE(again, nullptr);
    // setText replaces whatever the field holds, so no selecting is needed.
    again->treeNameField()->setText(u"Our Tree"_s);
    service.log.clear();
    QTest::mouseClick(again->startButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !again->isRunning(); }));
    // The whole list is compared, which also shows that no other alert came up since the test
    // began.
    EXPECT_EQ(alerts, QStringList{localizedString(u"_ARBWebSitePane_TreeDuplicateMessage"_s) + u" | "_s +
                                  localizedString(u"_ARBWebSitePane_TreeDuplicateInformative"_s)});
    // The one request is the attempt to create the tree. Its refusal ends the work before the zip
    // is sent.
    EXPECT_EQ(service.log.size(), 1) << "nothing is uploaded";
}

// Goes through registration with two refusals first, then checks that the new password reaches the
// service and the secret store but not the settings files.
TEST_F(PublishingServicePanesInWindowTest, ANewAccountKeepsItsPasswordInTheSecretStoreOnly)
{
    ARBLoginWebSitePane *login = openLogin();
    ASSERT_NE(login, nullptr);
    QTest::mouseClick(login->registerButton(), Qt::LeftButton);
    auto *account = waitForPane<ARBRegisterWebSitePane>();
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(pathTitles().last(), u"New Account"_s);

    // Empty fields and a taken name are refused.
    QTest::mouseClick(account->registerButton(), Qt::LeftButton);
    // Missing input is refused within the click, so there is no wait. The taken name below takes
    // an answer from the service and therefore needs one.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The user name or the password is missing."_s));
    typeInto(account->loginName(), u"anna"_s);
    typeInto(account->loginPassword(), u"bobs pw"_s);
    QTest::mouseClick(account->registerButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The user name cannot be used."_s));

    // Only the name is replaced. The password typed for the refused attempt is still in its field
    // and is sent with the new name.
    account->loginName()->selectAll();
    typeInto(account->loginName(), u"  bob "_s);
    screenshot(u"website-service-register"_s);
    QTest::mouseClick(account->registerButton(), Qt::LeftButton);
    auto *back = waitForPane<ARBLoginWebSitePane>();
    ASSERT_NE(back, nullptr) << alerts.join(u'\n').toStdString();
    EXPECT_EQ(service.lastValues.value(u"createuser"_s).value(u"username"_s), u"bob"_s) << "sent trimmed";
    EXPECT_EQ(service.accounts.value(u"bob"_s), u"bobs pw"_s);
    // The sign-in pane starts with the trimmed name just registered.
    EXPECT_EQ(back->loginName()->text(), u"bob"_s);
    // The password comes back from the secret store into the field, and is nowhere in the settings.
    EXPECT_TRUE(
        WidgetTest::waitUntil([back] { return back->loginPassword()->text() == u"bobs pw"_s; }, 20000));
    EXPECT_EQ(storedPassword(u"bob"_s), std::optional<QString>(u"bobs pw"_s));
    EXPECT_EQ(UserDefaults::standard().value(u"ARBLoginWebSitePane_lastLoginName"_s).toString(), u"bob"_s);
    EXPECT_FALSE(settingsHold("bobs pw"));
    // "bob" is also the start of "bobs pw". As the line before rules out the password, a hit here
    // has to be the name, and the search is shown to work.
    EXPECT_TRUE(settingsHold("bob")) << "the settings file was read";
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
}

// Works through the list of trees in one go: replacing with nothing selected, opening, a cancelled
// and a confirmed removal, and replacing the tree that is left. Each part builds on the rows the
// previous one leaves.
TEST_F(PublishingServicePanesInWindowTest, TreesAreRemovedAfterTheQuestionAndReplacedUnderTheirName)
{
    // Added before signing in, so the first list already holds it. Old Tree sorts before it, which
    // makes this one row 1.
    service.trees[u"anna"_s].insert(u"Zweig Bäume"_s, true);
    ARBManageWebSitePane *manage = signIn(u"anna"_s, u"pa&ss=word"_s);
    ASSERT_NE(manage, nullptr) << alerts.join(u'\n').toStdString();
    ASSERT_EQ(manage->pageList()->rowCount(), 2);
    EXPECT_EQ(manage->pageList()->item(1, 0)->text(), u"Zweig Bäume"_s);
    EXPECT_EQ(manage->pageList()->item(1, 1)->text(), u"Yes"_s);
    EXPECT_FALSE(manage->deleteButton()->isEnabled()) << "nothing selected";

    // Replace with nothing selected sets up a new tree.
    QTest::mouseClick(manage->replaceButton(), Qt::LeftButton);
    auto *fresh = waitForPane<WebSitePane>();
    ASSERT_NE(fresh, nullptr);
    QTest::mouseClick(fresh->saveButton(), Qt::LeftButton);
    auto *newTree = waitForPane<ARBWebSitePane>();
    ASSERT_NE(newTree, nullptr);
    EXPECT_TRUE(newTree->treeNameField()->isEnabled());
    EXPECT_TRUE(newTree->treeNameField()->text().isEmpty());
    // Two panes were added, the settings and the upload, so two are removed to get back to the
    // list.
    ASSERT_TRUE(path()->removeLastFunctionPane());
    ASSERT_TRUE(path()->removeLastFunctionPane());
    manage = waitForPane<ARBManageWebSitePane>();
    ASSERT_NE(manage, nullptr);
    // The list is waited for again after coming back, before its rows are clicked.
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return !manage->isBusy() && manage->pageList()->rowCount() == 2; }));

    // A double click opens the tree's start page, its letters escaped.
    doubleClickRow(manage->pageList(), 1);
    ASSERT_EQ(openedUrls.size(), 1);
    // ä is escaped as its two UTF-8 bytes, %C3%A4, and the blank as %20.
    EXPECT_EQ(openedUrls.front().toString(QUrl::FullyEncoded),
              service.baseUrl() + u"/anna/Zweig%20B%C3%A4ume/index.html"_s);

    // Remove, cancelled: nothing sent. Then removed.
    clickRow(manage->pageList(), 0);
    // 1 picks Cancel. The log is emptied first, so an empty log after the click means that no
    // request went out.
    questionAnswer = 1;
    service.log.clear();
    QTest::mouseClick(manage->deleteButton(), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.front(), u"Remove the tree from the publishing service? | Remove, Cancel"_s);
    EXPECT_TRUE(service.log.isEmpty());
    questionAnswer = 0;
    // The row is still selected after the cancelled question, so the button can be clicked again
    // directly.
    QTest::mouseClick(manage->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return !manage->isBusy() && manage->pageList()->rowCount() == 1; }));
    // The first entry is checked and not the number of entries, because further requests may
    // follow the removal.
    EXPECT_TRUE(service.log.front().startsWith(u"deletetree "_s));
    EXPECT_EQ(service.lastValues.value(u"deletetree"_s).value(u"treename"_s), u"Old Tree"_s);
    EXPECT_EQ(manage->pageList()->item(0, 0)->text(), u"Zweig Bäume"_s);

    // Replace the one left: its name is fixed, and non-ASCII letters pass, as a change.
    clickRow(manage->pageList(), 0);
    QTest::mouseClick(manage->replaceButton(), Qt::LeftButton);
    auto *settings = waitForPane<WebSitePane>();
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
    auto *upload = waitForPane<ARBWebSitePane>();
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->treeNameField()->text(), u"Zweig Bäume"_s);
    EXPECT_FALSE(upload->treeNameField()->isEnabled());
    // The tree is public, so one click turns that off: the service then receives public as 0. The
    // point near the left edge hits the box even if the widget is wider than its label.
    QTest::mouseClick(upload->treePublic(), Qt::LeftButton, {},
                      QPoint(8, upload->treePublic()->height() / 2));
    service.log.clear();
    QTest::mouseClick(upload->startButton(), Qt::LeftButton);
    ASSERT_NE(waitForPane<ARBSuccessWebSitePane>(120000), nullptr) << alerts.join(u'\n').toStdString();
    // An existing tree is sent as a change, where a new one is created.
    EXPECT_TRUE(service.log.front().startsWith(u"changetree "_s));
    EXPECT_EQ(service.lastValues.value(u"changetree"_s).value(u"public"_s), u"0"_s);
    // The default is true, so a tree missing from the map would fail here too. False means that it
    // is there and not public.
    EXPECT_EQ(service.trees.value(u"anna"_s).value(u"Zweig Bäume"_s, true), false);
}

// Several failures in one window, one after the other. Each alert is taken out of the list once
// checked, because the waits look for a list that is no longer empty.
TEST_F(PublishingServicePanesInWindowTest, FailureRepliesAndLostConnectionsShowTheirAlerts)
{
    // A wrong password: the wrong-user alert, the fields keep their text.
    ARBLoginWebSitePane *login = openLogin();
    ASSERT_NE(login, nullptr);
    typeInto(login->loginName(), u"anna"_s);
    typeInto(login->loginPassword(), u"wrong"_s);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The user name or the password is wrong."_s));
    EXPECT_EQ(login->loginPassword()->text(), u"wrong"_s);
    EXPECT_EQ(currentPane(), login);

    // A list-trees reply of "0" is an error: the connection alert, the list stays empty.
    service.overrides.insert(u"listtrees"_s, "0");
    login->loginPassword()->selectAll();
    typeInto(login->loginPassword(), u"pa&ss=word"_s);
    QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    auto *manage = waitForPane<ARBManageWebSitePane>();
    ASSERT_NE(manage, nullptr);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The publishing service could not be reached."_s));
    EXPECT_EQ(manage->pageList()->rowCount(), 0);
    EXPECT_TRUE(manage->emptyListText()->isVisible());
    EXPECT_EQ(manage->emptyListText()->text(), u"No trees published yet"_s);
    screenshot(u"website-service-manage-empty"_s);
    // Removed before going on, or the next request for the list would fail as well.
    service.overrides.clear();

    // An upload the service answers with 0: the upload-failed alert, no person index sent.
    QTest::mouseClick(manage->newButton(), Qt::LeftButton);
    auto *settings = waitForPane<WebSitePane>();
    ASSERT_NE(settings, nullptr);
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
    auto *upload = waitForPane<ARBWebSitePane>();
    ASSERT_NE(upload, nullptr);
    QTest::mouseClick(upload->startButton(), Qt::LeftButton);
    // A missing name is refused within the click, before any request, so nothing is waited for.
    // The same goes for the name with ä below.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The tree needs a name."_s));
    typeInto(upload->treeNameField(), u"Bäume"_s);
    QTest::mouseClick(upload->startButton(), Qt::LeftButton);
    // A new tree may not carry this letter, while a tree that the service already has under such a
    // name can be replaced.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The tree’s name holds letters that cannot be used."_s));
    upload->treeNameField()->setText(u"Plain"_s);
    service.overrides.insert(u"uploadtree"_s, "0");
    service.log.clear();
    QTest::mouseClick(upload->startButton(), Qt::LeftButton);
    // The pane stays after a failure, so its running state is waited for and not a new pane.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !upload->isRunning(); }, 120000));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The tree could not be published."_s));
    // Two requests: the tree's creation and the refused upload. A third would be the person index,
    // which has to be left out.
    EXPECT_EQ(service.log.size(), 2) << service.log.join(u'\n').toStdString();
    EXPECT_EQ(currentPane(), upload);

    // The service gone: the connection alert on signing in (a failed transfer is not silent).
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. Its number is read while the probe listens,
        // since it is 0 afterwards. The end of the block closes the probe, which leaves a port
        // where nothing answers.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    setDefault(TreePublishingService::baseUrlKey(), u"http://127.0.0.1:%1"_s.arg(closedPort));
    // Index 0 is the sign-in pane, so everything opened after it is removed.
    path()->removeAllFunctionPanesToIndex(0);
    auto *again = waitForPane<ARBLoginWebSitePane>();
    ASSERT_NE(again, nullptr);
    again->loginPassword()->setText(u"pa&ss=word"_s);
    again->loginName()->setText(u"anna"_s);
    QTest::mouseClick(again->loginButton(), Qt::LeftButton);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !alerts.isEmpty(); }, 30000));
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The publishing service could not be reached."_s));
    // The button works again after the failure, so the user can try once more.
    EXPECT_TRUE(again->loginButton()->isEnabled());
}

} // namespace
