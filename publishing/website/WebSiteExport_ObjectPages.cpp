// The pages of single persons, families and sources, the source list, the statistics and the
// saved-chart list: each a framed page with its headline, so that every link of the lists leads to
// a page of the site. Their full content (events, relatives, citations, figures) comes with their
// own page writers.

#include "model/Family.h"
#include "model/Person.h"
#include "model/SavedChart.h"
#include "model/Source.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/website/WebSiteExport.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype countEvery = 100;
const QString subfolderRoot = QStringLiteral("../");

QString sourceTitle(const ManagedObject *object)
{
    const auto *source = dynamic_cast<const Source *>(object);
    return source ? source->title() : QString();
}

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

Result<void> WebSiteExport::createAllPersonPages()
{
    if (Result<void> made = makeSubfolder(u"persons"_s); !made)
        return made;
    const qsizetype count = m_personsToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        showCount(i, count);
        const Person *person = m_personsToExport.at(i);
        if (Result<void> page =
                writeSimplePage(pathToPageForPerson(person), person->fullName(), subfolderRoot, {});
            !page)
            return page;
    }
    return success();
}

Result<void> WebSiteExport::createAllFamilyPages()
{
    if (Result<void> made = makeSubfolder(u"families"_s); !made)
        return made;
    const qsizetype count = m_familiesToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        showCount(i, count);
        const Family *family = m_familiesToExport.at(i);
        const auto partners = [this, family] {
            appendToPageString(u"<div class=^subsection^>"_s, true, 2);
            for (const Person *partner : {family->man(), family->woman()}) {
                if (!partner)
                    continue;
                const QString page = pathToPageForPerson(partner);
                if (!page.isEmpty())
                    appendToPageString(u"<a href=^"_s + subfolderRoot + page + u"^>"_s, true, 3);
                appendToPageString(htmlPersonNameWithGenderSymbol(partner, subfolderRoot), true, 4, false);
                if (!page.isEmpty())
                    appendToPageString(u"</a>"_s, true, 3);
                appendToPageString(u"<br />"_s, true, 3);
            }
            appendToPageString(u"</div>"_s, true, 2);
        };
        if (Result<void> page =
                writeSimplePage(pathToPageForFamily(family), family->familyName(), subfolderRoot, partners);
            !page)
            return page;
    }
    return success();
}

Result<void> WebSiteExport::createSourcesPage()
{
    return writeSimplePage(
        u"sources.html"_s, localizedStringForKey(u"_WebSiteExport_SourcesListLinkTitle"_s), QString(),
        [this] {
            appendToPageString(u"<table cellspacing=^0^ cellpadding=^5^ class=^formattedtable^>"_s, true, 2);
            for (const ManagedObject *source : m_sourcesToExport) {
                appendToPageString(u"<tr>"_s, true, 3);
                appendToPageString(u"<td>"_s, true, 4);
                appendToPageString(u"<a href=^"_s + pathToPageForSource(source) + u"^>"_s, true, 5);
                appendTextToPageString(sourceTitle(source), true, 6);
                appendToPageString(u"</a>"_s, true, 5);
                appendToPageString(u"</td>"_s, true, 4);
                appendToPageString(u"</tr>"_s, true, 3);
            }
            appendToPageString(u"</table>"_s, true, 2);
        });
}

Result<void> WebSiteExport::createAllSourcePages()
{
    if (Result<void> made = makeSubfolder(u"sources"_s); !made)
        return made;
    const qsizetype count = m_sourcesToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        showCount(i, count);
        const ManagedObject *source = m_sourcesToExport.at(i);
        if (Result<void> page =
                writeSimplePage(pathToPageForSource(source), sourceTitle(source), subfolderRoot, {});
            !page)
            return page;
    }
    return success();
}

Result<void> WebSiteExport::createGraphicsViewsPage()
{
    return writeSimplePage(u"graphicsviews.html"_s,
                           localizedStringForKey(u"_WebSiteExport_GraphicsViewsLinkTitle"_s), QString(),
                           [this] {
                               for (const SavedChart *chart : m_graphicsViewsToExport) {
                                   appendToPageString(u"<div class=^subsection^>"_s, true, 2);
                                   appendTextToPageString(chart->title(), true, 3);
                                   appendToPageString(u"</div>"_s, true, 2);
                               }
                           });
}

Result<void> WebSiteExport::createStatisticsPage()
{
    return writeSimplePage(u"statistics.html"_s,
                           localizedStringForKey(u"_WebSiteExport_StatisticsPageLinkTitle"_s), QString(), {});
}
