// What the page writers share: the count under the bar and a framed page with its headline. The
// pages themselves sit in files of their own (persons, families, sources and media, events and
// statistics, saved charts).

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/website/WebSiteExport.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype countEvery = 100;
} // namespace

void WebSiteExport::showCount(qsizetype position, qsizetype count)
{
    if (m_progressWindow && (position % countEvery == 0 || position + 1 == count))
        m_progressWindow->setProgressText(
            formatString(localizedString(u"_WebSiteExport_ProgressCount"_s), position + 1, count));
}

Result<void> WebSiteExport::writeSimplePage(const QString &relativePath, const QString &title,
                                            const QString &pathToRoot, const std::function<void()> &content)
{
    newPageString();
    addHeaderWithTitleToPageString(title, pathToRoot);
    appendToPageString(u"<div class=^headlinediv^>"_s, true, 2);
    appendTextToPageString(title, true, 3);
    appendToPageString(u"</div>"_s, true, 2);
    if (content)
        content();
    addFooterToPageString();
    return writePageStringToFile(relativePath);
}
