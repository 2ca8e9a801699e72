/*
 * Holds what the charts share: the layer with the chart's objects, the view that shows it, the
 * zoom, and the rebuild after a change of settings. Changes go through setNeedsRebuild(), which
 * gathers them into one rebuild() on a later turn of the event loop; here that only empties the
 * layer, and a derived class fills it. The zoom is kept in the setting, the slider and the view,
 * and m_settingZoom stops them from answering each other. Editing hands the layer to an editor,
 * while saving passes it to a saved chart.
 */
#include "charts/views/BaseChartFunctionPaneController.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/EventSelectorView.h"
#include "app/panes/FontSelectorView.h"
#include "app/panes/PaneDocument.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/ChartOptionWidget.h"
#include "app/ui/CustomSaveSheetController.h"
#include "charts/views/ChartBox.h"
#include "charts/views/ChartEditorWindowController.h"
#include "charts/views/ChartView.h"
#include "drawing/objects/Drawplane.h"
#include "model/Event.h"
#include "model/FunctionPaneDescription.h"
#include "model/SavedChart.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString scalingFactorKey = u"scalingFactor"_s;
const QString themeKey = u"theme"_s;

ButtonBarButton *barButton(const char *image, const char *toolTipKey, std::function<void()> action, int width)
{
    auto *button = new ButtonBarButton(Images::imageNamed(QString::fromLatin1(image)), QString(),
                                       std::move(action), width);
    button->setToolTip(localizedString(QString::fromLatin1(toolTipKey)));
    // The object name is the image's name up to the first dot, so "SizeToFitButton.png" gives
    // "SizeToFitButton".
    button->setObjectName(QString::fromLatin1(image).section(u'.', 0, 0));
    return button;
}

QLabel *iconView(const char *image)
{
    auto *label = new QLabel;
    label->setFixedSize(16, 16);
    label->setPixmap(QPixmap::fromImage(Images::imageNamed(QString::fromLatin1(image), QSize(16, 16))));
    return label;
}

} // namespace

BaseChartFunctionPaneController::BaseChartFunctionPaneController(
    std::shared_ptr<FunctionPaneDescription> description)
    : BaseOptionsAndFontsFunctionPaneController(std::move(description)),
      m_drawplane(std::make_unique<Drawplane>())
{
}

// The layer is a member and is destroyed only after this body has run, which is why the view is
// deleted by hand here. When the view is already gone, the delete does nothing.
BaseChartFunctionPaneController::~BaseChartFunctionPaneController()
{
    // The view leaves the layer before the layer goes.
    delete m_graphicsView.data();
}

std::unique_ptr<ChartView> BaseChartFunctionPaneController::makeChartView(Drawplane *layer)
{
    return std::make_unique<ChartView>(layer);
}

QWidget *BaseChartFunctionPaneController::buildInterface(const QString &)
{
    std::unique_ptr<ChartView> view = makeChartView(m_drawplane.get());
    view->setNeverSmallerSizeThanEnclosingScrollView(true);
    view->setObjectName(u"chartView"_s);
    connect(view.get(), &GraphicsView::scalingFactorChanged, this,
            [this](qreal percent) { scalingFactorChanged(percent); });
    // The local pointer owns the view until release() hands it to the caller; the member is kept
    // beside it for the later calls that zoom, fit or export.
    m_graphicsView = view.get();
    if (QWidget *options = buildOptionsView())
        setOptionsViewSizedToFit(options, view.get());
    m_zoomSliderChangedSinceLastSizeToFit = false;
    return view.release();
}

QWidget *BaseChartFunctionPaneController::mainContentView() const
{
    return m_graphicsView;
}

QWidget *BaseChartFunctionPaneController::viewForPrinting() const
{
    return m_graphicsView;
}

QVariant BaseChartFunctionPaneController::defaultValueForKey(const QString &key) const
{
    // The zoom is a percentage, so 100 is the natural size.
    if (key == scalingFactorKey)
        return 100.0;
    if (key == u"precision"_s)
        return 0.5;
    if (key == themeKey)
        return 0;
    return BaseOptionsAndFontsFunctionPaneController::defaultValueForKey(key);
}

void BaseChartFunctionPaneController::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    BaseOptionsAndFontsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
    // The cached attributes must go before the rebuild, or the new boxes would still be written in
    // the old font.
    if (key == u"baseFontData"_s)
        resetCachedFontAttributes();
    // The zoom changes how the view shows the objects and not the objects themselves, so moving
    // the slider does not build the chart again.
    if (key != scalingFactorKey)
        setNeedsRebuild();
}

