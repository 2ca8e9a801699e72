// Uploading the sample document's web site to an online disk, as a user does it in the main window:
// the settings pane, Next, the online disk pane with the account typed, the upload behind its
// progress sheet, the success pane and its address opened in a web view. The disk is Apache httpd
// with mod_dav on loopback; the password goes to the test's own secret store.

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/views/DotMacSuccessWebSitePane.h"
#include "publishing/website/views/DotMacWebSitePane.h"
#include "publishing/website/views/PublishingSeams.h"
#include "publishing/website/views/WebSitePane.h"
#include "tests/publishing/website/WebSiteTestSupport.h"
#include "tests/publishing/website/views/ApacheWebDavServer.h"
#include "tests/publishing/website/views/SecretStoreTestSupport.h"
#include "tests/publishing/website/views/WebViewTestSupport.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The upload's sheet: records its bar and photographs it halfway.
class RecordedProgress final : public Progress {
public:
    // The photograph callback may be empty, since setProgress tests it before calling. The list
    // behind values is borrowed, so it has to outlive this object.
    RecordedProgress(QWidget *window, std::function<void(QWidget *)> photograph, QList<double> *values)
        : m_sheet(window), m_photograph(std::move(photograph)), m_values(values)
    {
    }
    // The headline tells which phase runs: m_upload holds as long as the latest headline is the
    // localized upload one. Values set under another headline reach the sheet but are not
    // recorded.
    void setHeadline(const QString &text) override
    {
        m_sheet.setHeadline(text);
        m_upload = text == localizedString(u"_DotMacWebSitePane_ProgressWindowHeadlineUpload"_s);
    }
    void setInformativeText(const QString &text) override { m_sheet.setInformativeText(text); }
    void setProgressText(const QString &text) override { m_sheet.setProgressText(text); }
    // The sheet gets the value first, so the photograph shows the bar at the value that triggered
    // it. With 20, 48, 53 and 70 during the upload, all four are recorded and the picture is taken
    // at 53.
    void setProgress(double value) override
    {
        m_sheet.setProgress(value);
        if (!m_upload)
            return;
        m_values->append(value);
        if (value > 50 && m_photograph) {
            m_photograph(m_sheet.window().progressWindow());
            // Emptying the function makes the condition above false from now on, which limits each
            // object to one picture.
            m_photograph = {};
        }
    }
    void setIconName(const QString &name) override { m_sheet.setIconName(name); }
    void open() override { m_sheet.open(); }
    void close() override { m_sheet.close(); }

private:
    ProgressWindowAdapter m_sheet;
    bool m_upload = false;
    std::function<void(QWidget *)> m_photograph;
    QList<double> *m_values;
};

// Names of files and folders, relative to the folder, hidden ones included so that temporary
// uploads show up too. QDirIterator promises no order, hence the sort: two results can then be
// compared with ==. Contents are not looked at, so a file overwritten under its own name goes
// unnoticed.
QStringList everythingBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    found.sort();
    return found;
}

std::optional<QString> storedPassword(const QString &account)
{
    return SecretStoreTest::storedPassword(DotMacWebSitePane::credentialService(), account);
}

