#include "publishing/reports/views/ReportView.h"

#include "platform/foundation/LocalizedString.h"
#include "publishing/reports/BaseReportGenerator.h"
#include "publishing/reports/ReportViewDataProvider.h"
#include "publishing/reports/views/ReportViewDataProviderProtocol.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

ReportView::SaveFileChooser &saveFileChooser()
{
    static ReportView::SaveFileChooser chooser;
    return chooser;
}

std::function<void(const QUrl &)> &linkOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

ReportView::PrintPanelRunner &printPanelRunner()
{
    static ReportView::PrintPanelRunner runner;
    return runner;
}

// Marks what the view adds to a page, so that the serialised report leaves it out.
const QString viewMark = u"data-arborly-report-view"_s;

// The page navigates only to the report the view gives it; a clicked web link goes to the browser.
class ReportPage final : public QWebEnginePage {
public:
    ReportPage(QWebEngineProfile *profile, const ReportViewDataProviderProtocol *handler, QObject *parent)
        : QWebEnginePage(profile, parent), m_handler(handler)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            if (url.scheme() == u"http"_s || url.scheme() == u"https"_s) {
                if (linkOpener())
                    linkOpener()(url);
                else
                    QDesktopServices::openUrl(url);
            }
            return false;
        }
        return isMainFrame && url == m_handler->pageURL();
    }
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

private:
    const ReportViewDataProviderProtocol *m_handler;
};

} // namespace

void ReportView::setSaveFileChooser(SaveFileChooser chooser)
{
    saveFileChooser() = std::move(chooser);
}

void ReportView::setPrintPanelRunner(PrintPanelRunner runner)
{
    printPanelRunner() = std::move(runner);
}

void ReportView::setLinkOpener(std::function<void(const QUrl &url)> opener)
{
    linkOpener() = std::move(opener);
}

ReportView::ReportView(const std::optional<PrintInfo> &printInfo, QWidget *parent)
    : QWebEngineView(parent), m_printInfo(printInfo)
{
    ReportViewDataProviderProtocol::registerReportViewProtocol();
    // A profile of the view's own: its handler knows this view's store alone.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_handler = new ReportViewDataProviderProtocol(m_profile);
    m_profile->installUrlSchemeHandler(ReportViewDataProvider::scheme().toLatin1(), m_handler);
    m_profile->setUrlRequestInterceptor(new ReportViewRequestInterceptor(m_profile));

    auto *page = new ReportPage(m_profile, m_handler, this);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    page->setBackgroundColor(Qt::transparent);
    setPage(page);
    setContextMenuPolicy(Qt::NoContextMenu);
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_loaded = true;
        if (ok)
            fitPartHeightGuess();
        Q_EMIT reportLoaded(ok);
        if (m_printer && !m_printing)
            startPrinting();
    });
}