void BaseChartFunctionPaneController::eventSelectorChanged()
{
    setNeedsRebuild();
}

void BaseChartFunctionPaneController::rebuild()
{
    // Cleared first, so a direct call also settles a rebuild that is still waiting: its timer
    // finds the flag false and does nothing. A change made while the chart is being built sets the
    // flag again and gets a rebuild of its own.
    m_rebuildPending = false;
    ++m_rebuildCount;
    // The names are kept for one rebuild only, so a type name changed in between shows up the next
    // time.
    m_eventTypeNames.clear();
    m_drawplane->removeAllObjects();
}

QString BaseChartFunctionPaneController::spanOpeningForStyle(int style, const QFont &font)
{
    // A style outside the table still gets its tag, made afresh on each call. The negative case is
    // tested first, because the cast would turn it into a huge index.
    if (style < 0 || size_t(style) >= m_spanOpenings.size())
        return ChartBox::spanOpening(font);
    std::optional<SpanOpening> &kept = m_spanOpenings[size_t(style)];
    // A kept tag is good only for the font it was made from. A new font for the style replaces the
    // entry, so the table needs no clearing when fonts change.
    if (!kept || kept->font != font)
        kept = SpanOpening{font, ChartBox::spanOpening(font)};
    return kept->tag;
}

QString BaseChartFunctionPaneController::localizedEventTypeString(const Event &event)
{
    const QString key = event.eventKey();
    auto found = m_eventTypeNames.constFind(key);
    // Events with the same key share one name, taken from the first such event met since the last
    // rebuild began.
    if (found == m_eventTypeNames.constEnd())
        found = m_eventTypeNames.insert(key, event.localizedEventTypeString());
    return *found;
}

void BaseChartFunctionPaneController::setNeedsRebuild()
{
    // Several settings changed in one go start a single timer, and the chart is built once with
    // all of them. The timer belongs to this object, so it does not fire after the pane is gone.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuild();
    });
}

void BaseChartFunctionPaneController::nibDidLoad()
{
    BaseOptionsAndFontsFunctionPaneController::nibDidLoad();
    if (m_themeSelectionPopUp)
        buildThemePopUp(m_themeSelectionPopUp);
    // The chart must exist before the fit at the end, which measures the objects in the layer.
    rebuild();
    if (m_zoomSlider) {
        // Showing the stored zoom must not look like a move by the user. Otherwise
        // zoomSliderChanged() would mark the zoom as chosen, and resizing the pane would no longer
        // fit the chart.
        const QSignalBlocker blocker(m_zoomSlider);
        m_zoomSlider->setValue(qRound(valueForKey(scalingFactorKey).toDouble()));
    }
    // Registered as on by the program; unset counts as on.
    const QVariant alwaysFit = UserDefaults::standard().value(u"alwaysSizeToFitCharts"_s);
    if (!alwaysFit.isValid() || alwaysFit.toInt() != 0)
        sizeToFit();
}

void BaseChartFunctionPaneController::contentViewDidAddToSuperView()
{
    BaseOptionsAndFontsFunctionPaneController::contentViewDidAddToSuperView();
    QScrollArea *area = scrollContainerView();
    if (!area)
        return;
    // The view sizes itself to the chart; the pane's scroll view must not stretch it.
    area->setWidgetResizable(false);
    area->installEventFilter(this);
    m_followedScrollView = area;
    // The event filter reports only later resizes, so the view is told of its new surroundings
    // once by hand.
    if (m_graphicsView)
        m_graphicsView->scrollViewFrameChanged();
}

void BaseChartFunctionPaneController::contentViewWillBeRemovedFromSuperView()
{
    // Takes back both changes made to the scroll area when the pane was added. The pointer is
    // cleared afterwards, so eventFilter() no longer matches that area.
    if (m_followedScrollView) {
        m_followedScrollView->removeEventFilter(this);
        if (auto *area = qobject_cast<QScrollArea *>(m_followedScrollView.data()))
            area->setWidgetResizable(true);
    }
    m_followedScrollView = nullptr;
    BaseOptionsAndFontsFunctionPaneController::contentViewWillBeRemovedFromSuperView();
}

bool BaseChartFunctionPaneController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the scroll area has handled it, so the fit is put off to a
    // later turn of the event loop. The event itself is passed on and not swallowed.
    if (watched == m_followedScrollView && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { scrollViewFrameChanged(); });
    return BaseOptionsAndFontsFunctionPaneController::eventFilter(watched, event);
}

