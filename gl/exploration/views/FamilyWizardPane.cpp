/*
 * Keeps the exploration view, the person info and the person list in step, and holds the settings
 * that shape the exploration view. Settings flow one way: the options form stores a value under
 * its key, and passSettingToView reads it back by key and calls the matching setter on the view.
 * Selection flows the other way: a selected card goes to the person info and is remembered as the
 * start person, while a newly generated view moves the list's selection. The sub views are looked
 * up on demand, so callers here must cope with nullptr. Settings have to reach the view before the
 * start person is selected.
 */
#include "gl/exploration/views/FamilyWizardPane.h"

#include "app/panes/FunctionPaneContainerView.h"
#include "gl/exploration/views/ExplorationView.h"
#include "gl/exploration/views/ExplorationViewPerson.h"
#include "gl/exploration/views/FamilyWizardPane_ExplorationView.h"
#include "gl/exploration/views/FamilyWizardPane_PersonInfo.h"
#include "gl/exploration/views/FamilyWizardPane_PersonList.h"
#include "gl/exploration/views/FamilyWizardPane_StartSheet.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPointer>
#include <QSpinBox>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString explorationViewName = u"FamilyWizardPane_ExplorationView"_s;
const QString personInfoName = u"FamilyWizardPane_PersonInfo"_s;
const QString personListName = u"FamilyWizardPane_PersonList"_s;
const QString startPersonKey = u"startPerson"_s;

// Holds one replaceable function for the whole process, shared by all panes. It is returned by
// reference so that setDelayedCall can assign to it, and the local static is built on first use,
// which avoids depending on the initialization order of globals.
FamilyWizardPane::DelayedCall &delayedCall()
{
    static FamilyWizardPane::DelayedCall call = [](QObject *context, int milliseconds,
                                                   std::function<void()> run) {
        QTimer::singleShot(milliseconds, context, std::move(run));
    };
    return call;
}

// Compares against UTF-16 literals through a view, so no QString is built for each candidate. The
// match is exact and case-sensitive.
bool isOneOf(const QString &key, std::initializer_list<const char16_t *> keys)
{
    for (const char16_t *candidate : keys)
        if (key == QStringView(candidate))
            return true;
    return false;
}

QString text(const char *key)
{
    return localizedString(QString::fromLatin1(key));
}

} // namespace

FamilyWizardPane::FamilyWizardPane(std::shared_ptr<FunctionPaneDescription> description)
    : SubViewContainerPaneController(std::move(description))
{
}

FamilyWizardPane::~FamilyWizardPane() = default;

// Affects panes that already exist as well, because they share the stored function. An empty call
// restores the timer; storing it as it is would make the next nibDidLoad throw
// std::bad_function_call.
void FamilyWizardPane::setDelayedCall(DelayedCall call)
{
    delayedCall() =
        call ? std::move(call) : [](QObject *context, int milliseconds, std::function<void()> run) {
            QTimer::singleShot(milliseconds, context, std::move(run));
        };
}

QString FamilyWizardPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_FamilyWizardPaneName"_s);
}

QImage FamilyWizardPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"FamilyWizardListIcon.png"_s);
}

// The table wins over the base class, and keys it lacks are passed on. showNonDirectlyPersons has
// no entry here, so its default is whatever the base class answers.
QVariant FamilyWizardPane::defaultValueForKey(const QString &key) const
{
    static const QHash<QString, QVariant> defaults = {
        {u"openFunctionPaneNames"_s, QStringList{explorationViewName, personInfoName, personListName}},
        {u"availableFunctionPaneNames"_s, QStringList{explorationViewName, personInfoName, personListName}},
        {u"FamilyWizardPane_ExplorationView_layoutGridPath"_s, u"L;0.99;V"_s},
        {u"FamilyWizardPane_PersonInfo_layoutGridPath"_s, u"R"_s},
        {u"FamilyWizardPane_PersonList_layoutGridPath"_s, u"R/R;0.1;H"_s},
        {u"childsGenerationsCount"_s, 1},
        {u"parentsGenerationsCount"_s, 2},
        {u"animationSpeed"_s, 1.0},
        {u"showsMediaPicturesForPersons"_s, true},
        {u"coloringMode"_s, 0},
        {u"personDistance"_s, 100},
    };
    if (const auto found = defaults.constFind(key); found != defaults.constEnd())
        return *found;
    return SubViewContainerPaneController::defaultValueForKey(key);
}

