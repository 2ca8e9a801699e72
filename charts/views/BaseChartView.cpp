/*
 * Exports a chart as PNG or PDF. The two save methods ask for a path through a replaceable
 * chooser, hand it to the matching write method and report an empty chart or a failed write in an
 * alert; the write methods can also be called directly with a known path. While PDF data is being
 * made, a flag tells drawRect to lay a white ground under the drawing.
 */
#include "charts/views/BaseChartView.h"

#include "editing/EditingAlert.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QFileDialog>
#include <QPainter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// The function is empty until setSaveChooser fills it, and chooseFile then falls back to the save
// dialog.
BaseChartView::SaveChooser &saveChooser()
{
    static BaseChartView::SaveChooser instance;
    return instance;
}

QString chooseFile(QWidget *window, const QString &fileType)
{
    if (saveChooser())
        return saveChooser()(window, fileType);
    QFileDialog dialog(window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(u"*."_s + fileType);
    dialog.setDefaultSuffix(fileType);
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void BaseChartView::setSaveChooser(SaveChooser chooser)
{
    saveChooser() = std::move(chooser);
}

BaseChartView::BaseChartView(Drawplane *layer, QWidget *parent) : GraphicsView(layer, parent) {}

BaseChartView::ExportResult BaseChartView::saveAsPNG()
{
    return exportWithChooser(u"png"_s);
}

BaseChartView::ExportResult BaseChartView::saveAsPDF()
{
    return exportWithChooser(u"pdf"_s);
}

BaseChartView::ExportResult BaseChartView::exportWithChooser(const QString &fileType)
{
    const QString path = chooseFile(window(), fileType);
    if (path.isEmpty())
        return ExportResult::Cancelled;
    // Any type other than "pdf" is written as PNG.
    const ExportResult result = fileType == u"pdf"_s ? writePDFToFile(path) : writePNGToFile(path);
    // A cancelled choice passes silently, like a successful write.
    if (result == ExportResult::WriteFailed || result == ExportResult::EmptyChart) {
        EditingAlert::Request request;
        request.message =
            localizedString(result == ExportResult::EmptyChart ? u"_BaseChartView_ExportEmptyChartMessage"_s
                                                               : u"_BaseChartView_ExportFailedMessage"_s)
                .replace(u"%@"_s, path);
        request.informative = localizedString(u"_BaseChartView_ExportFailedInformative"_s);
        request.buttons = {localizedString(u"_Common_OKButton"_s)};
        EditingAlert::run(window(), request);
    }
    return result;
}

BaseChartView::ExportResult BaseChartView::writePNGToFile(const QString &path)
{
    if (!drawplane() || drawplane()->objects().empty())
        return ExportResult::EmptyChart;
    return writeFile(path, drawplane()->pngData());
}

BaseChartView::ExportResult BaseChartView::writePDFToFile(const QString &path)
{
    if (!drawplane() || drawplane()->objects().empty())
        return ExportResult::EmptyChart;
    // The flag is up only while pdfData runs, so drawing to the screen gets no white ground from
    // here.
    m_currentlySavingAsPDF = true;
    const QByteArray pdf = pdfData();
    m_currentlySavingAsPDF = false;
    return writeFile(path, pdf);
}

BaseChartView::ExportResult BaseChartView::writeFile(const QString &path, const QByteArray &data)
{
    if (data.isEmpty())
        return ExportResult::WriteFailed;
    // QSaveFile writes to a temporary file and replaces the target at commit. Returning earlier
    // discards the temporary file, so an existing export survives a failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return ExportResult::WriteFailed;
    return ExportResult::Written;
}

void BaseChartView::drawRect(QPainter &painter, const QRectF &rect)
{
    // An unset preference reads as 0 and so gives the white ground, which has to be filled before
    // the base class draws over it.
    if (m_currentlySavingAsPDF &&
        UserDefaults::standard().value(u"exportPDFsWithTransparentBackground"_s).toInt() == 0)
        painter.fillRect(rect, Qt::white);
    GraphicsView::drawRect(painter, rect);
}
