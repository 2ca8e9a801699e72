// The tutorial as a user meets it: opened from the start window's button, its index page with
// the texts of the current language, links between its pages followed in the window, outside links
// handed to the browser, and the window reused on the next opening.

#include "app/shell/TutorialController.h"
#include "app/shell/StartupWindowController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "tests/support/ShellFixture.h"
#include "tests/support/TemporaryStringTables.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace {

class TutorialControllerTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        TutorialController::setUrlOpener([this](const QUrl &url) { opened.append(url); });
    }
    void TearDown() override
    {
        TutorialController::setUrlOpener({});
        if (QMainWindow *window = TutorialController::sharedTutorialController()->tutorialWindow())
            window->hide();
        ShellFixture::TearDown();
    }

    static QString pageTitle(QWebEngineView *view) { return view->page()->title(); }

    static bool waitForTitle(QWebEngineView *view, const QString &title)
    {
        return WidgetTest::waitUntil([&] { return view->page()->title() == title; }, 20000);
    }

    // Waits until the view shows the page: two grabs in a row agree and differ from the one
    // before the load. For a screenshot of what the user sees.
    static bool waitUntilShown(QWebEngineView *view, const QImage &before)
    {
        QImage last;
        return WidgetTest::waitUntil(
            [&] {
                const QImage now = view->grab().toImage();
                const bool settled = now == last && now != before;
                last = now;
                return settled;
            },
            20000);
    }

    QList<QUrl> opened;
};

TEST_F(TutorialControllerTest, TheStartWindowOpensTheTutorialWithItsPagesAndReusesIt)
{
    StartupWindowController *start = controller().startupWindowController();
    start->open(nullptr);
    ASSERT_NE(start->window(), nullptr);
    auto *button = start->window()->findChild<QPushButton *>(u"_StartupWindow_TutorialButton"_s);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"Tutorial"_s);
    QTest::mouseClick(button, Qt::LeftButton);

    TutorialController *tutorial = TutorialController::sharedTutorialController();
    QMainWindow *window = tutorial->tutorialWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(tutorial->currentPageName(), u"index.html"_s);
    QWebEngineView *view = tutorial->webView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitForTitle(view, u"Welcome to Arborly"_s)) << pageTitle(view).toStdString();
    QImage blank(view->size(), QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(waitUntilShown(view, blank.convertToFormat(view->grab().toImage().format())));
    EXPECT_FALSE(tutorial->currentPageHtml().contains(u'$')) << "every placeholder replaced";
    EXPECT_TRUE(tutorial->currentPageHtml().contains(u"Building families"_s));
    const Result<QString> shot = WidgetTest::saveScreenshot(window, u"tutorial-index"_s);
    EXPECT_TRUE(shot) << shot.error().toStdString();

    // Clicking a link of the page opens that tutorial page in the window.
    view->page()->runJavaScript(u"document.querySelector('a[href=\"families.html\"]').click();"_s);
    ASSERT_TRUE(
        WidgetTest::waitUntil([&] { return tutorial->currentPageName() == u"families.html"_s; }, 20000));
    EXPECT_TRUE(waitForTitle(view, u"Building families"_s));

    // A link to a tutorial page with a fragment stays in the window; the fragment is dropped.
    const QUrl base = QUrl::fromLocalFile(Resources::resourceDirectory() + u"/TutorialPages/index.html"_s);
    EXPECT_FALSE(tutorial->decidePolicyForNavigationAction(base.resolved(QUrl(u"persons.html#add"_s)), true));
    EXPECT_EQ(tutorial->currentPageName(), u"persons.html"_s);
    const QImage indexShown = view->grab().toImage();
    ASSERT_TRUE(waitForTitle(view, u"Entering persons"_s));
    EXPECT_TRUE(waitUntilShown(view, indexShown));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(WidgetTest::saveScreenshot(window, u"tutorial-persons"_s));

    // Web and mail links go to the desktop; the page stays.
    for (const char *link :
         {"http://example.org/", "https://en.wikipedia.org/wiki/Genealogy", "mailto:a@example.org"})
        EXPECT_FALSE(tutorial->decidePolicyForNavigationAction(QUrl(QString::fromLatin1(link)), true))
            << link;
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(opened.at(1), QUrl(u"https://en.wikipedia.org/wiki/Genealogy"_s));
    EXPECT_EQ(tutorial->currentPageName(), u"persons.html"_s);
    // A link asking for a new window goes to the browser as well.
    tutorial->decidePolicyForNewWindowAction(QUrl(u"https://example.org/new"_s));
    EXPECT_EQ(opened.size(), 4);
    // What the controller loads itself is let through.
    EXPECT_TRUE(tutorial->decidePolicyForNavigationAction(base, false));

    // No page outside the tutorial folder can be named.
    EXPECT_FALSE(tutorial->loadPageNamed(u"../strings/Localizable.strings"_s));
    EXPECT_FALSE(tutorial->loadPageNamed(u"missing.html"_s));
    EXPECT_EQ(tutorial->currentPageName(), u"persons.html"_s) << "the current page stays";

    // Closing hides; the next opening reuses the window at the index page.
    window->close();
    EXPECT_FALSE(window->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(tutorial->tutorialWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(tutorial->currentPageName(), u"index.html"_s);
    EXPECT_TRUE(waitForTitle(view, u"Welcome to Arborly"_s));

    // The toolbar's one item returns to the index.
    tutorial->loadPageNamed(u"charts.html"_s);
    auto *toolbar = window->findChild<QToolBar *>(u"TutorialToolbar"_s);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->actions().size(), 1);
    EXPECT_EQ(toolbar->actions().front()->text(), u"Overview"_s);
    toolbar->actions().front()->trigger();
    EXPECT_EQ(tutorial->currentPageName(), u"index.html"_s);
}

TEST_F(TutorialControllerTest, PlaceholdersAreReplacedEscapedAndOnlyOnce)
{
    TemporaryStringTables tables;
    tables.write(
        u"strings"_s, u"tutorialLocalizable"_s,
        "\"Next\" = \"Next\";\n\"Markup\" = \"Smith & <b>Sons</b>\";\n\"Price\" = \"5$ a $Next$\";\n");
    struct Case {
        QString page, expected;
    };
    const Case cases[] = {
        {u"<p>$Next$</p>"_s, u"<p>Next</p>"_s},
        {u"<p>$NoSuchKey$</p>"_s, u"<p>NoSuchKey</p>"_s},
        {u"<p>$Markup$</p>"_s, u"<p>Smith &amp; &lt;b&gt;Sons&lt;/b&gt;</p>"_s},
        // A "$" in a translation is inserted as it is, and not read as a placeholder.
        {u"<p>$Price$ $Next$</p>"_s, u"<p>5$ a $Next$ Next</p>"_s},
        {u"<p>costs 5$ only</p>"_s, u"<p>costs 5$ only</p>"_s},
        {u"$"_s, u"$"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page.toStdString());
        EXPECT_EQ(TutorialController::localizePageString(c.page), c.expected);
    }
}

} // namespace
