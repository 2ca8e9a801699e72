#pragma once
// The tutorial: HTML pages among the resources ("TutorialPages", start page "index.html") shown in
// a window of their own with a web view and a toolbar button back to the index. Texts in the pages
// are placeholders ($key$) replaced, HTML-escaped, by the strings of the table
// "tutorialLocalizable", so one set of pages serves every language. Links between tutorial pages
// stay in the window (only the page's file name is used, so no link leaves the tutorial folder);
// http, https and mailto links go to the desktop's browser and mail program.
//
// One shared instance, made on first request; the window is built at the first openTutorial and
// afterwards hidden and shown again.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QMainWindow;
class QWebEngineView;

class TutorialController final : public QObject {
    Q_OBJECT
public:
    static QString indexPageName() { return QStringLiteral("index.html"); }
    static QString stringTable() { return QStringLiteral("tutorialLocalizable"); }

    static TutorialController *sharedTutorialController();
    // Opens outside links; QDesktopServices by default, tests record them.
    using UrlOpener = std::function<void(const QUrl &url)>;
    static void setUrlOpener(UrlOpener opener);

    ~TutorialController() override;

    // Builds the window if needed, raises it and shows the index page.
    void openTutorial();
    void showIndex();
    void loadNib();
    // Loads the tutorial page of that file name (a "#" fragment dropped); false, leaving the page
    // shown as it is, when the page cannot be read.
    bool loadPageNamed(const QString &name);
    // The page text with each $key$ replaced by its escaped string (the key itself when the table
    // lacks it); an opening "$" without a closing one ends the replacement.
    static QString localizePageString(const QString &page);

    // Whether the web view may follow a navigation; clicked links are handled here instead.
    bool decidePolicyForNavigationAction(const QUrl &url, bool linkClicked);
    // A link asking for a new window opens in the browser.
    void decidePolicyForNewWindowAction(const QUrl &url);

    QMainWindow *tutorialWindow() const;
    QWebEngineView *webView() const;
    // The file name of the page shown last; empty before the first.
    const QString &currentPageName() const { return m_currentPageName; }
    // The HTML given to the web view for that page.
    const QString &currentPageHtml() const { return m_currentPageHtml; }

private:
    TutorialController();

    QPointer<QMainWindow> m_tutorialWindow;
    QPointer<QWebEngineView> m_webView;
    QString m_currentPageName;
    QString m_currentPageHtml;
};
