// The report view on its own: pages and pictures through the view's own scheme handler, several
// views with their own stores at once, and a report that is outside text (no page script, nothing
// loaded from elsewhere, only web links to the browser).

#include "publishing/reports/views/ReportView.h"
#include "app/main/Registration.h"
#include "publishing/reports/BaseReportGenerator.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "publishing/reports/views/ReportViewDataProviderProtocol.h"
#include "tests/publishing/reports/views/ReportTestSupport.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

// The web engine takes the program's scheme only before the application object exists.
[[maybe_unused]] static const bool programPrepared = [] {
    // The lambda runs while this file's statics are initialised, which is before main; the bool
    // exists only so that there is something to initialise.
    Registration::prepareApplication();
    return true;
}();

namespace {

// The side length doubles as the picture's identity: the tests read naturalWidth in the page and
// so tell which picture was shown.
QImage square(QColor colour, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// True only when reportLoaded arrives within 30 seconds and its first argument is true. The spy is
// connected before the page is set, so the signal cannot slip by unseen; on a timeout, wait
// returns false and front() is not reached on an empty list.
bool loadReport(ReportView &view, const QString &html, std::shared_ptr<ReportViewDataProvider> store)
{
    QSignalSpy loaded(&view, &ReportView::reportLoaded);
    view.setHTMLString(html, std::move(store));
    return loaded.wait(30000) && loaded.front().front().toBool();
}

// The report as the view would save it, once the page has answered.
std::optional<QString> serialisedReport(const ReportView &view)
{
    // Stays empty until the callback runs, so a report that came back as empty text still differs
    // from no answer.
    std::optional<QString> html;
    view.htmlString([&html](const QString &text) { html = text; });
    if (!WidgetTest::waitUntil([&html] { return html.has_value(); }, 20000))
        return std::nullopt;
    return html;
}

TEST(ReportViewTest, TheSchemeIsKnownIgnoringCase)
{
    EXPECT_TRUE(ReportViewDataProviderProtocol::canInitWithRequest(QUrl(u"arbreportview://x"_s)));
    EXPECT_TRUE(ReportViewDataProviderProtocol::canInitWithRequest(QUrl(u"ARBReportView://manGenderIcon"_s)));
    EXPECT_FALSE(ReportViewDataProviderProtocol::canInitWithRequest(QUrl(u"https://example.org/"_s)));
}

// Both views are alive together and each store holds a picture of its own size, 30 and 50 pixels,
// so a handler that asked the wrong store would show up as a wrong width or as 0.
TEST(ReportViewTest, EachViewShowsThePicturesOfItsOwnStore)
{
    auto redStore = std::make_shared<ReportViewDataProvider>();
    auto blueStore = std::make_shared<ReportViewDataProvider>();
    const QString red = redStore->addImage(square(Qt::red, 30));
    const QString blue = blueStore->addImage(square(Qt::blue, 50));
    ReportView first, second;
    first.resize(400, 300);
    second.resize(400, 300);
    first.show();
    second.show();
    // One picture from the store, one address that needs no addImage call, and one that nobody
    // registered.
    const QString page =
        u"<html><body><img id=\"p\" src=\"%1\"><img id=\"m\" src=\"arbreportview://manGenderIcon\">"
        u"<img id=\"u\" src=\"arbreportview://unknown\"></body>"_s;
    // A page well above the 2 MB an inline page may have.
    QString padding;
    // Each row takes 78 bytes and the digits of its number: 3,120,000 bytes and 188,890 digits
    // make 3,308,890, just above the 3,145,728 asked for below. Shortening the sentence may fail
    // that check.
    for (int row = 0; row < 40000; ++row)
        padding +=
            u"<p>A paragraph of the report that fills the page up well beyond the size: %1</p>"_s.arg(row);
    ASSERT_GT(padding.toUtf8().size(), 3 * 1024 * 1024);
    ASSERT_TRUE(loadReport(first, page.arg(red) + padding, redStore));
    ASSERT_TRUE(loadReport(second, page.arg(blue), blueStore));
    // Gives the three widths in one answer, such as "30,16,0". A picture that failed to load has a
    // naturalWidth of 0.
    const QString sizes =
        u"['p','m','u'].map(function(i){return document.getElementById(i).naturalWidth;}).join(',')"_s;
    // Without an answer the text is empty and split gives a single entry, so the size checks below
    // stop the test before anything is indexed.
    const QStringList firstSizes = ReportTest::evaluate(&first, sizes).toString().split(u',');
    const QStringList secondSizes = ReportTest::evaluate(&second, sizes).toString().split(u',');
    ASSERT_EQ(firstSizes.size(), 3);
    ASSERT_EQ(secondSizes.size(), 3);
    EXPECT_EQ(firstSizes[0], u"30"_s) << "the first view's own picture";
    EXPECT_EQ(secondSizes[0], u"50"_s) << "the second view's own picture";
    EXPECT_GT(firstSizes[1].toInt(), 0) << "the gender icon";
    EXPECT_EQ(firstSizes[2], u"0"_s) << "an address the store does not hold shows nothing";
    // Every padding paragraph arrived, so the large page was not cut short.
    EXPECT_EQ(ReportTest::evaluate(&first, u"document.getElementsByTagName('p').length"_s).toInt(), 40000);
    // The page above has no doctype, which by itself would mean quirks mode and "BackCompat";
    // standards mode has to come from the view.
    EXPECT_EQ(ReportTest::evaluate(&first, u"document.compatMode"_s).toString(), u"CSS1Compat"_s);
}

// The script and the onload handler write different titles, so a failure tells which of them ran.
// The title can be read from the program's world because script worlds share one document.
TEST(ReportViewTest, AReportRunsNoScriptAndLoadsNothingFromElsewhere)
{
    ReportView view;
    view.resize(500, 400);
    view.show();
    const QString hostile =
        u"<html><head><script>document.title='ran';</script></head><body onload=\"document.title='loaded'\">"
        u"<img id=\"far\" src=\"http://127.0.0.1:9/tracker.png\"><img id=\"file\" "
        u"src=\"file:///usr/share/pixmaps/debian-logo.png\">"
        u"<img id=\"inline\" src=\"data:image/png;base64,%1\">"
        u"<iframe id=\"frame\" src=\"http://127.0.0.1:9/\"></iframe></body>"_s;
    QByteArray png;
    {
        // The inner block ends the buffer's life before the bytes are encoded below.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        square(Qt::green, 12).save(&buffer, "PNG");
    }
    ASSERT_TRUE(loadReport(view, hostile.arg(QString::fromLatin1(png.toBase64())), nullptr));
    EXPECT_NE(ReportTest::evaluate(&view, u"document.title"_s).toString(), u"ran"_s);
    EXPECT_NE(ReportTest::evaluate(&view, u"document.title"_s).toString(), u"loaded"_s);
    EXPECT_EQ(ReportTest::evaluate(&view, u"document.getElementById('far').naturalWidth"_s).toInt(), 0);
    EXPECT_EQ(ReportTest::evaluate(&view, u"document.getElementById('file').naturalWidth"_s).toInt(), 0);
    // An inline picture still loads, so the zeros above do not come from all pictures being
    // switched off.
    EXPECT_EQ(ReportTest::evaluate(&view, u"document.getElementById('inline').naturalWidth"_s).toInt(), 12);
    // Nor does the page's own world run anything.
    EXPECT_FALSE(ReportTest::evaluate(&view, u"1 + 1"_s, QWebEngineScript::MainWorld).isValid());
}

// The links are stacked blocks 60 pixels high without a body margin, so the clicks land at (20,
// 30) for the web link and (20, 90) for the file link.
TEST(ReportViewTest, ClickedWebLinksGoToTheBrowserAndNothingElseIsFollowed)
{
    QList<QUrl> opened;
    // The opener is static and so shared by all views. This one refers to the local list, which is
    // why the test takes it out again at the end.
    ReportView::setLinkOpener([&opened](const QUrl &url) { opened.append(url); });
    ReportView view;
    view.resize(500, 400);
    view.show();
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&view));
    const QString page =
        u"<html><body style=\"margin:0\"><a id=\"web\" href=\"https://example.org/tree\" "
        u"style=\"display:block;height:60px\">web</a>"
        u"<a id=\"file\" href=\"file:///etc/hostname\" style=\"display:block;height:60px\">file</a></body>"_s;
    ASSERT_TRUE(loadReport(view, page, nullptr));
    // Taken after the load, as the address that must still be there once both links have been
    // clicked.
    const QUrl shown = view.url();
    // Asks the page where the link is and clicks there. The rectangle is in viewport coordinates,
    // which serve directly as widget coordinates at a zoom of 1.
    const auto clickAt = [&view](const QString &id) {
        const QVariant centre = ReportTest::evaluate(
            &view, u"(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                   u"return Math.round(r.left+20)+','+Math.round(r.top+r.height/2);})()"_s.arg(id));
        const QStringList xy = centre.toString().split(u',');
        // A failed ASSERT returns from the lambda only; the test itself goes on and fails at its
        // next check.
        ASSERT_EQ(xy.size(), 2);
        // The web engine view takes its input through a child widget, its focus proxy; a click
        // sent to the view itself would not reach the page.
        QWidget *target = view.focusProxy() ? view.focusProxy() : &view;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(xy[0].toInt(), xy[1].toInt()));
    };
    clickAt(u"web"_s);
    ASSERT_TRUE(WidgetTest::waitUntil([&opened] { return !opened.isEmpty(); }, 10000));
    EXPECT_EQ(opened.front(), QUrl(u"https://example.org/tree"_s));
    clickAt(u"file"_s);
    ReportTest::evaluate(&view, u"1"_s); // a round trip through the page after the click
    // Still only the web link: the file link was not handed to the opener either.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(view.url(), shown) << "the view stays on its report";
    ReportView::setLinkOpener({});
}

