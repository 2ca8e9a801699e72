// The web site generator on small documents: the page buffer and frame, the run with its stages
// and folder layout, the theme and standard images on a second export, the index pages, privacy
// and the escaping of outside text, the zipped GEDCOM file read back.

#include "publishing/website/WebSiteExport.h"
#include "gedcom/reader/GedcomImporter.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/SavedChart.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/WebSiteExportCustomReportDataProvider.h"
#include "publishing/website/WebSiteTheme.h"
#include "tests/publishing/website/WebSiteTestSupport.h"
#include "tests/support/DocumentFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using WebSiteTest::readText;

namespace {

// Runs the web site generator on a few persons in a temporary folder and checks the files it
// leaves there, mostly as text. A description map carries the options: tests start from
// defaultDescription() and change single keys. run() does a whole export, while other tests drive
// a generator by hand, filling its lists with addStandardPersonsAndFamiliesIfNecessary() and
// opening a page with newPageString() before they append to it. Page numbers come from the sorted
// lists, so a test that needs a page's path after a run asks a second generator on the same
// document. Pages end their lines with a carriage return.
QString themePath(const QString &name)
{
    return QDir(Resources::resourceDirectory()).filePath(u"WebSiteThemes/"_s + name);
}

// Switches are the integers 0 and 1. The chart option is on, yet a chart entry shows up in the
// pages only once a test has inserted a SavedChart.
QVariantMap defaultDescription()
{
    return {{u"themePath"_s, themePath(u"Slate"_s)},
            {u"localization"_s, u"en"_s},
            {u"title"_s, u"The Family"_s},
            {u"showCreationDate"_s, 1},
            {u"exportGraphicsViews"_s, 1},
            {u"exportGedcomFile"_s, 0},
            {u"hideLivingPersonDetails"_s, 0},
            {u"exportMedia"_s, 1},
            {u"showAdvertisment"_s, 1}};
}

// An existing file is replaced, but a missing folder is not made, so the parent has to exist. A
// short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Empty lines are dropped, so an offset between two rows counts only lines with content.
QStringList lines(const QString &page)
{
    return page.split(u'\r', Qt::SkipEmptyParts);
}

// The cast lets the result be compared with plain int literals.
int count(const QString &text, const QString &part)
{
    return int(text.count(part));
}

// GoogleTest makes a new fixture object for each test, so every test starts with an empty folder
// of its own and with the person pointers null.
class WebSiteExportTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        DateParser::setStandardDateFormats(); // the user's formats read the dates
        // A fatal failure in SetUp() keeps the test body from running, so no test writes to a
        // folder that was not made.
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override
    {
        // The formats sit in the shared user defaults and would otherwise still apply to later
        // tests.
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        DocumentFixture::TearDown();
    }
    // The folder is not created here. An export makes it, and a test that puts files there before
    // the first run has to call mkpath() itself.
    QString site() const { return m_folder.filePath(u"Site"_s); }
    QString sitePath(const QString &relative) const { return site() + u'/' + relative; }
    QString page(const QString &relative) const { return readText(sitePath(relative)); }

    // The sample family: Carl Smith (dead) and Dora, their child Eva (living), and Frank smith.
    void buildFamily()
    {
        m_carl = person(u"Carl"_s, u"Smith"_s);
        m_carl->setBirthDate(u"01.02.1900"_s);
        m_carl->setBirthPlace(u"Ulm"_s);
        m_carl->setDeathDate(u"03.04.1970"_s);
        m_dora = person(u"Dora"_s, u"Baker"_s, true);
        m_dora->setBirthDate(u"05.06.1905"_s);
        m_dora->setDeathDate(u"07.08.1980"_s);
        // Eva gets no death date and counts as living, which the privacy tests rely on. Hamburg
        // and 1990 occur with no other sample person, so finding either in a page means her
        // details got out.
        m_eva = person(u"Eva"_s, u"Smith"_s, true);
        m_eva->setBirthDate(u"09.10.1990"_s);
        m_eva->setBirthPlace(u"Hamburg"_s);
        // The small s makes this surname differ from Carl's in case alone, which separates sorting
        // without case from grouping by the exact name.
        m_frank = person(u"Frank"_s, u"smith"_s);
        m_frank->setBirthDate(u"01.01.1950"_s);
        m_frank->setDeathDate(u"01.01.2000"_s);
        family(m_carl, m_dora, {m_eva});
    }
    // Each call makes a new generator, so a second run knows about the first only through the
    // files in the folder. The progress may be left null.
    Result<void> run(const QVariantMap &description, WebSiteTest::RecordingProgress *progress = nullptr)
    {
        WebSiteExport generator(site(), context(), description);
        generator.setProgressWindow(progress);
        // A fixed day keeps the output from depending on the clock.
        generator.setToday(QDate(2024, 3, 5));
        return generator.startExport();
    }

