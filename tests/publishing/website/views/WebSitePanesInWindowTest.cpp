// Publishing the sample document as a web site, as a user does it in the main window: the settings
// pane with its themes, Next, the folder pane, the progress sheet, the browser call; then the site
// itself in a web view from its file address, and the zipped GEDCOM file read back.

#include "app/panes/ButtonBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/shell/MainWindow.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/ProgressWindowAdapter.h"
#include "gedcom/reader/GedcomImporter.h"
#include "model/ContextOperations.h"
#include "model/DateParser.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/views/HardDiskWebSitePane.h"
#include "publishing/website/views/WebSitePane.h"
#include "tests/publishing/website/WebSiteTestSupport.h"
#include "tests/publishing/website/views/WebViewTestSupport.h"
#include "tests/support/DocumentTestFixture.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The sheet of the run, photographed with the window when the families stage begins.
class PhotographedProgress final : public Progress {
public:
    // The photograph may be empty: setProgress tests it before calling, and the sheet then runs
    // without a picture.
    PhotographedProgress(QWidget *window, std::function<void(QWidget *)> photograph)
        : m_sheet(window), m_photograph(std::move(photograph))
    {
    }
    void setHeadline(const QString &text) override { m_sheet.setHeadline(text); }
    void setInformativeText(const QString &text) override
    {
        // The text goes to the sheet first and is then kept, so the list holds the texts in the
        // order they were reported.
        m_sheet.setInformativeText(text);
        texts.append(text);
    }
    void setProgressText(const QString &text) override { m_sheet.setProgressText(text); }
    void setProgress(double value) override
    {
        m_sheet.setProgress(value);
        // The picture is taken only when exactly 40 is reported; 39.5 or 41 would pass without
        // one. The sheet gets the value first, so that its bar already stands at 40 in the
        // picture.
        if (value == 40 && m_photograph)
            m_photograph(m_sheet.window().progressWindow());
    }
    void setIconName(const QString &name) override { m_sheet.setIconName(name); }
    void open() override { m_sheet.open(); }
    void close() override { m_sheet.close(); }
    QStringList texts;

private:
    ProgressWindowAdapter m_sheet;
    std::function<void(QWidget *)> m_photograph;
};

using WebViewTest::evaluate;
using WebViewTest::load;