// The heading is marked contentEditable in both rounds, which the engine turns into a user-modify
// value of read-write. Read-only in the first round must therefore come from the view.
TEST(ReportViewTest, OnlyAnEditableViewLetsTheUserChangeTheMarkedRegions)
{
    const QString page =
        u"<html><body><h1 contentEditable id=\"t\">Title</h1><p id=\"fixed\">Fixed</p></body>"_s;
    for (const bool editable : {false, true}) {
        ReportView view;
        view.setUserEditable(editable);
        view.resize(500, 300);
        ASSERT_TRUE(WidgetTest::showAndWaitExposed(&view));
        ASSERT_TRUE(loadReport(view, page, nullptr));
        EXPECT_EQ(
            ReportTest::evaluate(&view, u"getComputedStyle(document.getElementById('t')).webkitUserModify"_s)
                .toString(),
            editable ? u"read-write"_s : u"read-only"_s);
        const std::optional<QString> html = serialisedReport(view);
        ASSERT_TRUE(html);
        EXPECT_TRUE(html->contains(u"Title"_s));
        // This attribute marks what the view adds to the page, so it must be gone from the saved
        // text.
        EXPECT_FALSE(html->contains(u"data-arborly-report-view"_s))
            << "the view's own rules stay out of the report";
    }
}

