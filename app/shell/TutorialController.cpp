/*
 * Shows localised HTML pages in a window and decides where each clicked link leads. openTutorial
 * builds the window on first use and loads the index; loadPageNamed reads a file, passes it
 * through localizePageString and hands the result to the web view. Clicks come back through
 * TutorialPage to the decidePolicy methods, which refuse the view's own navigation and either load
 * the next page the same way or call the URL opener. A followed link thus also gets its
 * placeholders replaced, which direct navigation would skip.
 */
#include "app/shell/TutorialController.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"
#include "platform/images/Images.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Holds the one opener for the whole process, made on first use. It returns a reference so that
// setUrlOpener can assign to it.
TutorialController::UrlOpener &urlOpener()
{
    static TutorialController::UrlOpener opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

// Links between pages resolve against the page's file URL, so they have the file scheme and give
// false here.
bool opensOutside(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// A page that asks the controller before it follows a link.
class TutorialPage final : public QWebEnginePage {
public:
    TutorialPage(TutorialController *controller, QObject *parent)
        : QWebEnginePage(parent), m_controller(controller)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return true;
        // Loads that are not clicked links, such as the one setHtml starts, must pass, or no page
        // would appear.
        return m_controller->decidePolicyForNavigationAction(url, type == NavigationTypeLinkClicked);
    }
    QWebEnginePage *createWindow(WebWindowType) override
    {
        // The new window's first navigation names the link; it goes to the browser instead.
        auto *page = new ExternalPage(m_controller, this);
        return page;
    }

private:
    // Exists to learn one URL: it passes its first navigation on, refuses it and deletes itself.
    // If no navigation comes, it goes with its parent page.
    class ExternalPage final : public QWebEnginePage {
    public:
        ExternalPage(TutorialController *controller, QObject *parent)
            : QWebEnginePage(parent), m_controller(controller)
        {
        }

    protected:
        bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
        {
            m_controller->decidePolicyForNewWindowAction(url);
            // The web engine is still inside this call, so the page cannot be deleted on the spot.
            deleteLater();
            return false;
        }

    private:
        TutorialController *m_controller;
    };

    TutorialController *m_controller;
};

} // namespace

TutorialController *TutorialController::sharedTutorialController()
{
    static TutorialController *shared = [] {
        // The initialiser runs once. If no application object exists at that first request, the
        // clean-up at quit is not connected later either.
        auto *controller = new TutorialController;
        // The window goes before the application does.
        if (QCoreApplication::instance())
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, controller,
                             [controller] { delete controller->m_tutorialWindow.data(); });
        return controller;
    }();
    return shared;
}

void TutorialController::setUrlOpener(UrlOpener opener)
{
    // An empty function brings the desktop opener back, so the stored opener can always be called.
    urlOpener() = opener ? std::move(opener) : [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

TutorialController::TutorialController() = default;

TutorialController::~TutorialController()
{
    // The pages keep a plain pointer to the controller, so the window that owns them must go
    // first. The guarded pointer is null if the window is already gone, and deleting null does
    // nothing.
    delete m_tutorialWindow.data();
}

QMainWindow *TutorialController::tutorialWindow() const
{
    return m_tutorialWindow;
}

QWebEngineView *TutorialController::webView() const
{
    return m_webView;
}

void TutorialController::openTutorial()
{
    loadNib();
    if (!m_tutorialWindow)
        return;
    m_tutorialWindow->show();
    m_tutorialWindow->raise();
    m_tutorialWindow->activateWindow();
    showIndex();
}

void TutorialController::showIndex()
{
    loadPageNamed(indexPageName());
}

void TutorialController::loadNib()
{
    // Makes repeated calls harmless: an existing window, hidden or not, is kept with its page.
    if (m_tutorialWindow)
        return;
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("TutorialWindow"));
    window->setWindowTitle(localizedString(QStringLiteral("_TutorialWindow_Title")));
    m_webView = new QWebEngineView(window);
    // The page is a child of the view and the view belongs to the window, so deleting the window
    // frees them together.
    m_webView->setPage(new TutorialPage(this, m_webView));
    window->setCentralWidget(m_webView);
    auto *toolbar = new QToolBar(window);
    toolbar->setObjectName(QStringLiteral("TutorialToolbar"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(32, 32));
    auto *showIndexItem = toolbar->addAction(
        QIcon(QPixmap::fromImage(Images::imageNamed(QStringLiteral("ToolbarShowIndex.png"), QSize(32, 32)))),
        localizedString(QStringLiteral("_TutorialToolbar_ShowIndex")));
    showIndexItem->setObjectName(QStringLiteral("ShowIndex"));
    connect(showIndexItem, &QAction::triggered, this, [this] { showIndex(); });
    window->addToolBar(toolbar);
    // Closing only hides it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const QPoint origin = window->pos();
    window->setGeometry(QRect(origin, QSize(800, 600)));
    // The size must be set before this, as the window's centre enters the sum. On a free area of
    // 1920 by 1040 at the origin, 959,519 minus 399,299 puts the corner at 560,220.
    if (QScreen *screen = window->screen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    m_tutorialWindow = window;
}

bool TutorialController::loadPageNamed(const QString &name)
{
    // Only the file name counts: no page outside the tutorial folder is ever read.
    const QString fileName = QFileInfo(name.section(u'#', 0, 0)).fileName();
    // "a/b.html#top" leaves "b.html"; a bare "#top" or a name ending in a slash leaves nothing and
    // is refused.
    if (fileName.isEmpty())
        return false;
    const QString path = Resources::resourceDirectory() + QStringLiteral("/TutorialPages/") + fileName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Both members change only after the file has opened, so a failed load leaves the name and
    // HTML of the earlier page.
    m_currentPageHtml = localizePageString(QString::fromUtf8(file.readAll()));
    m_currentPageName = fileName;
    // The page's own path as base URL lets relative images and links resolve within the folder.
    // Without a window the text is still prepared and can be read through currentPageHtml.
    if (m_webView)
        m_webView->setHtml(m_currentPageHtml, QUrl::fromLocalFile(path));
    return true;
}

QString TutorialController::localizePageString(const QString &page)
{
    QString text = page;
    qsizetype from = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'$', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'$', open + 1);
        if (close < 0)
            break;
        const QString key = text.mid(open + 1, close - open - 1);
        // Escaping makes a "<" or "&" in a translation show as text, so formatting has to be in
        // the page and not in the string.
        const QString replacement = localizedString(key, stringTable()).toHtmlEscaped();
        // If k translates to "5$", "a $k$ b" becomes "a 5$ b" and the search resumes at index 4,
        // behind the inserted sign.
        text.replace(open, close - open + 1, replacement);
        // What was inserted is not searched again, so a "$" in a translation stays.
        from = open + replacement.size();
    }
    return text;
}

bool TutorialController::decidePolicyForNavigationAction(const QUrl &url, bool linkClicked)
{
    if (!linkClicked)
        return true;
    if (opensOutside(url))
        urlOpener()(url);
    else
        loadPageNamed(url.fileName());
    // Refused even when the page could not be loaded, so the current page stays in view.
    return false;
}

void TutorialController::decidePolicyForNewWindowAction(const QUrl &url)
{
    // The scheme is not examined here, so a link between tutorial pages that asks for a new window
    // goes to the opener too. A window requested without an address is dropped.
    if (url.isValid() && !url.isEmpty())
        urlOpener()(url);
}