    QTemporaryDir m_folder;
    // These stay null until buildFamily() runs, so a test that uses them has to call it first.
    Person *m_carl = nullptr;
    Person *m_dora = nullptr;
    Person *m_eva = nullptr;
    Person *m_frank = nullptr;
};

TEST_F(WebSiteExportTest, AppendedLinesFollowTheTabQuoteAndLineEndRules)
{
    struct Case {
        const char *name;
        QString text;
        bool returnAtEnd;
        // A count below zero adds no tabs, as the case with -2 shows.
        int tabs;
        // With correction on, a caret in the text becomes a double quote, which lets markup be
        // written without escaped quotes; with it off, the caret stays.
        bool correct;
        QString expected;
    };
    // In the first case the empty text suppresses the three tabs and the line end as well, so a
    // missing value leaves no blank line in the page.
    const Case cases[] = {
        {"empty text adds nothing", QString(), true, 3, true, QString()},
        {"quote correction", u"a^b"_s, true, 0, true, u"a\"b\r"_s},
        {"three tabs", u"x"_s, false, 3, true, u"\t\t\tx"_s},
        {"negative tabs", u"x"_s, true, -2, true, u"x\r"_s},
        {"no correction keeps the caret", u"a^b"_s, false, 1, false, u"\ta^b"_s},
    };
    for (const Case &c : cases) {
        WebSiteExport generator(site(), context(), {});
        generator.newPageString();
        generator.appendToPageString(c.text, c.returnAtEnd, c.tabs, c.correct);
        EXPECT_EQ(generator.currentPageString(), c.expected) << c.name;
    }
    WebSiteExport generator(site(), context(), {});
    generator.newPageString();
    // This variant is for text that comes from the document or the user. It turns <, >, " and &
    // into entities and skips the caret correction, because a caret typed by a user must not
    // become a quote.
    generator.appendTextToPageString(u"<b>\"^&"_s, false, 1);
    EXPECT_EQ(generator.currentPageString(), u"\t&lt;b&gt;&quot;^&amp;"_s)
        << "outside text is escaped, ^ kept";
    // Starting a page discards the text appended above, so a page has to be written out before the
    // next one begins.
    generator.newPageString();
    EXPECT_TRUE(generator.currentPageString().isEmpty()) << "a pending page is dropped";
}

TEST_F(WebSiteExportTest, TheFolderPathEndsInASlash)
{
    // A slash is added when it is missing and not doubled when it is there, so a relative name can
    // be appended directly.
    EXPECT_EQ(WebSiteExport(u"/a/b"_s, context(), {}).exportPath(), u"/a/b/"_s);
    EXPECT_EQ(WebSiteExport(u"/a/b/"_s, context(), {}).exportPath(), u"/a/b/"_s);
}

