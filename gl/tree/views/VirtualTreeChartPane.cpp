/*
 * Controls the pane of the 3D family tree: it supplies default settings, builds the options form
 * and the bottom bar, and passes changes on to the 3D view. Option widgets write a setting by key,
 * and preferenceValueForKeyHasBeenChanged() turns the key into the matching reset, new layout or
 * refocus. Choices of a person meet in focusOnPerson(), which updates the view, the relatives list
 * and the stored person. Sub views are looked up by name at each use and may be absent, so callers
 * test for null. nibDidLoad() has to build them before the first layout run.
 */
#include "gl/tree/views/VirtualTreeChartPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "gl/tree/views/VirtualTreeChartPane_MainView.h"
#include "gl/tree/views/VirtualTreeChartPane_PersonList.h"
#include "gl/tree/views/VirtualTreeChartPane_PersonScope.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/images/Images.h"
#include "platform/store/KeyValueCoding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QSizeF>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The small spinning wheel of the bottom bar: twelve spokes, the brightest one going round.
class VirtualTreeChartPane_Spinner final : public QWidget {
public:
    // Twelve steps of 80 ms make one turn in 0.96 seconds. The timer is not started here, so a new
    // wheel stands still until startAnimation().
    explicit VirtualTreeChartPane_Spinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(16, 16);
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }
    void startAnimation() { m_timer.start(); }
    void stopAnimation() { m_timer.stop(); }
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor spoke = palette().color(QPalette::WindowText);
            // Opacity runs from 0.15 to 1.0 around the wheel. At step 0 spoke 11 is full and spoke
            // 0 the faintest; at step 1 spoke 0 gives (0 + 12 - 1) % 12 = 11 and becomes the full
            // one. Adding 12 keeps the remainder from going negative.
            spoke.setAlphaF(0.15 + 0.85 * double((i + 12 - m_step) % 12) / 11.0);
            painter.setPen(QPen(spoke, 1.6, Qt::SolidLine, Qt::RoundCap));
            // With the round cap of 0.8 the spoke reaches 7.8 from the centre, just inside the
            // half width of 8.
            painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
            // Rotations add up, so the same upright line lands 30° further each time and twelve of
            // them fill the circle.
            painter.rotate(30.0);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

namespace {

// These names find the sub views and also appear in the default list of open panes, so both uses
// have to agree.
const QString mainViewName = u"VirtualTreeChartPane_MainView"_s;
const QString personListName = u"VirtualTreeChartPane_PersonList"_s;
const QString personScopeName = u"VirtualTreeChartPane_PersonScope"_s;
const QString revealKey = u"revealOnlySubTree"_s;

bool isOneOf(const QString &key, std::initializer_list<const char16_t *> keys)
{
    for (const char16_t *candidate : keys)
        if (key == QStringView(candidate))
            return true;
    return false;
}

// A combo box of (value, text key) items bound to an integer setting of the pane.
QComboBox *settingComboBox(VirtualTreeChartPane *pane, const QString &key,
                           std::initializer_list<std::pair<int, const char *>> items)
{
    // The item's data is stored, never its position. The lists may therefore have gaps: in
    // "personColor" the fourth item, at index 3, stores the value 4.
    auto *box = new QComboBox;
    box->setObjectName(key);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const auto &[value, text] : items)
        box->addItem(localizedString(QString::fromLatin1(text)), value);
    // findData gives -1 for a value that is not in the list, and max turns that into the first
    // item. As the signal is connected only afterwards, filling and preselecting the box writes
    // nothing back to the setting.
    box->setCurrentIndex(std::max(0, box->findData(pane->valueForKey(key).toInt())));
    QObject::connect(box, &QComboBox::currentIndexChanged, pane,
                     [pane, box, key] { pane->setValueForKey(box->currentData().toInt(), key); });
    return box;
}

QSpinBox *settingSpinBox(VirtualTreeChartPane *pane, const QString &key, int minimum, int maximum, int step)
{
    auto *box = new QSpinBox;
    box->setObjectName(key);
    // The range has to come before the value: a new QSpinBox ends at 99 and would cut a thickness
    // of 100 down to 99. A stored value outside the given range is shown as the nearest limit, and
    // the setting itself stays untouched because the signal is connected later.
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(int(std::lround(pane->valueForKey(key).toDouble())));
    QObject::connect(box, &QSpinBox::valueChanged, pane,
                     [pane, key](int value) { pane->setValueForKey(value, key); });
    return box;
}

