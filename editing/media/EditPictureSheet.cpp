/*
 * Lets the user crop a picture and adjust four filters, then hands the result to a delegate. The
 * sheet finds the widgets of the built nib by object name, converts slider positions into filter
 * values and passes them to the view. The view keeps the crop in picture pixels counted from the
 * lower-left corner, and converts to and from screen points for painting and dragging. On screen
 * it filters a scaled copy that is cached; on commit it filters the full-size pixels of the crop.
 */
#include "editing/media/EditPictureSheet.h"

#include "app/ui/ChartOptionWidget.h"
#include "auxiliary/NibRegistry.h"
#include "drawing/BezierPathAdditions.h"
#include "drawing/GraphicsUtilities.h"
#include "editing/media/MediaEditing.h"
#include "editing/media/MediaEditingUtilities.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

const QString editPictureNib = u"EditPictureSheet.nib"_s;
// Measured in picture pixels, not in points on the screen.
constexpr double minimumCrop = 32;

// Origin and size are rounded up separately, so the right edge can move further than one point: x
// 10.2 and width 20.3 become 11 and 21, which moves the edge from 30.5 to 32.
QRectF ceiled(const QRectF &rect)
{
    return {std::ceil(rect.x()), std::ceil(rect.y()), std::ceil(rect.width()), std::ceil(rect.height())};
}

QSlider *slider(QWidget *parent, const QString &name, int minimum, int maximum, int start)
{
    auto *made = new QSlider(Qt::Horizontal, parent);
    made->setObjectName(name);
    made->setRange(minimum, maximum);
    made->setValue(start);
    made->setMinimumWidth(180);
    return made;
}

// Content, filter options and button bar are siblings under one holder, so a single pointer
// carries them. The object names must match those that nibDidLoad looks up, or the outlets stay
// unconnected.
QWidget *buildEditPictureNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(u"contentView"_s);
    content->resize(640, 480);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new EditPictureView(content);
    view->setObjectName(u"editPictureView"_s);
    layout->addWidget(view);

    // The sliders live in the floating widget; their start values are the filters' identity.
    auto *filters = new QWidget(holder);
    filters->setObjectName(u"viewForFilterOptionsWidget"_s);
    filters->hide();
    auto *form = new QFormLayout(filters);
    form->addRow(MediaEditing::string("_EditPictureSheet_HueLabel"),
                 slider(filters, u"filterHueSlider"_s, -180, 180, 0));
    form->addRow(MediaEditing::string("_EditPictureSheet_BrightnessLabel"),
                 slider(filters, u"filterBrightnessSlider"_s, -200, 200, 0));
    form->addRow(MediaEditing::string("_EditPictureSheet_SharpnessLabel"),
                 slider(filters, u"filterSharpnessSlider"_s, 0, 200, 0));
    form->addRow(MediaEditing::string("_EditPictureSheet_NoiseReductionLabel"),
                 slider(filters, u"filterNoiseReductionSlider"_s, 0, 100, 0));
    // No parent layout sizes this widget, so it takes the size of its form here.
    filters->adjustSize();

    auto *bar = new QWidget(holder);
    bar->setObjectName(u"bottomBarContentView"_s);
    bar->resize(640, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    const auto button = [bar](const char *name, const char *key) {
        auto *added = new QPushButton(MediaEditing::string(key), bar);
        added->setObjectName(QString::fromLatin1(name));
        return added;
    };
    barLayout->addWidget(button("filterButton", "_EditPictureSheet_FilterButton"));
    barLayout->addStretch(1);
    barLayout->addWidget(button("cancelButton", "_EditPictureSheet_CancelButton"));
    QPushButton *apply = button("commitButton", "_EditPictureSheet_CommitButton");
    apply->setDefault(true);
    barLayout->addWidget(apply);
    return holder;
}

} // namespace

// The view.

EditPictureView::EditPictureView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(200, 200);
    // Twenty ticks a second move the dashes; setImage runs the timer only while there is a
    // picture.
    m_redrawTimer.setInterval(50);
    connect(&m_redrawTimer, &QTimer::timeout, this, &EditPictureView::redraw);
}