TEST_F(WebSiteExportTest, TheFrameLinksFromTheRootOrASubfolderAndNamesChartsOnlyWhenExported)
{
    buildFamily();
    QVariantMap description = defaultDescription();
    WebSiteExport generator(site(), context(), description);
    // The lists are filled before the header is built, since the sidebar shows the number of
    // persons and decides on the chart entry.
    generator.addStandardPersonsAndFamiliesIfNecessary();
    generator.prepareLocalization();
    generator.newPageString();
    // The second argument is put in front of the links: "../" for a page in a subfolder, and an
    // empty string for one at the top of the site, as used further down.
    generator.addHeaderWithTitleToPageString(u"T"_s, u"../"_s);
    const QString header = generator.currentPageString();
    EXPECT_TRUE(header.contains(u"<link href=\"../ThemeStyle.css\" rel=\"stylesheet\" type=\"text/css\">"_s));
    for (const char *link :
         {"index.html", "persons.html", "families.html", "sources.html", "statistics.html"})
        EXPECT_TRUE(header.contains(u"<a href=\"../"_s + QString::fromLatin1(link) + u"\">"_s)) << link;
    EXPECT_EQ(count(header, u"class=\"sidebarelement\""_s), 5) << "no saved chart: five entries";
    // The tabs and the line end around the 4 make it a whole line, so a 4 inside another number
    // does not match.
    EXPECT_TRUE(header.contains(u"\t\t\t\t4\r"_s)) << "the person count";

    // With a saved chart exported, six entries.
    auto *chart = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setTitle(u"Ancestors"_s);
    // A new generator is needed because the first one collected its lists before the chart
    // existed.
    WebSiteExport withChart(site(), context(), description);
    withChart.addStandardPersonsAndFamiliesIfNecessary();
    withChart.newPageString();
    withChart.addHeaderWithTitleToPageString(u"T"_s, QString());
    EXPECT_EQ(count(withChart.currentPageString(), u"class=\"sidebarelement\""_s), 6);
    EXPECT_TRUE(withChart.currentPageString().contains(u"<a href=\"graphicsviews.html\">"_s));
    // ... unless the option is off.
    description.insert(u"exportGraphicsViews"_s, 0);
    WebSiteExport chartsOff(site(), context(), description);
    chartsOff.addStandardPersonsAndFamiliesIfNecessary();
    chartsOff.newPageString();
    chartsOff.addHeaderWithTitleToPageString(u"T"_s, QString());
    EXPECT_EQ(count(chartsOff.currentPageString(), u"class=\"sidebarelement\""_s), 5);

    // The footer without the product link.
    description.insert(u"showAdvertisment"_s, 0);
    WebSiteExport plain(site(), context(), description);
    // The footer goes into an empty page without a header, so the comparison below covers its
    // complete text: the end of the content block, the body and the document.
    plain.newPageString();
    plain.addFooterToPageString();
    EXPECT_EQ(plain.currentPageString(), u"\t</div>\r\t</body>\r</html>\r"_s);
}

TEST_F(WebSiteExportTest, ListsNumberTheirObjectsAndReportsLinkIntoTheSite)
{
    buildFamily();
    WebSiteExport generator(site(), context(), defaultDescription());
    generator.addStandardPersonsAndFamiliesIfNecessary();
    ASSERT_EQ(generator.personsToExport().size(), 4);
    // Sorted by full name, plainly: "Carl Smith" < "Dora Baker" < "Eva Smith" < "Frank smith".
    EXPECT_EQ(generator.personsToExport().front(), m_carl);
    // The number is the position in the sorted list, counted from 0: Carl 0, Dora 1, Eva 2, Frank
    // 3. Adding a person can therefore move the pages of others.
    EXPECT_EQ(generator.pathToPageForPerson(m_eva), u"persons/person2.html"_s);
    EXPECT_EQ(generator.pathToPageForFamily(generator.familiesToExport().front()),
              u"families/family0.html"_s);
    // No person gives an empty path instead of a link to a page that does not exist.
    EXPECT_TRUE(generator.pathToPageForPerson(nullptr).isEmpty());

    // The provider puts its prefix in front of the generator's own paths, so reports in a
    // subfolder link to the same pages as the lists.
    const WebSiteExportCustomReportDataProvider provider(generator, u"../"_s);
    EXPECT_EQ(provider.urlLinkForPerson(m_eva), u"../persons/person2.html"_s);
    // No theme has been copied for this site, so the link goes to the standard image. After a run
    // with Slate the person list links into ThemeImages instead.
    EXPECT_EQ(provider.genderIconURL(true), u"../images/GenderFemale.png"_s);
}

