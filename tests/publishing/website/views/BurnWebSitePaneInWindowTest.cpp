// Burning the sample document's web site, as a user does it in the main window: the settings pane,
// Next, the disc pane, the generation, the burn setup sheet with its image file, the burn behind its
// progress sheet; then the image read back beside a folder export of the same description.

#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "publishing/website/DiscBurner.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/views/BurnWebSitePane.h"
#include "publishing/website/views/PublishingSeams.h"
#include "publishing/website/views/WebSitePane.h"
#include "tests/publishing/website/DiscImageTestSupport.h"
#include "tests/publishing/website/WebSiteTestSupport.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The burn's sheet, photographed as it opens.
class PhotographedProgress final : public Progress {
public:
    // The photograph callback may be empty and texts may be null. The list is not owned and must
    // outlive this progress.
    PhotographedProgress(QWidget *window, std::function<void(QWidget *)> photograph,
                         QStringList *texts = nullptr)
        : m_sheet(window), m_photograph(std::move(photograph)), m_texts(texts)
    {
    }
    // The headline is kept because open() decides by it, so it has to be set before the sheet
    // opens.
    void setHeadline(const QString &text) override
    {
        m_sheet.setHeadline(text);
        m_headline = text;
    }
    void setInformativeText(const QString &text) override { m_sheet.setInformativeText(text); }
    void setProgressText(const QString &text) override
    {
        m_sheet.setProgressText(text);
        if (m_texts)
            m_texts->append(text);
    }
    void setProgress(double value) override { m_sheet.setProgress(value); }
    void setIconName(const QString &name) override { m_sheet.setIconName(name); }
    void open() override
    {
        // The sheet opens first, so that there is a visible window to photograph. A sheet with
        // another headline is passed over.
        m_sheet.open();
        if (m_photograph && m_headline == localizedString(u"_BurnWebSitePane_ProgressHeadline"_s))
            m_photograph(m_sheet.window().progressWindow());
    }
    void close() override { m_sheet.close(); }

private:
    ProgressWindowAdapter m_sheet;
    QString m_headline;
    std::function<void(QWidget *)> m_photograph;
    QStringList *m_texts;
};

// Collects alerts as text instead of leaving them to the previous handler, and gives each test a
// private folder for images and exports.
class BurnWebSitePaneInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
        // checked here before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());
        DateParser::setStandardDateFormats();
        // A disc name or image path remembered from an earlier run would replace the proposals
        // that the first test expects, "Family Tree" and a path in the home folder.
        setDefault(u"BurnWebSitePane_cdName"_s, QVariant());
        setDefault(u"BurnWebSitePane_discImagePath"_s, QVariant());
        // The handler captures this fixture, so the one it replaces is kept and put back in
        // TearDown.
        m_previousAlert = PublishingSeams::setAlertHandler(
            [this](QWidget *, const QString &message, const QString &informative) {
                alerts.append(message + u" | "_s + informative);
            });
    }
    // The handler and the factory are taken out first, since they may refer to the fixture or to a
    // finished test's locals; the window of the base class goes last.
    void TearDown() override
    {
        PublishingSeams::setAlertHandler(m_previousAlert);
        PublishingSeams::setProgressFactory({});
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        SampleDocumentWindow::TearDown();
    }

    // Goes the user's way: the sidebar item opens the settings pane, and its save button leads on
    // to the burn pane. The result is null when either step shows a different pane, so callers
    // assert on it.
    BurnWebSitePane *openBurnPane()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_BurnWebSitePaneName"_s));
        auto *settings = dynamic_cast<WebSitePane *>(currentPane());
        if (!settings)
            return nullptr;
        QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        return dynamic_cast<BurnWebSitePane *>(currentPane());
    }
    QString folder(const QString &name) const { return m_folder.filePath(name); }

    QStringList alerts;

private:
    QTemporaryDir m_folder;
    PublishingSeams::AlertHandler m_previousAlert;
};