// Each test runs against an httpd of its own with the account alice. Alerts and opened addresses
// are diverted into lists, so no dialog stops a test and no outside browser starts.
class OnlineDiskPanesInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base class only leaves the base's SetUp. Without this check the
        // rest would go on with a window that may not exist.
        if (HasFatalFailure())
            return;
        // The server comes before the settings because both addresses below are taken from it.
        m_server = std::make_unique<ApacheWebDavServer>(u"alice"_s, u"s3cret pass"_s);
        ASSERT_TRUE(m_server->isRunning()) << m_server->problems().toStdString();
        DateParser::setStandardDateFormats();
        // Two addresses are set: uploads go to the disk's, while the success pane builds its link
        // from the public one.
        setDefault(DotMacWebSitePane::addressKey(), m_server->diskUrl().toString());
        setDefault(DotMacWebSitePane::publicAddressKey(), m_server->baseUrl().toString());
        setDefault(DotMacWebSitePane::userNameKey(), QVariant());
        // Gives keys such as DotMacWebSitePane_siteName. With them and the account name cleared,
        // the pane opens with nothing left from an earlier test.
        for (const char *key : {"siteName", "useOtherAccount", "otherAccountName"})
            setDefault(u"DotMacWebSitePane_"_s + QString::fromLatin1(key), QVariant());
        // Message and informative text are joined with a bar between blanks, so one string
        // comparison covers both. The lambda holds this fixture, so TearDown has to put the
        // previous handler back.
        m_previousAlert = PublishingSeams::setAlertHandler(
            [this](QWidget *, const QString &message, const QString &informative) {
                alerts.append(message + u" | "_s + informative);
            });
        // The secret store lives as long as the test program: each test starts without the password.
        ASSERT_TRUE(SecretStoreTest::forget(DotMacWebSitePane::credentialService(), u"alice"_s));
        // Returning true reports the address as opened.
        m_previousOpener = PublishingSeams::setUrlOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
    }
    // The handlers hold the fixture, and the progress factory holds references to locals of the
    // test body, which are gone by now. All three are replaced before the window is torn down. The
    // date formats were set through DateParser rather than setDefault, so they are removed by
    // their key.
    void TearDown() override
    {
        PublishingSeams::setAlertHandler(m_previousAlert);
        PublishingSeams::setUrlOpener(m_previousOpener);
        PublishingSeams::setProgressFactory({});
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        m_server.reset();
        SampleDocumentWindow::TearDown();
    }

    // The sidebar leads to the settings pane first, and its save button leads on to the disk pane.
    // Both panes are read right after the click without waiting. Null means that one of the two
    // steps did not arrive, so callers have to check.
    DotMacWebSitePane *openDiskPane()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_DotMacWebSitePaneName"_s));
        auto *settings = dynamic_cast<WebSitePane *>(currentPane());
        if (!settings)
            return nullptr;
        QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        return dynamic_cast<DotMacWebSitePane *>(currentPane());
    }
    // Ticks "another account" and types it in.
    static void typeAccount(DotMacWebSitePane *pane, const QString &name, const QString &password)
    {
        // A second click would untick the box, so it is clicked only when unticked. QTest clicks
        // the middle by default, which in a wide box can lie beyond the label. The point 8 pixels
        // from the left at half height hits the box itself: (8, 10) for a height of 20.
        if (!pane->useOtherAccountBox()->isChecked())
            QTest::mouseClick(pane->useOtherAccountBox(), Qt::LeftButton, {},
                              QPoint(8, pane->useOtherAccountBox()->height() / 2));
        pane->accountField()->selectAll();
        typeInto(pane->accountField(), name);
        // Tab takes the focus away, upon which QLineEdit reports the editing as finished. Whatever
        // the pane does with a complete name happens before the password is typed.
        QTest::keyClick(pane->accountField(), Qt::Key_Tab);
        pane->passwordField()->selectAll();
        typeInto(pane->passwordField(), password);
    }
    static void typeSiteName(DotMacWebSitePane *pane, const QString &name)
    {
        pane->siteNameField()->selectAll();
        typeInto(pane->siteNameField(), name);
    }
    // True means only that the work has ended, by a new pane or by standing still, so callers
    // check alerts and pane themselves. The current pane is compared first, so a pane that has
    // been left is not asked whether it runs. The limit is two minutes.
    bool waitUntilIdle(DotMacWebSitePane *pane)
    {
        return WidgetTest::waitUntil([this, pane] { return currentPane() != pane || !pane->isRunning(); },
                                     120000);
    }

    std::unique_ptr<ApacheWebDavServer> m_server;
    // Each entry is "message | informative". Tests take an entry out once it is checked, so a size
    // of 1 later means exactly one new alert.
    QStringList alerts;
    QList<QUrl> openedUrls;

private:
    PublishingSeams::AlertHandler m_previousAlert;
    PublishingSeams::UrlOpener m_previousOpener;
};