TEST_F(WebSiteExportTest, TheRunWritesTheLayoutStageByStageAndTheThemeImagesComeFirst)
{
    buildFamily();
    WebSiteTest::RecordingProgress progress;
    QVariantMap description = defaultDescription();
    description.insert(u"exportGraphicsViews"_s, 0);
    const Result<void> done = run(description, &progress);
    ASSERT_TRUE(done) << done.error().toStdString();

    // person0 and person3 are the first and last of the four sample persons.
    for (const char *file :
         {"index.html", "persons.html", "families.html", "sources.html", "statistics.html",
          "persons/person0.html", "persons/person3.html", "families/family0.html", "ThemeStyle.css",
          "Thumbnail.png", "PersonChartDescription.plist", "ThemeImages/SideBarBackground.png",
          "images/SideBarPersonIcon.png", "images/GenderMale.png", "images/HasNoteIcon.png",
          "images/GedcomFileZipIcon.png"})
        EXPECT_TRUE(QFileInfo(sitePath(QString::fromLatin1(file))).isFile()) << file;
    EXPECT_FALSE(QFileInfo::exists(sitePath(u"graphicsviews.html"_s))) << "the charts are off";
    EXPECT_FALSE(QFileInfo::exists(sitePath(u"GedcomFile.zip"_s))) << "the GEDCOM file is off";
    // Every standard image is a real PNG.
    for (const QFileInfo &image : QDir(sitePath(u"images"_s)).entryInfoList(QDir::Files))
        EXPECT_FALSE(QImage(image.filePath()).isNull()) << image.fileName().toStdString();

    // Title, first message and icon are set before the window opens. The charts and the GEDCOM
    // file are off, so no line for them appears between the others.
    const QStringList expected = {u"headline:Creating the Web Site"_s,
                                  u"info:Preparing…"_s,
                                  u"icon:LargeWebSiteIcon.png"_s,
                                  u"open"_s,
                                  u"info:Writing the persons…"_s,
                                  u"info:Writing the families…"_s,
                                  u"info:Writing the sources…"_s,
                                  u"info:Writing the events…"_s,
                                  u"info:Writing the media…"_s,
                                  u"info:Writing the statistics…"_s,
                                  u"info:Cleaning up…"_s,
                                  u"close"_s};
    EXPECT_EQ(progress.calls, expected);
    // The recorder keeps the values apart from the calls, so this checks that they rise and which
    // ones are sent, but not which message each belongs to.
    EXPECT_EQ(progress.values, (QList<double>{0, 10, 40, 45, 50, 70, 75, 95}));

    // The Slate theme brings its own gender symbols: the lists take them from there.
    EXPECT_TRUE(page(u"persons.html"_s).contains(u"src=\"ThemeImages/GenderFemale.png\""_s));
    // The sample persons are given no notes, so the icon may be missing from the page; if it is
    // there, it has to come from the standard images.
    EXPECT_TRUE(page(u"persons.html"_s).contains(u"src=\"images/HasNoteIcon.png\""_s) ||
                !page(u"persons.html"_s).contains(u"HasNoteIcon"_s));
    // The chart description is empty in a new generator and is filled by copyTheme(), even when an
    // earlier run has already put the theme into the folder.
    EXPECT_EQ(WebSiteExport(site(), context(), description).personChartDescription().size(), 0);
    WebSiteExport theme(site(), context(), description);
    ASSERT_TRUE(theme.copyTheme());
    EXPECT_EQ(theme.personChartDescription().value(u"hideLivingPersonDetails"_s), QVariant(false));
    EXPECT_EQ(theme.personChartDescription().value(u"shadowOffset"_s).toInt(), 3);
}