// Keeps the pane's effects inside the test: exports go to a temporary folder, and browser calls
// and alerts land in two lists instead of on the screen. GoogleTest builds a new fixture for each
// test, so folder and lists start empty every time.
class WebSitePanesInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        // A fatal assertion in the base only leaves the base's own SetUp, so without this check
        // the steps below would go on with a window that was never set up.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());
        // makeSomeLiving() types its dates as "01.02.1985", so the formats are set here rather
        // than taken from whatever the defaults hold. TearDown removes the key again.
        DateParser::setStandardDateFormats();
        setDefault(u"HardDiskWebSitePane_exportPath"_s, site());
        // An invalid value stands for "the user has not chosen yet". The first test expects the
        // browser box to be ticked in that state.
        setDefault(u"HardDiskWebSitePane_openInSafariAfterExport"_s, QVariant());
        setDefault(u"ProductPageURL"_s, u"https://www.arborly.org"_s);
        // The setter hands back the opener that was in force, which TearDown needs to restore.
        // Returning true reports the address as opened, though no browser starts.
        m_previousOpener = HardDiskWebSitePane::setUrlOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
        // Both parts of the alert go into one entry, so a test can search for a path without
        // knowing which part names it. An empty list after a run means that no alert was raised.
        m_previousAlert = HardDiskWebSitePane::setAlertHandler(
            [this](QWidget *, const QString &message, const QString &informative) {
                alerts.append(message + u" | "_s + informative);
            });
    }
    // The handlers installed in SetUp capture this fixture, so they must be replaced before it is
    // destroyed; otherwise the next export would call into a dead object.
    void TearDown() override
    {
        HardDiskWebSitePane::setUrlOpener(m_previousOpener);
        HardDiskWebSitePane::setAlertHandler(m_previousAlert);
        // The first test's factory refers to local variables of its body, which are gone by now.
        // An empty factory drops those references.
        HardDiskWebSitePane::setProgressFactory({});
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        SampleDocumentWindow::TearDown();
    }
    // The folder does not exist until an export makes it. The space in its name also makes the
    // paths and the file address prove that they cope with one.
    QString site() const { return m_folder.filePath(u"Our Site"_s); }

    // Three persons of the sample made living, with a birth place that must stay private.
    QList<Person *> makeSomeLiving()
    {
        QList<Person *> living;
        Result<QList<ManagedObject *>> persons = context().executeFetchRequest(FetchRequest(u"Person"_s));
        // A failed fetch gives an empty list, which the caller notices because it asserts that
        // there are three persons.
        if (!persons)
            return living;
        for (ManagedObject *object : *persons) {
            auto *person = dynamic_cast<Person *>(object);
            // Once three are found the remaining persons are passed over untouched, so they keep
            // their own dates and events. The first test needs such persons at its end.
            if (!person || living.size() == 3)
                continue;
            person->setDeathDate(QString());
            person->setBirthDate(u"01.02.1985"_s);
            person->setBirthPlace(u"Secretville"_s);
            // Asked only after the dates are changed, because the model decides by its own rule
            // who is living. A person it still does not count as living is left out, and the loop
            // tries the next one.
            if (person->isLiving())
                living.append(person);
        }
        return living;
    }

    WebSitePane *openSettings()
    {
        clickSidebarItem(localizedString(u"_TopLevelList_HardDiskWebSitePaneName"_s));
        // Null when the click led to a pane of another type, so callers assert the result before
        // using it.
        return dynamic_cast<WebSitePane *>(currentPane());
    }
    // Every local link of the page leads to a file of the site.
    static QStringList missingLinks(QWebEngineView *view, const QString &pagePath)
    {
        // getAttribute gives the link as written in the page, such as "persons.html", where the
        // href property would give the resolved address. The links come back as one string split
        // at line breaks; skipping empty parts matters because splitting an empty string would
        // otherwise yield one empty link and hide a page without links.
        const QStringList links =
            evaluate(view, u"Array.prototype.map.call(document.querySelectorAll('a[href]'),"
                           u"function(a){return a.getAttribute('href');}).join('\\n')"_s)
                .toString()
                .split(u'\n', Qt::SkipEmptyParts);
        QStringList missing;
        // Relative links count from the page's own folder, not from the root of the site.
        const QDir folder = QFileInfo(pagePath).dir();
        for (const QString &link : links) {
            // Places in the same page, mail addresses and secure web addresses are no files of the
            // site. Anything else is looked up as a file name.
            if (link.startsWith(u'#') || link.startsWith(u"mailto:"_s) || link.startsWith(u"https:"_s))
                continue;
            if (!QFileInfo(folder.filePath(link)).isFile())
                missing.append(link);
        }
        // A page without links would otherwise return an empty list and look perfect. The marker
        // entry makes the comparison fail and says why.
        if (links.isEmpty())
            missing.append(u"(no links at all)"_s);
        return missing;
    }
    // Every picture loaded, and each one in sight painted as it is: the view shows the picture's
    // own opaque pixels where the page placed it (a frame drawn before the pictures came, with the
    // text where they belong, does not count).
    static bool allImagesLoad(QWebEngineView *view)
    {
        // Loading and painting go on after the page is reported as loaded, so the whole check is
        // repeated from the start until it holds or the time limit is reached.
        return WidgetTest::waitUntil(
            [view] {
                // The script answers null until there is a picture and all of them are complete
                // with a natural width; a broken picture is complete but has width 0. Then it
                // gives the address and the top left corner of the content for each one. A frame
                // at left 10 with border 1 and padding 5 gives 16, where the picture's first pixel
                // column lies.
                const QVariantList images =
                    evaluate(view,
                             u"(function(){var l=document.images;if(!l.length)return null;"
                             u"for(var i=0;i<l.length;++i)if(!l[i].complete||!l[i].naturalWidth)return null;"
                             u"return Array.prototype.map.call(l,function(i){var r=i.getBoundingClientRect(),"
                             u"s=getComputedStyle(i);return [i.src,"
                             u"r.left+parseFloat(s.paddingLeft)+parseFloat(s.borderLeftWidth),"
                             u"r.top+parseFloat(s.paddingTop)+parseFloat(s.borderTopWidth)];});})()"_s)
                        .toList();
                // A null answer from the script becomes an empty list, which means "not yet" and
                // leads to another try.
                if (images.isEmpty())
                    return false;
                // Page positions are used below directly as pixel positions in this grab, and
                // pictures are compared at their natural size. The check therefore counts on a
                // scale of 1 and on pages that do not resize their pictures.
                const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
                int inSight = 0;
                for (const QVariant &value : images) {
                    const QVariantList image = value.toList();
                    // The picture is read from its file as the reference. An address that is no
                    // local file gives a null picture, and the check fails.
                    const QImage picture = QImage(QUrl(image.value(0).toString()).toLocalFile())
                                               .convertToFormat(QImage::Format_ARGB32);
                    if (picture.isNull())
                        return false;
                    const QPoint origin(qRound(image.value(1).toDouble()), qRound(image.value(2).toDouble()));
                    // A picture that is only partly in view is passed over as well, since the
                    // loops below read its full area from the grab.
                    if (!shown.rect().contains(QRect(origin, picture.size())))
                        continue; // below the fold
                    ++inSight;
                    int opaque = 0, same = 0;
                    for (int y = 0; y < picture.height(); ++y)
                        for (int x = 0; x < picture.width(); ++x) {
                            const QRgb want = picture.pixel(x, y);
                            // Pixels that are not fully opaque mix with the background of the
                            // page, so their colour on screen cannot be known from the file.
                            if (qAlpha(want) != 255)
                                continue;
                            ++opaque;
                            const QRgb got = shown.pixel(origin + QPoint(x, y));
                            // The differences of the three channels are added up, and 24 is the
                            // most allowed. For example, (108, 92, 108) against (100, 100, 100)
                            // gives 8 + 8 + 8 = 24 and still counts as the same; one step more
                            // does not.
                            same += std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                                                std::abs(qBlue(got) - qBlue(want)) <=
                                            24
                                        ? 1
                                        : 0;
                        }
                    // At least 80 percent of the opaque pixels must match, in whole numbers. With
                    // 256 opaque pixels 205 are enough (2050 against 2048), while 204 are too few
                    // (2040). A picture without an opaque pixel proves nothing and counts as
                    // failed.
                    if (opaque == 0 || same * 10 < opaque * 8)
                        return false;
                }
                // If every picture were out of view, nothing would have been compared, so at least
                // one must have passed.
                return inSight > 0;
            },
            30000);
    }

    QList<QUrl> openedUrls;
    QStringList alerts;