EditPictureView::~EditPictureView() = default;

// A null image stops the animation and empties the view. The crop goes back to the whole of a new
// picture, while the filter values stay as they were.
void EditPictureView::setImage(const QImage &image)
{
    m_redrawTimer.stop();
    m_image = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32);
    // filteredImage compares only sizes, so without this a new picture shown at the same size
    // would keep the old preview.
    m_previewSource = QImage();
    m_previewValid = false;
    if (!m_image.isNull()) {
        m_redrawTimer.start();
        m_rectToCrop = QRectF(0, 0, m_image.width(), m_image.height());
    }
    update();
}

void EditPictureView::filtersChanged()
{
    // Marks the preview stale without computing it. The filters run at the next paint, so several
    // setters called in a row cost one run.
    m_previewValid = false;
    update();
}

void EditPictureView::setHueAngle(double angle)
{
    m_filters.hueAngle = angle;
    filtersChanged();
}

void EditPictureView::setBrightness(double power)
{
    m_filters.brightness = power;
    filtersChanged();
}

void EditPictureView::setSharpness(double sharpness)
{
    m_filters.sharpness = sharpness;
    filtersChanged();
}

void EditPictureView::setNoiseReduction(double level)
{
    m_filters.noiseReduction = level;
    filtersChanged();
}

void EditPictureView::setRectToCrop(const QRectF &rect)
{
    if (m_image.isNull())
        return;
    const QRectF whole(0, 0, m_image.width(), m_image.height());
    // The crop is clipped to the picture; a rectangle wholly outside leaves it empty.
    m_rectToCrop = rect.intersected(whole);
    update();
}

QRectF EditPictureView::rectForImage() const
{
    if (m_image.isNull())
        return {};
    // The margin of 20 points leaves room for the corner squares of rectForSector, which reach 16
    // points beyond the crop.
    return GraphicsUtilities::fittedRectInBounds(QRectF(rect()).adjusted(20, 20, -20, -20),
                                                 QSizeF(m_image.size()));
}

double EditPictureView::imageScaling() const
{
    // Screen points for one picture pixel; the same factor serves both axes.
    return m_image.isNull() ? 0.0 : rectForImage().width() / m_image.width();
}

// With a scale of 0.5, the picture's bottom at 440 and a crop of y 100 and height 200, the top
// edge lies at 440 - 0.5 * 300 = 290 and the bottom edge at 390.
QRectF EditPictureView::cropRectOnScreen() const
{
    const QRectF I = rectForImage();
    const double s = imageScaling();
    // The crop counts from the picture's lower-left corner; the view's y goes downward.
    return {I.x() + s * m_rectToCrop.x(), I.bottom() - s * (m_rectToCrop.y() + m_rectToCrop.height()),
            s * m_rectToCrop.width(), s * m_rectToCrop.height()};
}

// Sectors 0 to 3 run counter-clockwise from the lower-left corner. The corners array in
// mousePressEvent has to keep the same order.
QRectF EditPictureView::rectForSector(int sector) const
{
    const QRectF C = cropRectOnScreen();
    QPointF corner;
    switch (sector) {
    case 0:
        corner = C.bottomLeft();
        break;
    case 1:
        corner = C.bottomRight();
        break;
    case 2:
        corner = C.topRight();
        break;
    case 3:
        corner = C.topLeft();
        break;
    default:
        return {-17, -17, 32, 32};
    }
    return {corner.x() - 16, corner.y() - 16, 32, 32};
}

// Two cached stages: the scaled copy is renewed when the shown size changes, the filtered one also
// when a filter value changes. Moving the crop touches neither, so dragging does not filter again.
QImage EditPictureView::filteredImage() const
{
    if (m_image.isNull())
        return {};
    const QRectF I = rectForImage();
    // A very narrow picture could round to zero points, so each side keeps at least one.
    const QSize shown(std::max(1, int(std::lround(I.width()))), std::max(1, int(std::lround(I.height()))));
    if (m_previewSource.size() != shown) {
        m_previewSource = shown == m_image.size()
                              ? m_image
                              : m_image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_previewValid = false;
    }
    if (!m_previewValid) {
        m_preview = PictureFilters::apply(m_previewSource, m_filters);
        m_previewValid = true;
        ++m_previewComputations;
    }
    return m_preview;
}

