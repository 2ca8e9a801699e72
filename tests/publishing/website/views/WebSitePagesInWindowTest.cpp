// The whole web site of the sample document as a user makes it in the main window (settings pane,
// folder pane, progress sheet) and reads it in a web view: a crawl from the start page reaches
// every page and finds every link and picture; a click on the person chart opens the person's
// page; the saved charts show their pictures (a damaged one its page without); and with a few
// persons made living and the privacy switch on, no file of the site holds their dates or places.

#include "app/ui/ProgressWindowAdapter.h"
#include "drawing/objects/Drawplane.h"
#include "drawing/objects/GraphicsFramedBox.h"
#include "model/DateParser.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/MediaPicture.h"
#include "model/MediaURL.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "publishing/website/views/HardDiskWebSitePane.h"
#include "publishing/website/views/WebSitePane.h"
#include "tests/publishing/website/WebSiteTestSupport.h"
#include "tests/publishing/website/views/WebViewTestSupport.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <optional>
#include <set>

using namespace Qt::StringLiterals;

namespace {

// The progress sheet of the run, keeping the lines under its bar in the test's list (the pane
// lets go of the sheet after the run).
class RecordingSheet final : public Progress {
public:
    RecordingSheet(QWidget *window, QStringList &lines) : lines(lines), m_sheet(window) {}
    void setHeadline(const QString &text) override { m_sheet.setHeadline(text); }
    void setInformativeText(const QString &text) override { m_sheet.setInformativeText(text); }
    void setProgressText(const QString &text) override
    {
        m_sheet.setProgressText(text);
        lines.append(text);
    }
    void setProgress(double value) override { m_sheet.setProgress(value); }
    void setIconName(const QString &name) override { m_sheet.setIconName(name); }
    void open() override { m_sheet.open(); }
    void close() override { m_sheet.close(); }
    QStringList &lines;

private:
    ProgressWindowAdapter m_sheet;
};

using WebViewTest::evaluate;
using WebViewTest::load;
using WebViewTest::settledSince;

// Loads the page and waits until the view shows all of it (it paints after the load has finished,
// the pictures last): its pictures are in and two grabs in a row agree, and differ from the page
// before. For a screenshot of what the user sees.
bool loadAndShow(QWebEngineView *view, const QString &path)
{
    const QImage before = view->grab().toImage();
    return load(view, path) && settledSince(view, before);
}

QByteArray jpegOfSize(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(70, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

QList<Person *> allPersons(ObjectContext &context)
{
    QList<Person *> persons;
    Result<QList<ManagedObject *>> fetched = context.executeFetchRequest(FetchRequest(u"Person"_s));
    if (fetched)
        for (ManagedObject *object : *fetched)
            if (auto *person = dynamic_cast<Person *>(object))
                persons.append(person);
    std::sort(persons.begin(), persons.end(),
              [](const Person *a, const Person *b) { return a->fullName() < b->fullName(); });
    return persons;
}

class WebSitePagesInWindowTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_folder.isValid());
        DateParser::setStandardDateFormats();
        setDefault(u"HardDiskWebSitePane_exportPath"_s, site());
        setDefault(u"HardDiskWebSitePane_openInSafariAfterExport"_s, false);
        setDefault(u"ProductPageURL"_s, u"https://www.arborly.org"_s);
        m_previousAlert = HardDiskWebSitePane::setAlertHandler(
            [this](QWidget *, const QString &message, const QString &informative) {
                alerts.append(message + u" | "_s + informative);
            });
    }
    void TearDown() override
    {
        HardDiskWebSitePane::setAlertHandler(m_previousAlert);
        HardDiskWebSitePane::setProgressFactory({});
        UserDefaults::standard().removeValue(DateParser::dateFormatsKey());
        SampleDocumentWindow::TearDown();
    }
    QString site() const { return m_folder.filePath(u"Sample Site"_s); }