private:
    // The folder and the site in it are deleted with the fixture, after TearDown has run.
    QTemporaryDir m_folder;
    HardDiskWebSitePane::UrlOpener m_previousOpener;
    HardDiskWebSitePane::AlertHandler m_previousAlert;
};

// Follows one export from the settings to the imported GEDCOM file. The persons are changed before
// the pane is opened, and each later stage reads what the earlier ones wrote, so the order of the
// blocks matters.
TEST_F(WebSitePanesInWindowTest, TheUserChoosesThemeAndOptionsWritesTheSiteAndTheBrowserShowsIt)
{
    const QList<Person *> living = makeSomeLiving();
    ASSERT_EQ(living.size(), 3);
    // The name is markup on purpose. The check of persons.html further down expects to find it as
    // plain text, with no script element in the page.
    Person *scripted = ContextOperations::createNewPerson(context());
    ASSERT_NE(scripted, nullptr);
    scripted->setFirstName(u"<script>x</script>"_s);

    // The settings pane with its themes.
    WebSitePane *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    QListWidget *themes = settings->themesList();
    ASSERT_GE(themes->count(), 2);
    for (int row = 0; row < themes->count(); ++row)
        EXPECT_FALSE(themes->item(row)->icon().isNull()) << "thumbnail of " << row;
    QStringList names;
    for (int row = 0; row < themes->count(); ++row)
        names.append(themes->item(row)->text());
    // The order counts too: row 1 is clicked below to get Slate, and the second test expects
    // Meadow at row 0.
    EXPECT_EQ(names, (QStringList{u"Meadow"_s, u"Slate"_s}));
    EXPECT_EQ(settings->languagesButton()->currentText(), u"English"_s);
    EXPECT_EQ(settings->saveButton()->text(), u"Next"_s);
    EXPECT_TRUE(settings->saveButton()->isVisible());
    EXPECT_TRUE(settings->saveButton()->isEnabled());
    {
        // The button and its title lie whole inside the bottom bar, clear of its edges.
        QPushButton *next = settings->saveButton();
        const QWidget *bar = path()->bottomButtonBar();
        const QRect inBar(next->mapTo(bar, QPoint()), next->size());
        EXPECT_GE(inBar.top(), 1);
        // QRect::bottom() is the last row inside the rectangle. In a bar 40 high the rows run from
        // 0 to 39, so a bottom of at most 38 leaves one row free, matching the free row at the
        // top.
        EXPECT_LE(inBar.bottom(), bar->height() - 2);
        const QFontMetrics metrics(next->font());
        EXPECT_LE(metrics.height(), next->height() - 4) << "the title fits the button's height";
        EXPECT_LE(metrics.horizontalAdvance(next->text()), next->width() - 8);
    }
    auto *title = settings->contentView()->findChild<QLineEdit *>(u"title"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), u"Our Family Tree"_s);
    screenshot(u"website-settings"_s);

    // Slate, a title with quotes, privacy and the GEDCOM file.
    const QRect slate = themes->visualItemRect(themes->item(1));
    // Item rectangles are in the coordinates of the viewport, so the click goes there and not to
    // the list widget itself.
    QTest::mouseClick(themes->viewport(), Qt::LeftButton, {}, slate.center());
    EXPECT_EQ(themes->currentRow(), 1);
    title->selectAll();
    // The quote and the less-than sign have a meaning in HTML, and the title is also used for a
    // file name. The headline and the name of the zip's entry are checked against this text later.
    typeInto(title, u"Tree \"^<"_s);
    for (const char *option : {"hideLivingPersonDetails", "exportGedcomFile"}) {
        auto *box = settings->contentView()->findChild<QCheckBox *>(QString::fromLatin1(option));
        ASSERT_NE(box, nullptr) << option;
        EXPECT_FALSE(box->isChecked()) << option;
        // The click goes near the left edge, where the indicator is. The widget can be wider than
        // its label, and the middle might then not react.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_TRUE(box->isChecked()) << option;
    }
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);

    // The folder pane follows in the path.
    auto *folderPane = dynamic_cast<HardDiskWebSitePane *>(currentPane());
    ASSERT_NE(folderPane, nullptr);
    EXPECT_EQ(pathTitles().last(), u"Save to Folder"_s);
    EXPECT_EQ(folderPane->pathTextField()->text(), site());
    EXPECT_TRUE(folderPane->openInBrowserBox()->isChecked());
    screenshot(u"website-folder-pane"_s);

    // The run behind its progress sheet.
    std::optional<QString> sheetShot;
    // The optional tells three outcomes apart: unset when the photograph was never called, an
    // empty string when the sheet was not visible, and "shown" when it was. The factory holds
    // references to locals of this test, so it must not outlive the test.
    HardDiskWebSitePane::setProgressFactory([&](QWidget *window) {
        auto made = std::make_unique<PhotographedProgress>(window, [&](QWidget *sheet) {
            screenshotWithSheet(sheet, u"website-progress"_s);
            sheetShot = sheet && sheet->isVisible() ? u"shown"_s : QString();
        });
        return made;
    });
    // The checks that follow read alerts, addresses and files without waiting, so they count on
    // the run being finished when the click returns.
    QTest::mouseClick(folderPane->startButton(), Qt::LeftButton);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    EXPECT_EQ(sheetShot, std::optional<QString>(u"shown"_s));
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls.front(), QUrl::fromLocalFile(site() + u"/index.html"_s));

    // The folder holds the layout, the theme and the standard images.
    for (const char *file :
         {"index.html", "persons.html", "families.html", "sources.html", "statistics.html", "GedcomFile.zip",
          "ThemeStyle.css", "Thumbnail.png", "PersonChartDescription.plist",
          "ThemeImages/SideBarBackground.png", "images/SideBarStartPageIcon.png", "images/PersonListIcon.png",
          "images/GenderFemale.png"})
        EXPECT_TRUE(QFileInfo(site() + u'/' + QString::fromLatin1(file)).isFile()) << file;
    for (const char *folder : {"persons", "families", "sources", "images"})
        EXPECT_TRUE(QFileInfo(site() + u'/' + QString::fromLatin1(folder)).isDir()) << folder;
    // The expected names come from the resource folder itself, so an image added there is checked
    // without a change here.
    for (const QString &image :
         QDir(QDir(Resources::resourceDirectory()).filePath(u"StandardWebSiteImages"_s))
             .entryList(QDir::Files))
        EXPECT_TRUE(QFileInfo(site() + u"/images/"_s + image).isFile()) << image.toStdString();

    // No page of the site tells the living's birth date or place, whichever page it is.
    int pages = 0;
    QDirIterator written(site(), {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (written.hasNext()) {
        const QString file = written.next();
        const QString html = WebSiteTest::readText(file);
        ++pages;
        EXPECT_FALSE(html.contains(u"Secretville"_s)) << file.toStdString();
        // The fallback matters when a person has no stored date: an empty string is contained in
        // every text and would make each page fail.
        for (const Person *person : living)
            EXPECT_FALSE(html.contains(person->birthDate().value_or(u"01.02.1985"_s))) << file.toStdString();
    }
    // Guards the loop above, which would also pass if it had found hardly any page to read.
    EXPECT_GT(pages, int(living.size()));

    // The site in a web view from its file address.
    QWebEngineView view;
    view.resize(1100, 800);
    view.show();
    ASSERT_TRUE(load(&view, site() + u"/index.html"_s));
    // The computed colour shows that the style sheet of the chosen theme was loaded and applied;
    // the file check above only shows that it was copied.
    EXPECT_EQ(
        evaluate(&view, u"getComputedStyle(document.querySelector('.sidebar')).backgroundColor"_s).toString(),
        u"rgb(47, 58, 72)"_s)
        << "the theme's side bar";
    EXPECT_TRUE(allImagesLoad(&view));
    // textContent gives the decoded text, so the title must come back exactly as typed, whatever
    // escapes the page uses.
    EXPECT_EQ(evaluate(&view, u"document.querySelector('.headlinediv').textContent.trim()"_s).toString(),
              u"Tree \"^<"_s);
    EXPECT_EQ(missingLinks(&view, site() + u"/index.html"_s), QStringList());
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-index"_s).ok());

    ASSERT_TRUE(load(&view, site() + u"/persons.html"_s));
    EXPECT_TRUE(allImagesLoad(&view));
    EXPECT_EQ(missingLinks(&view, site() + u"/persons.html"_s), QStringList());
    EXPECT_EQ(evaluate(&view, u"document.scripts.length"_s).toInt(), 0);
    EXPECT_TRUE(evaluate(&view, u"document.body.textContent.indexOf('<script>x</script>')>=0"_s).toBool());
    EXPECT_FALSE(evaluate(&view, u"document.body.textContent.indexOf('Secretville')>=0"_s).toBool());
    // Privacy hides the details but not the person: the last name must still be listed. It is
    // placed in a script string between single quotes, so it must not contain an apostrophe
    // itself.
    EXPECT_TRUE(
        evaluate(&view, u"document.body.textContent.indexOf('"_s + living.front()->lastName() + u"')>=0"_s)
            .toBool());
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-persons"_s).ok());

    ASSERT_TRUE(load(&view, site() + u"/families.html"_s));
    EXPECT_TRUE(allImagesLoad(&view));
    EXPECT_EQ(missingLinks(&view, site() + u"/families.html"_s), QStringList());
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-families"_s).ok());

    // The zip, read back, has every person and no event of the living.
    const QMap<QString, QByteArray> entries = WebSiteTest::unzip(site() + u"/GedcomFile.zip"_s);
    // The title Tree "^< is expected to leave "Tree" as the file name, without the special
    // characters and the space before them.
    ASSERT_TRUE(entries.contains(u"Tree.ged"_s));
    EXPECT_FALSE(entries.value(u"Tree.ged"_s).contains("Secretville"));
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QFile gedcom(scratch.filePath(u"Tree.ged"_s));
    ASSERT_TRUE(gedcom.open(QIODevice::WriteOnly));
    gedcom.write(entries.value(u"Tree.ged"_s));
    // Closing writes out what is still buffered, which must happen before the importer opens the
    // file by its path.
    gedcom.close();
    // A store of its own keeps the imported persons apart from the sample, so that the two can be
    // counted against each other.
    std::unique_ptr<ObjectContext> imported =
        DocumentTestFixture::openStoreAtPath(scratch.filePath(u"Back.arbsql"_s));
    ASSERT_NE(imported, nullptr);
    GedcomImporter importer(*imported, nullptr);
    ASSERT_TRUE(importer.importFileAtPath(gedcom.fileName()));
    const Result<qint64> before = context().countForFetchRequest(FetchRequest(u"Person"_s));
    const Result<QList<ManagedObject *>> after = imported->executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(before && after);
    // The living and the person with markup for a name are included: hiding details must not drop
    // anybody from the file.
    EXPECT_EQ(after->size(), *before);
    // The living (named once in the tree, so that the copy is theirs) come back without an event.
    QHash<QString, int> namesInTree;
    const Result<QList<ManagedObject *>> inTree = context().executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(inTree.ok());
    for (ManagedObject *object : *inTree)
        if (auto *person = dynamic_cast<Person *>(object))
            ++namesInTree[person->fullName()];
    QHash<QString, const Person *> back;
    // A later person with the same name replaces the earlier one in this table, which is why only
    // names that occur once are compared below.
    for (ManagedObject *object : *after)
        if (auto *person = dynamic_cast<Person *>(object))
            back.insert(person->fullName(), person);
    int checked = 0;
    for (const Person *person : living) {
        if (namesInTree.value(person->fullName()) != 1)
            continue;
        const Person *copy = back.value(person->fullName());
        ASSERT_NE(copy, nullptr) << person->fullName().toStdString();
        EXPECT_TRUE(copy->events().isEmpty()) << person->fullName().toStdString();
        ++checked;
    }
    // If all three living shared their names with others, the loop would have checked nothing, so
    // at least one comparison must have taken place.
    EXPECT_GT(checked, 0);
    int withEvents = 0;
    // The counterpart to the check of the living: an export that lost every event would pass that
    // one and fail here.
    for (const Person *person : back)
        withEvents += person->events().isEmpty() ? 0 : 1;
    EXPECT_GT(withEvents, 0) << "the others keep theirs";
}

// Runs through several exports from one folder pane, so each step starts from what the one before
// left: the box is switched off and later on again, and the alerts must still be empty when the
// failing export begins.
TEST_F(WebSitePanesInWindowTest, SettingsAreKeptForTheDocumentAndAReExportKeepsTheUsersImages)
{
    WebSitePane *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    auto *title = settings->contentView()->findChild<QLineEdit *>(u"title"_s);
    ASSERT_NE(title, nullptr);
    title->selectAll();
    typeInto(title, u"Kept"_s);
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
    const QString key = context().storeIdentifier() + u"_WebSitePane_webSiteProperties"_s;
    setDefault(key, UserDefaults::standard().value(key)); // removed again after the test
    const QVariantMap stored = UserDefaults::standard().dictionary(key);
    EXPECT_EQ(stored.value(u"title"_s).toString(), u"Kept"_s);
    // Only the end is compared, because the path in front of it depends on where the resources are
    // installed.
    EXPECT_TRUE(stored.value(u"themePath"_s).toString().endsWith(u"WebSiteThemes/Meadow"_s));
    EXPECT_EQ(stored.value(u"localization"_s).toString(), u"en"_s);
    // The option is expected to be stored as a whole number and not as a boolean, so the type is
    // checked and not just the value.
    EXPECT_EQ(stored.value(u"showPersonCharts"_s).typeId(), QMetaType::LongLong);
    // The choice of charts is not among the stored settings; the last test shows it being handed
    // on through the attributes of the folder pane.
    EXPECT_FALSE(stored.contains(u"graphicsViewsToExport"_s));

    auto *folderPane = dynamic_cast<HardDiskWebSitePane *>(currentPane());
    ASSERT_NE(folderPane, nullptr);
    QTest::mouseClick(folderPane->openInBrowserBox(), Qt::LeftButton, {},
                      QPoint(8, folderPane->openInBrowserBox()->height() / 2));
    // The click alone must store the choice, before any export is started. The box began ticked,
    // so one click gives false.
    EXPECT_EQ(UserDefaults::standard().value(u"HardDiskWebSitePane_openInSafariAfterExport"_s),
              QVariant(false));
    QTest::mouseClick(folderPane->startButton(), Qt::LeftButton);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    EXPECT_TRUE(openedUrls.isEmpty()) << "the browser stays closed when the box is off";
    ASSERT_TRUE(QFileInfo(site() + u"/index.html"_s).isFile());

    // The user's own files in "images/" survive a second export.
    QFile mine(site() + u"/images/HasNoteIcon.png"_s);
    // WriteOnly empties a file that is already there, so afterwards it holds nothing but the text
    // written here.
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("my own");
    mine.close();
    QTest::mouseClick(folderPane->startButton(), Qt::LeftButton);
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(WebSiteTest::readText(site() + u"/images/HasNoteIcon.png"_s), u"my own"_s);

    // A folder that cannot be made: the alert names it and no browser opens.
    QTest::mouseClick(folderPane->openInBrowserBox(), Qt::LeftButton, {},
                      QPoint(8, folderPane->openInBrowserBox()->height() / 2));
    folderPane->pathTextField()->selectAll();
    typeInto(folderPane->pathTextField(), site() + u"/no/such/folder"_s);
    QTest::mouseClick(folderPane->startButton(), Qt::LeftButton);
    // No alert had been raised up to this point, so the single entry belongs to the export that
    // just failed.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.front().contains(u"no/such/folder"_s)) << alerts.front().toStdString();
    // The box was ticked again before this run, so the empty list shows that the failure kept the
    // browser closed and not the setting.
    EXPECT_TRUE(openedUrls.isEmpty());

    // A path typed with a leading "~" means the home folder.
    folderPane->pathTextField()->selectAll();
    typeInto(folderPane->pathTextField(), u"~/Family Site"_s);
    // Return makes the pane take over the typed path. No export is started afterwards, since it
    // would write into the real home folder.
    QTest::keyClick(folderPane->pathTextField(), Qt::Key_Return);
    EXPECT_EQ(UserDefaults::standard().value(u"HardDiskWebSitePane_exportPath"_s).toString(),
              u"~/Family Site"_s);
    // The tilde stays in the stored value and is replaced only when the path is asked for in its
    // expanded form.
    EXPECT_EQ(folderPane->expandedExportPath(), QDir::homePath() + u"/Family Site"_s);

    // Back in the path (the folder pane goes) and the settings pane shows what was kept.
    ASSERT_TRUE(path()->removeLastFunctionPane());
    auto *again = dynamic_cast<WebSitePane *>(currentPane());
    ASSERT_NE(again, nullptr);
    auto *keptTitle = again->contentView()->findChild<QLineEdit *>(u"title"_s);
    ASSERT_NE(keptTitle, nullptr);
    EXPECT_EQ(keptTitle->text(), u"Kept"_s);
    // No theme was picked in this test, so the first one, Meadow, must still be the current row.
    EXPECT_EQ(again->themesList()->currentRow(), 0);
}

// Opens the same store before and after a move and compares the keys, so that kept settings are
// found again under a new file name and folder.
TEST_F(WebSitePanesInWindowTest, TheSettingsKeyFollowsTheDocumentWhenItsFileMoves)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = folder.filePath(u"Ours.arbsql"_s);
    const QString after = folder.filePath(u"Moved/Renamed.arbsql"_s);
    // The pane is built directly on a document, without the main window, because only its key is
    // of interest.
    const auto keyOfPaneOn = [](ObjectContext &document) {
        WebSitePane pane(FunctionPaneDescription::create(u"WebSitePane"_s, &document));
        return pane.globalKeyForKey(WebSitePane::webSitePropertiesKey());
    };
    QString key;
    {
        std::unique_ptr<ObjectContext> document = DocumentTestFixture::openStoreAtPath(before);
        ASSERT_NE(document, nullptr);
        // Saved before the block ends, so that the file to be moved is on disk. The end of the
        // block then closes the store, which must happen before the rename.
        ASSERT_TRUE(document->save());
        key = keyOfPaneOn(*document);
        EXPECT_TRUE(key.startsWith(document->storeIdentifier())) << key.toStdString();
        EXPECT_FALSE(key.contains(u"Ours"_s)) << "the file's name is no part of it";
    }
    // QFile::rename does not create folders, so the target folder has to exist first.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"Moved"_s)));
    ASSERT_TRUE(QFile::rename(before, after));
    std::unique_ptr<ObjectContext> moved = DocumentTestFixture::openStoreAtPath(after);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(keyOfPaneOn(*moved), key);
    EXPECT_NE(keyOfPaneOn(context()), key) << "another document keeps its own";
}