// Follows one name, "Müller Family", from the text field into the stored default, the proposed
// file name and the volume name, then compares the image's files with a folder export byte by
// byte.
TEST_F(BurnWebSitePaneInWindowTest, TheDiscImageHoldsOnlyTheFolderHTMLWithTheFilesOfAFolderExport)
{
    BurnWebSitePane *pane = openBurnPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Burn to Disc"_s);
    EXPECT_EQ(pane->cdNameField()->text(), u"Family Tree"_s);
    pane->cdNameField()->selectAll();
    typeInto(pane->cdNameField(), u"Müller Family"_s);
    screenshot(u"website-burn-pane"_s);

    QTest::mouseClick(pane->burnButton(), Qt::LeftButton);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    QDialog *sheet = pane->setupSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isModal() || sheet->windowModality() != Qt::NonModal);
    // Taken now because the pane's path is empty once the burn is over, and the test still has to
    // check that the folder is gone.
    const QString staging = pane->burnFolderPath();
    ASSERT_FALSE(staging.isEmpty());
    EXPECT_TRUE(QFileInfo(staging + u"/HTML/index.html"_s).isFile());
    EXPECT_EQ(QDir(staging).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{u"HTML"_s});
    EXPECT_EQ(UserDefaults::standard().value(u"BurnWebSitePane_cdName"_s).toString(), u"Müller Family"_s);

    // No drive here: the image file is the one choice, proposed in the home folder.
    QComboBox *drives = pane->driveChoice();
    ASSERT_NE(drives, nullptr);
    EXPECT_EQ(drives->itemText(drives->count() - 1), u"Disc image file"_s);
    // The image file is the last choice, so counting from the end finds it whatever stands before
    // it.
    drives->setCurrentIndex(drives->count() - 1);
    EXPECT_TRUE(pane->imagePathField()->isEnabled());
    // The proposal is built from the disc name typed above, not from the original "Family Tree".
    EXPECT_EQ(pane->imagePathField()->text(), u"~/Müller Family.iso"_s);
    const QString image = folder(u"Our Disc.iso"_s);
    pane->imagePathField()->selectAll();
    typeInto(pane->imagePathField(), image);
    screenshotWithSheet(sheet, u"website-burn-setup"_s);

    bool photographed = false;
    QStringList underBar;
    // Installed after the site has been generated, so it supplies the progress for the burn. The
    // lambdas write to the locals photographed and underBar, which is why the burn must end before
    // this test returns.
    PublishingSeams::setProgressFactory([&](QWidget *window) {
        return std::make_unique<PhotographedProgress>(
            window,
            [&](QWidget *progressSheet) {
                screenshotWithSheet(progressSheet, u"website-burn-progress"_s);
                photographed = progressSheet && progressSheet->isVisible();
            },
            &underBar);
    });
    QTest::mouseClick(pane->setupBurnButton(), Qt::LeftButton);
    // The setup sheet closes with the click, while the burn may still be going on.
    EXPECT_EQ(pane->setupSheet(), nullptr);
    // Both conditions count: the burn has ended and the pane has let go of its staging folder,
    // which is checked below.
    ASSERT_TRUE(WidgetTest::waitUntil(
        [pane] { return !pane->isBurning() && pane->burnFolderPath().isEmpty(); }, 60000));
    EXPECT_TRUE(photographed);
    // While xorriso adds the files, their count shows under the bar.
    ASSERT_FALSE(underBar.isEmpty());
    EXPECT_TRUE(underBar.front().startsWith(u"0 of "_s) &&
                underBar.front().endsWith(u" files added to the disc"_s))
        << underBar.front().toStdString();
    EXPECT_FALSE(QFileInfo::exists(staging)) << "the staging folder goes with the burn";
    // One alert in all, so the success message is not accompanied by an error. The handler joined
    // its two parts with " | ".
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.front(), u"The disc image is ready. | It was written to “"_s + image + u"”."_s);
    EXPECT_EQ(UserDefaults::standard().value(u"BurnWebSitePane_discImagePath"_s).toString(), image);

    // The disc: "HTML" alone at the top, named as the user typed, the same files as a folder export.
    const QMap<QString, QByteArray> entries = DiscImageTest::entries(image);
    ASSERT_FALSE(entries.isEmpty());
    QMap<QString, QByteArray> onDisc;
    // Folder entries end in "/" and are left out, as the folder export lists files only. Dropping
    // the five characters of "HTML/" turns "HTML/index.html" into "index.html", the relative form
    // that filesBelow returns.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        EXPECT_TRUE(it.key().startsWith(u"HTML/"_s)) << it.key().toStdString();
        if (!it.key().endsWith(u'/'))
            onDisc.insert(it.key().mid(5), it.value());
    }
    EXPECT_EQ(DiscImageTest::volumeName(image), u"Müller Family"_s);

    // The export takes the description held by the pane itself, so both sites are made from the
    // same settings.
    const QVariantMap description = pane->functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    WebSiteExport folderExport(folder(u"Folder Site"_s), context(), description);
    ASSERT_TRUE(folderExport.startExport());
    const QMap<QString, QByteArray> inFolder = WebSiteTest::filesBelow(folder(u"Folder Site"_s));
    // Guards the comparison below, which two nearly empty sites would pass as well.
    EXPECT_GT(inFolder.size(), 50);
    // QMap returns its keys sorted, so the two lists can be compared directly.
    EXPECT_EQ(onDisc.keys(), inFolder.keys());
    QStringList differing;
    // Differing names are collected rather than asserted one by one, so a failure lists them
    // together.
    for (auto it = inFolder.cbegin(); it != inFolder.cend(); ++it)
        if (onDisc.value(it.key()) != it.value())
            differing.append(it.key());
    EXPECT_TRUE(differing.isEmpty()) << differing.join(u", "_s).toStdString();
}