// A long report in parts: the far parts are not laid out, and their guessed height is that of the
// second part, so that the scroll bar fits. Here the far parts hold twice the rows of the second.
TEST(ReportViewTest, FarPartsOfALongReportWaitWithTheHeightOfALaidOutOne)
{
    auto rows = [](int count) {
        QString html;
        for (int row = 0; row < count; ++row)
            html += u"<tr><td contenteditable>Row %1</td><td>x</td></tr>"_s.arg(row);
        return html;
    };
    // The class comes from the generator, but the selector and the count below spell it out as
    // "reportpart"; a change of the name has to be made there too.
    const QString open = u"<div class=\""_s + BaseReportGenerator::reportPartClass() + u"\"><table>"_s;
    QString page = u"<html><body><h1>Title</h1>"_s;
    page += open + u"<tr><th>Name</th><th>Note</th></tr>"_s + rows(40) + u"</table></div>"_s;
    page += open + rows(40) + u"</table></div>"_s;
    // Ten far parts after the two of 40 rows make 12 in all. Their 80 rows make a guessed height
    // clearly different from a real one.
    for (int part = 0; part < 10; ++part)
        page += open + rows(80) + u"</table></div>"_s;
    page += u"</body></html>"_s;
    ReportView view;
    view.setUserEditable(true);
    view.resize(500, 300);
    ASSERT_TRUE(WidgetTest::showAndWaitExposed(&view));
    ASSERT_TRUE(loadReport(view, page, nullptr));
    const QString parts = u"document.querySelectorAll('body>div.reportpart')"_s;
    const double second =
        ReportTest::evaluate(&view, parts + u"[1].getBoundingClientRect().height"_s).toDouble();
    // Adding scrollY turns the viewport position into one in the document, so it can be subtracted
    // from scrollHeight.
    const double farTop =
        ReportTest::evaluate(&view, parts + u"[2].getBoundingClientRect().top+scrollY"_s).toDouble();
    const double below =
        ReportTest::evaluate(&view, u"document.documentElement.scrollHeight"_s).toDouble() - farTop;
    // The second part alone is taller than the 300 pixel view, so the third and later ones start
    // off screen, where layout can be put off.
    ASSERT_GT(second, 300);
    // With a second part of 900 pixels, say, this expects about 9000, while parts really laid out
    // would give about 18000. The 100 pixels leave room for margins.
    EXPECT_NEAR(below, 10 * second, 100) << "ten far parts, each guessed at the second part's height";
    const std::optional<QString> html = serialisedReport(view);
    ASSERT_TRUE(html);
    EXPECT_FALSE(html->contains(u"contain-intrinsic-size"_s)) << "the guess stays out of the report";
    // One, one and ten parts. Matching the whole opening tag also shows that no attribute was left
    // on a part.
    EXPECT_EQ(html->count(u"<div class=\"reportpart\">"_s), 12);
    // Laid out, the far parts are twice as high as guessed.
    ReportTest::evaluate(&view,
                         u"document.head.insertAdjacentHTML('beforeend','<style>div{content-visibility:"
                         u"visible !important}</style>')"_s);
    // farTop may be used again because the two parts above it were not waiting for layout.
    const double laidOut =
        ReportTest::evaluate(&view, u"document.documentElement.scrollHeight"_s).toDouble() - farTop;
    // Ten parts of 80 rows are worth twenty of 40; the tenth of slack covers what does not grow
    // with the rows.
    EXPECT_NEAR(laidOut, 20 * second, 20 * second * 0.1);
}

} // namespace
