#pragma once
// The image store of a report shown on a page of the web site: its gender icons are the site's
// image files and its person links lead to the site's person pages, both relative to the page that
// shows the report. The generator is not owned and outlives the provider.

#include "publishing/reports/ReportViewDataProvider.h"

class WebSiteExport;

class WebSiteExportCustomReportDataProvider final : public ReportViewDataProvider {
public:
    WebSiteExportCustomReportDataProvider(const WebSiteExport &webSiteExport,
                                          const QString &localPathAddition);

    QString genderIconURL(bool female) const override;
    // Empty for a person without a page on the site.
    QString urlLinkForPerson(const Person *person) const override;

private:
    const WebSiteExport &m_webSiteExport;
    QString m_localPathAddition;
};