QImage EditPictureView::croppedImage() const
{
    if (m_image.isNull())
        return {};
    // Whole pixels of the crop in Qt's rows (counted from the top).
    const int width = std::max(1, int(std::lround(m_rectToCrop.width())));
    const int height = std::max(1, int(std::lround(m_rectToCrop.height())));
    const int x = std::clamp(int(std::lround(m_rectToCrop.x())), 0, m_image.width() - 1);
    // Turns the upward y into a row counted from the top: in a picture 800 high, a crop with y 100
    // and height 200 starts at row 800 - 100 - 200 = 500.
    const int top = std::clamp(int(std::lround(m_image.height() - m_rectToCrop.y() - m_rectToCrop.height())),
                               0, m_image.height() - 1);
    const QRect crop = QRect(x, top, width, height).intersected(m_image.rect());
    if (m_filters.isIdentity())
        return m_image.copy(crop);
    // The neighbourhood filters see one pixel beyond the crop, as if the whole were filtered.
    const QRect margin = crop.adjusted(-1, -1, 1, 1).intersected(m_image.rect());
    const QImage filtered = PictureFilters::apply(m_image.copy(margin), m_filters);
    // Cuts the margin off again. A crop starting at x 10 has its margin at 9 and so an offset of
    // 1; at the picture's left edge there is no margin and the offset is 0.
    return filtered.copy(crop.translated(-margin.topLeft()));
}

void EditPictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPainterPath bounds;
    bounds.addRect(rect());
    BezierPathAdditions::fillPath(painter, bounds, QColor::fromRgbF(0.6f, 0.6f, 0.6f), Qt::white);
    if (m_image.isNull())
        return;
    const QRectF I = rectForImage();
    painter.drawImage(I.topLeft(), filteredImage());

    // The crop, every coordinate rounded up to a whole point.
    const QRectF C = ceiled(cropRectOnScreen());
    const double right = C.x() + C.width();
    const double bottom = C.y() + C.height();
    const QRectF B = rect();
    const QColor dark(0, 0, 0, 140);
    // The strips above and below take the full width, those at the sides only the crop's height.
    // They must not overlap, because the half-transparent colour would darken twice there.
    painter.fillRect(QRectF(0, 0, B.width(), C.y()), dark);
    painter.fillRect(QRectF(0, bottom, B.width(), B.height() - bottom), dark);
    painter.fillRect(QRectF(0, C.y(), C.x(), C.height()), dark);
    painter.fillRect(QRectF(right, C.y(), B.width() - right, C.height()), dark);

    // Marching dashes of 8 on, 8 off at a line width of 3, moving one point per tick.
    QPen pen(QColor(0, 0, 0, 100), 3);
    // Qt counts dash pattern and offset in pen widths, hence the divisions by 3.
    pen.setDashPattern({8.0 / 3.0, 8.0 / 3.0});
    pen.setDashOffset(m_selectionPhase / 3.0);
    painter.setPen(pen);
    // The dark outline, shifted by 2, is drawn first so that the white one lies on top of it.
    painter.drawRect(C.translated(2, 2));
    pen.setColor(Qt::white);
    painter.setPen(pen);
    painter.drawRect(C);
    for (const QPointF &corner : {C.bottomLeft(), C.topLeft(), C.topRight(), C.bottomRight()})
        MediaEditingUtilities::drawHandleAtPoint(painter,
                                                 QPointF(std::ceil(corner.x()), std::ceil(corner.y())));
}

// Rounded as in paintEvent, so that the area fits the outline actually drawn; the 10 points take
// in the pen's width and the shifted dark line.
QRectF EditPictureView::outlineInvalidationRect() const
{
    return ceiled(cropRectOnScreen()).adjusted(-10, -10, 10, 10);
}