TEST_F(WebSiteExportTest, ExportingAgainReplacesThemeItemsButNoFileOfTheUser)
{
    buildFamily();
    ASSERT_TRUE(run(defaultDescription()));
    // The user's own picture under a standard image's name, and a file of their own.
    ASSERT_TRUE(writeFile(sitePath(u"images/HasNoteIcon.png"_s), "mine"));
    ASSERT_TRUE(writeFile(sitePath(u"images/Holiday.jpg"_s), "holiday"));
    // A second export with the other theme replaces the first theme's items.
    QVariantMap meadow = defaultDescription();
    meadow.insert(u"themePath"_s, themePath(u"Meadow"_s));
    const Result<void> again = run(meadow);
    ASSERT_TRUE(again) << again.error().toStdString();
    EXPECT_EQ(readText(sitePath(u"images/HasNoteIcon.png"_s)), u"mine"_s);
    EXPECT_EQ(readText(sitePath(u"images/Holiday.jpg"_s)), u"holiday"_s);
    // The style sheet must be the second theme's, byte for byte as text, which shows that the
    // first theme's untouched copy was replaced.
    EXPECT_EQ(readText(sitePath(u"ThemeStyle.css"_s)),
              readText(themePath(u"Meadow"_s) + u"/ThemeStyle.css"_s));
    EXPECT_FALSE(QFileInfo::exists(sitePath(u"ThemeImages/GenderMale.png"_s)))
        << "Slate's folder went with it";

    // A style sheet of the user's own is in the way: the run says so and leaves it alone.
    ASSERT_TRUE(writeFile(sitePath(u"ThemeStyle.css"_s), "body{}"));
    const Result<void> blocked = run(meadow);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().contains(u"ThemeStyle.css"_s)) << blocked.error().toStdString();
    EXPECT_EQ(readText(sitePath(u"ThemeStyle.css"_s)), u"body{}"_s);

    // So is a picture of the user's own inside the theme's folder: the folder stays with it.
    ASSERT_TRUE(QFile::remove(sitePath(u"ThemeStyle.css"_s)));
    ASSERT_TRUE(writeFile(sitePath(u"ThemeImages/Mine.png"_s), "mine"));
    const Result<void> folderBlocked = run(meadow);
    ASSERT_FALSE(folderBlocked);
    EXPECT_TRUE(folderBlocked.error().contains(u"ThemeImages"_s)) << folderBlocked.error().toStdString();
    EXPECT_EQ(readText(sitePath(u"ThemeImages/Mine.png"_s)), u"mine"_s);
}

TEST_F(WebSiteExportTest, AFolderThatCannotBeMadeOrWrittenFailsTheRun)
{
    buildFamily();
    // Two levels above the site are missing. The run makes the site folder itself but not its
    // parents, and reports that as an error.
    WebSiteExport missingParent(m_folder.filePath(u"no/such/Site"_s), context(), defaultDescription());
    const Result<void> missing = missingParent.startExport();
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().contains(u"could not be created"_s)) << missing.error().toStdString();

    // A folder where the person pages should go is a file: the run stops there.
    ASSERT_TRUE(QDir().mkpath(site()));
    ASSERT_TRUE(writeFile(sitePath(u"persons"_s), "x"));
    WebSiteTest::RecordingProgress progress;
    const Result<void> blocked = run(defaultDescription(), &progress);
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().contains(u"persons"_s));
    EXPECT_EQ(progress.calls.last(), u"close"_s) << "the progress closes after a failure too";
    EXPECT_FALSE(QFileInfo::exists(sitePath(u"families.html"_s))) << "nothing after the failed stage";

    // A page that cannot be written (a folder holds its name) fails the run with its name.
    ASSERT_TRUE(QFile::remove(sitePath(u"persons"_s)));
    // mkpath() makes a folder with the page's name, so opening the page for writing fails on any
    // platform without changing permissions.
    ASSERT_TRUE(QDir().mkpath(sitePath(u"families.html"_s)));
    const Result<void> pageBlocked = run(defaultDescription());
    ASSERT_FALSE(pageBlocked);
    EXPECT_TRUE(pageBlocked.error().contains(u"families.html"_s)) << pageBlocked.error().toStdString();
    EXPECT_TRUE(QFileInfo(sitePath(u"persons.html"_s)).isFile()) << "the stages before it ran";
    EXPECT_TRUE(QFileInfo(sitePath(u"families.html"_s)).isDir()) << "the folder in the way stays";
}

