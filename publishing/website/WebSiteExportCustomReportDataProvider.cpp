/*
 * Gives a report table the addresses it needs on a site page by asking the generator for
 * root-relative paths and prefixing the way to the root.
 */
#include "publishing/website/WebSiteExportCustomReportDataProvider.h"

#include "publishing/website/WebSiteExport.h"

WebSiteExportCustomReportDataProvider::WebSiteExportCustomReportDataProvider(
    const WebSiteExport &webSiteExport, const QString &localPathAddition)
    : m_webSiteExport(webSiteExport), m_localPathAddition(localPathAddition)
{
}

QString WebSiteExportCustomReportDataProvider::genderIconURL(bool female) const
{
    return m_webSiteExport.genderIconPathForGender(female, m_localPathAddition);
}

QString WebSiteExportCustomReportDataProvider::urlLinkForPerson(const Person *person) const
{
    const QString page = m_webSiteExport.pathToPageForPerson(person);
    // The prefix alone would be a link to a folder, so no page means no link.
    return page.isEmpty() ? QString() : m_localPathAddition + page;
}