QCheckBox *settingCheckBox(VirtualTreeChartPane *pane, const QString &key, const char *text)
{
    auto *box = new QCheckBox(localizedString(QString::fromLatin1(text)));
    box->setObjectName(key);
    // Set before the signal is connected, so showing the stored state does not count as a change.
    box->setChecked(pane->valueForKey(key).toBool());
    QObject::connect(box, &QCheckBox::toggled, pane, [pane, key](bool on) { pane->setValueForKey(on, key); });
    return box;
}

ButtonBarButton *barButton(const char *image, const char *toolTipKey, std::function<void()> action, int width)
{
    auto *button =
        new ButtonBarButton(Images::imageNamed(QString::fromLatin1(image)),
                            localizedString(QString::fromLatin1(toolTipKey)), std::move(action), width);
    // The file name up to its first dot becomes the object name: "SaveAsPNGIcon.png" gives
    // "SaveAsPNGIcon".
    button->setObjectName(QString::fromLatin1(image).section(u'.', 0, 0));
    return button;
}

} // namespace

VirtualTreeChartPane::VirtualTreeChartPane(std::shared_ptr<FunctionPaneDescription> description)
    : SubViewContainerPaneController(std::move(description))
{
}

VirtualTreeChartPane::~VirtualTreeChartPane()
{
    // A running layout reports to nobody from now on.
    if (VirtualTree_3DView *view = mainView3DView())
        view->setAlignmentNotificationTarget(nullptr);
}

QString VirtualTreeChartPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_VirtualTreeChartPaneName"_s);
}

QImage VirtualTreeChartPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"VirtualTreeChartListIcon.png"_s);
}

QVariant VirtualTreeChartPane::listSubViewFrameSize(const QString &key)
{
    if (key == u"minFrameSize")
        return PropertyList::stringFromSize(QSizeF(250, 150));
    if (key == u"maxFrameSize")
        return PropertyList::stringFromSize(QSizeF(400, std::numeric_limits<float>::max()));
    return {};
}

QVariant VirtualTreeChartPane::defaultValueForKey(const QString &key) const
{
    // Built once, on the first call, and shared by all panes of this class. Settings without an
    // entry, such as "personColor" or "alignmentMode", get their default from the base class.
    static const QHash<QString, QVariant> defaults = {
        {u"boxModel"_s, 3},
        {u"connectionsThickness"_s, 100},
        {u"showPersonPictures"_s, false},
        {u"connectionsColor"_s, 0},
        {u"showDeadPersonsDarker"_s, false},
        {u"parentsDistance"_s, 8},
        {u"childsDistance"_s, 10},
        {revealKey, 0},
        {u"LightingMode"_s, 0},
        {u"openFunctionPaneNames"_s,
         QStringList{mainViewName, personListName, personScopeName, u"VirtualTreeChartPane_Navigation"_s}},
        {u"VirtualTreeChartPane_MainView_layoutGridPath"_s, u"L;0.99;V"_s},
        {u"VirtualTreeChartPane_PersonList_layoutGridPath"_s, u"R"_s},
        {u"VirtualTreeChartPane_PersonScope_layoutGridPath"_s, u"R"_s},
        {u"VirtualTreeChartPane_Navigation_layoutGridPath"_s, u"R/L;0.99;H"_s},
    };
    // Answered from the open list, so by default every available sub view is also open.
    if (key == u"availableFunctionPaneNames")
        return defaults.value(u"openFunctionPaneNames"_s);
    // Searching for the entry, rather than testing its value, lets defaults such as 0 and false
    // count as found.
    if (const auto found = defaults.constFind(key); found != defaults.constEnd())
        return *found;
    return SubViewContainerPaneController::defaultValueForKey(key);
}

QWidget *VirtualTreeChartPane::buildInterface(const QString &)
{
    return buildContainer(u"virtualTreeContainer"_s);
}