TEST_F(WebSiteExportTest, TheStartPageShowsTitleDateLinksCommentAndContact)
{
    buildFamily();
    QVariantMap description = defaultDescription();
    // The carriage return and the line feed each become a <br>, so this pair gives two. The text
    // itself is escaped while the breaks stay markup.
    description.insert(u"commentOnRootPage"_s, u"Line one\r\nLine <two>"_s);
    // The address is used twice with different escaping: percent-encoded in the mailto link and as
    // entities in the visible text. The quote would otherwise end the href attribute early.
    description.insert(u"contactInformationEmail"_s, u"ann@example.org\"><script>"_s);
    // The caret has to survive, which shows that the title goes through the escaping path and not
    // through the quote correction.
    description.insert(u"title"_s, u"Title \"^<"_s);
    description.insert(u"exportGedcomFile"_s, 1);
    ASSERT_TRUE(run(description));
    const QString index = page(u"index.html"_s);
    EXPECT_TRUE(index.contains(u"\t\t\tTitle &quot;^&lt;\r"_s)) << "the title stays text";
    EXPECT_TRUE(index.contains(u"<title>Start Page</title>"_s));
    EXPECT_TRUE(index.contains(u"Created on "_s));
    EXPECT_TRUE(index.contains(u"Line one<br><br>Line &lt;two&gt;"_s));
    EXPECT_TRUE(index.contains(u"<a href=\"GedcomFile.zip\">"_s));
    EXPECT_FALSE(index.contains(u"<a href=\"graphicsviews.html\">"_s)) << "no saved chart";
    EXPECT_EQ(count(index, u"<script>"_s), 0);
    // Only the e-mail address is set, yet all the rows are written once there is any contact
    // information.
    EXPECT_EQ(count(index, u"<tr>"_s), 3) << "all three contact rows";
    EXPECT_TRUE(index.contains(u"href=\"mailto:ann@example.org%22%3E%3Cscript%3E\""_s))
        << index.toStdString();
    EXPECT_TRUE(index.contains(u">ann@example.org&quot;&gt;&lt;script&gt;</a>"_s));

    // Without comment and contact the page ends after the link blocks.
    ASSERT_TRUE(run(defaultDescription()));
    const QString plain = page(u"index.html"_s);
    EXPECT_FALSE(plain.contains(u"<h2>"_s));
    const QStringList rows = lines(plain);
    const qsizetype footer = rows.indexOf(u"\t\t<div class=\"advertisementfooter\">"_s);
    // indexOf() gives -1 when the footer is missing. Stopping here covers that and leaves room for
    // the three rows taken before it.
    ASSERT_GT(footer, 3);
    EXPECT_EQ(rows.mid(footer - 3, 3),
              (QStringList{u"\t\t\t\tStatistics"_s, u"\t\t\t</a>"_s, u"\t\t</div>"_s}));
}

TEST_F(WebSiteExportTest, ThePagesSpeakTheSiteLanguageAndTheProgressThatOfTheProgram)
{
    buildFamily();
    QVariantMap description = defaultDescription();
    // This key sets the language of the pages alone; the progress messages keep that of the
    // program.
    description.insert(u"localization"_s, u"de"_s);
    WebSiteTest::RecordingProgress progress;
    ASSERT_TRUE(run(description, &progress));
    const QString index = page(u"index.html"_s);
    EXPECT_TRUE(index.contains(u"<title>Startseite</title>"_s)) << index.toStdString();
    EXPECT_FALSE(index.contains(u"Start Page"_s));
    EXPECT_TRUE(page(u"persons.html"_s).contains(u"<title>Personen</title>"_s));
    EXPECT_TRUE(progress.calls.contains(u"info:Writing the persons…"_s)) << "the program runs in English";
}

TEST_F(WebSiteExportTest, ThePersonListGroupsByLastNameAndWithholdsTheLivingsDates)
{
    buildFamily();
    Person *named = person(u"<script>x</script>"_s, u"Zorn"_s);
    // Without a last name this person adds neither a letter to the index nor a group row, as the
    // counts below show.
    Person *nameless = person(u"Nobody"_s);
    Q_UNUSED(nameless);
    named->setIsBookmarked(true);
    QVariantMap description = defaultDescription();
    description.insert(u"hideLivingPersonDetails"_s, 1);
    ASSERT_TRUE(run(description));
    const QString list = page(u"persons.html"_s);

    // One letter index line: B, S (once for smith and Smith), Z.
    const QRegularExpression index(u"<div style=\"text-align:center;margin:25px;\">\r([^\r]*)\r"_s);
    const QRegularExpressionMatch letters = index.match(list);
    ASSERT_TRUE(letters.hasMatch());
    EXPECT_EQ(count(letters.captured(1), u"<a href=\"#"_s), 3) << letters.captured(1).toStdString();
    EXPECT_TRUE(letters.captured(1).contains(u"<a href=\"#S\">"_s));
    // Sorted case-insensitively, then by birth: Baker, Carl Smith, Frank smith, Eva Smith, Zorn. A
    // group row at each change of the exact name (five); the anchor S for Carl and again for smith.
    EXPECT_EQ(count(list, u"class=\"formattedtableseperator\""_s), 5);
    EXPECT_EQ(count(list, u"<a name=\"S\"></a>"_s), 2);
    // Eva lives: name and link, but no birth date or place.
    EXPECT_TRUE(list.contains(u"Eva Smith"_s));
    EXPECT_FALSE(list.contains(u"Hamburg"_s));
    EXPECT_FALSE(list.contains(u"1990"_s));
    EXPECT_TRUE(list.contains(u"Ulm"_s)) << "the dead keep theirs";
    // The name is text, and the bookmark shows.
    EXPECT_TRUE(list.contains(u"&lt;script&gt;x&lt;/script&gt; Zorn"_s));
    EXPECT_EQ(count(list, u"<script>"_s), 0);
    EXPECT_TRUE(list.contains(u"IsBookmarkedIcon.png"_s));
    // Eva's own page shows nothing but her name either.
    WebSiteExport numbering(site(), context(), description);
    numbering.addStandardPersonsAndFamiliesIfNecessary();
    const QString evaPage = page(numbering.pathToPageForPerson(m_eva));
    EXPECT_TRUE(evaPage.contains(u"Eva Smith"_s));
    EXPECT_FALSE(evaPage.contains(u"1990"_s));
}