    // Makes the persons living and gives each of their events, and those of their families, a
    // date and a place of their own, so that a search of the site finds any that leaks.
    QStringList makeLiving(const QList<Person *> &persons)
    {
        QStringList secrets;
        int n = 0;
        for (Person *person : persons) {
            person->setDeathDate(QString());
            person->setBirthDate(u"0%1.02.1985"_s.arg(++n));
            person->setBirthPlace(u"Secretville%1"_s.arg(n));
            QList<ManagedObject *> events = person->events();
            for (Family *family : person->familiesWithPersonAsParent())
                events += family->events();
            for (ManagedObject *object : events) {
                auto *event = dynamic_cast<Event *>(object);
                if (!event || event->eventKey() == PersonEvent::birthKey())
                    continue;
                ++n;
                // A death keeps no date (the person lives), only a place of its own.
                if (event->eventKey() != PersonEvent::deathKey())
                    event->setDate(u"%1.03.19%2"_s.arg(10 + n % 18).arg(60 + n % 30));
                event->setPlace(u"Hiddenplace%1"_s.arg(n));
            }
        }
        for (Person *person : persons)
            for (ManagedObject *object : person->events())
                if (auto *event = dynamic_cast<Event *>(object)) {
                    if (!event->date().isEmpty())
                        secrets.append(event->date());
                    if (!event->place().isEmpty())
                        secrets.append(event->place());
                }
        for (Person *person : persons)
            for (Family *family : person->familiesWithPersonAsParent())
                for (ManagedObject *object : family->events())
                    if (auto *event = dynamic_cast<Event *>(object)) {
                        if (!event->date().isEmpty())
                            secrets.append(event->date());
                        if (!event->place().isEmpty())
                            secrets.append(event->place());
                    }
        secrets.removeDuplicates();
        return secrets;
    }

    // Through the panes: privacy on, Next, Create Web Site.
    void publish(QStringList &progressLines)
    {
        clickSidebarItem(localizedString(u"_TopLevelList_HardDiskWebSitePaneName"_s));
        auto *settings = dynamic_cast<WebSitePane *>(currentPane());
        ASSERT_NE(settings, nullptr);
        auto *privacy = settings->contentView()->findChild<QCheckBox *>(u"hideLivingPersonDetails"_s);
        ASSERT_NE(privacy, nullptr);
        QTest::mouseClick(privacy, Qt::LeftButton, {}, QPoint(8, privacy->height() / 2));
        ASSERT_TRUE(privacy->isChecked());
        QTest::mouseClick(settings->saveButton(), Qt::LeftButton);
        auto *folderPane = dynamic_cast<HardDiskWebSitePane *>(currentPane());
        ASSERT_NE(folderPane, nullptr);
        HardDiskWebSitePane::setProgressFactory([&progressLines](QWidget *window) {
            return std::make_unique<RecordingSheet>(window, progressLines);
        });
        QTest::mouseClick(folderPane->startButton(), Qt::LeftButton);
        ASSERT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
    }

    // Every address (links, pictures, map areas) of the page in the view, as written.
    static QStringList addressesOf(QWebEngineView *view)
    {
        return evaluate(view,
                        u"Array.prototype.map.call(document.querySelectorAll('a[href],area[href],img[src],"
                        u"link[href]'),function(e){return e.getAttribute(e.tagName=='IMG'?'src':'href');})"
                        u".join('\\n')"_s)
            .toString()
            .split(u'\n', Qt::SkipEmptyParts);
    }

    QStringList alerts;

private:
    QTemporaryDir m_folder;
    HardDiskWebSitePane::AlertHandler m_previousAlert;
};

