// The saved charts of the site: the list with a thumbnail and the title of each, and a page per
// chart with its whole picture. A chart whose drawing does not read gets its row and a page
// without picture.

#include "drawing/GraphicsUtilities.h"
#include "drawing/PngWriter.h"
#include "drawing/objects/Drawplane.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Progress.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSitePageBlocks.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace WebSitePageBlocks;

namespace {

// Draws each saved chart twice, once for the list with its thumbnails and once for the chart's own
// page, so no picture is kept between the two passes. Both go through chartPicture and writePng
// and fill the exporter's shared page buffer, from newPageString to the write. A drawing that
// gives no picture only leaves its place empty, while a picture file that cannot be written ends
// the run with an error. The file names are numbered by the chart's place in the export.
constexpr qsizetype chartsPerProgressLine = 10;
constexpr int thumbnailSide = 128;
// Limits only the size shown on the page; the PNG keeps the full drawing.
const QSizeF pageBox(800, 2000);

// The whole drawing of the chart; null when it does not read or is empty.
QImage chartPicture(const SavedChart *chart)
{
    // The drawplane is owned here and freed on return; the image outlives it.
    const std::unique_ptr<Drawplane> layer = chart->drawplane();
    return layer ? layer->pngImage() : QImage();
}

// The steps run left to right and stop at the first failure, so without encoded data the file is
// not even opened. Comparing the count catches a short write, and flush brings out errors of
// buffered data, which the closing destructor could not report.
bool writePng(const QImage &image, const QString &path)
{
    const QByteArray png = PngWriter::pngData(image);
    QFile file(path);
    return !png.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(png) == png.size() && file.flush();
}

} // namespace

Result<void> WebSiteExport::createGraphicsViewsPage()
{
    if (m_progressWindow)
        m_progressWindow->setProgressText(QString());
    if (Result<void> made = makeSubfolder(u"images"_s); !made)
        return made;
    newPageString();
    const QString title = localizedStringForKey(u"_WebSiteExport_GraphicsViewsLinkTitle"_s);
    // The empty path stands for a page at the site root, so links and pictures here carry no ../.
    addHeaderWithTitleToPageString(title, QString());
    appendToPageString(u"<div class=^headlinediv^>"_s, true, 2);
    appendTextToPageString(title, true, 3);
    appendToPageString(u"</div>"_s, true, 2);
    appendToPageString(u"<table>"_s, true, 2);
    for (qsizetype i = 0; i < m_graphicsViewsToExport.size(); ++i) {
        const SavedChart *chart = m_graphicsViewsToExport.at(i);
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(u"<td >"_s, true, 4);
        appendToPageString(u"<a href=^"_s + pathToPageForSavedChart(chart) + u"^>"_s, true, 5);
        if (const QImage picture = chartPicture(chart); !picture.isNull()) {
            const QImage thumbnail = SavedChart::thumbnailOfPicture(picture, thumbnailSide);
            const QString path = u"images/chartthumbnail%1.png"_s.arg(i);
            if (!writePng(thumbnail, completePathForLocalWebSitePath(path)))
                return Error{formatString(localizedString(u"_WebSiteExport_FileNotWritten"_s),
                                          completePathForLocalWebSitePath(path))};
            appendToPageString(u"<div class=^diagramimagediv^>"_s, true, 6);
            appendToPageString(u"<img src=^"_s + path + u"^ align=^absmiddle^ alt=^^>"_s, true, 7);
            appendToPageString(u"</div>"_s, true, 6);
        }
        appendToPageString(u"</a>"_s, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"<td>"_s, true, 4);
        appendTextToPageString(chart->title(), true, 6);
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"</tr>"_s, true, 3);
    }
    appendToPageString(u"</table>"_s, true, 2);
    addFooterToPageString();
    return writePageStringToFile(u"graphicsviews.html"_s);
}

Result<void> WebSiteExport::createAllGraphicViewPages()
{
    const qsizetype count = m_graphicsViewsToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        // One chart's pictures are freed before the next is drawn.
        if (Result<void> page = createPageForSavedChart(m_graphicsViewsToExport.at(i)); !page)
            return page;
        showProgressText("_WebSiteExport_ProgressText_GraphicsViews", i, count, chartsPerProgressLine);
    }
    return success();
}

Result<void> WebSiteExport::createPageForSavedChart(const SavedChart *chart)
{
    const qsizetype index = m_graphicsViewPositions.value(chart, -1);
    // A chart outside the export has no number for its picture file and gets no page; that counts
    // as success.
    if (!chart || index < 0)
        return success();
    for (const QString &folder : {u"graphicsviews"_s, u"images"_s})
        if (Result<void> made = makeSubfolder(folder); !made)
            return made;
    newPageString();
    addHeaderWithTitleToPageString(chart->title(), subfolderRoot());
    appendToPageString(u"<h1>"_s, true, 1);
    appendTextToPageString(chart->title(), true, 2);
    appendToPageString(u"</h1>"_s, true, 1);
    if (const QImage picture = chartPicture(chart); !picture.isNull()) {
        const QString path = u"images/graphicsview%1.png"_s.arg(index);
        if (!writePng(picture, completePathForLocalWebSitePath(path)))
            return Error{formatString(localizedString(u"_WebSiteExport_FileNotWritten"_s),
                                      completePathForLocalWebSitePath(path))};
        // The drawing is fitted into the box with its proportions kept: 1600 x 1000 is shown as
        // 800 x 500, since the width is the tighter limit.
        const QSizeF fitted = GraphicsUtilities::proportionallyScaleSize(QSizeF(picture.size()), pageBox);
        appendToPageString(u"<p style=^text-align:center^>"_s, true, 1);
        appendToPageString(u"<div class=^diagramimagediv^>"_s, true, 2);
        appendToPageString(u"<a href=^../"_s + path + u"^ target=^_blank^>"_s, true, 3);
        // Whole pixels, cut off and not rounded: 1000 x 3000 fits as 666.67 x 2000 and is written
        // as 666 and 2000. Each arg fills the lowest marker left, so the order of the three calls
        // counts.
        appendToPageString(u"<img width=^%1^ height=^%2^ border=^0^ src=^../%3^>"_s.arg(int(fitted.width()))
                               .arg(int(fitted.height()))
                               .arg(path),
                           true, 4);
        appendToPageString(u"</a>"_s, true, 3);
        appendToPageString(u"</div>"_s, true, 2);
        appendToPageString(u"</p>"_s, true, 1);
    }
    addFooterToPageString();
    return writePageStringToFile(pathToPageForSavedChart(chart));
}