void BaseChartFunctionPaneController::populateBottomButtonBar(ButtonBar *bar)
{
    BaseOptionsAndFontsFunctionPaneController::populateBottomButtonBar(bar);
    if (ChartOptionWidget *options = optionWidget())
        options->setCustomTitle(chartDisplayName());
    m_editGraphicsButton = barButton(
        "EditGraphicsButton.png", "_BaseChartFunctionPaneController_EditGraphicsButtonToolTip",
        [this] { editGraphics(); }, 24);
    bar->addView(m_editGraphicsButton, true, false);
    m_saveGraphicsButton = barButton(
        "SaveToHardDiskButton.png", "_BaseChartFunctionPaneController_SaveGraphicsButtonToolTip",
        [this] { saveGraphics(); }, 24);
    bar->addView(m_saveGraphicsButton, true, false);
    bar->addEmtpySpace(30, true);
    bar->addView(iconView("ZoomLargerIcon.png"), false, true);
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(u"zoomSlider"_s);
    slider->setFixedSize(150, 20);
    // The slider works in whole percents within the view's zoom limits. As sizeToFit() goes
    // through the slider too, the same limits hold for a fitted zoom.
    slider->setRange(int(ChartView::minimumZoom), int(ChartView::maximumZoom));
    slider->setTracking(true);
    // Set before the connection is made, so that filling the bar neither stores a zoom nor marks
    // it as chosen by the user.
    slider->setValue(qRound(valueForKey(scalingFactorKey).toDouble()));
    slider->setToolTip(localizedString(u"_BaseChartFunctionPaneController_ZoomSliderToolTip"_s));
    connect(slider, &QSlider::valueChanged, this, [this] { zoomSliderChanged(); });
    m_zoomSlider = slider;
    bar->addView(slider, false, true);
    bar->addView(iconView("ZoomSmallerIcon.png"), false, true);
    bar->addEmtpySpace(30, true);
    m_sizeToFitButton = barButton(
        "SizeToFitButton.png", "_BaseChartFunctionPaneController_SizeToFitButtonToolTip",
        [this] { sizeToFit(); }, 24);
    bar->addView(m_sizeToFitButton, true, true);
    bar->addEmtpySpace(30, false);
    m_saveAsPNGButton = barButton(
        "SaveAsPNGIcon.png", "_BaseChartFunctionPaneController_SaveAsPNGButtonToolTip",
        [this] {
            if (m_graphicsView)
                m_graphicsView->saveAsPNG();
        },
        20);
    bar->addView(m_saveAsPNGButton, true, false);
    m_saveAsPDFButton = barButton(
        "SaveAsPDFIcon.png", "_BaseChartFunctionPaneController_SaveAsPDFButtonToolTip",
        [this] {
            if (m_graphicsView)
                m_graphicsView->saveAsPDF();
        },
        20);
    bar->addView(m_saveAsPDFButton, true, false);
}

QSpinBox *BaseChartFunctionPaneController::addOptionSpinBox(QFormLayout *form, const QString &key,
                                                            const QString &titleKey, int minimum, int maximum)
{
    auto *box = new QSpinBox;
    box->setObjectName(key);
    box->setRange(minimum, maximum);
    // A stored value outside the range is shown as the nearest limit but not written back, as the
    // connection follows after. With a range of 0 to 200, a stored 500 shows as 200 and stays 500
    // until the user changes the box.
    box->setValue(std::clamp(valueForKey(key).toInt(), minimum, maximum));
    connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { setValueForKey(value, key); });
    form->addRow(localizedString(titleKey), box);
    return box;
}

QCheckBox *BaseChartFunctionPaneController::addOptionCheckBox(QFormLayout *form, const QString &key,
                                                              const QString &titleKey)
{
    auto *box = new QCheckBox(localizedString(titleKey));
    box->setObjectName(key);
    // Read as a number, so a stored true and a stored 1 both check the box, and an unset value
    // that converts to 0 leaves it unchecked.
    box->setChecked(valueForKey(key).toInt() != 0);
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setValueForKey(on, key); });
    form->addRow(box);
    return box;
}

void BaseChartFunctionPaneController::addThemePopUp(QFormLayout *form)
{
    auto *theme = new QComboBox;
    theme->setObjectName(themeKey);
    form->addRow(localizedString(u"_BaseChartFunctionPaneController_ThemeLabel"_s), theme);
    buildThemePopUp(theme);
}