QWidget *VirtualTreeChartPane::buildOptionsView()
{
    // Widgets are created without a parent here; the form layout hands them to this widget, which
    // then owns them.
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    // One column: every text shows whole, whatever the language.
    auto *form = new QFormLayout(options);
    const auto label = [](const char *key) { return localizedString(QString::fromLatin1(key)); };

    form->addRow(label("_VirtualTreeChartPane_BoxModelLabel"),
                 settingComboBox(this, u"boxModel"_s,
                                 {{0, "_VirtualTreeChartPane_BoxModelRoundedCubes"},
                                  {1, "_VirtualTreeChartPane_BoxModelCubesAndSpheres"},
                                  {2, "_VirtualTreeChartPane_BoxModelSpheres"},
                                  {3, "_VirtualTreeChartPane_BoxModelFigures"},
                                  {4, "_VirtualTreeChartPane_BoxModelRings"},
                                  {5, "_VirtualTreeChartPane_BoxModelSymbols"}}));
    form->addRow(settingCheckBox(this, u"showPersonPictures"_s, "_VirtualTreeChartPane_ShowPersonPictures"));
    form->addRow(label("_VirtualTreeChartPane_PersonColorTitle"),
                 settingComboBox(this, u"personColor"_s,
                                 {{0, "_VirtualTreeChartPane_PersonColorGender"},
                                  {1, "_VirtualTreeChartPane_PersonColorBirthDate"},
                                  {2, "_VirtualTreeChartPane_PersonColorByLabel"},
                                  {4, "_VirtualTreeChartPane_PersonColorAge"},
                                  {5, "_VirtualTreeChartPane_PersonColorWhite"},
                                  {6, "_VirtualTreeChartPane_PersonColorGeneration"},
                                  {7, "_VirtualTreeChartPane_PersonColorLabelOrWhite"}}));
    form->addRow(
        settingCheckBox(this, u"showDeadPersonsDarker"_s, "_VirtualTreeChartPane_ShowDeadPersonsDarker"));
    form->addRow(settingCheckBox(this, u"enlargeBookmarkedPersons"_s,
                                 "_VirtualTreeChartPane_EnlargeBookmarkedPersons"));
    form->addRow(label("_VirtualTreeChartPane_ConnectionsColorLabel"),
                 settingComboBox(this, u"connectionsColor"_s,
                                 {{0, "_VirtualTreeChartPane_ConnectionsColorGreenYellow"},
                                  {1, "_VirtualTreeChartPane_ConnectionsColorRedBlue"},
                                  {2, "_VirtualTreeChartPane_ConnectionsColorWhite"}}));
    // The setting counts hundredths, so 10 to 400 stands for a tube radius of 0.1 to 4.0.
    form->addRow(label("_VirtualTreeChartPane_ConnectionsThicknessLabel"),
                 settingSpinBox(this, u"connectionsThickness"_s, 10, 400, 10));

    form->addRow(label("_VirtualTreeChartPane_ParentsDistanceLabel"),
                 settingSpinBox(this, u"parentsDistance"_s, 2, 100, 1));
    form->addRow(label("_VirtualTreeChartPane_ChildsDistanceLabel"),
                 settingSpinBox(this, u"childsDistance"_s, 2, 100, 1));
    form->addRow(label("_VirtualTreeChartPane_AlignmentModeLabel"),
                 settingComboBox(this, u"alignmentMode"_s,
                                 {{0, "_VirtualTreeChartPane_AlignmentModeAncestorsAbove"},
                                  {1, "_VirtualTreeChartPane_AlignmentModeAncestorsBelow"}}));
    form->addRow(label("_VirtualTreeChartPane_LightingModeLabel"),
                 settingComboBox(this, u"LightingMode"_s,
                                 {{0, "_VirtualTreeChartPane_LightingModeSpot"},
                                  {1, "_VirtualTreeChartPane_LightingModeSun"},
                                  {2, "_VirtualTreeChartPane_LightingModeFire"},
                                  {3, "_VirtualTreeChartPane_LightingModeColoured"},
                                  {4, "_VirtualTreeChartPane_LightingModeFrontAndBack"}}));
    form->addRow(label("_VirtualTreeChartPane_BackgroundModeLabel"),
                 settingComboBox(this, u"BackgroundMode"_s,
                                 {{0, "_VirtualTreeChartPane_BackgroundModeBlue"},
                                  {1, "_VirtualTreeChartPane_BackgroundModeLight"},
                                  {2, "_VirtualTreeChartPane_BackgroundModeDark"}}));
    return options;
}