void ReportView::printReport()
{
    if (m_printer)
        return; // one print at a time
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(m_printInfo ? m_printInfo->pageLayout : PrintInfo().pageLayout);
    QPointer<ReportView> self(this);
    auto done = [self, printer](bool accepted) {
        if (self && accepted)
            self->printPages(printer, [](bool) {});
    };
    if (printPanelRunner()) {
        printPanelRunner()(*printer, window(), done);
        return;
    }
    auto *dialog = new QPrintDialog(printer.get(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [done](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

void ReportView::printPages(std::shared_ptr<QPrinter> printer, std::function<void(bool printed)> done)
{
    if (m_printer || !printer) {
        done(false);
        return;
    }
    m_printer = std::move(printer);
    m_printed = std::move(done);
    // A page still loading prints once it has loaded, so that no row is left out.
    if (m_loaded)
        startPrinting();
}

void ReportView::startPrinting()
{
    m_printing = true;
    // The engine lays its pages out on the whole sheet it is given and ignores margins, so it
    // gets a sheet the size of the page setup's printable part, and each of its pages goes into
    // that part of the paper.
    const QPageLayout paper = m_printer->pageLayout();
    const QPageLayout sheet(QPageSize(paper.paintRect(QPageLayout::Point).size(), QPageSize::Point),
                            QPageLayout::Portrait, QMarginsF());
    QPointer<ReportView> self(this);
    page()->printToPdf(
        [self](const QByteArray &pdf) {
            if (self)
                self->finishPrinting(self->drawPages(pdf));
        },
        sheet, m_printer->pageRanges());
}

bool ReportView::drawPages(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    if (pdf.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return false;
    QPdfDocument pages;
    pages.load(&buffer);
    if (pages.status() != QPdfDocument::Status::Ready || pages.pageCount() < 1)
        return false;
    const QPageLayout paper = m_printer->pageLayout();
    // The painter's origin is the paint rectangle's corner (the printer is not in full-page mode).
    const QRect target(QPoint(), paper.paintRectPixels(m_printer->resolution()).size());
    // The pages come as pictures: 300 dpi is sharp on paper and keeps one page's picture small.
    const QSize pixels =
        (paper.paintRect(QPageLayout::Point).size() * std::min(300, m_printer->resolution()) / 72.0).toSize();
    QPainter painter;
    if (!painter.begin(m_printer.get()))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int page = 0; page < pages.pageCount(); ++page) {
        if (page > 0 && !m_printer->newPage())
            return false;
        painter.drawImage(target, pages.render(page, pixels));
    }
    return painter.end();
}

void ReportView::finishPrinting(bool ok)
{
    m_printer.reset();
    m_printing = false;
    if (auto printed = std::exchange(m_printed, {}))
        printed(ok);
    Q_EMIT reportPrinted(ok);
}

ReportView::~ReportView()
{
    // The page goes before its profile.
    delete page();
    delete m_profile;
}

void ReportView::setHTMLString(const QString &html, std::shared_ptr<ReportViewDataProvider> provider)
{
    m_provider = std::move(provider);
    m_html = html;
    reload();
}

void ReportView::reload()
{
    m_loaded = false;
    m_handler->setPage(servedPage(), m_provider);
    page()->load(m_handler->pageURL());
}

QByteArray ReportView::servedPage() const
{
    // Before the report's own <html>: the parser puts these into the head it opens for them.
    QString served = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"_s;
    served += u"<meta "_s + viewMark +
              u" http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src arbreportview: "
              u"data:; style-src 'unsafe-inline'; font-src data:\">"_s;
    served += u"<style "_s + viewMark +
              u">@media screen{html{background:transparent;}body{background:white;margin:30px;padding:20px;"
              u"box-shadow:5px 5px 10px rgba(0,0,0,0.5);}"
              // A long report goes out in many tables or blocks: past the first two, the engine
              // skips the work for those far from the scrolled part (their height is guessed until
              // they have been shown). It still lays out a table, but not a block holding one.
              u"body>table:nth-of-type(n+3),body>div."_s +
              BaseReportGenerator::reportPartClass() +
              u":nth-of-type(n+3){content-visibility:auto;contain-intrinsic-size:auto 12000px;}}"_s;
    if (!m_userEditable)
        served += u"[contenteditable]{-webkit-user-modify:read-only !important;}"_s;
    served += u"</style>"_s;
    served += m_html;
    return served.toUtf8();
}

void ReportView::fitPartHeightGuess()
{
    // The second part is whole and laid out (the first holds the heading row). The rule goes into
    // an element of the view's own, so that the serialised report leaves it out.
    const QString parts = u"body>div."_s + BaseReportGenerator::reportPartClass();
    const QString script =
        u"(function(){var p=document.querySelectorAll('"_s + parts +
        u"');if(p.length<3)return;var h=Math.round(p[1].getBoundingClientRect().height);if(!(h>0))return;"
        u"var s=document.createElement('style');s.setAttribute('"_s +
        viewMark + u"','');s.textContent='"_s + parts +
        u":nth-of-type(n+3){contain-intrinsic-size:auto '+h+'px;}';document.head.appendChild(s);})()"_s;
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

void ReportView::htmlString(std::function<void(const QString &html)> done) const
{
    if (!m_userEditable || !m_loaded) {
        done(m_html);
        return;
    }
    const QString script = u"(function(){var c=document.documentElement.cloneNode(true);"
                           u"c.querySelectorAll('["_s +
                           viewMark + u"]').forEach(function(e){e.remove();});return c.outerHTML;})()"_s;
    QPointer<const ReportView> self(this);
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, done](const QVariant &result) {
        if (result.typeId() == QMetaType::QString)
            done(result.toString());
        else
            done(self ? self->m_html : QString());
    });
}

void ReportView::setUserEditable(bool editable)
{
    if (m_userEditable == editable)
        return;
    m_userEditable = editable;
    if (!m_html.isEmpty())
        reload();
}

void ReportView::setPrintInfo(const PrintInfo &printInfo)
{
    m_printInfo = printInfo;
    update();
}

void ReportView::saveAsHTML()
{
    QPointer<ReportView> self(this);
    auto chosen = [self](const QString &path) {
        if (self && !path.isEmpty())
            self->writeHTMLFile(path);
    };
    if (saveFileChooser()) {
        saveFileChooser()(window(), chosen);
        return;
    }
    auto *dialog = new QFileDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(localizedString(u"_ReportView_HTMLFileFilter"_s) + u" (*.html)"_s);
    dialog->setDefaultSuffix(u"html"_s);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    dialog->open();
}

void ReportView::writeHTMLFile(const QString &path)
{
    QPointer<ReportView> self(this);
    htmlString([self, path](const QString &html) {
        if (!self)
            return;
        const QString text = self->m_provider ? self->m_provider->htmlFileText(html)
                                              : ReportViewDataProvider().htmlFileText(html);
        QFile file(path);
        const QByteArray bytes = text.toUtf8();
        const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                             file.write(bytes) == bytes.size() && file.flush();
        if (!written) {
            auto *box = new QMessageBox(
                QMessageBox::Warning, localizedString(u"_ReportView_SaveFailedMessageText"_s),
                localizedString(u"_ReportView_SaveFailedMessageText"_s), QMessageBox::Ok, self->window());
            box->setInformativeText(localizedString(u"_ReportView_SaveFailedInformativeText"_s).arg(path) +
                                    u"\n"_s + file.errorString());
            box->setTextFormat(Qt::PlainText);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->open();
        }
        Q_EMIT self->savedAsHTML(path, written);
    });
}