void EditPictureView::redraw()
{
    ++m_selectionPhase;
    // Only the outline's band moves; the preview is not filtered again.
    const QRect outer = outlineInvalidationRect().toAlignedRect();
    // The inner rectangle lies 10 points inside the crop: a crop 100 wide gives 120 outside and 80
    // inside. At 20 points or less nothing valid remains, and the whole outer rectangle is
    // repainted.
    const QRect inner = outer.adjusted(20, 20, -20, -20);
    QRegion band(outer);
    if (inner.isValid())
        band -= QRegion(inner);
    update(band);
}

void EditPictureView::mousePressEvent(QMouseEvent *event)
{
    // Cleared first, so that a press that hits nothing cannot continue an earlier drag.
    m_clickedSector = -1;
    if (m_image.isNull() || event->button() != Qt::LeftButton)
        return;
    const QPointF p = event->position();
    const QRectF I = rectForImage();
    const double s = imageScaling();
    // The inverse of cropRectOnScreen: from screen points to picture pixels with y upward.
    const QPointF pixel((p.x() - I.x()) / s, (I.bottom() - p.y()) / s);
    const QRectF r = m_rectToCrop;
    const QPointF corners[4] = {{r.x(), r.y()},
                                {r.x() + r.width(), r.y()},
                                {r.x() + r.width(), r.y() + r.height()},
                                {r.x(), r.y() + r.height()}};
    // The corners are tested before the inside because their squares overlap it. Where squares of
    // a small crop overlap each other, the lowest sector wins.
    for (int sector = 0; sector < 4; ++sector) {
        if (rectForSector(sector).contains(p)) {
            m_clickedSector = sector;
            // Remembers how far from the corner the press was, so that the corner does not jump to
            // the pointer on the first move.
            m_clickDelta = pixel - corners[sector];
            return;
        }
    }
    if (cropRectOnScreen().contains(p)) {
        m_clickedSector = MediaEditingUtilities::moveSector;
        // With y upward, topLeft() is simply the rectangle's origin, which is the lower-left
        // corner in the picture.
        m_clickDelta = pixel - r.topLeft();
    }
}

void EditPictureView::mouseMoveEvent(QMouseEvent *event)
{
    // The held button is checked as well, so a move after a missed release changes nothing.
    if (m_clickedSector < 0 || m_image.isNull() || !(event->buttons() & Qt::LeftButton))
        return;
    const QRectF I = rectForImage();
    const double s = imageScaling();
    if (s <= 0)
        return;
    const QPointF p = event->position();
    const QPointF q = QPointF((p.x() - I.x()) / s, (I.bottom() - p.y()) / s) - m_clickDelta;
    // A picture smaller than the minimum crop keeps its whole size.
    const double minimum = std::min({minimumCrop, double(m_image.width()), double(m_image.height())});
    m_rectToCrop = MediaEditingUtilities::dragRect(m_rectToCrop, m_clickedSector, q, m_image.width(),
                                                   m_image.height(), minimum);
    update();
}

void EditPictureView::mouseReleaseEvent(QMouseEvent *)
{
    m_clickedSector = -1;
}

// The sheet.

EditPictureSheet::EditPictureSheet(QImage imageToEdit) : m_imageToEdit(std::move(imageToEdit))
{
    // Registered in the constructor so that the name returned by nibName() can be resolved when
    // the sheet loads; later sheets find it already there.
    NibRegistry::registerNibIfAbsent(editPictureNib, buildEditPictureNib);
}

EditPictureSheet::~EditPictureSheet()
{
    if (m_filterOptionsWidget)
        m_filterOptionsWidget->close();
    delete m_filterOptionsWidget;
    // The null image stops the view's timer, in case the view outlives the sheet.
    if (m_editPictureView)
        m_editPictureView->setImage(QImage());
}

QString EditPictureSheet::nibName() const
{
    return editPictureNib;
}

QString EditPictureSheet::titleForHeader() const
{
    return MediaEditing::string("_EditPictureSheet_HeaderTitle");
}

// Degrees to radians: a slider at 90 gives about 1.571.
double EditPictureSheet::hueForSlider(int value)
{
    return value * std::numbers::pi / 180.0;
}

