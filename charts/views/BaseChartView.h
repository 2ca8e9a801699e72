#pragma once
// The canvas of a chart: the drawing library's view with export of the chart as a PNG picture or a
// PDF document to a file the user chooses. The file chooser is a seam (tests answer it); the file
// is written whole or not at all, and a failed write is reported to the user.

#include "drawing/views/GraphicsView.h"

#include <functional>

class BaseChartView : public GraphicsView {
    Q_OBJECT
public:
    // Asks for the file of an export of that type ("png", "pdf"); an empty answer cancels.
    using SaveChooser = std::function<QString(QWidget *window, const QString &fileType)>;
    // An empty chooser puts the save dialog back.
    static void setSaveChooser(SaveChooser chooser);

    enum class ExportResult { Written, Cancelled, EmptyChart, WriteFailed };

    explicit BaseChartView(Drawplane *layer, QWidget *parent = nullptr);

    // The PNG and PDF buttons of the chart panes.
    ExportResult saveAsPNG();
    ExportResult saveAsPDF();
    // The same to a known file, without asking and without an alert.
    ExportResult writePNGToFile(const QString &path);
    ExportResult writePDFToFile(const QString &path);

    bool currentlySavingAsPDF() const { return m_currentlySavingAsPDF; }
    // White under the PDF's drawing unless "exportPDFsWithTransparentBackground" is set.
    void drawRect(QPainter &painter, const QRectF &rect) override;

private:
    ExportResult exportWithChooser(const QString &fileType);
    static ExportResult writeFile(const QString &path, const QByteArray &data);

    bool m_currentlySavingAsPDF = false;
};