// Null while the container or the main sub view does not exist. Each caller has to check the
// result.
VirtualTree_3DView *VirtualTreeChartPane::mainView3DView() const
{
    auto *mainView = openSubView<VirtualTreeChartPane_MainView>(mainViewName);
    return mainView ? mainView->mainView3DView() : nullptr;
}

QWidget *VirtualTreeChartPane::mainContentView() const
{
    return mainView3DView();
}

void VirtualTreeChartPane::nibDidLoad()
{
    // Cleared before the sub views are made, because building the person list may already set it
    // through focusOnPerson().
    m_currentlyFocusedPerson = nullptr;
    SubViewContainerPaneController::nibDidLoad();
    // The sub views now rather than at the first show: the first layout run needs the 3D view. The
    // person list chooses the opener's person as it is made, which focuses the tree on it.
    buildSubViewsIfNone();
    // The layout settings reach the view, the focus is applied again (now the relatives list
    // exists) and the first layout run starts, unless the layout of an earlier view of the
    // document still holds.
    m_opening = true;
    // Reuses the path of a changed setting to start up. m_opening is true only around this call,
    // so a kept layout can be restored here but not when the user later switches back to showing
    // everyone.
    preferenceValueForKeyHasBeenChanged(revealKey);
    m_opening = false;
    // Without a person list, the opener's person all the same.
    KeyValueCoding *opener = KeyValueCoding::fromVariant(
        functionPaneDescription()->localFunctionPaneAttributes().value(u"personObject"_s));
    // The stored value may be missing or may be an object of another kind; both give null and
    // leave the focus as it is.
    auto *person = opener ? dynamic_cast<Person *>(opener->asManagedObject()) : nullptr;
    // Skipped when the person list has already focused this person, which avoids a second reveal
    // and rebuild.
    if (person && person != m_currentlyFocusedPerson)
        focusOnPerson(person);
}

// Gives null when there is no container, no sub view of that name, or one of a type other than T.
// The body can stand below its first use because the template is instantiated within this same
// source.
template <typename T> T *VirtualTreeChartPane::openSubView(const QString &name) const
{
    FunctionPaneContainerView *container = functionPaneContainerView();
    return container ? dynamic_cast<T *>(container->functionPaneSubViewControllerWithName(name)) : nullptr;
}

void VirtualTreeChartPane::populateBottomButtonBar(ButtonBar *bar)
{
    SubViewContainerPaneController::populateBottomButtonBar(bar);
    bar->addEmtpySpace(20, true);
    m_saveAsPictureButton = barButton(
        "SaveAsPNGIcon.png", "_VirtualTreeChartPane_SaveAsPNGButtonTooltip", [this] { saveAsPNGButton(); },
        20);
    bar->addView(m_saveAsPictureButton, true, true);
    bar->addEmtpySpace(20, true);
    m_openAsFullScreenButton = barButton(
        "OpenAsFullscreenButton.png", "_VirtualTreeChartPane_OpenAsFullScreenButtonTooltip",
        [this] { openAsFullScreenButton(); }, 26);
    bar->addView(m_openAsFullScreenButton, true, true);

    auto *segments = new QWidget;
    segments->setObjectName(u"subTreeSegmentedControl"_s);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The group belongs to the segments widget and goes away with it.
    m_subTreeSegmentedControl = new QButtonGroup(segments);
    m_subTreeSegmentedControl->setExclusive(true);
    QFont font = segments->font();
    font.setPointSizeF(10.0);
    // The bar starts with the stored scope, so the pressed segment agrees with what the tree
    // shows.
    const int selected = valueForKey(revealKey).toInt();
    const char *texts[] = {"_VirtualTreeChartPane_ShowAllPerson",
                           "_VirtualTreeChartPane_ShowPersonsInLargeScope",
                           "_VirtualTreeChartPane_ShowPersonsInSmallScope"};
    for (int i = 0; i < 3; ++i) {
        auto *segment = new QToolButton(segments);
        segment->setText(localizedString(QString::fromLatin1(texts[i])));
        segment->setCheckable(true);
        segment->setFont(font);
        segment->setChecked(i == selected);
        // The id is also the stored value of the setting: 0 shows everyone, 1 the large scope and
        // 2 the small one. Reordering the texts would change the meaning of saved settings.
        m_subTreeSegmentedControl->addButton(segment, i);
        row->addWidget(segment);
    }
    // idClicked comes only from clicks, so the setChecked calls in code cannot start the handler
    // again.
    connect(m_subTreeSegmentedControl, &QButtonGroup::idClicked, this,
            [this](int id) { subTreeSegmentedControlChanged(id); });
    // Gives the row its size from the translated texts before the bar receives it.
    segments->adjustSize();
    bar->addView(segments, true, false);
    bar->addEmtpySpace(20, false);

    m_progressIndicator = new VirtualTreeChartPane_Spinner;
    m_progressIndicator->setObjectName(u"progressIndicator"_s);
    bar->addView(m_progressIndicator, false, false);
    // Hidden until a layout run starts (the bar shows what it is given).
    m_progressIndicator->hide();
}

