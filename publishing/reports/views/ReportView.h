#pragma once
// Shows one report: its HTML and the image store its pictures come from, loaded through the
// view's own "arbreportview" handler (never as an inline string, which the engine refuses above
// 2 MB). The page shows as a white sheet with a shadow; the view scrolls it itself.
//
// A report is outside text: the page runs no script of its own and loads nothing but its own
// pictures and data addresses; a link the user clicks opens in the desktop's browser, and only an
// http or https one. Editing is on only where the report marks a region editable and the view is
// user-editable (the report editor).
//
// Saving as HTML asks for a file through an injectable chooser and writes one file whose pictures
// are inlined, so that it shows them in any browser.

#include "app/panes/ViewForPrinting.h"
#include "drawing/views/PrintInfo.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

class ReportViewDataProvider;
class ReportViewDataProviderProtocol;
class QPrinter;
class QWebEngineProfile;

class ReportView final : public QWebEngineView, public PagePrintingView {
    Q_OBJECT
public:
    // Asks for the path to save to and calls back with it (never for a cancelled choice).
    using SaveFileChooser =
        std::function<void(QWidget *window, std::function<void(const QString &path)> chosen)>;
    // An empty chooser puts the file dialog back.
    static void setSaveFileChooser(SaveFileChooser chooser);
    // Opens a clicked http or https link; an empty opener puts the desktop's back.
    static void setLinkOpener(std::function<void(const QUrl &url)> opener);

    // Shows the print panel for the printer and calls back with whether the user chose to print.
    using PrintPanelRunner =
        std::function<void(QPrinter &printer, QWidget *window, std::function<void(bool)> done)>;
    // An empty runner puts the print dialog back.
    static void setPrintPanelRunner(PrintPanelRunner runner);

    explicit ReportView(const std::optional<PrintInfo> &printInfo = std::nullopt, QWidget *parent = nullptr);
    ~ReportView() override;

    // Shows the report with its store (kept as long as the report is shown).
    void setHTMLString(const QString &html, std::shared_ptr<ReportViewDataProvider> provider);
    // The report's HTML as it stands: with the user's edits (the document element's outer HTML)
    // in a user-editable view, else the HTML it was given. Called back once, perhaps at once.
    void htmlString(std::function<void(const QString &html)> done) const;
    // The HTML given last.
    const QString &loadedHTMLString() const { return m_html; }
    const std::shared_ptr<ReportViewDataProvider> &dataProvider() const { return m_provider; }
    // Whether the last page given has finished loading.
    bool isReportLoaded() const { return m_loaded; }

    bool userEditable() const { return m_userEditable; }
    // Takes effect with the next page (the current one is shown again).
    void setUserEditable(bool editable);
    const std::optional<PrintInfo> &printInfo() const { return m_printInfo; }
    void setPrintInfo(const PrintInfo &printInfo);

    // Asks for a file and writes the report into it; announces the end with savedAsHTML.
    void saveAsHTML();
    // Writes the report's file text (declarations, HTML, inlined pictures) to the path.
    void writeHTMLFile(const QString &path);

    // Prints every page of the report at the page setup, after the print panel; announces the end
    // with reportPrinted.
    void printReport();
    // Prints every page of the report (once it has loaded) at the printer's page layout; announces
    // the end with reportPrinted too. One print at a time: another meanwhile fails at once.
    void printPages(std::shared_ptr<QPrinter> printer, std::function<void(bool printed)> done) override;

    // The served page: the document type, the view's own rules, then the report.
    QByteArray servedPage() const;

Q_SIGNALS:
    void reportLoaded(bool ok);
    void savedAsHTML(const QString &path, bool ok);
    void reportPrinted(bool ok);

private:
    void reload();
    // Replaces the guessed height of the parts not yet laid out with that of one that was, so that
    // the scroll bar fits the whole report.
    void fitPartHeightGuess();

    QWebEngineProfile *m_profile = nullptr;              // a child of the view
    ReportViewDataProviderProtocol *m_handler = nullptr; // a child of the profile
    std::shared_ptr<ReportViewDataProvider> m_provider;
    QString m_html;
    std::optional<PrintInfo> m_printInfo;
    bool m_userEditable = false;
    // Has the engine lay the pages out within the printer's margins, then draws them on paper.
    void startPrinting();
    bool drawPages(const QByteArray &pdf);
    void finishPrinting(bool ok);

    std::shared_ptr<QPrinter> m_printer; // while printing
    std::function<void(bool)> m_printed;
    bool m_printing = false; // the engine lays the pages out (else it waits for the page)
    bool m_loaded = false;
};