// Follows one unticked chart from the list through the attributes of the folder pane to the
// written pages. The charts are inserted before the pane is opened, so that it finds them when it
// fills its list.
TEST_F(WebSitePanesInWindowTest, TheSavedChartsAreOfferedTickedAndAnUntickedOneStaysOffTheSite)
{
    QList<SavedChart *> charts;
    for (const QString &title : {u"Ancestors of Gus"_s, u"Fan of Lloyd"_s}) {
        auto *chart = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
        ASSERT_NE(chart, nullptr);
        chart->setTitle(title);
        charts.append(chart);
    }
    WebSitePane *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    QListWidget *list = settings->chartsList();
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->isVisible());
    QStringList titles;
    for (int row = 0; row < list->count(); ++row) {
        titles.append(list->item(row)->text());
        EXPECT_EQ(list->item(row)->checkState(), Qt::Checked) << row;
    }
    // The order in which the charts are listed is not fixed, so the titles are compared sorted.
    // For the same reason the checks below go by row and never assume which title stands first.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{u"Ancestors of Gus"_s, u"Fan of Lloyd"_s}));

    // The user scrolls down to the list and unticks the first with the keyboard.
    ASSERT_NE(settings->scrollContainerView(), nullptr);
    settings->scrollContainerView()->ensureWidgetVisible(list);
    // The click makes the row current, and the space key then switches the tick of the current
    // row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    // The entries of charts() stand in the same order as the rows of the list, so row 0 and entry
    // 0 are the same chart.
    EXPECT_FALSE(settings->charts().at(0).active());
    EXPECT_TRUE(settings->charts().at(1).active());
    screenshot(u"website-settings-charts"_s);
    QTest::mouseClick(settings->saveButton(), Qt::LeftButton);

    auto *folderPane = dynamic_cast<HardDiskWebSitePane *>(currentPane());
    ASSERT_NE(folderPane, nullptr);
    const QVariantMap description = folderPane->functionPaneDescription()
                                        ->localFunctionPaneAttributes()
                                        .value(WebSitePane::webSiteDescriptionKey())
                                        .toMap();
    const QVariantList handedOn = description.value(u"graphicsViewsToExport"_s).toList();
    ASSERT_EQ(handedOn.size(), 1);
    // The handed-on value is turned back into its object and compared by pointer, so it must be
    // the very chart of the document and not just one with the same title.
    EXPECT_EQ(KeyValueCoding::fromVariant(handedOn.front()), settings->charts().at(1).savedChart());
    EXPECT_NE(description.value(u"exportGraphicsViews"_s).toInt(), 0);

    // The site lists the ticked chart alone, and the navigation names the list.
    QTest::mouseClick(folderPane->startButton(), Qt::LeftButton);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    const QString index = WebSiteTest::readText(site() + u"/index.html"_s);
    EXPECT_TRUE(index.contains(u"<a href=\"graphicsviews.html\">"_s));
    const QString chartList = WebSiteTest::readText(site() + u"/graphicsviews.html"_s);
    // The titles hold no character that HTML escapes, and neither contains the other, so a plain
    // text search is enough to tell the two charts apart.
    EXPECT_TRUE(chartList.contains(settings->charts().at(1).savedChart()->title()));
    EXPECT_FALSE(chartList.contains(settings->charts().at(0).savedChart()->title()));
}

} // namespace