// The scale is exponential, so equal steps multiply equally: 100 doubles, -100 halves, and the
// ends at -200 and 200 give 0.25 and 4.
double EditPictureSheet::brightnessForSlider(int value)
{
    return std::exp2(value / 100.0); // 0 is exactly 1
}

// The slider's 0 to 200 becomes 0 to 2.
double EditPictureSheet::sharpnessForSlider(int value)
{
    return value / 100.0;
}

// The slider's 0 to 100 becomes 0 to 0.1.
double EditPictureSheet::noiseReductionForSlider(int value)
{
    return value / 1000.0;
}

void EditPictureSheet::nibDidLoad()
{
    m_editPictureView = outlet<EditPictureView>(u"editPictureView"_s);
    m_viewForFilterOptionsWidget = outlet(u"viewForFilterOptionsWidget"_s);
    m_filterHueSlider = outlet<QSlider>(u"filterHueSlider"_s);
    m_filterBrightnessSlider = outlet<QSlider>(u"filterBrightnessSlider"_s);
    m_filterSharpnessSlider = outlet<QSlider>(u"filterSharpnessSlider"_s);
    m_filterNoiseReductionSlider = outlet<QSlider>(u"filterNoiseReductionSlider"_s);
    if (m_viewForFilterOptionsWidget) {
        m_filterOptionsWidget = new ChartOptionWidget(m_viewForFilterOptionsWidget);
        m_filterOptionsWidget->setCustomTitle(MediaEditing::string("_EditPictureSheet_FilterWidgetTitle"));
    }
    // The four sliders share one handler, which reads their current positions itself.
    for (QSlider *slider : {m_filterHueSlider.data(), m_filterBrightnessSlider.data(),
                            m_filterSharpnessSlider.data(), m_filterNoiseReductionSlider.data()}) {
        if (slider)
            connect(slider, &QSlider::valueChanged, this, [this] { filterOptionsChanged(); });
    }
    if (auto *filter = outlet<QPushButton>(u"filterButton"_s))
        connect(filter, &QPushButton::clicked, this, [this, filter] { showFilterOptionsWidget(filter); });
    if (auto *cancel = outlet<QPushButton>(u"cancelButton"_s))
        connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    if (auto *apply = outlet<QPushButton>(u"commitButton"_s))
        connect(apply, &QPushButton::clicked, this, [this] { commit(); });
    // The picture waited in m_imageToEdit until now because the view did not exist before the nib
    // was loaded.
    if (m_editPictureView)
        m_editPictureView->setImage(m_imageToEdit);
}

void EditPictureSheet::close()
{
    // The floating options are closed first, so that they do not stay open after the sheet.
    if (m_filterOptionsWidget && m_filterOptionsWidget->isOpen())
        m_filterOptionsWidget->close();
    BaseSheet::close();
}

void EditPictureSheet::showFilterOptionsWidget(QWidget *sender)
{
    if (m_filterOptionsWidget && sender)
        m_filterOptionsWidget->showAttachedToView(sender, QSize(-1, -1), 0);
}

// Passes on the values of all sliders whichever one moved. The view filters lazily, so this still
// costs one run at the next paint.
void EditPictureSheet::filterOptionsChanged()
{
    if (!m_editPictureView)
        return;
    if (m_filterBrightnessSlider)
        m_editPictureView->setBrightness(brightnessForSlider(m_filterBrightnessSlider->value()));
    if (m_filterHueSlider)
        m_editPictureView->setHueAngle(hueForSlider(m_filterHueSlider->value()));
    if (m_filterSharpnessSlider)
        m_editPictureView->setSharpness(sharpnessForSlider(m_filterSharpnessSlider->value()));
    if (m_filterNoiseReductionSlider)
        m_editPictureView->setNoiseReduction(noiseReductionForSlider(m_filterNoiseReductionSlider->value()));
}

// The delegate gets the new picture before the sheet closes. When nothing was altered or the
// result is null it is not called, and the sheet closes just as on cancel.
void EditPictureSheet::commit()
{
    if (m_editPictureView && m_editPictureView->pictureHasBeenAltered() && m_delegate) {
        const QImage edited = m_editPictureView->croppedImage();
        if (!edited.isNull())
            m_delegate(edited);
    }
    close();
}
