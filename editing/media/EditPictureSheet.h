#pragma once
// The picture editing sheet: crops a picture and adjusts its hue, brightness, sharpness and noise
// through four sliders in a floating widget, and hands the cropped, filtered picture to its
// delegate on Apply. Closing it any other way delivers nothing.
//
// EditPictureView shows the picture fitted into its bounds (never enlarged) with the filters
// applied to a preview at the size shown, darkens what lies outside the crop rectangle and draws
// the rectangle with marching dashes and four corner handles; the full-size picture is filtered
// once, on commit. The crop rectangle is in picture pixels from the lower-left corner.

#include "app/ui/BaseSheet.h"
#include "app/ui/ChartOptionWidget.h"
#include "editing/media/PictureFilters.h"

#include <QImage>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <functional>

class EditPictureView final : public QWidget {
    Q_OBJECT
public:
    explicit EditPictureView(QWidget *parent = nullptr);
    ~EditPictureView() override;

    // A null image stops the outline animation and shows nothing. The filter values stay.
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

    void setHueAngle(double angle);
    void setBrightness(double power);
    void setSharpness(double sharpness);
    void setNoiseReduction(double level);
    const PictureFilterValues &filterValues() const { return m_filters; }

    QRectF rectToCrop() const { return m_rectToCrop; }
    void setRectToCrop(const QRectF &rect);
    // The crop of the full-size picture through the filters, at the crop's pixel size.
    QImage croppedImage() const;
    bool pictureHasBeenAltered() const { return true; }
    // The preview of the filtered picture at the size shown (made when values or size change).
    QImage filteredImage() const;

    // Geometry in view points (Qt's y downward).
    QRectF rectForImage() const;
    double imageScaling() const;
    QRectF cropRectOnScreen() const;
    QRectF rectForSector(int sector) const;

    int selectionPhase() const { return m_selectionPhase; }
    int clickedSector() const { return m_clickedSector; }
    bool isAnimating() const { return m_redrawTimer.isActive(); }
    // One step of the outline animation (the timer's action).
    void redraw();
    // How many times the preview was computed: a test sees that a tick does not filter.
    int previewComputations() const { return m_previewComputations; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF outlineInvalidationRect() const;
    void filtersChanged();

    QTimer m_redrawTimer;
    int m_selectionPhase = 0;
    int m_clickedSector = -1;
    QPointF m_clickDelta; // in picture pixels
    QImage m_image;
    QRectF m_rectToCrop;
    PictureFilterValues m_filters;
    mutable QImage m_previewSource; // the picture at the size shown
    mutable QImage m_preview;       // m_previewSource through the filters
    mutable bool m_previewValid = false;
    mutable int m_previewComputations = 0;
};

class EditPictureSheet final : public BaseSheet {
    Q_OBJECT
public:
    // What receives the edited picture; an empty function answers nothing.
    using Delegate = std::function<void(const QImage &picture)>;

    explicit EditPictureSheet(QImage imageToEdit);
    ~EditPictureSheet() override;

    QString nibName() const override;
    void nibDidLoad() override;
    QString titleForHeader() const override;
    int headerStyle() const override { return 1; }
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {400, 400}; }

    // Also closes the filter widget.
    void close() override;

    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }

    // Shows the sliders beside the sender; nothing without them.
    void showFilterOptionsWidget(QWidget *sender);
    // The sliders' values into the view: brightness, hue, sharpness, noise reduction.
    void filterOptionsChanged();
    // Hands the cropped, filtered picture to the delegate, then closes.
    void commit();

    EditPictureView *editPictureView() const { return m_editPictureView; }
    ChartOptionWidget *filterOptionsWidget() const { return m_filterOptionsWidget; }
    QSlider *filterHueSlider() const { return m_filterHueSlider; }
    QSlider *filterBrightnessSlider() const { return m_filterBrightnessSlider; }
    QSlider *filterSharpnessSlider() const { return m_filterSharpnessSlider; }
    QSlider *filterNoiseReductionSlider() const { return m_filterNoiseReductionSlider; }

    // The sliders' integer steps and the filter values they stand for.
    static double hueForSlider(int value);
    static double brightnessForSlider(int value);
    static double sharpnessForSlider(int value);
    static double noiseReductionForSlider(int value);

private:
    QImage m_imageToEdit;
    Delegate m_delegate;
    QPointer<ChartOptionWidget> m_filterOptionsWidget;
    QPointer<EditPictureView> m_editPictureView;
    QPointer<QWidget> m_viewForFilterOptionsWidget;
    QPointer<QSlider> m_filterHueSlider;
    QPointer<QSlider> m_filterBrightnessSlider;
    QPointer<QSlider> m_filterSharpnessSlider;
    QPointer<QSlider> m_filterNoiseReductionSlider;
};