ButtonBarButton *VirtualTreeChartPane::saveAsPictureButton() const
{
    return m_saveAsPictureButton;
}

ButtonBarButton *VirtualTreeChartPane::openAsFullScreenButtonWidget() const
{
    return m_openAsFullScreenButton;
}

QButtonGroup *VirtualTreeChartPane::subTreeSegmentedControl() const
{
    return m_subTreeSegmentedControl;
}

QWidget *VirtualTreeChartPane::progressIndicator() const
{
    return m_progressIndicator;
}

bool VirtualTreeChartPane::progressIndicatorIsAnimating() const
{
    // False as well before the bottom bar has been filled, when there is no wheel yet.
    return m_progressIndicator && m_progressIndicator->isAnimating();
}

// Sorts a changed key by how much must be redone: new meshes, a new layout, new colours or a new
// focus. Without a 3D view only the reveal setting has an effect here. Keys in none of these
// groups, such as "LightingMode", go on to the base class.
void VirtualTreeChartPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    VirtualTree_3DView *view = mainView3DView();
    if (view) {
        // Passed on for every key, not just their own, so that the view has the layout values
        // before any run starts. On opening, the call with the reveal key relies on this.
        view->setParentsDistance(valueForKey(u"parentsDistance"_s).toFloat());
        view->setChildsDistance(valueForKey(u"childsDistance"_s).toFloat());
        view->setAlignmentMode(valueForKey(u"alignmentMode"_s).toInt());
    }
    if (view && isOneOf(key, {u"boxModel", u"connectionsThickness", u"showPersonPictures"})) {
        view->resetObjectMeshs();
        view->resetTiming();
    } else if (view && isOneOf(key, {u"parentsDistance", u"childsDistance", u"alignmentMode"})) {
        // The order matters: the running layout is stopped before its target positions are reset,
        // and the new run starts last, from the cleared state. Otherwise the old run could still
        // be working with the positions while they are reset.
        view->stopThreadedAlign();
        view->resetTargetPositions();
        view->resetTiming();
        view->startThreadedAlign();
        // With a limited scope the relatives are revealed again around the focused person. When
        // everyone is shown (value 0) the new run is enough.
        if (m_currentlyFocusedPerson && valueForKey(revealKey).toInt() != 0)
            focusOnPerson(m_currentlyFocusedPerson);
    } else if (view && isOneOf(key, {u"personColor", u"connectionsColor", u"showDeadPersonsDarker"})) {
        view->resetObjectColors();
        view->resetTiming();
    } else if (key == revealKey) {
        // Comes first and may be given null. For scopes 1 and 2 this call does the revealing; for
        // 0 it only sets the focus, and the line below brings in all the trees.
        focusOnPerson(m_currentlyFocusedPerson);
        // While opening, restoreKeptLayout() is tried first and its success makes revealing all
        // trees unnecessary. At other times it is not called at all, because m_opening is false
        // and the && stops there.
        if (view && valueForKey(revealKey).toInt() == 0 && !(m_opening && view->restoreKeptLayout()))
            view->revealAllTrees();
    }
    SubViewContainerPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// Moves the focus to a person in the view and the relatives list, and stores the choice. It also