QWidget *FamilyWizardPane::buildInterface(const QString &)
{
    return buildContainer(u"familyWizardContainer"_s);
}

// Each widget takes its stored value before its signal is connected, so building the form writes
// nothing back to the settings. Object names equal the setting keys. The form takes over the
// widgets as its rows are added, and the returned widget itself has no parent yet.
QWidget *FamilyWizardPane::buildOptionsView()
{
    auto *options = new QWidget;
    options->setObjectName(u"optionsView"_s);
    auto *form = new QFormLayout(options);
    const auto spinBox = [this](const QString &key, int minimum, int maximum, int step) {
        auto *box = new QSpinBox;
        box->setObjectName(key);
        // The range must be set before the value, since QSpinBox clamps to its current range, 0 to
        // 99 at first. A personDistance of 100 set too early would become 99. A stored value
        // outside the new range is shown clamped, but the setting stays unchanged until the user
        // edits it.
        box->setRange(minimum, maximum);
        box->setSingleStep(step);
        box->setValue(valueForKey(key).toInt());
        // The key is captured by copy because the reference passed in belongs to a temporary that
        // is gone once the row has been added.
        connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { setValueForKey(value, key); });
        return box;
    };
    const auto checkBox = [this](const QString &key, const char *title) {
        auto *box = new QCheckBox(text(title));
        box->setObjectName(key);
        box->setChecked(valueForKey(key).toBool());
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setValueForKey(on, key); });
        return box;
    };
    form->addRow(text("_FamilyWizardPane_ParentsGenerationsLabel"),
                 spinBox(u"parentsGenerationsCount"_s, 0, 6, 1));
    form->addRow(text("_FamilyWizardPane_ChildsGenerationsLabel"),
                 spinBox(u"childsGenerationsCount"_s, 0, 6, 1));
    form->addRow(QString(),
                 checkBox(u"showNonDirectlyPersons"_s, "_FamilyWizardPane_ShowNonDirectlyPersons"));
    form->addRow(QString(), checkBox(u"showsMediaPicturesForPersons"_s,
                                     "_FamilyWizardPane_ShowsMediaPicturesForPersons"));
    form->addRow(text("_FamilyWizardPane_PersonDistanceLabel"), spinBox(u"personDistance"_s, 60, 300, 10));

    auto *coloring = new QComboBox;
    coloring->setObjectName(u"coloringMode"_s);
    coloring->addItem(text("_FamilyWizardPane_ColoringByGender"), 0);
    coloring->addItem(text("_FamilyWizardPane_ColoringByGeneration"), 1);
    // Any non-zero mode selects the second entry, the same reading passSettingToView uses, so the
    // form and the view agree.
    coloring->setCurrentIndex(valueForKey(u"coloringMode"_s).toBool() ? 1 : 0);
    connect(coloring, &QComboBox::currentIndexChanged, this,
            [this, coloring] { setValueForKey(coloring->currentData().toInt(), u"coloringMode"_s); });
    form->addRow(text("_FamilyWizardPane_ColoringLabel"), coloring);

    auto *speed = new QComboBox;
    speed->setObjectName(u"animationSpeed"_s);
    speed->addItem(text("_FamilyWizardPane_AnimationSlow"), 0.5);
    speed->addItem(text("_FamilyWizardPane_AnimationNormal"), 1.0);
    speed->addItem(text("_FamilyWizardPane_AnimationFast"), 2.0);
    const double current = valueForKey(u"animationSpeed"_s).toDouble();
    // Maps any stored speed to the nearest of the three entries; 0.75 and 1.5 are the midpoints
    // between 0.5, 1.0 and 2.0. A stored 0.6 shows as slow, 1.5 still as normal and 1.6 as fast.
    // Showing the entry doesn't round the stored number.
    speed->setCurrentIndex(current < 0.75 ? 0 : current > 1.5 ? 2 : 1);
    connect(speed, &QComboBox::currentIndexChanged, this,
            [this, speed] { setValueForKey(speed->currentData().toDouble(), u"animationSpeed"_s); });
    form->addRow(text("_FamilyWizardPane_AnimationSpeedLabel"), speed);
    options->adjustSize();
    return options;
}

