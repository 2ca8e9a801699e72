// The pages of single objects on small documents: the person chart's layout, picture and image
// map; the person, family, source, media, event, statistics and saved-chart pages; the escaping
// of notes and links; the progress lines; and privacy on all of them, searched file by file.

#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "model/AdditionalName.h"
#include "model/DateParser.h"
#include "model/Fact.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/HistoryDatabase.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaURL.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/SavedChart.h"
#include "model/Source.h"
#include "platform/foundation/Resources.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "publishing/reports/BaseReportGenerator.h"
#include "publishing/reports/KinshipReportGenerator.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSiteExportCustomReportDataProvider.h"
#include "publishing/website/WebSiteExportPersonChart.h"
#include "publishing/website/WebSitePageBlocks.h"
#include "tests/publishing/website/WebSiteTestSupport.h"
#include "tests/support/DocumentFixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using WebSiteTest::readText;

namespace {

// Baseline export settings for the tests in this file. Each call builds a fresh map, so a test can
// insert its own value over a key, such as hideLivingPersonDetails 1 or exportMedia 0, without
// touching the settings of another test. Switches are the numbers 0 and 1; showPersonCharts also
// takes 2, which gives a chart to bookmarked persons only.
QVariantMap siteDescription()
{
    return {{u"themePath"_s, QDir(Resources::resourceDirectory()).filePath(u"WebSiteThemes/Slate"_s)},
            {u"localization"_s, u"en"_s},
            {u"title"_s, u"The Family"_s},
            {u"exportGraphicsViews"_s, 1},
            {u"hideLivingPersonDetails"_s, 0},
            {u"exportMedia"_s, 1},
            {u"showPersonCharts"_s, 1},
            {u"showKinshipReports"_s, 1},
            {u"showHistory"_s, 1},
            {u"showAdvertisment"_s, 0}};
}

// Encodes a single-colour picture as JPEG in memory, so a test can hand a media object real image
// bytes of a known size without a file on disk. The checks compare sizes after scaling and
// turning, so the colour plays no part in them.
QByteArray jpegOfSize(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The JPEG with an EXIF block saying "turn by 90 degrees" (orientation 6) after its start marker.
QByteArray withOrientationSix(const QByteArray &jpeg)
{
    // The lengths are passed explicitly because the blocks contain zero bytes, and a QByteArray
    // made from a plain C string would stop at the first one. The eight bytes are the TIFF header:
    // "MM" for high byte first, the number 42 (the asterisk), and the offset 8, where the
    // directory starts right behind the header.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                              // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12); // orientation, short, 1, value 6
    tiff += QByteArray("\0\0\0\0", 4);                            // no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker before it. Here the TIFF
    // part has 8 + 2 + 12 + 4 = 26 bytes, the payload with its six-byte Exif prefix 32, so the
    // length is 34, written high byte first as 0 and 34.
    const int length = int(payload.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    // The first two bytes of a JPEG are its start marker, which has to stay in front. The new
    // segment goes between it and the untouched rest, so the pixel data and its stored width and
    // height do not change, only the advice on how to turn them.
    return jpeg.left(2) + segment + payload + jpeg.mid(2);
}

// Base of the page tests. A test fills the document, calls run() to write a site into a temporary
// folder, then asks numbering() for a second generator that knows the page paths, and reads the
// written files through page(). The document must stay unchanged between the run and numbering(),
// because page numbers follow from the export lists.
class WebSitePagesTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The dates in the tests are day.month.year texts that have to be parsed for sorting, the
        // date span and lifetimes, so the formats are set before a test adds its data. If the
        // temporary folder is not valid, the fatal assertion below keeps GoogleTest from running
        // the test body.
        DateParser::setStandardDateFormats();
        ASSERT_TRUE(m_folder.isValid());
    }
    void TearDown() override
    {
        // The date formats live in the standard user defaults, which outlast a single test.
        // Removing the key keeps this fixture's setup from reaching tests that run later in the
        // same process.
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        DocumentFixture::TearDown();
    }
    // A subfolder of the temporary folder that the fixture itself does not create. Tests that
    // export more than once remove it in between, which leaves the temporary folder around it in
    // place.
    QString site() const { return m_folder.filePath(u"Site"_s); }
    QString sitePath(const QString &relative) const { return site() + u'/' + relative; }
    QString page(const QString &relative) const { return readText(sitePath(relative)); }
    // Runs one complete export with a generator that lives only for this call, so its lists are
    // gone when the result comes back; paths are then taken from numbering(). Without a progress
    // object the export runs with a null progress window. The caller has to check the result
    // before reading pages.
    Result<void> run(const QVariantMap &description, WebSiteTest::RecordingProgress *progress = nullptr)
    {
        WebSiteExport generator(site(), context(), description);
        generator.setProgressWindow(progress);
        // The day is fixed so that whatever the export derives from the current date comes out the
        // same whenever the tests run.
        generator.setToday(QDate(2024, 3, 5));
        return generator.startExport();
    }
    // A generator with the run's lists, for the page paths.
    std::unique_ptr<WebSiteExport> numbering(const QVariantMap &description = siteDescription())
    {
        // Fills the lists of persons and families without writing a page. A file name contains the
        // object's position in its list, as in persons/person3.html, so the paths match the
        // written site only if the document is the same as during the run. Pass the run's own
        // description when the test changed it.
        auto generator = std::make_unique<WebSiteExport>(site(), context(), description);
        generator->addStandardPersonsAndFamiliesIfNecessary();
        return generator;
    }
    template <typename T> T *insert(const QString &entity)
    {
        // Gives null both when the store refuses the insertion and when the new object is not a T.
        // Callers therefore assert on the pointer before using it.
        Result<ManagedObject *> made = context().insertNewObject(entity);
        return made ? dynamic_cast<T *>(*made) : nullptr;
    }
    // Adds a marriage to the family and returns it, or null when the family's new event is not a
    // FamilyEvent. The date is passed on as text, in the same day.month.year form as the birth and
    // death dates.
    FamilyEvent *marriage(Family *family, const QString &date, const QString &place)
    {
        auto *event = dynamic_cast<FamilyEvent *>(family->createNewFamilyEvent());
        if (!event)
            return nullptr;
        event->setType(FamilyEvent::eventTypeForKey(FamilyEvent::marriageKey()));
        event->setDate(date);
        event->setPlace(place);
        return event;
    }

    // Grandparents Anton and Berta; their son Carl with Dora; children Eva (living) and Emil.
    void buildTree()
    {
        // The last argument of person(), when true, makes a woman; without it the person counts as
        // a man. The tree thus has three men and three women in two families, numbers that the
        // counts in the tests below build on.
        m_anton = person(u"Anton"_s, u"Smith"_s);
        m_anton->setBirthDate(u"01.01.1850"_s);
        m_anton->setDeathDate(u"01.01.1920"_s);
        m_berta = person(u"Berta"_s, u"Klein"_s, true);
        m_berta->setBirthDate(u"02.02.1855"_s);
        m_berta->setDeathDate(u"02.02.1925"_s);
        m_carl = person(u"Carl"_s, u"Smith"_s);
        m_carl->setBirthDate(u"01.02.1900"_s);
        m_carl->setBirthPlace(u"Ulm"_s);
        m_carl->setDeathDate(u"03.04.1970"_s);
        m_dora = person(u"Dora"_s, u"Baker"_s, true);
        m_dora->setBirthDate(u"05.06.1905"_s);
        m_dora->setDeathDate(u"07.08.1980"_s);
        m_eva = person(u"Eva"_s, u"Smith"_s, true);
        // Eva is the one person of the tree with a birth date and no death date. That makes her
        // the living person whose details disappear when hideLivingPersonDetails is set, so giving
        // her a death date would take the ground from the privacy tests.
        m_eva->setBirthDate(u"09.10.1990"_s);
        m_eva->setBirthPlace(u"Hamburg"_s);
        m_emil = person(u"Emil"_s, u"Smith"_s);
        m_emil->setBirthDate(u"01.01.1930"_s);
        m_emil->setDeathDate(u"01.01.2000"_s);
        m_grandparents = family(m_anton, m_berta, {m_carl});
        // Eva is passed before Emil although he was born sixty years earlier. A page that lists
        // Emil first must therefore have sorted the children by birth and not kept the order in
        // which they were added.
        m_parents = family(m_carl, m_dora, {m_eva, m_emil});
    }

    // GoogleTest makes a new fixture object for each test, so each one gets a folder of its own,
    // and QTemporaryDir deletes it with its contents when the fixture goes.
    QTemporaryDir m_folder;
    // These pointers and the two families below stay null until the test calls buildTree(); a test
    // that needs only its own persons can leave that out, as the first check of the chart test
    // does.
    Person *m_anton = nullptr, *m_berta = nullptr, *m_carl = nullptr, *m_dora = nullptr, *m_eva = nullptr,
           *m_emil = nullptr;
    Family *m_grandparents = nullptr, *m_parents = nullptr;
};

// A chart is laid out by its constructor, so boxes, size and colours can be read from a const
// object without an export run. Only the image map needs a generator, because it has to know the
// page path of each person.
TEST_F(WebSitePagesTest, ThePersonChartLaysOutBoxesAndItsMapLiesOnThem)
{
    // A lone person: one box 136 wide, the image 24 + 136 + 24.
    Person *alone = person(u"Lone"_s, u"Wolf"_s);
    const WebSiteExportPersonChart single(alone, {});
    ASSERT_EQ(single.boxes().size(), 1u);
    EXPECT_DOUBLE_EQ(single.boxes().front()->rect().width(), 136);
    EXPECT_DOUBLE_EQ(single.size().width(), 24 + 136 + 24);
    EXPECT_EQ(single.lineColor(), QColor(Qt::black)) << "no description: black";
    EXPECT_EQ(single.shadowOffset(), 3);

    buildTree();
    // A partner without parents or children still gets a box; a family with children but no
    // partner shows neither.
    Person *lateWife = person(u"Lena"_s, u"Late"_s, true);
    family(m_emil, lateWife);
    Person *unnamedChild = person(u"Solo"_s, u"Child"_s);
    family(m_emil, nullptr, {unnamedChild});
    // Colours are texts of components from 0 to 1 separated by semicolons. "0;0;1" gives blue,
    // while "0.5;0.5" lacks a component and falls back to black. The offset 0 tells a value that
    // was set apart from a missing one: it has to stay 0 and not become the default 3.
    const QVariantMap theme{
        {u"lineColor"_s, u"0.5;0.5"_s}, {u"shadowColor"_s, u"0;0;1"_s}, {u"shadowOffset"_s, 0}};
    const WebSiteExportPersonChart emil(m_emil, theme);
    // Emil, his parents Carl and Dora, Carl's parents Anton and Berta, and Lena.
    QStringList names;
    for (const auto &box : emil.boxes())
        names.append(box->person()->firstName());
    // The order is the person, then the father with his own father and mother, then the mother,
    // and last the partner. The indexes used further down rest on it: 0 is Emil, 1 Carl, 2 Anton,
    // 3 Berta, 4 Dora and 5 Lena.
    EXPECT_EQ(names, (QStringList{u"Emil"_s, u"Carl"_s, u"Anton"_s, u"Berta"_s, u"Dora"_s, u"Lena"_s}));
    EXPECT_EQ(emil.lineColor(), QColor(Qt::black)) << "two components: black";
    EXPECT_EQ(emil.shadowColor(), QColor::fromRgbF(0, 0, 1));
    EXPECT_EQ(emil.shadowOffset(), 0);

    // Parents to the right, the partner below, everything inside the picture from (24, 24).
    const auto rectOf = [&emil](int index) { return emil.boxes().at(size_t(index))->rect(); };
    EXPECT_GT(rectOf(1).left(), rectOf(0).right());
    EXPECT_GT(rectOf(2).left(), rectOf(1).right());
    EXPECT_GT(rectOf(5).top(), rectOf(0).bottom());
    EXPECT_DOUBLE_EQ(rectOf(5).left(), rectOf(0).left());
    // A default QRectF is null, and uniting a null rectangle with another gives the other one
    // unchanged. The origin (0, 0) therefore does not enter the result, and the left and top edges
    // of 24 checked below really come from the boxes.
    QRectF united;
    for (const auto &box : emil.boxes())
        united = united.united(box->rect());
    EXPECT_DOUBLE_EQ(united.left(), 24);
    EXPECT_DOUBLE_EQ(united.top(), 24);
    // Compares each pair of the six boxes once, 15 pairs in all, and prints the two indexes when a
    // pair overlaps.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_FALSE(rectOf(a).intersects(rectOf(b))) << a << " " << b;

    // The picture and the map: one area per box, in box order, on the box, inside the image.
    const QImage image = emil.image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), emil.size().toSize());
    auto generator = numbering();
    const QString map = emil.imageMapContentWithWebSiteExport(*generator);
    // Captures the left, top, right and bottom edges and the link target without its leading
    // "../", which leaves a path that can be compared directly with the one the generator gives.
    const QRegularExpression area(
        uR"re(<area shape="rect" coords="(\d+),(\d+),(\d+),(\d+)" href="\.\./([^"]+)")re"_s);
    int index = 0;
    for (QRegularExpressionMatchIterator it = area.globalMatch(map); it.hasNext(); ++index) {
        const QRegularExpressionMatch m = it.next();
        // The right and bottom values of an area lie just past the box, while a QRect made from
        // two points includes both, hence the minus 1. A box starting at 24 and 136 wide has the
        // values 24 and 160 and becomes a rectangle from 24 to 159, again 136 wide.
        const QRect coords(QPoint(m.captured(1).toInt(), m.captured(2).toInt()),
                           QPoint(m.captured(3).toInt() - 1, m.captured(4).toInt() - 1));
        EXPECT_TRUE(image.rect().contains(coords)) << index;
        EXPECT_EQ(coords.topLeft(), rectOf(index).topLeft().toPoint()) << index;
        EXPECT_EQ(m.captured(5), generator->pathToPageForPerson(emil.boxes().at(size_t(index))->person()));
        // The middle of the box is painted (the box lies under its area).
        EXPECT_GT(qAlpha(image.pixel(coords.center())), 200) << index;
    }
    // Without this count a map with no matching area would pass, since the loop body would not run
    // at all. It also shows that no box was left out and none got two areas.
    EXPECT_EQ(index, 6);

    // Hiding the living: Eva's box loses its birth date and is lower; the dead keep theirs.
    const WebSiteExportPersonChart shown(m_eva, {});
    const WebSiteExportPersonChart hidden(m_eva, {{u"hideLivingPersonDetails"_s, true}});
    EXPECT_EQ(shown.boxes().front()->birthDateText(), u"09.10.1990"_s);
    EXPECT_TRUE(hidden.boxes().front()->birthDateText().isEmpty());
    EXPECT_LT(hidden.boxes().front()->rect().height(), shown.boxes().front()->rect().height());
    // Box 1 is the father by the order checked above, here Carl, who has a death date. The option
    // thus works person by person and not on the whole chart.
    EXPECT_EQ(hidden.boxes().at(1)->birthDateText(), u"01.02.1900"_s);
}

TEST_F(WebSitePagesTest, APersonPageShowsRelativesEventsChartAndKinship)
{
    buildTree();
    // A second family as woman and one as man: the one as man comes first.
    Person *second = person(u"Fritz"_s, u"Second"_s);
    family(second, m_dora);
    m_carl->setIsBookmarked(true);
    AdditionalName *alias = m_carl->addAdditionName();
    ASSERT_NE(alias, nullptr);
    alias->setFirstName(u"Charly"_s);
    auto *fact = dynamic_cast<Fact *>(m_carl->createNewPersonFact());
    ASSERT_NE(fact, nullptr);
    fact->setValue(u"Baker <b>"_s);
    // The text holds a two-character line end, markup and a caret, three things that the page has
    // to treat differently; the expected result is checked further down.
    m_carl->createNote()->setText(u"Line one\r\n<script>alert(1)</script> a^b"_s);
    // A mother without father.
    Person *orphan = person(u"Olga"_s, u"Orphan"_s, true);
    family(nullptr, m_berta, {orphan});

    QVariantMap description = siteDescription();
    // With 2 a chart is made for bookmarked persons only. Carl was bookmarked above and Dora was
    // not, so one run shows both outcomes.
    description.insert(u"showPersonCharts"_s, 2);
    ASSERT_TRUE(run(description));
    auto generator = numbering(description);
    const QString carl = page(generator->pathToPageForPerson(m_carl));
    EXPECT_TRUE(carl.contains(u"<title>Carl Smith</title>"_s));
    EXPECT_TRUE(carl.contains(u"usemap=\"#WebSiteExportPersonChart\""_s)) << "bookmarked: a chart";
    // Chart files are numbered by the person's position in the export list, the same number that
    // the person page carries.
    const qsizetype carlIndex = generator->personsToExport().indexOf(m_carl);
    EXPECT_TRUE(QFileInfo(sitePath(u"images/personchart%1.png"_s.arg(carlIndex))).isFile());
    const QImage chart(sitePath(u"images/personchart%1.png"_s.arg(carlIndex)));
    // The expected size comes from a chart built with the description the export itself uses. A
    // chart made with an empty description could differ, because the theme may set values of its
    // own.
    EXPECT_EQ(chart.size(),
              WebSiteExportPersonChart(m_carl, generator->personChartDescription()).size().toSize());
    EXPECT_FALSE(page(generator->pathToPageForPerson(m_dora)).contains(u"usemap"_s)) << "not bookmarked";

    // Names, parents, partners with children sorted by birth, events, facts, notes escaped.
    EXPECT_TRUE(carl.contains(u"Charly"_s));
    EXPECT_TRUE(carl.contains(u"<a href=\"../"_s + generator->pathToPageForPerson(m_anton) + u"\">"_s));
    EXPECT_TRUE(carl.contains(u"01.01.1850"_s)) << "the father's birth date";
    const qsizetype emilAt = carl.indexOf(generator->pathToPageForPerson(m_emil));
    const qsizetype evaAt = carl.indexOf(generator->pathToPageForPerson(m_eva));
    // Both conditions matter: indexOf gives -1 for a missing link, so a missing Emil fails the
    // first part and a missing Eva the second.
    EXPECT_TRUE(emilAt > 0 && evaAt > emilAt) << "Emil (1930) before Eva (1990)";
    EXPECT_TRUE(carl.contains(u"<a href=\"../events/event"_s));
    EXPECT_TRUE(carl.contains(u"Baker &lt;b&gt;"_s));
    // The carriage return and the line feed each become a line break, so the pair gives two. Angle
    // brackets are escaped and the caret passes unchanged.
    EXPECT_TRUE(carl.contains(u"Line one<br><br>&lt;script&gt;alert(1)&lt;/script&gt; a^b"_s));
    EXPECT_FALSE(carl.contains(u"<script>"_s));
    // The kinship table links into the site.
    EXPECT_TRUE(carl.contains(u"Relatives"_s));
    EXPECT_TRUE(carl.contains(u"href=\"../"_s + generator->pathToPageForPerson(m_eva) + u'"'));
    EXPECT_FALSE(carl.contains(u"contentEditable"_s, Qt::CaseInsensitive));

    // Dora: the family as man does not exist, so the families as woman in order; Olga has her
    // mother linked and an empty father cell.
    const QString dora = page(generator->pathToPageForPerson(m_dora));
    EXPECT_LT(dora.indexOf(u"Carl Smith"_s), dora.indexOf(u"Fritz Second"_s));
    const QString olga = page(generator->pathToPageForPerson(orphan));
    EXPECT_TRUE(olga.contains(u"<a href=\"../"_s + generator->pathToPageForPerson(m_berta) + u"\">"_s));
}

TEST_F(WebSitePagesTest, AWithheldPersonKeepsNamesRelationsAndSourcesOnly)
{
    buildTree();
    auto *source = insert<Source>(u"Source"_s);
    ASSERT_NE(source, nullptr);
    source->setTitle(u"Parish book"_s);
    ASSERT_TRUE(source->addObjectToSource(m_eva));
    m_eva->createNote()->setText(u"Eva's secret note"_s);
    MediaPicture *picture = m_eva->createNewMediaPicture();
    ASSERT_NE(picture, nullptr);
    picture->setPictureData(jpegOfSize({40, 30}, Qt::red));
    picture->setTitle(u"Eva at the beach"_s);
    ASSERT_NE(marriage(m_parents, u"01.05.1925"_s, u"Lindau"_s), nullptr);
    // Eva marries too: the marriage of a living partner is withheld.
    Person *husband = person(u"Hans"_s, u"Young"_s);
    husband->setBirthDate(u"03.03.1988"_s);
    Family *evas = family(husband, m_eva);
    // This date lies after all others in the document, which makes it the strongest test of the
    // statistics further down. Hans has a birth date and no death date either, so both partners of
    // this marriage are living.
    ASSERT_NE(marriage(evas, u"12.12.2015"_s, u"Kiel"_s), nullptr);

    QVariantMap description = siteDescription();
    description.insert(u"hideLivingPersonDetails"_s, 1);
    ASSERT_TRUE(run(description));
    auto generator = numbering(description);
    const QString eva = page(generator->pathToPageForPerson(m_eva));
    EXPECT_TRUE(eva.contains(u"Eva Smith"_s));
    EXPECT_TRUE(eva.contains(u"Carl Smith"_s)) << "relations stay";
    EXPECT_TRUE(eva.contains(u"Parish book"_s)) << "sources stay";
    EXPECT_GE(eva.count(u"The details of living persons are not shown."_s), 3) << "events, media, notes";
    EXPECT_FALSE(eva.contains(u"secret"_s));
    // Her father's page does not show her birth date; his own stays.
    const QString carl = page(generator->pathToPageForPerson(m_carl));
    EXPECT_TRUE(carl.contains(u"Eva Smith"_s));
    EXPECT_FALSE(carl.contains(u"09.10.1990"_s));

    // The family of her parents keeps its marriage; hers shows the event without date or place.
    const QString parents = page(generator->pathToPageForFamily(m_parents));
    EXPECT_TRUE(parents.contains(u"01.05.1925"_s) && parents.contains(u"Lindau"_s));
    const QString hers = page(generator->pathToPageForFamily(evas));
    EXPECT_TRUE(hers.contains(u"Marriage"_s));
    EXPECT_FALSE(hers.contains(u"2015"_s) || hers.contains(u"Kiel"_s));

    // No file of the site holds her or her marriage's dates and places, nor her picture.
    const QStringList secrets{u"09.10.1990"_s, u"Hamburg"_s,          u"12.12.2015"_s, u"Kiel"_s,
                              u"secret"_s,     u"Eva at the beach"_s, u"1990"_s};
    int files = 0;
    for (QDirIterator it(site(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // Files of other kinds are counted but not searched, because the secrets are looked for as
        // text in the pages. The picture is checked by its path further down.
        ++files;
        if (!path.endsWith(u".html"_s))
            continue;
        const QString text = readText(path);
        for (const QString &secret : secrets)
            EXPECT_FALSE(text.contains(secret)) << path.toStdString() << " holds " << secret.toStdString();
    }
    // Guards the search above: over an empty or missing folder the loop would find nothing and
    // pass. The count shows that a whole site was there to look through.
    EXPECT_GT(files, 20);
    // The search covers page text only, so the picture and its page are checked by their paths.
    // The generator still gives a path for a withheld picture; what must be missing is the file.
    EXPECT_FALSE(QFileInfo::exists(sitePath(generator->pathToImageForMedia(picture))));
    EXPECT_FALSE(QFileInfo::exists(sitePath(generator->pathToPageForMedia(picture))));
    // The statistics' date span leaves her out: the latest date is Emil's death in 2000.
    const QString statistics = page(u"statistics.html"_s);
    // Eva's birth in 1990 and her husband's in 1988 lie inside the span and would not move its
    // ends. Her marriage of 2015 would, because it is later than Emil's death, so seeing
    // 01.01.2000 as an end depends on that event being left out.
    EXPECT_TRUE(statistics.contains(u"01.01.2000"_s)) << statistics.toStdString();
    EXPECT_TRUE(statistics.contains(u"01.01.1850"_s));
}

TEST_F(WebSitePagesTest, FamilyPagesListMembersEventsAndLeaveOutEmptySections)
{
    buildTree();
    Person *widow = person(u"Wanda"_s, u"Alone"_s, true);
    Family *onlyWoman = family(nullptr, widow);
    // Inserted directly and given no man, woman, child or event, as the barest family the export
    // can meet. It has to go through the run without making it fail.
    Result<ManagedObject *> empty = context().insertNewObject(u"Family"_s);
    ASSERT_TRUE(empty);
    ASSERT_NE(marriage(m_parents, u"01.05.1925"_s, u"Lindau"_s), nullptr);
    ASSERT_TRUE(run(siteDescription()));
    auto generator = numbering();

    const QString parents = page(generator->pathToPageForFamily(m_parents));
    // The pages are written with carriage returns as line ends and tabs as indents, and the
    // heading text stands on a line of its own. The expected strings spell this out exactly, so a
    // change in the indentation of the pages shows up here.
    EXPECT_TRUE(parents.contains(u"\t<h1>\r\t\t"_s + WebSiteExport::htmlText(m_parents->familyName()) +
                                 u"\r\t</h1>"_s));
    // The tabs before and the carriage return after tie the match to a whole heading line. A word
    // like "Man" or "Media" elsewhere on the page, for example inside a name, does not count.
    for (const char *heading : {"Man", "Woman", "Children", "Family Events", "Media", "Notes", "Sources"})
        EXPECT_TRUE(parents.contains(u"\t\t"_s + QString::fromLatin1(heading) + u"\r\t</h2>"_s)) << heading;
    EXPECT_LT(parents.indexOf(u"Emil Smith"_s), parents.indexOf(u"Eva Smith"_s)) << "by birth";
    EXPECT_TRUE(parents.contains(u"Lindau"_s));
    EXPECT_TRUE(parents.contains(u"Ulm"_s)) << "Carl's birth place";

    const QString alone = page(generator->pathToPageForFamily(onlyWoman));
    EXPECT_FALSE(alone.contains(u"\t\tMan\r"_s));
    EXPECT_FALSE(alone.contains(u"\t\tChildren\r"_s));
    EXPECT_TRUE(alone.contains(u"\t\tFamily Events\r"_s)) << "always";
    for (const char *heading : {"Media", "Notes", "Sources"})
        EXPECT_TRUE(alone.contains(u"\t\t"_s + QString::fromLatin1(heading) + u"\r\t</h2>"_s)) << heading;
    EXPECT_FALSE(alone.contains(QRegularExpression(u"<div class=\"subsection\">\\s*</div>"_s)))
        << "a heading with nothing to show stands alone, without an empty box";
    EXPECT_TRUE(QFileInfo::exists(sitePath(generator->pathToPageForFamily(dynamic_cast<Family *>(*empty)))))
        << "an empty family still has its page";
}

TEST_F(WebSitePagesTest, SourceAndMediaPagesCiteEscapeAndWriteFittedPictures)
{
    buildTree();
    // The source with the later date is made first, so a list that kept the order of insertion
    // would show the two the wrong way round and fail the check on sources.html.
    auto *later = insert<Source>(u"Source"_s);
    auto *earlier = insert<Source>(u"Source"_s);
    ASSERT_TRUE(later && earlier);
    later->setTitle(u"Later <i>book</i>"_s);
    later->setDate(u"01.01.1950"_s);
    later->setAuthor(u"Ann \"Quote\""_s);
    later->setText(u"First\rSecond ^ <b>"_s);
    earlier->setTitle(u"Earlier"_s);
    earlier->setDate(u"01.01.1800"_s);
    // The birth event was not made by hand: setting Carl's birth date and place in buildTree() is
    // what gives him one. The source cites it separately from Carl himself.
    PersonEvent *carlsBirth = m_carl->firstEventOfType(PersonEvent::eventTypeForKey(PersonEvent::birthKey()));
    ASSERT_NE(carlsBirth, nullptr);
    ASSERT_TRUE(later->addObjectToSource(m_carl));
    ASSERT_TRUE(later->addObjectToSource(carlsBirth));
    ASSERT_TRUE(later->addObjectToSource(m_parents));
    // A big picture turned by its EXIF block, a small one, a sound, and three web links.
    MediaPicture *big = m_carl->createNewMediaPicture();
    ASSERT_NE(big, nullptr);
    big->setPictureData(withOrientationSix(jpegOfSize({1000, 400}, Qt::blue)));
    MediaAudio *sound = m_carl->createNewMediaAudio();
    ASSERT_NE(sound, nullptr);
    MediaPicture *small = m_carl->createNewMediaPicture();
    ASSERT_NE(small, nullptr);
    small->setPictureData(jpegOfSize({50, 100}, Qt::green));
    MediaURL *plain = m_carl->createNewMediaURL();
    plain->setUrl(u"https://example.org/carl?a=1&b=\"2\""_s);
    MediaURL *script = m_carl->createNewMediaURL();
    script->setUrl(u"javascript:alert(1)"_s);
    script->setTitle(u"Click me"_s);
    MediaURL *blank = m_carl->createNewMediaURL();
    blank->setUrl(QString());
    Q_UNUSED(blank);
    // Attaching the picture to the source does two things checked below: it puts the media mark
    // into the list of sources, and it gives the picture's page a link to the source besides the
    // one to Carl.
    later->addMedia(small);

    WebSiteTest::RecordingProgress progress;
    ASSERT_TRUE(run(siteDescription(), &progress));
    auto generator = numbering();

    // The list: by date, the marks, the title escaped.
    const QString list = page(u"sources.html"_s);
    EXPECT_LT(list.indexOf(u"Earlier"_s), list.indexOf(u"Later &lt;i&gt;book&lt;/i&gt;"_s));
    EXPECT_TRUE(list.contains(u"HasMediaIcon.png"_s));
    // The page: the fields, every citing object, the text with its line break.
    const QString source = page(generator->pathToPageForSource(later));
    EXPECT_TRUE(source.contains(u"Ann &quot;Quote&quot;"_s));
    // Carl is cited himself and through his birth event. The event's entry leads to the event page
    // and not to his, so the link to his own page stands there exactly once.
    EXPECT_EQ(source.count(u"<a href=\"../"_s + generator->pathToPageForPerson(m_carl) + u"\">"_s), 1);
    EXPECT_TRUE(source.contains(u"<a href=\"../"_s + generator->pathToPageForEvent(carlsBirth) + u"\">"_s));
    EXPECT_TRUE(source.contains(WebSiteExport::htmlText(carlsBirth->objectDescription())));
    EXPECT_TRUE(source.contains(u"<a href=\"../"_s + generator->pathToPageForFamily(m_parents) + u"\">"_s));
    EXPECT_TRUE(source.contains(u"First<br>Second ^ &lt;b&gt;"_s));
    EXPECT_TRUE(page(generator->pathToPageForPerson(m_carl))
                    .contains(u"<a href=\"../"_s + generator->pathToPageForSource(later) + u"\">"_s));

    // The pictures: pages and JPEGs fitted into 512 and 192, the big one turned upright.
    const QImage bigImage(sitePath(generator->pathToImageForMedia(big)));
    const QImage bigThumb(sitePath(generator->pathToThumbnailForMedia(big)));
    ASSERT_FALSE(bigImage.isNull());
    // Turned upright, the picture is 400 by 1000. Fitting the height into 512 means a factor of
    // 0.512 and a width of 204.8, rounded to 205; for the thumbnail 0.192 gives 76.8, rounded to
    // 77. Without the turn the longer side would be the width.
    EXPECT_EQ(bigImage.size(), QSize(205, 512)) << "400 x 1000 after turning";
    EXPECT_EQ(bigThumb.size(), QSize(77, 192));
    EXPECT_EQ(QImageReader(sitePath(generator->pathToImageForMedia(big))).format(), "jpeg");
    // Small pictures are enlarged to the limit as well: 50 by 100 times 1.92 is 96 by 192.
    EXPECT_EQ(QImage(sitePath(generator->pathToThumbnailForMedia(small))).size(), QSize(96, 192));
    EXPECT_TRUE(QFileInfo::exists(sitePath(generator->pathToPageForMedia(big))));
    EXPECT_FALSE(QFileInfo::exists(sitePath(generator->pathToPageForMedia(sound)))) << "no page for a sound";
    EXPECT_EQ(generator->pathToPageForMedia(small).isEmpty(), false);
    const QString media = page(generator->pathToPageForMedia(small));
    EXPECT_TRUE(media.contains(u"<a href=\"../"_s + generator->pathToPageForSource(later) + u"\">"_s));
    EXPECT_TRUE(media.contains(u"<a href=\"../"_s + generator->pathToPageForPerson(m_carl) + u"\">"_s));

    // The gallery: both pictures, the web link percent-encoded, "javascript:" as text only.
    const QString carl = page(generator->pathToPageForPerson(m_carl));
    EXPECT_TRUE(carl.contains(u"src=\"../"_s + generator->pathToThumbnailForMedia(big) + u'"'));
    // The address passes through two steps. Its quotation marks are percent-encoded to %22, and
    // the ampersand is then escaped as HTML to &amp; so that it can stand inside the attribute.
    EXPECT_TRUE(
        carl.contains(u"<p><a href=\"https://example.org/carl?a=1&amp;b=%222%22\" target=\"_blank\">"_s))
        << carl.toStdString();
    EXPECT_TRUE(carl.contains(u"\t\t\texample.org\r"_s)) << "no title: the host";
    EXPECT_TRUE(carl.contains(u"\t\t\tClick me\r"_s));
    EXPECT_FALSE(carl.contains(u"javascript:"_s));

    // Media off: no media folder, no JPEGs, no gallery entries, no marks.
    QTemporaryDir other;
    QVariantMap noMedia = siteDescription();
    noMedia.insert(u"exportMedia"_s, 0);
    // This run goes to a second folder, so the media files of the first cannot disturb the checks
    // for missing ones. The generator is kept after the run, and its filled lists give the page
    // paths without a call to numbering().
    WebSiteExport offSite(other.path(), context(), noMedia);
    ASSERT_TRUE(offSite.startExport());
    EXPECT_FALSE(QFileInfo::exists(other.filePath(u"media"_s)));
    EXPECT_TRUE(QDir(other.filePath(u"images"_s)).entryList({u"*.jpg"_s}).isEmpty());
    EXPECT_FALSE(readText(other.filePath(u"sources.html"_s)).contains(u"HasMediaIcon"_s));
    EXPECT_FALSE(readText(other.filePath(offSite.pathToPageForPerson(m_carl))).contains(u"thumb_"_s));
}

TEST_F(WebSitePagesTest, EventPagesStatisticsAndTheirProgressLines)
{
    buildTree();
    Person *unsure = person(u"Uwe"_s, u"Unsure"_s);
    // A text that cannot be read as a date. It has to stay out of the date span in the statistics
    // and still appear as typed on the page of the birth event.
    unsure->setBirthDate(u"sometime"_s);
    Person *same = person(u"Sam"_s, u"Same"_s);
    same->setBirthDate(u"01.01.1850"_s);
    auto *widow = person(u"Wanda"_s, u"Alone"_s, true);
    Family *onlyWoman = family(nullptr, widow);
    FamilyEvent *wedding = marriage(onlyWoman, u"01.01.1880"_s, u"Bonn"_s);
    ASSERT_NE(wedding, nullptr);
    PersonEvent *carlsBirth = m_carl->firstEventOfType(PersonEvent::eventTypeForKey(PersonEvent::birthKey()));
    ASSERT_NE(carlsBirth, nullptr);
    carlsBirth->setCause(u"<none>"_s);

    WebSiteTest::RecordingProgress progress;
    ASSERT_TRUE(run(siteDescription(), &progress));
    auto generator = numbering();

    const QString statistics = page(u"statistics.html"_s);
    // Finds the row by its label, in a heading or a normal cell, and returns the number in the
    // next cell. A missing row leaves the capture empty and gives 0, which differs from each count
    // expected below.
    const auto countRow = [&statistics](const QString &label) {
        const QRegularExpression row(u"\t\t\t\t\t"_s + label +
                                     u"\r\t\t\t\t</t[hd]>\r\t\t\t\t<td>\r\t\t\t\t\t(\\d+)\r"_s);
        return row.match(statistics).captured(1).toInt();
    };
    // Six persons of the tree plus Uwe, Sam and Wanda make 9. The men are Anton, Carl, Emil, Uwe
    // and Sam, the women Berta, Dora, Eva and Wanda; the third family is the one of Wanda alone.
    EXPECT_EQ(countRow(u"Persons"_s), 9);
    EXPECT_EQ(countRow(u"Men"_s), 5);
    EXPECT_EQ(countRow(u"Women"_s), 4);
    EXPECT_EQ(countRow(u"Families"_s), 3);
    // Earliest: Anton's birth, fetched before Sam's of the same date; the unreadable date plays no part.
    EXPECT_TRUE(statistics.contains(u"Earliest date"_s));
    EXPECT_TRUE(statistics.contains(u"01.01.1850"_s));
    EXPECT_TRUE(statistics.contains(u"01.01.2000"_s));

    // The birth page: person, date, place, cause escaped; the family event: woman only.
    const QString birth = page(generator->pathToPageForEvent(carlsBirth));
    EXPECT_TRUE(birth.contains(u"<a href=\"../"_s + generator->pathToPageForPerson(m_carl) + u"\">"_s));
    EXPECT_TRUE(birth.contains(u"Ulm"_s));
    EXPECT_TRUE(birth.contains(u"&lt;none&gt;"_s));
    for (const char *heading : {"Media", "Notes", "Sources"})
        EXPECT_TRUE(birth.contains(u"\t\t"_s + QString::fromLatin1(heading) + u"\r\t</h2>"_s)) << heading;
    const QString woman = page(generator->pathToPageForEvent(wedding));
    EXPECT_TRUE(woman.contains(u"\t\t\tWoman\r"_s));
    EXPECT_FALSE(woman.contains(u"\t\t\tMan\r"_s));
    EXPECT_TRUE(page(generator->pathToPageForEvent(
                         unsure->firstEventOfType(PersonEvent::eventTypeForKey(PersonEvent::birthKey()))))
                    .contains(u"sometime"_s));

    // Progress: persons every 5 (9 persons: 1 and 6), families every 100, events every 100.
    QStringList persons, families, events;
    // Splits the recorded lines by their first word, since the stages share one list. Lines of
    // other stages are passed over, and the order within each kind is kept.
    for (const QString &text : progress.progressTexts) {
        if (text.startsWith(u"Person "_s))
            persons.append(text);
        else if (text.startsWith(u"Family "_s))
            families.append(text);
        else if (text.startsWith(u"Event "_s))
            events.append(text);
    }
    // A line appears for the first person and then for each fifth after it: 1, 6, and next would
    // be 11, beyond the 9 persons. Families and events are counted in hundreds, so a small
    // document gives one line for each.
    EXPECT_EQ(persons, (QStringList{u"Person 1 of 9"_s, u"Person 6 of 9"_s}));
    EXPECT_EQ(families, (QStringList{u"Family 1 of 3"_s}));
    EXPECT_EQ(events.size(), 1);
}

// During a run the kinship tables are made on the helper threads from a snapshot of the graph:
// each person page must hold the table the report writes on the store's thread for that person,
// with living persons' details shown or withheld.
TEST_F(WebSitePagesTest, EveryPersonPageHoldsTheKinshipTableTheReportWrites)
{
    buildTree();
    Person *stepSon = person(u"Sam"_s, u"Step"_s);
    Person *secondWife = person(u"Greta"_s, u"Second"_s, true);
    // Emil gets a wife and a son, and Berta gets a daughter without a known father, so the tables
    // include half-relatives and a family with one parent. With the six of the tree this makes the
    // nine persons asserted below.
    family(m_emil, secondWife, {stepSon});
    family(nullptr, m_berta, {person(u"Olga"_s, u"Orphan"_s, true)});
    for (const int hideLiving : {0, 1}) {
        SCOPED_TRACE(hideLiving ? "living details withheld" : "all details");
        QVariantMap description = siteDescription();
        description.insert(u"hideLivingPersonDetails"_s, hideLiving);
        description.insert(u"showPersonCharts"_s, 0);
        // The second round must not find pages left from the first, or a page that was not written
        // again would be compared with the other setting. On the first round the folder does not
        // exist yet, which QDir counts as success.
        ASSERT_TRUE(QDir(site()).removeRecursively());
        ASSERT_TRUE(run(description));
        auto generator = numbering(description);
        ASSERT_EQ(generator->personsToExport().size(), 9);
        for (Person *person : generator->personsToExport()) {
            // Builds the expected table directly on this thread. The data provider gets the root
            // for pages in a subfolder, so that links start with "../" as they do on the person
            // pages.
            KinshipReportGenerator report(&context());
            report.setCustomDataProvider(std::make_shared<WebSiteExportCustomReportDataProvider>(
                *generator, WebSitePageBlocks::subfolderRoot()));
            report.setShouldIncludeHTMLHeaderAndFooter(false);
            // These options have to equal the ones the export uses for its tables, because the
            // result is compared character by character. A change to the columns, the level of 3
            // or the sort mode in the export needs the same change here.
            const QString table = report.generatePageWithDescription({
                {u"personObject"_s, KeyValueCoding::toVariant(person)},
                {u"showBirthDate"_s, 1},
                {u"showBirthPlace"_s, 1},
                {u"showDeathDate"_s, 1},
                {u"showDeathPlace"_s, 1},
                {u"maximumLevel"_s, 3},
                {u"sortMode"_s, 0},
                {u"hideLivingPersonDetails"_s, hideLiving != 0},
                {u"localization"_s, u"en"_s},
            });
            // The mark has to be in the raw table, which shows that there are rows to compare and
            // that the removal in the next check has something to take out.
            ASSERT_TRUE(table.contains(u"<tr><td contentEditable>"_s)) << "every one has relatives";
            EXPECT_TRUE(page(generator->pathToPageForPerson(person))
                            .contains(u"\t<div class=\"subsection\">\r"_s +
                                      BaseReportGenerator::removeContentEditableTagsFromHTML(table) +
                                      u"\r\t</div>\r"_s))
                << person->fullName().toStdString();
        }
        // Eva is living: her birth place shows only when details are not withheld.
        EXPECT_EQ(page(generator->pathToPageForPerson(m_emil)).contains(u"Hamburg"_s), hideLiving == 0);
    }
}

// The kinship table goes onto the page without its editing marks, exactly as the report
// generators' own removal leaves it.
TEST(WebSitePageBlocks, EditingMarksGoAsTheReportsRemovalTakesThemOut)
{
    // Besides plain and normal marked cells, the cases hold an empty text, marks side by side,
    // other spellings, a cut-off mark, and one nested in another, where taking out the inner mark
    // joins the outer halves into a new one. That last case tells a single pass from a repeated
    // removal.
    const QString cases[] = {
        u""_s,
        u"<td>plain Emil</td>"_s,
        u"contentEditable"_s,
        u"<h1 contentEditable>A</h1><td contentEditable style=\"x\">B</td>"_s,
        u"contentEditablecontentEditable"_s,
        u"<td contenteditable>kept</td><td ContentEditable>kept</td><td contentEditabl>kept</td>"_s,
        u"contentcontentEditableEditable E"_s,
        u"Ernst <th contentEditable colspan=\"2\">Eva</th>contentEditable"_s,
    };
    for (const QString &html : cases) {
        // The page already has content, so the check also covers that the function appends and
        // leaves earlier text alone. The expected part comes from the reports' own removal and not
        // from a literal, so both must agree on each case.
        QString page = u"<div>"_s;
        WebSitePageBlocks::appendWithoutEditingMarks(page, html);
        EXPECT_EQ(page, u"<div>"_s + BaseReportGenerator::removeContentEditableTagsFromHTML(html))
            << html.toStdString();
    }
}

// Pages and person charts are written on helper threads: a write that fails there, or a cancel,
// still ends the run at the end of the person pages with its message, the progress closed.
TEST_F(WebSitePagesTest, AFailedWriteOffTheMainThreadOrACancelStopsTheRunAfterItsStage)
{
    buildTree();
    // A progress that cancels the run from inside a progress call, at the first line about
    // persons. The cancel thus arrives while the person stage is under way and not before the
    // export has begun.
    class CancelAtTheFirstCount final : public Progress {
    public:
        // Set by close() and reset by open(), so at the end it tells whether the last of the two
        // calls was a close.
        bool closed = false;
        void setHeadline(const QString &) override {}
        void setInformativeText(const QString &) override {}
        void setProgressText(const QString &text) override
        {
            if (text.startsWith(u"Person "_s))
                cancel();
        }
        void setProgress(double) override {}
        void setIconName(const QString &) override {}
        void open() override { closed = false; }
        void close() override { closed = true; }
    };
    // Only the number is kept; the generator is a temporary and is gone after this statement. The
    // document does not change afterwards, so the number holds for all three cases.
    const qsizetype emil = numbering()->personsToExport().indexOf(m_emil);
    ASSERT_GE(emil, 0);
    // One row for each way of stopping the run. The message is a part of the expected error text:
    // the name of the file that could not be written, or the general sentence for a cancel.
    const struct {
        const char *name;
        QString blocked; // a folder where a file should go
        bool cancel;
        QString message;
    } cases[] = {
        {"a person chart", u"images/personchart%1.png"_s.arg(emil), false, u"personchart%1.png"_s.arg(emil)},
        {"a person page", u"persons/person%1.html"_s.arg(emil), false, u"person%1.html"_s.arg(emil)},
        {"a cancel", QString(), true, u"The web site was not completed."_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the pages and the blocking folder of the case before. Otherwise a leftover page
        // could pass for one written in this run, or an old blockade could stop it at the wrong
        // place.
        ASSERT_TRUE(QDir(site()).removeRecursively());
        if (!c.blocked.isEmpty()) {
            // A folder with the name of the file makes opening that file for writing fail,
            // whatever rights the user has. mkpath also creates the site folder and the parent
            // folders ahead of the run.
            ASSERT_TRUE(QDir().mkpath(sitePath(c.blocked)));
        }
        CancelAtTheFirstCount progress;
        // Built here and not through run(), because the list of exported persons is needed after
        // the export has answered.
        WebSiteExport generator(site(), context(), siteDescription());
        generator.setProgressWindow(c.cancel ? &progress : nullptr);
        const Result<void> done = generator.startExport();
        ASSERT_FALSE(done);
        EXPECT_TRUE(done.error().contains(c.message)) << done.error().toStdString();
        // The progress object is handed over only in the cancel case. In the other two it is not
        // connected to the run and stays as it was made, so there is nothing to check on it.
        EXPECT_TRUE(!c.cancel || progress.closed);
        EXPECT_FALSE(QFileInfo::exists(sitePath(u"families.html"_s))) << "nothing after the stage";
        // The pages queued before the failure (all of them on a cancel) were written before the
        // run answered.
        const qsizetype written = c.cancel ? generator.personsToExport().size() : emil;
        for (qsizetype i = 0; i < written; ++i)
            EXPECT_TRUE(QFileInfo(sitePath(u"persons/person%1.html"_s.arg(i))).isFile()) << i;
    }
}

TEST_F(WebSitePagesTest, SavedChartsGetPicturesAndABrokenOneAPageWithout)
{
    Drawplane layer;
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->setPropertyValue(u"origin"_s, QPointF(20, 20));
    box->setPropertyValue(u"size"_s, QSizeF(60, 30));
    layer.addGraphicsObject(box);
    auto *good = insert<SavedChart>(u"SavedChart"_s);
    auto *broken = insert<SavedChart>(u"SavedChart"_s);
    ASSERT_TRUE(good && broken);
    good->setTitle(u"Small <chart>"_s);
    good->setDrawplane(layer);
    broken->setTitle(u"Broken"_s);
    // Bytes that cannot be read as a drawing. The run must still succeed, and this chart gets a
    // row and a page but no picture files.
    broken->setDrawplaneData("not a chart");
    QVariantMap description = siteDescription();
    // The order of this list gives the charts their numbers: the good one is 0 and the broken one
    // 1, which the file names below use.
    description.insert(u"graphicsViewsToExport"_s,
                       QVariantList{KeyValueCoding::toVariant(good), KeyValueCoding::toVariant(broken)});
    ASSERT_TRUE(run(description));

    const QString list = page(u"graphicsviews.html"_s);
    EXPECT_TRUE(list.contains(u"Small &lt;chart&gt;"_s));
    EXPECT_TRUE(list.contains(u"<a href=\"graphicsviews/graphicsview1.html\">"_s)) << "the broken one's row";
    EXPECT_TRUE(list.contains(u"<img src=\"images/chartthumbnail0.png\""_s));
    EXPECT_FALSE(list.contains(u"chartthumbnail1"_s));
    // A small chart is enlarged: 128 on its longer side; the page asks for 800 wide.
    const QImage thumbnail(sitePath(u"images/chartthumbnail0.png"_s));
    // The drawing holds one box of 60 by 30, far below the limit, so reaching 128 shows that
    // thumbnails are scaled up and not just down.
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 128);
    const QImage picture(sitePath(u"images/graphicsview0.png"_s));
    ASSERT_FALSE(picture.isNull());
    const QString chartPage = page(u"graphicsviews/graphicsview0.html"_s);
    EXPECT_TRUE(chartPage.contains(u"<img width=\"800\" height=\""_s)) << chartPage.toStdString();
    EXPECT_TRUE(chartPage.contains(u"src=\"../images/graphicsview0.png\""_s));
    const QString brokenPage = page(u"graphicsviews/graphicsview1.html"_s);
    EXPECT_TRUE(brokenPage.contains(u"Broken"_s));
    EXPECT_FALSE(brokenPage.contains(u"<img width"_s));
    EXPECT_FALSE(QFileInfo::exists(sitePath(u"images/graphicsview1.png"_s)));
}

TEST_F(WebSitePagesTest, TheHistoryOfALifetimeListsItsEventsAndStaysOffAWithheldPersonsPage)
{
    buildTree();
    // A small history store of the test's own: start, end, title, category, link.
    QTemporaryDir history;
    ASSERT_TRUE(history.isValid());
    QFile reference(history.filePath(u"Test.hdbref"_s));
    ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
    // Tab-separated fields, one event for each line. Against Carl's life from 1900 to 1970, the
    // first event ends before his birth, the two in the middle fall inside, and the last comes
    // after his death. The third carries markup in its title and an address that is not a web
    // page.
    reference.write("01.01.1850\t31.12.1850\tBefore Carl\t_HDB_Politics\twiki/Before\n"
                    "01.01.1950\t01.01.1950\tMid century\t_HDB_Science\twiki/Mid\n"
                    "01.01.1960\t01.01.1960\tScripted <b>\t_HDB_Culture\tjavascript:alert(1)\n"
                    "01.01.2000\t01.01.2000\tMillennium\t_HDB_Culture\twiki/Millennium\n");
    // Closing writes out what is still buffered; the database opened next reads the file by its
    // path and would otherwise miss lines.
    reference.close();
    HistoryDatabase::initializeHistoryDatabase({history.path(), QStringList{reference.fileName()}});
    ASSERT_NE(HistoryDatabase::sharedHistoryDatabase(), nullptr);

    QVariantMap description = siteDescription();
    description.insert(u"hideLivingPersonDetails"_s, 1);
    const Result<void> done = run(description);
    // The history database is shared by the whole process. It is closed before the result is
    // asserted, because a failed assertion leaves the test at once and would leave the database
    // open for the tests that follow.
    HistoryDatabase::closeHistoryDatabase();
    ASSERT_TRUE(done);
    auto generator = numbering(description);

    // Carl (1900–1970): the events of his lifetime with his age, the link only for a web address.
    const QString carl = page(generator->pathToPageForPerson(m_carl));
    ASSERT_TRUE(carl.contains(u"\t\tHistory of the Lifetime\r"_s));
    EXPECT_TRUE(carl.contains(u"Mid century"_s));
    EXPECT_FALSE(carl.contains(u"Before Carl"_s)) << "before his birth";
    EXPECT_FALSE(carl.contains(u"Millennium"_s)) << "after his death";
    EXPECT_TRUE(carl.contains(u"Scripted &lt;b&gt;"_s));
    // The event itself stays on the page with its escaped title; it is the address that is
    // dropped.
    EXPECT_FALSE(carl.contains(u"javascript:"_s));
    EXPECT_TRUE(carl.contains(u"wiki/Mid\""_s)) << "a web link";
    EXPECT_LT(carl.indexOf(u"Mid century"_s), carl.indexOf(u"Scripted"_s)) << "by date";
    // Eva lives: the heading and the notice, no event of her lifetime and no age.
    const QString eva = page(generator->pathToPageForPerson(m_eva));
    const qsizetype heading = eva.indexOf(u"\t\tHistory of the Lifetime\r"_s);
    ASSERT_GT(heading, 0);
    // Other sections of a withheld person show the same sentence, so the search starts at the
    // history heading to make sure that the notice stands there too.
    EXPECT_TRUE(eva.mid(heading).contains(u"The details of living persons are not shown."_s));
    // The year 2000 falls into Eva's life, which began in 1990, so this event would be listed if
    // her details were shown. An event from before her birth would prove nothing here.
    EXPECT_FALSE(eva.contains(u"Millennium"_s));
}

} // namespace
