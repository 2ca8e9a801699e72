/*
 * Takes the list label and the framed thumbnail from the saved chart on each call.
 */
#include "publishing/website/WebSiteChart.h"

#include "model/SavedChart.h"

using namespace Qt::StringLiterals;

QString WebSiteChart::localizedNameForTableView() const
{
    return u"\r"_s + m_savedChart->title();
}

QImage WebSiteChart::thumbnail() const
{
    return m_savedChart->thumbnailWithFrame();
}