// Runs four setups in one pane, ending them by the Cancel button, by Escape, by a failing burn and
// by leaving the pane. After each, the staging folder must be gone from disk.
TEST_F(BurnWebSitePaneInWindowTest, CancellingTheSetupRemovesTheStagingFolderAndEachBurnStartsEmpty)
{
    BurnWebSitePane *pane = openBurnPane();
    ASSERT_NE(pane, nullptr);
    QTest::mouseClick(pane->burnButton(), Qt::LeftButton);
    ASSERT_NE(pane->setupSheet(), nullptr);
    const QString first = pane->burnFolderPath();
    ASSERT_TRUE(QFileInfo(first + u"/HTML/index.html"_s).isFile());
    // A stale page left in the staging folder must not reach the next disc.
    QFile stale(first + u"/HTML/stale.html"_s);
    // Opening for writing creates the file and closing leaves it empty; its presence is all that
    // the check after the second start needs.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QTest::mouseClick(pane->setupCancelButton(), Qt::LeftButton);
    EXPECT_EQ(pane->setupSheet(), nullptr);
    EXPECT_TRUE(pane->burnFolderPath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(alerts.isEmpty());

    // Again, and Escape cancels the sheet as any dialog.
    QTest::mouseClick(pane->burnButton(), Qt::LeftButton);
    QDialog *sheet = pane->setupSheet();
    ASSERT_NE(sheet, nullptr);
    const QString second = pane->burnFolderPath();
    // A new path shows that the second setup has a folder of its own rather than the first one
    // refilled.
    EXPECT_NE(second, first);
    EXPECT_FALSE(QFileInfo::exists(second + u"/HTML/stale.html"_s));
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(pane->setupSheet(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(second));

    // A disc image that cannot be written: the alert says where, the staging folder still goes.
    QTest::mouseClick(pane->burnButton(), Qt::LeftButton);
    ASSERT_NE(pane->setupSheet(), nullptr);
    const QString third = pane->burnFolderPath();
    // The parent folder does not exist, so the image cannot be created there. setText replaces the
    // proposed path in one step.
    pane->imagePathField()->setText(folder(u"no such folder/disc.iso"_s));
    QTest::mouseClick(pane->setupBurnButton(), Qt::LeftButton);
    ASSERT_TRUE(
        WidgetTest::waitUntil([pane] { return !pane->isBurning() && pane->burnFolderPath().isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(third));
    // Exactly one alert also shows that the Escape before it raised none.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.front().startsWith(u"The disc could not be burned. | "_s))
        << alerts.front().toStdString();
    EXPECT_TRUE(alerts.front().contains(u"no such folder/disc.iso"_s)) << alerts.front().toStdString();

    // Leaving the pane during the setup removes its staging folder too.
    QTest::mouseClick(pane->burnButton(), Qt::LeftButton);
    ASSERT_NE(pane->setupSheet(), nullptr);
    const QString fourth = pane->burnFolderPath();
    ASSERT_TRUE(QFileInfo::exists(fourth));
    ASSERT_TRUE(path()->removeLastFunctionPane());
    // deleteLater takes effect when its event is delivered, and no event loop runs here. Sending
    // the deferred deletions now lets a pane removed that way clean up before the check; pane must
    // not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QFileInfo::exists(fourth));
}

} // namespace