TEST_F(WebSiteExportTest, TheFamilyListShowsPartnersAndChildrenAndSkipsEmptyFamilies)
{
    buildFamily();
    Person *child = person(u"Gil"_s, u"Orphan"_s);
    // A family without partners but with a child is not empty and has to be listed.
    family(nullptr, nullptr, {child});
    ASSERT_TRUE(context().insertNewObject(u"Family"_s)) << "an empty family";
    ASSERT_TRUE(run(defaultDescription()));
    const QString list = page(u"families.html"_s);
    WebSiteExport numbering(site(), context(), defaultDescription());
    numbering.addStandardPersonsAndFamiliesIfNecessary();
    // The empty family is among the three and takes a number, although the list below leaves it
    // out.
    ASSERT_EQ(numbering.familiesToExport().size(), 3);
    EXPECT_EQ(count(list, u"<a href=\"families/family"_s), 2) << "the empty family is left out";
    // The list lies at the top of the site, so the paths are used without a prefix.
    EXPECT_TRUE(list.contains(u"<a href=\""_s + numbering.pathToPageForPerson(m_carl) + u"\">"_s));
    EXPECT_TRUE(list.contains(u"<a href=\""_s + numbering.pathToPageForPerson(child) + u"\">"_s));
    EXPECT_TRUE(list.contains(u"Eva Smith"_s));
    // Every family still has its page.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QFileInfo::exists(sitePath(u"families/family%1.html"_s.arg(i)))) << i;
}