// Goes through the sub view controller to its view, so nullptr can mean three things: no container
// yet, the sub view isn't open, or the sub view is open but has no exploration view.
ExplorationView *FamilyWizardPane::explorationView() const
{
    FunctionPaneContainerView *container = functionPaneContainerView();
    auto *sub = container ? dynamic_cast<FamilyWizardPane_ExplorationView *>(
                                container->functionPaneSubViewControllerWithName(explorationViewName))
                          : nullptr;
    return sub ? sub->explorationView() : nullptr;
}

FamilyWizardPane_PersonInfo *FamilyWizardPane::personInfo() const
{
    FunctionPaneContainerView *container = functionPaneContainerView();
    return container ? dynamic_cast<FamilyWizardPane_PersonInfo *>(
                           container->functionPaneSubViewControllerWithName(personInfoName))
                     : nullptr;
}

FamilyWizardPane_PersonList *FamilyWizardPane::personList() const
{
    FunctionPaneContainerView *container = functionPaneContainerView();
    return container ? dynamic_cast<FamilyWizardPane_PersonList *>(
                           container->functionPaneSubViewControllerWithName(personListName))
                     : nullptr;
}

QWidget *FamilyWizardPane::mainContentView() const
{
    return explorationView();
}

// Takes the key rather than the value, so the setter gets what valueForKey returns now, defaults
// included. A new view setting needs a branch here, a place in explorationViewDidLoad for the
// first pass, and one in preferenceValueForKeyHasBeenChanged for later changes. Unknown keys do
// nothing.
void FamilyWizardPane::passSettingToView(const QString &key, ExplorationView *view)
{
    if (!view)
        return;
    const QVariant value = valueForKey(key);
    if (key == u"childsGenerationsCount")
        view->setChildsGenerationsLevel(value.toInt());
    else if (key == u"parentsGenerationsCount")
        view->setParentsGenerationsLevel(value.toInt());
    else if (key == u"showNonDirectlyPersons")
        view->setShowNonDirectlyRelatedPersons(value.toBool());
    else if (key == u"animationSpeed")
        view->setAnimationSpeed(value.toFloat());
    else if (key == u"showsMediaPicturesForPersons")
        view->setShowsMediaPicturesForPersons(value.toBool());
    else if (key == u"coloringMode")
        view->setPersonColoringMode(value.toBool() ? 1 : 0);
    else if (key == u"personDistance")
        view->setPersonDistance(value.toFloat());
}

void FamilyWizardPane::nibDidLoad()
{
    SubViewContainerPaneController::nibDidLoad();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    bool hasPersons = false;
    if (context) {
        const Result<qint64> count = context->countForFetchRequest(FetchRequest(u"Person"_s));
        // A missing context or a failed count ends up like a count of zero, so the start sheet is
        // asked for in these cases too.
        hasPersons = count.ok() && count.value() > 0;
    }
    if (!hasPersons) {
        // The timer drops its call when the context object is destroyed, but a function installed
        // with setDelayedCall might not, so the pane is also guarded here.
        QPointer<FamilyWizardPane> self(this);
        delayedCall()(this, startSheetDelay, [self] {
            if (self)
                self->openCreateStartPersonWindow();
        });
    }
}