void BaseChartFunctionPaneController::addFontAndEventSelectors(QFormLayout *form, QBoxLayout *columns)
{
    auto *fonts = new FontSelectorView(this);
    fonts->setObjectName(u"fontSelector"_s);
    // The font's name needs the bubble's whole width.
    form->addRow(new QLabel(localizedString(u"_BaseChartFunctionPaneController_FontLabel"_s)));
    fonts->setMinimumWidth(300);
    form->addRow(fonts);
    setFontSelectorView(fonts);
    auto *events = new EventSelectorView;
    events->setObjectName(u"eventSelector"_s);
    events->setMinimumSize(260, 300);
    columns->addWidget(events, 1);
    setEventSelectorView(events);
}

void BaseChartFunctionPaneController::buildThemePopUp(QComboBox *popUp)
{
    if (!popUp)
        return;
    m_themeSelectionPopUp = popUp;
    // On a second call the pop-up is already connected. Without the blocker, clearing and
    // refilling it would store a theme that the user did not pick and start another rebuild.
    const QSignalBlocker blocker(popUp);
    popUp->clear();
    popUp->addItem(localizedString(u"_BaseChartFunctionPaneController_ThemePopUpStandardColor"_s), 0);
    popUp->addItem(localizedString(u"_BaseChartFunctionPaneController_ThemePopUpGrayscale"_s), 1);
    popUp->addItem(localizedString(u"_BaseChartFunctionPaneController_ThemePopUpBlackAndWhite"_s), 2);
    // The theme is looked up by the item's data. An unknown stored number gives -1 and shows the
    // first entry, while the setting keeps its value.
    const int index = popUp->findData(valueForKey(themeKey).toInt());
    popUp->setCurrentIndex(index < 0 ? 0 : index);
    // Built again when the pane opens: one connection whatever the count.
    disconnect(popUp, &QComboBox::currentIndexChanged, this, nullptr);
    connect(popUp, &QComboBox::currentIndexChanged, this, [this] { themeSelectionPopUpChanged(); });
}

void BaseChartFunctionPaneController::themeSelectionPopUpChanged()
{
    if (m_themeSelectionPopUp)
        setValueForKey(m_themeSelectionPopUp->currentData().toInt(), themeKey);
}

void BaseChartFunctionPaneController::zoomSliderChanged()
{
    // With the flag set, the slider is only following a zoom made in the view, and
    // scalingFactorChanged() stores that value itself.
    if (!m_zoomSlider || m_settingZoom)
        return;
    const double percent = m_zoomSlider->value();
    setValueForKey(percent, scalingFactorKey);
    // Setting the factor makes the view report it back through scalingFactorChanged(); the flag
    // turns that report away, so the zoom is not stored twice.
    m_settingZoom = true;
    if (m_graphicsView)
        m_graphicsView->setScalingFactor(percent);
    m_settingZoom = false;
    // Counts as the user's own zoom, which later resizes respect. sizeToFit() also comes through
    // here and clears the mark again when it is done.
    m_zoomSliderChangedSinceLastSizeToFit = true;
}

void BaseChartFunctionPaneController::scalingFactorChanged(qreal percent)
{
    if (m_settingZoom)
        return;
    // A zoom in the view itself (keys, wheel, clicks, pinch) moves the slider along.
    m_settingZoom = true;
    if (m_zoomSlider)
        m_zoomSlider->setValue(qRound(percent));
    m_settingZoom = false;
    // The exact percentage is stored, while the slider shows it rounded: at 66.7 the slider goes
    // to 67 and the setting stays 66.7. This works because the flag kept zoomSliderChanged() from
    // storing the slider's value.
    setValueForKey(percent, scalingFactorKey);
    m_zoomSliderChangedSinceLastSizeToFit = true;
}

void BaseChartFunctionPaneController::sizeToFit()
{
    // Nothing can be fitted yet. The mark is cleared, so the next resize tries again.
    if (!m_graphicsView || !m_zoomSlider) {
        m_zoomSliderChangedSinceLastSizeToFit = false;
        return;
    }
    const QRectF r = m_drawplane->optimalRectForAllObjects();
    // A margin of 16 is added to the chart and 24 is taken off the area. A chart of 984 by 484 in
    // an area of 824 by 624 gives sx = 800 / 1000 = 0.8 and sy = 600 / 500 = 1.2. The smaller one
    // is used, so the zoom becomes 80 percent and the whole chart is visible.
    const double w = r.width() + 16;
    const double h = r.height() + 16;
    // The scroll area is measured when there is one, since the view takes its size from the chart
    // and would say nothing about the room available.
    const QWidget *area = m_followedScrollView ? m_followedScrollView.data() : nullptr;
    const QSizeF f = area ? QSizeF(area->size()) : QSizeF(m_graphicsView->size());
    const double sx = (f.width() - 24) / w;
    const double sy = (f.height() - 24) / h;
    // A derived class can ask for the height or the width to decide alone, even if the other side
    // then needs scrolling. If it asks for both, the height wins.
    const double scale = alwaysFitHeightWhenSizeToFit()               ? sy
                         : (sx < sy || alwaysFitWidthWhenSizeToFit()) ? sx
                                                                      : sy;
    // An area of 24 or less along the deciding side gives no positive scale, and the zoom is left
    // as it was.
    if (scale > 0) {
        // A small chart is not enlarged: a scale of 1.2 still gives 100 percent.
        const double percent = scale > 1.0 ? 100.0 : scale * 100;
        {
            // setValue() emits nothing when the value stays the same, yet the view must still be
            // set. The signal is therefore blocked and zoomSliderChanged() called by hand, so it
            // runs exactly once in both cases, with the rounded value that the slider holds.
            const QSignalBlocker blocker(m_zoomSlider);
            m_zoomSlider->setValue(qRound(percent));
        }
        zoomSliderChanged();
    }
    m_zoomSliderChangedSinceLastSizeToFit = false;
}