TEST_F(WebSiteExportTest, TheZippedGedcomFileHoldsEveryPersonAndNoEventOfTheLiving)
{
    buildFamily();
    // Both passes export into the same folder, so the second also shows that the zip file of the
    // first is replaced.
    for (const int hide : {0, 1}) {
        QVariantMap description = defaultDescription();
        description.insert(u"exportGedcomFile"_s, 1);
        description.insert(u"hideLivingPersonDetails"_s, hide);
        WebSiteTest::RecordingProgress progress;
        const Result<void> done = run(description, &progress);
        ASSERT_TRUE(done) << done.error().toStdString();
        EXPECT_TRUE(progress.calls.contains(u"info:Writing the GEDCOM file…"_s));
        const QMap<QString, QByteArray> entries = WebSiteTest::unzip(sitePath(u"GedcomFile.zip"_s));
        ASSERT_TRUE(entries.contains(u"Tree.ged"_s)) << entries.keys().join(u',').toStdString();

        // Read back into a new document.
        const QString gedcom = m_folder.filePath(u"Tree%1.ged"_s.arg(hide));
        ASSERT_TRUE(writeFile(gedcom, entries.value(u"Tree.ged"_s)));
        std::unique_ptr<ObjectContext> imported =
            openStoreAtPath(m_folder.filePath(u"Imported%1.arbsql"_s.arg(hide)));
        ASSERT_NE(imported, nullptr);
        GedcomImporter importer(*imported, nullptr);
        ASSERT_TRUE(importer.importFileAtPath(gedcom));
        Result<QList<ManagedObject *>> persons = imported->executeFetchRequest(FetchRequest(u"Person"_s));
        ASSERT_TRUE(persons);
        // Hiding the details removes events, not persons: Eva is still among the four.
        EXPECT_EQ(persons->size(), 4);
        for (ManagedObject *object : *persons) {
            auto *person = dynamic_cast<Person *>(object);
            ASSERT_NE(person, nullptr);
            // Eva's birth is her one event, so she has 1 when details are shown and 0 when they
            // are hidden. The dead keep theirs in both passes.
            if (person->firstName() == u"Eva"_s)
                EXPECT_EQ(person->events().size(), hide ? 0 : 1) << "hide " << hide;
            else
                EXPECT_FALSE(person->events().isEmpty()) << person->fullName().toStdString();
        }
        // The raw text is searched as well, since a place could remain in the file in a form the
        // importer does not attach to an event.
        EXPECT_EQ(entries.value(u"Tree.ged"_s).contains("Hamburg"), !hide);

        // The scratch folder was the run's own, in the private temporary folder, and is gone.
        const Result<QString> scratch = Folders::privateTemporaryFolder();
        ASSERT_TRUE(scratch);
        // QDir::AllEntries alone leaves hidden entries out, so they are asked for separately.
        EXPECT_TRUE(QDir(*scratch).entryList({u"GedcomFile*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

TEST_F(WebSiteExportTest, TheChartListOfTheDescriptionHoldsEvenWhenEmpty)
{
    auto *chart = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    // The description is extended between the three generators, which meet the key missing, empty
    // and with one chart. A missing key means every chart, an empty list means none, so the two
    // must not be treated alike.
    QVariantMap description = defaultDescription();
    WebSiteExport all(site(), context(), description);
    all.addStandardPersonsAndFamiliesIfNecessary();
    EXPECT_EQ(all.graphicsViewsToExport().size(), 1) << "no list: every saved chart";
    description.insert(u"graphicsViewsToExport"_s, QVariantList());
    WebSiteExport none(site(), context(), description);
    none.addStandardPersonsAndFamiliesIfNecessary();
    EXPECT_TRUE(none.graphicsViewsToExport().isEmpty());
    // The chart is wrapped as a variant so that the list can carry the object itself; the
    // generator gives back the same pointer.
    description.insert(u"graphicsViewsToExport"_s, QVariantList{KeyValueCoding::toVariant(chart)});
    WebSiteExport chosen(site(), context(), description);
    chosen.addStandardPersonsAndFamiliesIfNecessary();
    EXPECT_EQ(chosen.graphicsViewsToExport(), QList<SavedChart *>{chart});
}

TEST_F(WebSiteExportTest, EveryThemeHasItsItemsAndStylesEveryClassOfThePages)
{
    const QList<WebSiteTheme> themes = WebSiteTheme::allThemes();
    // Slate and Meadow are used by name above. The check also keeps the loop from passing without
    // having looked at any theme.
    ASSERT_GE(themes.size(), 2);
    for (const WebSiteTheme &theme : themes) {
        EXPECT_FALSE(theme.thumbnail().isNull()) << theme.name().toStdString();
        EXPECT_TRUE(QFileInfo(theme.path() + u"/PersonChartDescription.plist"_s).isFile());
        EXPECT_TRUE(QFileInfo(theme.path() + u"/ThemeImages"_s).isDir());
        const QString css = readText(theme.path() + u"/ThemeStyle.css"_s);
        // The search is for the exact text ".name {", with one blank. The blank and brace keep
        // "sidebar" from being satisfied by "sidebarelement", but a rule written without the
        // blank, or a class followed by a comma in a shared rule, would not be found.
        for (const char *name :
             {"sidebar", "sidebarelement", "content", "headlinediv", "functiondiv", "rootpagecommentdiv",
              "formattedtable", "formattedtableseperator", "subsection", "advertisementfooter"})
            EXPECT_TRUE(css.contains(u"."_s + QString::fromLatin1(name) + u" {"_s))
                << theme.name().toStdString() << " " << name;
        // The name for the table view begins with a carriage return, so it differs from the plain
        // name and should not be used for comparing.
        EXPECT_EQ(theme.localizedNameForTableView(), u"\r"_s + theme.localizedName());
    }
}

} // namespace