TEST_F(WebSitePagesInWindowTest, TheWholeSiteIsCrawledItsChartsClickedAndTheLivingStayPrivate)
{
    const QList<Person *> persons = allPersons(context());
    ASSERT_GE(persons.size(), 20);
    // A picture and a note for a dead person, a picture that does not decode, a web link and a
    // "javascript:" link; two saved charts, one damaged.
    Person *pictured = nullptr;
    for (Person *person : persons)
        if (!person->isLiving() && !person->familiesWithPersonAsParent().isEmpty() &&
            !person->familiesWithPersonAsChild().isEmpty()) {
            pictured = person;
            break;
        }
    ASSERT_NE(pictured, nullptr);
    MediaPicture *photo = pictured->createNewMediaPicture();
    ASSERT_NE(photo, nullptr);
    photo->setPictureData(jpegOfSize({900, 600}));
    photo->setTitle(u"Portrait"_s);
    MediaPicture *undecodable = pictured->createNewMediaPicture();
    ASSERT_NE(undecodable, nullptr);
    undecodable->setPictureData(QByteArray("\xFF\xD8\xFF not really a picture", 26));
    pictured->createNewMediaURL()->setUrl(u"https://example.org/family"_s);
    MediaURL *script = pictured->createNewMediaURL();
    script->setUrl(u"javascript:alert(document.cookie)"_s);
    script->setTitle(u"Script link"_s);
    pictured->createNote()->setText(u"A note with <b>markup</b>\rand a second line"_s);
    Drawplane layer;
    auto box = GraphicsBaseObject::create<GraphicsFramedBox>(&layer);
    box->setPropertyValue(u"origin"_s, QPointF(10, 10));
    box->setPropertyValue(u"size"_s, QSizeF(300, 120));
    layer.addGraphicsObject(box);
    auto *chart = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
    ASSERT_NE(chart, nullptr);
    chart->setTitle(u"One box"_s);
    chart->setDrawplane(layer);
    auto *damaged = dynamic_cast<SavedChart *>(*context().insertNewObject(u"SavedChart"_s));
    ASSERT_NE(damaged, nullptr);
    damaged->setTitle(u"Damaged"_s);
    damaged->setDrawplaneData("garbage");

    // Three persons with families made living, one of them with a picture of their own.
    QList<Person *> living;
    for (Person *person : persons)
        if (person != pictured && !person->familiesWithPersonAsParent().isEmpty() && living.size() < 3)
            living.append(person);
    ASSERT_EQ(living.size(), 3);
    MediaPicture *privatePhoto = living.front()->createNewMediaPicture();
    privatePhoto->setPictureData(jpegOfSize({300, 300}));
    privatePhoto->setTitle(u"Private snapshot"_s);
    const QStringList secrets = makeLiving(living);
    for (Person *person : living)
        ASSERT_TRUE(person->isLiving()) << person->fullName().toStdString();
    ASSERT_GE(secrets.size(), 6);

    QStringList progressLines;
    publish(progressLines);
    if (HasFatalFailure())
        return;

    // Progress lines: persons every 5, families every 100.
    const qsizetype personCount = persons.size();
    QStringList personLines;
    for (const QString &line : progressLines)
        if (line.startsWith(u"Person "_s))
            personLines.append(line);
    ASSERT_FALSE(personLines.isEmpty());
    EXPECT_EQ(personLines.size(), (personCount + 4) / 5);
    EXPECT_EQ(personLines.at(1), u"Person 6 of %1"_s.arg(personCount));
    EXPECT_EQ(progressLines.count(
                  u"Family 1 of %1"_s.arg(context().countForFetchRequest(FetchRequest(u"Family"_s)).value())),
              1);

    // The crawl, from the start page through every local link in the web view.
    QWebEngineView view;
    view.resize(1200, 900);
    view.show();
    const QDir root(site());
    std::set<QString> visited;
    QList<QString> queue{root.filePath(u"index.html"_s)};
    QStringList missing;
    // The gap the pages allow: a picture that cannot be decoded leaves its JPEGs missing while its
    // page and the gallery still name them.
    QStringList allowed;
    int undecodableIndex = -1;
    {
        Result<QList<ManagedObject *>> media = context().executeFetchRequest(FetchRequest(u"BaseMedia"_s));
        ASSERT_TRUE(media);
        undecodableIndex = int(media->indexOf(undecodable));
        ASSERT_GE(undecodableIndex, 0);
        allowed << u"images/%1.jpg"_s.arg(undecodableIndex) << u"images/thumb_%1.jpg"_s.arg(undecodableIndex);
    }
    while (!queue.isEmpty()) {
        const QString page = QFileInfo(queue.takeFirst()).canonicalFilePath();
        if (page.isEmpty() || !visited.insert(page).second)
            continue;
        ASSERT_TRUE(load(&view, page)) << page.toStdString();
        for (const QString &address : addressesOf(&view)) {
            if (address.startsWith(u'#') || address.startsWith(u"https:"_s) ||
                address.startsWith(u"http:"_s) || address.startsWith(u"mailto:"_s))
                continue;
            EXPECT_FALSE(address.startsWith(u"javascript:"_s)) << page.toStdString();
            const QString target = QFileInfo(page).dir().filePath(address.section(u'#', 0, 0));
            const QString relative = root.relativeFilePath(QDir::cleanPath(target));
            if (!QFileInfo(target).isFile()) {
                if (!allowed.contains(relative))
                    missing.append(root.relativeFilePath(page) + u" → "_s + address);
                continue;
            }
            if (target.endsWith(u".html"_s))
                queue.append(target);
        }
    }
    EXPECT_EQ(missing.join(u'\n').toStdString(), "");
    // Every page of the site was reached (the damaged picture's among them), but for the pages of
    // the own events of the living (the three made so and those of the sample who count as
    // living): their person pages withhold the event list that links them.
    QStringList unlinked;
    {
        Result<QList<ManagedObject *>> events = context().executeFetchRequest(FetchRequest(u"Event"_s));
        ASSERT_TRUE(events);
        for (Person *person : persons)
            for (ManagedObject *event : person->isLiving() ? person->events() : QList<ManagedObject *>())
                unlinked.append(u"events/event%1.html"_s.arg(events->indexOf(event)));
    }
    QStringList unreached;
    for (QDirIterator it(site(), {u"*.html"_s}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (const QString file = QFileInfo(it.next()).canonicalFilePath();
            !visited.contains(file) && !unlinked.contains(root.relativeFilePath(file)))
            unreached.append(root.relativeFilePath(file));
    EXPECT_EQ(unreached.join(u'\n').toStdString(), "");
    EXPECT_GT(visited.size(), size_t(personCount + 20));

    // The privacy crawl: no file's text or name holds a date or place of the living, and their
    // picture is not on the site.
    for (QDirIterator it(site(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString text = file.endsWith(u".html"_s) ? WebSiteTest::readText(file) : QString();
        for (const QString &secret : secrets) {
            EXPECT_FALSE(text.contains(secret))
                << root.relativeFilePath(file).toStdString() << " holds " << secret.toStdString();
            EXPECT_FALSE(file.contains(secret));
        }
        EXPECT_FALSE(text.contains(u"Private snapshot"_s)) << file.toStdString();
    }
    {
        Result<QList<ManagedObject *>> media = context().executeFetchRequest(FetchRequest(u"BaseMedia"_s));
        const int privateIndex = int(media->indexOf(privatePhoto));
        EXPECT_FALSE(QFileInfo::exists(root.filePath(u"images/%1.jpg"_s.arg(privateIndex))));
        EXPECT_FALSE(QFileInfo::exists(root.filePath(u"media/media%1.html"_s.arg(privateIndex))));
        // The public picture fits 512 and 192.
        const int photoIndex = int(media->indexOf(photo));
        EXPECT_EQ(QImage(root.filePath(u"images/%1.jpg"_s.arg(photoIndex))).size(), QSize(512, 341));
        EXPECT_EQ(QImage(root.filePath(u"images/thumb_%1.jpg"_s.arg(photoIndex))).size(), QSize(192, 128));
    }

    // The person page of the pictured person: chart, gallery, note, the script link as text.
    const qsizetype pictureIndex = persons.indexOf(pictured);
    const QString personPage = root.filePath(u"persons/person%1.html"_s.arg(pictureIndex));
    ASSERT_TRUE(loadAndShow(&view, personPage));
    EXPECT_EQ(evaluate(&view, u"document.querySelector('h1').textContent.trim()"_s).toString(),
              pictured->fullName());
    EXPECT_TRUE(
        evaluate(&view, u"document.body.textContent.indexOf('A note with <b>markup</b>')>=0"_s).toBool());
    EXPECT_TRUE(evaluate(&view, u"document.body.textContent.indexOf('Script link')>=0"_s).toBool());
    EXPECT_EQ(evaluate(&view, u"document.scripts.length"_s).toInt(), 0);
    // The chart's areas all lie inside its picture, one per box.
    const QVariantList chartFacts =
        evaluate(&view,
                 u"(function(){var i=document.querySelector('img[usemap]');var r=i.getBoundingClientRect();"
                 u"var a=Array.prototype.map.call(document.querySelectorAll('map area'),function(e){"
                 u"return e.coords.split(',').map(Number).concat([e.getAttribute('href')]);});"
                 u"return [i.naturalWidth,i.naturalHeight,r.left,r.top,a];})()"_s)
            .toList();
    ASSERT_EQ(chartFacts.size(), 5);
    const int width = chartFacts.at(0).toInt(), height = chartFacts.at(1).toInt();
    const QVariantList areas = chartFacts.at(4).toList();
    ASSERT_GE(areas.size(), 3) << "the person, a parent and a partner at least";
    for (const QVariant &value : areas) {
        const QVariantList a = value.toList();
        EXPECT_GE(a.value(0).toInt(), 0);
        EXPECT_GE(a.value(1).toInt(), 0);
        EXPECT_LE(a.value(2).toInt(), width);
        EXPECT_LE(a.value(3).toInt(), height);
    }
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-person-page"_s).ok());
    // Further down: the gallery, the links, the note and the kinship table.
    {
        const QImage before = view.grab().toImage();
        evaluate(&view, u"Array.prototype.filter.call(document.querySelectorAll('h2'),function(h){"
                        u"return h.textContent.trim()=='Media';})[0].scrollIntoView()"_s);
        EXPECT_TRUE(settledSince(&view, before));
        EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-person-page-media-and-kinship"_s).ok());
        evaluate(&view, u"window.scrollTo(0,0)"_s);
    }
    QFile::copy(root.filePath(u"images/personchart%1.png"_s.arg(pictureIndex)),
                QDir(WidgetTest::screensDirectory()).filePath(u"website-person-chart.png"_s));

    // A click on the second box (a parent) opens that person's page.
    evaluate(&view, u"document.querySelector('img[usemap]').scrollIntoView()"_s);
    const QVariantList place =
        evaluate(&view, u"(function(){var r=document.querySelector('img[usemap]').getBoundingClientRect();"
                        u"return [r.left,r.top];})()"_s)
            .toList();
    const QVariantList second = areas.at(1).toList();
    const QPoint click(
        int(place.value(0).toDouble() + (second.value(0).toInt() + second.value(2).toInt()) / 2),
        int(place.value(1).toDouble() + (second.value(1).toInt() + second.value(3).toInt()) / 2));
    const QString expected =
        QFileInfo(QFileInfo(personPage).dir().filePath(second.value(4).toString())).canonicalFilePath();
    QWidget *surface = view.focusProxy() ? view.focusProxy() : &view;
    bool navigated = false;
    const auto connection =
        QObject::connect(&view, &QWebEngineView::loadFinished, &view, [&](bool) { navigated = true; });
    QTest::mouseClick(surface, Qt::LeftButton, {}, click);
    EXPECT_TRUE(WidgetTest::waitUntil([&navigated] { return navigated; }, 20000));
    QObject::disconnect(connection);
    EXPECT_EQ(QFileInfo(view.url().toLocalFile()).canonicalFilePath(), expected);

    // A family page, a source page, the statistics page and the charts, each looked at.
    const Family *family = pictured->familiesWithPersonAsParent().front();
    ASSERT_TRUE(load(&view, root.filePath(u"families.html"_s)));
    const QString familyLink =
        evaluate(&view,
                 u"(function(){var a=Array.prototype.filter.call(document.querySelectorAll('a'),function(e){"
                 u"return e.textContent.indexOf(%1)>=0&&e.getAttribute('href').indexOf('families/')==0;});"
                 u"return a.length?a[0].getAttribute('href'):'';})()"_s.arg(u"'"_s + pictured->lastName() +
                                                                            u"'"_s))
            .toString();
    Q_UNUSED(family);
    ASSERT_FALSE(familyLink.isEmpty());
    ASSERT_TRUE(loadAndShow(&view, root.filePath(familyLink)));
    EXPECT_GE(evaluate(&view, u"document.querySelectorAll('h2').length"_s).toInt(), 5);
    // A heading with nothing to show stands alone, without an empty box under it.
    const auto emptyBoxes = [&view] {
        return evaluate(&view,
                        u"Array.prototype.filter.call(document.querySelectorAll('.subsection'),"
                        u"function(e){return e.textContent.trim()==''&&!e.querySelector('img');}).length"_s)
            .toInt();
    };
    EXPECT_EQ(emptyBoxes(), 0);
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-family-page"_s).ok());
    // The first source that someone cites lists them.
    bool cited = false;
    for (int i = 0; i < 5 && !cited; ++i) {
        ASSERT_TRUE(loadAndShow(&view, root.filePath(u"sources/source%1.html"_s.arg(i))));
        cited = evaluate(&view, u"document.querySelectorAll('.subsection a[href^=\"../persons/\"],"
                                u".subsection a[href^=\"../events/\"],.subsection a[href^=\"../families/\"]')"
                                u".length>0"_s)
                    .toBool();
    }
    EXPECT_TRUE(cited) << "a source page lists who cites it";
    EXPECT_EQ(emptyBoxes(), 0);
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-source-page"_s).ok());
    ASSERT_TRUE(loadAndShow(&view, root.filePath(u"statistics.html"_s)));
    EXPECT_TRUE(evaluate(&view, u"document.body.textContent.indexOf('%1')>=0"_s.arg(personCount)).toBool());
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-statistics"_s).ok());
    ASSERT_TRUE(loadAndShow(&view, root.filePath(u"graphicsviews.html"_s)));
    EXPECT_EQ(evaluate(&view, u"document.querySelectorAll('.diagramimagediv img').length"_s).toInt(), 1);
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-charts"_s).ok());
    const int chartIndex = 0;
    ASSERT_TRUE(load(&view, root.filePath(u"graphicsviews/graphicsview%1.html"_s.arg(chartIndex))));
    const QString firstTitle =
        evaluate(&view, u"document.querySelector('h1').textContent.trim()"_s).toString();
    const bool firstIsGood = firstTitle == u"One box"_s;
    ASSERT_TRUE(firstIsGood || firstTitle == u"Damaged"_s);
    const int goodIndex = firstIsGood ? 0 : 1;
    // The good chart's page may be the one just loaded, so its view need not change: wait for its
    // picture instead of for a new frame.
    ASSERT_TRUE(load(&view, root.filePath(u"graphicsviews/graphicsview%1.html"_s.arg(goodIndex))));
    EXPECT_TRUE(WidgetTest::waitUntil(
        [&view] {
            return evaluate(&view, u"(function(){var i=document.querySelector('.diagramimagediv img');"
                                   u"return !!i&&i.complete&&i.naturalWidth>0;})()"_s)
                .toBool();
        },
        20000));
    EXPECT_TRUE(WidgetTest::saveScreenshot(&view, u"website-chart-page"_s).ok());
    ASSERT_TRUE(load(&view, root.filePath(u"graphicsviews/graphicsview%1.html"_s.arg(1 - goodIndex))));
    EXPECT_EQ(evaluate(&view, u"document.querySelector('h1').textContent.trim()"_s).toString(), u"Damaged"_s);
    EXPECT_EQ(evaluate(&view, u"document.images.length"_s).toInt(),
              evaluate(&view, u"document.querySelectorAll('.sidebar img').length"_s).toInt())
        << "no picture on the damaged chart's page";
}

} // namespace