// Runs a whole upload over an existing site and then checks it from four sides: the files in the
// server's folder, the address on the success pane, the page as a web view loads it, and where the
// password ended up.
TEST_F(OnlineDiskPanesInWindowTest, TheSiteReplacesTheOneOnTheDiskAndItsAddressShowsTheStartPage)
{
    // A site of the same name is there already, and one of another name.
    const QString sites = m_server->diskFolder() + u"/Web/Sites"_s;
    // The old page has to vanish and the neighbouring site has to stay. Together they tell a
    // replaced site from a merged one and from an emptied sites folder.
    ASSERT_TRUE(QDir().mkpath(sites + u"/Our Site/persons"_s));
    ASSERT_TRUE(QDir().mkpath(sites + u"/Other"_s));
    QFile old(sites + u"/Our Site/persons/old.html"_s);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();

    DotMacWebSitePane *pane = openDiskPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Upload to Online Disk"_s);
    EXPECT_EQ(pane->addressField()->text(), m_server->diskUrl().toString());
    EXPECT_FALSE(pane->accountField()->isEnabled()) << "the settings' account until another is asked for";
    typeAccount(pane, u"alice"_s, u"s3cret pass"_s);
    typeSiteName(pane, u"Our Site"_s);
    screenshot(u"website-online-disk-pane"_s);

    QList<double> bar;
    bool photographed = false;
    // The factory captures bar and photographed by reference, so both are declared before it and
    // have to last until the upload is over.
    PublishingSeams::setProgressFactory([&](QWidget *window) {
        return std::make_unique<RecordedProgress>(
            window,
            [&](QWidget *sheet) {
                screenshotWithSheet(sheet, u"website-online-disk-progress"_s);
                photographed = true;
            },
            &bar);
    });
    QTest::mouseClick(pane->startButton(), Qt::LeftButton);
    // The wait ends at the success pane. If an alert stopped the upload instead, its text is
    // printed with the failure.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [this] { return dynamic_cast<DotMacSuccessWebSitePane *>(currentPane()); }, 120000))
        << alerts.join(u'\n').toStdString();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    EXPECT_TRUE(photographed);
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.last(), 100);
    // The bar may pause but not run backwards: 0, 40, 40, 100 passes, 0, 40, 30, 100 does not.
    EXPECT_TRUE(std::is_sorted(bar.cbegin(), bar.cend()));

    // The disk holds the site as a folder export writes it, the old page gone, no upload left over.
    auto *success = dynamic_cast<DotMacSuccessWebSitePane *>(currentPane());
    QTemporaryDir local;
    ASSERT_TRUE(local.isValid());
    // The last description belongs to the success pane now showing, so the site's description is
    // read from the one before it: index 1 of three. A missing key would give an empty map.
    const QVariantMap siteDescription = path()
                                            ->functionPaneDescriptions()
                                            .at(path()->functionPaneDescriptions().size() - 2)
                                            ->localFunctionPaneAttributes()
                                            .value(WebSitePane::webSiteDescriptionKey())
                                            .toMap();
    // The same document and the same description are exported a second time, into a local folder,
    // as the measure for the uploaded files.
    WebSiteExport folderExport(local.path(), context(), siteDescription);
    ASSERT_TRUE(folderExport.startExport());
    const QMap<QString, QByteArray> uploaded = WebSiteTest::filesBelow(sites + u"/Our Site"_s);
    const QMap<QString, QByteArray> expected = WebSiteTest::filesBelow(local.path());
    // Two empty maps would compare equal below, so the export has to have produced a real number
    // of files.
    EXPECT_GT(expected.size(), 50);
    EXPECT_EQ(uploaded.keys(), expected.keys());
    // A missing file reads as an empty byte array here, which would match an empty expected file.
    // The comparison of the keys above catches that case.
    QStringList differing;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (uploaded.value(it.key()) != it.value())
            differing.append(it.key());
    EXPECT_TRUE(differing.isEmpty()) << differing.join(u", "_s).toStdString();
    // Hidden entries are listed too, so a temporary folder left beside the sites would fail this.
    // The names come sorted, Other before Our Site.
    EXPECT_EQ(QDir(sites).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{u"Other"_s, u"Our Site"_s}));

    // The success pane: the public address, escaped; opened in the browser and read over HTTP.
    const QString address = m_server->baseUrl().toString() + u"/alice/Our%20Site/index.html"_s;
    EXPECT_EQ(success->internetAdress()->text(), address);
    screenshot(u"website-online-disk-success"_s);
    QTest::mouseClick(success->openButton(), Qt::LeftButton);
    ASSERT_EQ(openedUrls.size(), 1);
    // FullyEncoded keeps the %20. The default form of toString would show it as a plain blank and
    // not match.
    EXPECT_EQ(openedUrls.front().toString(QUrl::FullyEncoded), address);
    QWebEngineView view;
    view.resize(1100, 800);
    view.show();
    // Taken before loading, as the picture that settledSince compares the loaded page with.
    const QImage blank = view.grab().toImage();
    EXPECT_TRUE(WebViewTest::load(&view, openedUrls.front()));
    EXPECT_EQ(WebViewTest::evaluate(&view, u"document.querySelector('.headlinediv').textContent.trim()"_s)
                  .toString(),
              u"Our Family Tree"_s);
    EXPECT_TRUE(WebViewTest::settledSince(&view, blank));
    // A picture that did not load has a natural width of 0. Returning the sources instead of a
    // count names the missing ones in the failure.
    EXPECT_EQ(WebViewTest::evaluate(&view, u"Array.prototype.filter.call(document.images,function(i){"
                                           u"return i.naturalWidth==0;}).map(function(i){return i.src;})"_s)
                  .toStringList(),
              QStringList())
        << "every picture of the page came over HTTP";
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-online-disk-browser"_s).ok());

    // The password went to the secret store, and nowhere into the settings.
    EXPECT_EQ(storedPassword(u"alice"_s), std::optional<QString>(u"s3cret pass"_s));
    // Values still in memory have to be written out first, or the search through the files would
    // miss them.
    UserDefaults::standard().synchronize();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDirIterator files(config, QDir::Files, QDirIterator::Subdirectories);
    int read = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Only the part before the blank is searched for, so the password is also found if the
        // blank was escaped, as in s3cret%20pass.
        EXPECT_FALSE(file.readAll().contains("s3cret")) << file.fileName().toStdString();
        ++read;
    }
    // Without a file read, the loop above would have proved nothing.
    EXPECT_GT(read, 0);
    EXPECT_EQ(UserDefaults::standard().value(u"DotMacWebSitePane_otherAccountName"_s).toString(), u"alice"_s);
}