// Runs once when the sub view builds its view and again when the content enters the window. That
// is harmless, since it only sets values and generates nothing itself. A null view is ignored by
// passSettingToView.
void FamilyWizardPane::explorationViewDidLoad(ExplorationView *view)
{
    for (const char16_t *key :
         {u"childsGenerationsCount", u"parentsGenerationsCount", u"showNonDirectlyPersons", u"animationSpeed",
          u"showsMediaPicturesForPersons", u"coloringMode", u"personDistance"})
        passSettingToView(QString::fromUtf16(key), view);
}

void FamilyWizardPane::contentViewDidAddToSuperView()
{
    SubViewContainerPaneController::contentViewDidAddToSuperView();
    // The sub views exist once the content is in the window: the view gets its settings, and the
    // wizard starts at the person it showed last.
    explorationViewDidLoad(explorationView());
    // A value that doesn't resolve to a Person, or resolves to a deleted one, leaves the list's
    // selection as it is.
    KeyValueCoding *stored = KeyValueCoding::fromVariant(
        functionPaneDescription()->localFunctionPaneAttributes().value(startPersonKey));
    auto *startPerson = stored ? dynamic_cast<Person *>(stored->asManagedObject()) : nullptr;
    if (startPerson && !startPerson->isDeleted())
        if (FamilyWizardPane_PersonList *list = personList())
            list->setSelectedObject(startPerson);
}

// Sorts the keys by how much of the view they touch. Generation counts, indirect relatives and
// distance regenerate around the selected person, media pictures also throw away the existing
// cards first, and speed and coloring only call the setter. The base class is told about each key,
// even when no exploration view is open.
void FamilyWizardPane::preferenceValueForKeyHasBeenChanged(const QString &key)
{
    ExplorationView *view = explorationView();
    if (view && isOneOf(key, {u"childsGenerationsCount", u"parentsGenerationsCount",
                              u"showNonDirectlyPersons", u"personDistance"})) {
        passSettingToView(key, view);
        view->generateViewForPerson(view->selectedPerson() ? view->selectedPerson()->person() : nullptr);
    } else if (view && key == u"showsMediaPicturesForPersons") {
        // The person must be read before removeAllPersons, as the selected card can't be relied on
        // afterwards. With nothing selected, nullptr is passed on to generateViewForPerson.
        Person *remembered = view->selectedPerson() ? view->selectedPerson()->person() : nullptr;
        passSettingToView(key, view);
        view->removeAllPersons();
        view->generateViewForPerson(remembered);
    } else if (view && isOneOf(key, {u"animationSpeed", u"coloringMode"})) {
        passSettingToView(key, view);
    }
    SubViewContainerPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// A null card is a valid event: the person info is emptied and the start person is overwritten
// with an empty value, so a person from an earlier selection isn't restored next time.
void FamilyWizardPane::selectedPersonDidChange(ExplorationViewPerson *card)
{
    if (FamilyWizardPane_PersonInfo *info = personInfo())
        info->setPerson(card);
    Person *person = card ? card->person() : nullptr;
    functionPaneDescription()->localFunctionPaneAttributes().insert(
        startPersonKey, person ? KeyValueCoding::toVariant(person) : QVariant());
}

void FamilyWizardPane::generatedViewForPerson(ExplorationViewPerson *card)
{
    if (FamilyWizardPane_PersonList *list = personList())
        list->setSelectedObject(card ? card->person() : nullptr);
}

// The clicked card is ignored. The person info acts on the card it was last given, so the new
// relative belongs to the selected person; with that sub view closed, the click does nothing.
void FamilyWizardPane::plusButtonClicked(ExplorationViewPerson *)
{
    if (FamilyWizardPane_PersonInfo *info = personInfo())
        info->addPerson();
}

void FamilyWizardPane::openCreateStartPersonWindow()
{
    QWidget *content = contentView();
    // Left within the delay: the content is out of the window (or gone with the pane).
    if (!content || !content->parentWidget() || !content->isVisible())
        return;
    auto sheet = BaseSheet::create<FamilyWizardPane_StartSheet>(this);
    sheet->openAsSheetModalForWindow(content->window());
}