void BaseChartFunctionPaneController::scrollViewFrameChanged()
{
    // Once the user has picked a zoom, resizing the pane leaves it alone until the next fit.
    if (!m_zoomSliderChangedSinceLastSizeToFit)
        sizeToFit();
}

void BaseChartFunctionPaneController::rebuildWithNewGraphicsView()
{
    // The view is moved to the new layer before the assignment destroys the old one, or it would
    // be left pointing at a deleted layer. When editGraphics() has already taken the old layer,
    // the assignment has nothing to destroy.
    auto fresh = std::make_unique<Drawplane>();
    if (m_graphicsView)
        m_graphicsView->setDrawplane(fresh.get());
    m_drawplane = std::move(fresh);
    rebuild();
}

bool BaseChartFunctionPaneController::editGraphics()
{
    // Checked before anything is moved, so returning false here leaves the pane's chart as it was.
    PathPaneContainerController *path = pathPaneContainerController();
    PaneDocument *document = path ? path->document() : nullptr;
    if (!document || !functionPaneDescription()->managedObjectContext())
        return false;
    // The saved chart comes into the document when the user saves in the editor: opening it
    // leaves the document unchanged, and a discard (or a crash) leaves no empty chart behind.
    // The view leaves the chart it showed before the chart leaves the pane.
    std::unique_ptr<Drawplane> handedOver = std::move(m_drawplane);
    // The local variable keeps the old layer alive while the view changes over. The pane builds
    // itself an equivalent chart, because the one it showed now goes to the editor.
    rebuildWithNewGraphicsView();
    QWidget *editor = document->newChartEditorForDrawplane(std::move(handedOver), nullptr);
    auto *controller = dynamic_cast<ChartEditorWindowController *>(editor);
    if (!controller)
        return false;
    controller->setProposedTitle(chartDisplayName());
    controller->setDeletesSavedChartIfDiscarded(true);
    return true;
}

void BaseChartFunctionPaneController::saveGraphics()
{
    auto sheet = CustomSaveSheetController::create(chartDisplayName());
    sheet->setMessageText(localizedString(u"_ChartsEditor_SaveMessageText"_s));
    sheet->setInformativeText(localizedString(u"_ChartsEditor_SaveInformativeText"_s));
    sheet->setDiscardButtonHidden(true);
    // The delegate is stored in the sheet, so an owning pointer captured there would make the
    // sheet keep itself alive. The plain pointer is enough, as m_saveSheet holds the sheet while
    // it is open.
    CustomSaveSheetController *raw = sheet.get();
    sheet->setDelegate({[this, raw] { saveChanges(raw->saveName()); }, {}, {}});
    m_saveSheet = sheet;
    sheet->openSheetForWindow(m_graphicsView ? m_graphicsView->window() : nullptr);
}

// Returns null when there is no context, when the insertion fails, or when the new object is not a
// SavedChart. The title and the drawing are set only on success.
SavedChart *BaseChartFunctionPaneController::saveChanges(const QString &title)
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context)
        return nullptr;
    const Result<ManagedObject *> inserted = context->insertNewObject(u"SavedChart"_s);
    if (!inserted) {
        qWarning().noquote() << "Chart not saved:" << inserted.error();
        return nullptr;
    }
    auto *chart = dynamic_cast<SavedChart *>(*inserted);
    if (!chart)
        return nullptr;
    chart->setTitle(title);
    // The layer is passed by reference and not handed over, so the pane goes on showing its chart
    // after saving, unlike in editGraphics().
    chart->setDrawplane(*m_drawplane);
    return chart;
}