// works without a view or without the list. With null nobody is current afterwards, the stored
// "personObject" stays as it was and the relatives list is rebuilt for null.
void VirtualTreeChartPane::focusOnPerson(Person *person)
{
    VirtualTree_3DView *view = mainView3DView();
    auto *relatives = openSubView<VirtualTreeChartPane_PersonScope>(personScopeName);
    // Looked up now, since the next statement clears the person it depends on.
    VirtualTree_Person *previous =
        view && m_currentlyFocusedPerson ? view->personBoxForPerson(m_currentlyFocusedPerson) : nullptr;
    m_currentlyFocusedPerson = nullptr;
    if (person) {
        VirtualTree_Person *box = view ? view->personBoxForPerson(person) : nullptr;
        // The small scope, 2, passes 3 and the large scope, 1, passes 5. Scope 0 skips this, as
        // all trees are shown then.
        if (const int scope = valueForKey(revealKey).toInt(); view && scope != 0)
            view->revealSubTreeForBox(box, scope == 2 ? 3 : 5);
        // The old mark is removed before the new one is set. When the same person is focused again
        // both are one box, and the reverse order would leave it unmarked.
        if (previous)
            previous->setFocused(false);
        m_currentlyFocusedPerson = person;
        if (view) {
            // The view wants a shared pointer, but the lookup gave a plain one. The matching owner
            // is therefore searched by address; without a match this stays null.
            std::shared_ptr<GLEngineMeshObject> object;
            {
                // The lock covers just the walk through the list and is released before
                // focusOnMeshObject() is called. The copied shared pointer keeps the object alive
                // after that, even if it leaves the list meanwhile.
                std::lock_guard lock(view->handleLock());
                for (const auto &candidate : view->meshObjects())
                    if (candidate.get() == box)
                        object = candidate;
            }
            view->focusOnMeshObject(object);
            if (box)
                box->setFocused(true);
        }
        // nibDidLoad() reads this entry, so the pane opens again on the same person.
        functionPaneDescription()->localFunctionPaneAttributes().insert(u"personObject"_s,
                                                                        KeyValueCoding::toVariant(person));
    }
    if (relatives)
        relatives->rebuildForPerson(person);
}

void VirtualTreeChartPane::personListSelectedPerson(Person *person)
{
    focusOnPerson(person);
}

void VirtualTreeChartPane::personScopeSelectedPerson(Person *person)
{
    focusOnPerson(person);
}

// A click in the tree only selects the person in the list; the focus is not set here. If the list
// is closed, nothing happens.
void VirtualTreeChartPane::main3DViewSelectedPerson(Person *person)
{
    if (auto *list = openSubView<VirtualTreeChartPane_PersonList>(personListName))
        list->setSelectedPerson(person);
}

void VirtualTreeChartPane::main3DViewDoubleClickedPerson(Person *)
{
    VirtualTree_3DView *view = mainView3DView();
    // No editing in full screen: a double click there is ignored.
    if (view && view->isFullScreen())
        return;
    // The first click of the two has chosen the person in the list.
    if (auto *list = openSubView<VirtualTreeChartPane_PersonList>(personListName))
        list->editPerson();
}

void VirtualTreeChartPane::alignmentDidStart()
{
    // A layout run may report before the bottom bar exists, so the wheel is tested for null here
    // and in alignmentDidEnd().
    if (m_progressIndicator) {
        m_progressIndicator->show();
        m_progressIndicator->startAnimation();
    }
}

void VirtualTreeChartPane::alignmentDidEnd()
{
    if (m_progressIndicator) {
        // Hiding goes together with stopping the timer, or the wheel would keep counting steps
        // unseen and count as animating.
        m_progressIndicator->hide();
        m_progressIndicator->stopAnimation();
    }
}

void VirtualTreeChartPane::saveAsPNGButton()
{
    if (VirtualTree_3DView *view = mainView3DView())
        view->saveAsImage();
}

void VirtualTreeChartPane::openAsFullScreenButton()
{
    if (VirtualTree_3DView *view = mainView3DView())
        view->openAsFullScreen();
}

// The segment number is stored as the reveal setting, whose change is handled in
// preferenceValueForKeyHasBeenChanged().
void VirtualTreeChartPane::subTreeSegmentedControlChanged(int segment)
{
    // Brings the buttons in line when the call does not come from a click. An unknown number has
    // no button and is skipped here, though it is still stored below.
    if (m_subTreeSegmentedControl && m_subTreeSegmentedControl->button(segment))
        m_subTreeSegmentedControl->button(segment)->setChecked(true);
    setValueForKey(segment, revealKey);
}