// Every refusal is checked by its alert and by an unchanged folder listing, and the pane has to be
// the same one at the end. The listing is taken before the first click on the start button.
TEST_F(OnlineDiskPanesInWindowTest, AWrongPasswordOrABadSiteNameIsRefusedAndNothingIsUploaded)
{
    DotMacWebSitePane *pane = openDiskPane();
    ASSERT_NE(pane, nullptr);
    const QStringList before = everythingBelow(m_server->diskFolder());

    // No account in the settings and none typed.
    QTest::mouseClick(pane->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(pane));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.takeFirst().startsWith(u"The online disk did not accept the account."_s));

    // A wrong password: the alert, nothing on the disk, nothing stored.
    typeAccount(pane, u"alice"_s, u"wrong"_s);
    QTest::mouseClick(pane->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilIdle(pane));
    ASSERT_EQ(alerts.size(), 1) << alerts.join(u'\n').toStdString();
    EXPECT_EQ(alerts.takeFirst(),
              u"The online disk did not accept the account. | Check the account name and the "
              u"password. Nothing was uploaded."_s);
    EXPECT_EQ(everythingBelow(m_server->diskFolder()), before);
    // SetUp removed any stored password, so a value found here could only come from the refused
    // attempt.
    EXPECT_EQ(storedPassword(u"alice"_s), std::nullopt);
    EXPECT_EQ(currentPane(), pane);

    // Site names that would leave the sites folder.
    for (const QString &name : {u"../evil"_s, u".."_s, u"a/b"_s, u"   "_s}) {
        typeSiteName(pane, name);
        // The right password replaces the wrong one, so the refusal can be due to the site name
        // alone.
        pane->passwordField()->selectAll();
        typeInto(pane->passwordField(), u"s3cret pass"_s);
        QTest::mouseClick(pane->startButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntilIdle(pane));
        ASSERT_EQ(alerts.size(), 1) << name.toStdString();
        EXPECT_TRUE(alerts.takeFirst().startsWith(u"The site name cannot be used. | "_s))
            << name.toStdString();
        EXPECT_EQ(everythingBelow(m_server->diskFolder()), before) << name.toStdString();
    }
    // The listing covers only what lies below the disk folder. A name resolved against that folder
    // itself would land beside it: for /x/disk that is /x/evil.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_server->diskFolder()).path() + u"/evil"_s));
    EXPECT_EQ(currentPane(), pane);
}

// Calls the static siteAddress directly, without an upload. It reads the settings at each call, so
// changing them between the calls is enough.
TEST_F(OnlineDiskPanesInWindowTest, SiteAddressesAreEscapedAsURLsNeed)
{
    setDefault(DotMacWebSitePane::publicAddressKey(), u"https://sites.example.org"_s);
    // Letters outside ASCII are escaped as their UTF-8 bytes: ö becomes %C3%B6, ß becomes %C3%9F,
    // and the blank becomes %20.
    EXPECT_EQ(
        DotMacSuccessWebSitePane::siteAddress(u"anna"_s, u"Größe Familie"_s).toString(QUrl::FullyEncoded),
        u"https://sites.example.org/anna/Gr%C3%B6%C3%9Fe%20Familie/index.html"_s);
    // Unescaped, the question mark would start a query and the hash a fragment, and the path would
    // end after the a.
    EXPECT_EQ(DotMacSuccessWebSitePane::siteAddress(u"anna"_s, u"a?b#c%d"_s).toString(QUrl::FullyEncoded),
              u"https://sites.example.org/anna/a%3Fb%23c%25d/index.html"_s);
    // With no public address the disk's own address is used, followed by Web/Sites. The single
    // anna in the result is the end of that address: the account name is not added again.
    setDefault(DotMacWebSitePane::publicAddressKey(), QString());
    setDefault(DotMacWebSitePane::addressKey(), u"https://dav.example.org/files/anna"_s);
    EXPECT_EQ(DotMacSuccessWebSitePane::siteAddress(u"anna"_s, u"Tree"_s).toString(QUrl::FullyEncoded),
              u"https://dav.example.org/files/anna/Web/Sites/Tree/index.html"_s);
}

} // namespace
