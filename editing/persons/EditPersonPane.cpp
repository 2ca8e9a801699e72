/*
 * Runs the editor pane of one person, found under the key personObject. It lays out the sub views
 * and answers their questions about which object to show, with the edited person as the answer
 * throughout. The bottom bar opens charts and a report for that person, or asks in which role the
 * person joins a new family. That question is answered later through a callback, which creates the
 * family and appends its editor to the path.
 */
#include "editing/persons/EditPersonPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/ButtonBarButton.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AlertBoxWidget.h"
#include "editing/persons/PersonEditorActions.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

using namespace Qt::StringLiterals;

namespace {

// Lets the title be composed from a description before any pane exists. Null when the object is
// missing or is not a Person.
Person *personIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<Person *>(ObjectEditorPane::objectInDescription(description, u"personObject"_s));
}

// The chart and report buttons: image, pane, tool-tip key; a gap of 16 before the report.
struct PaneButton {
    const char *image;
    const char *pane;
    const char *toolTip;
};
// The order here is the order in the bar, since populateBottomButtonBar adds the entries from
// front to back.
constexpr PaneButton chartButtons[] = {
    {"CreateAncestorChart.png", "AncestorChartPane", "_EditPersonPane_CreateAncestorChartButtonToolTip"},
    {"CreateGenogramChart.png", "GenogramChartPane", "_EditPersonPane_CreateGenogramChartButtonToolTip"},
    {"CreateFamilyChart.png", "FamilyChartPane", "_EditPersonPane_CreateFamilyChartButtonToolTip"},
    {"CreateDescendantChart.png", "DescendantChartPane",
     "_EditPersonPane_CreateDescendantChartButtonToolTip"},
    {"CreateFanChart.png", "FanChartPane", "_EditPersonPane_CreateFanChartButtonToolTip"},
    {"CreateFamily3DChart.png", "VirtualTreeChartPane",
     "_EditPersonPane_CreateVirtualTreeChartButtonToolTip"},
};
constexpr PaneButton reportButton = {"CreatePersonReport.png", "PersonReportPane",
                                     "_EditPersonPane_CreatePersonReportButtonToolTip"};

} // namespace

EditPersonPane::EditPersonPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), u"personObject"_s)
{
}

EditPersonPane::~EditPersonPane() = default;

// The localized pane name, followed by a space and the full name when the description holds a
// person. The header names fullName as the key to observe, so a title part taken from another
// property would need its key added there.
QString EditPersonPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(u"_EditPersonPaneName"_s);
    if (const Person *person = personIn(description))
        name += u" "_s + person->fullName();
    return name;
}

// The icon is the same for every person, so the description is not looked at.
QImage EditPersonPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"EditPersonListIcon.png"_s);
}

// SharedSubView_ChangeDate is the one entry with an empty place and a false flag, and also the one
// that openSubViewOrder leaves out. The other twelve names appear in both lists, so a renamed sub
// view has to be changed in both.
QList<ObjectEditorPane::SubViewPlace> EditPersonPane::subViewPlaces() const
{
    // Sub views of later features join by their class being registered.
    return {
        {u"EditPersonPane_PersonName"_s, u"L/L;0.65;V"_s},
        {u"EditPersonPane_AdditionalNames"_s, u"L/L"_s},
        {u"EditPersonPane_Events"_s, u"R;0.9;H"_s},
        {u"EditPersonPane_Facts"_s, u"R"_s},
        {u"SharedSubView_Media"_s, u"L/R"_s},
        {u"EditPersonPane_RelatedFamilies"_s, u"L/L/R;0.5;H"_s},
        {u"SharedSubView_QuickNavigation"_s, u"L/R;0.6;H"_s},
        {u"SharedSubView_Note"_s, u"R"_s},
        {u"SharedSubView_Source"_s, u"R"_s},
        {u"SharedSubView_ChangeDate"_s, QString(), false},
        {u"SharedSubView_Label"_s, u"R"_s},
        {u"SharedSubView_History"_s, u"R"_s},
        {u"EditPersonPane_OldestAncestors"_s, u"L/L/R"_s},
    };
}

// This sequence is separate from the one in subViewPlaces: SharedSubView_Media comes fifth there
// but eighth here, after the note, source and quick navigation.
QStringList EditPersonPane::openSubViewOrder() const
{
    return {u"EditPersonPane_PersonName"_s,
            u"EditPersonPane_AdditionalNames"_s,
            u"EditPersonPane_Events"_s,
            u"EditPersonPane_Facts"_s,
            u"SharedSubView_Note"_s,
            u"SharedSubView_Source"_s,
            u"SharedSubView_QuickNavigation"_s,
            u"SharedSubView_Media"_s,
            u"EditPersonPane_RelatedFamilies"_s,
            u"SharedSubView_Label"_s,
            u"SharedSubView_History"_s,
            u"EditPersonPane_OldestAncestors"_s};
}

Person *EditPersonPane::personObject() const
{
    return dynamic_cast<Person *>(editedObject());
}

// Like the other provider answers below, returns the edited person, or null when the pane has
// none.
ManagedObject *EditPersonPane::objectForNote() const
{
    return personObject();
}
ManagedObject *EditPersonPane::objectForSource() const
{
    return personObject();
}
ManagedObject *EditPersonPane::objectForMedia() const
{
    return personObject();
}
ManagedObject *EditPersonPane::objectForChangeDate() const
{
    return personObject();
}
ManagedObject *EditPersonPane::objectForLabel() const
{
    return personObject();
}
Person *EditPersonPane::personForQuickNavigation() const
{
    return personObject();
}
ManagedObject *EditPersonPane::objectForHistory() const
{
    return personObject();
}

// Ages in the history count from the birth date; without a person the result is an invalid
// QDateTime, as it is for the end date below.
QDateTime EditPersonPane::referenceStartDateForHistoryAgeCalculation() const
{
    const Person *person = personObject();
    return person ? person->birthDateAsDate() : QDateTime();
}

QDateTime EditPersonPane::referenceEndDateForHistoryAgeCalculation() const
{
    const Person *person = personObject();
    return person ? person->projectedDeathDateAsDate(nullptr) : QDateTime();
}

void EditPersonPane::populateBottomButtonBar(ButtonBar *bar)
{
    // The handler reads the member at click time because the button does not exist yet while the
    // lambda is being made. Whether the button is enabled is decided once, when the bar is filled.
    m_createNewFamilyButon = new ButtonBarButton(
        Images::imageNamed(u"CreateFamilyButton.png"_s), QString(),
        [this] { createNewFamily(m_createNewFamilyButon); }, 50);
    m_createNewFamilyButon->setToolTip(localizedString(u"_EditPersonPane_CreateNewFamilyButtonToolTip"_s));
    m_createNewFamilyButon->setEnabled(personObject() != nullptr);
    bar->addView(m_createNewFamilyButon, true, false);
    bar->addEmtpySpace(32, false);
    // The click handler holds its own copy of the pane name, because it runs long after this call
    // and its local variables are gone.
    auto add = [this, bar](const PaneButton &spec) {
        const QString pane = QString::fromLatin1(spec.pane);
        addPaneButton(bar, spec.image, pane, spec.toolTip, [this, pane] { openPaneForPerson(pane); });
    };
    for (const PaneButton &spec : chartButtons)
        add(spec);
    bar->addEmtpySpace(16, false);
    add(reportButton);
}

// Hands the person over under personObject, the same key by which this pane finds its own object.
void EditPersonPane::openPaneForPerson(const QString &paneName)
{
    appendPaneWithObject(paneName, u"personObject"_s, personObject());
}

// The box is built on the first click and kept; later clicks just show it again at the sender.
// Texts, buttons and the commit action are therefore set once, and anything that depends on the
// current person must not be put into that block.
void EditPersonPane::createNewFamily(QWidget *sender)
{
    if (!personObject())
        return;
    if (!m_alertBoxWidget) {
        m_alertBoxWidget = new AlertBoxWidget(400, this);
        m_alertBoxWidget->setCommitAction([this] { createNewFamilyDidEnd(); });
        m_alertBoxWidget->setAlertTextHeadline(
            localizedString(u"_EditPersonPane_RelatedFamilies_CreatePersonFamilyHeadline"_s));
        m_alertBoxWidget->setAlertTextString(
            localizedString(u"_EditPersonPane_RelatedFamilies_CreatePersonFamilyText"_s));
        // The role doubles as the button's tag, which createNewFamilyDidEnd reads back: a click on
        // the child button yields ChildRole there. A new button needs a role that
        // createFamilyAroundPerson understands.
        const std::pair<const char *, int> buttons[] = {
            {"_EditPersonPane_RelatedFamilies_CreateFamilyWithPersonAsMan", PersonEditorActions::ManRole},
            {"_EditPersonPane_RelatedFamilies_CreateFamilyWithPersonAsWoman", PersonEditorActions::WomanRole},
            {"_EditPersonPane_RelatedFamilies_CreateFamilyWithPersonAsChild", PersonEditorActions::ChildRole},
            {"_EditPersonPane_RelatedFamilies_CreateFamilyCancel", PersonEditorActions::CancelRole},
        };
        for (const auto &[key, tag] : buttons)
            m_alertBoxWidget->addButtonWithTitle(localizedString(QString::fromLatin1(key)), tag);
    }
    m_alertBoxWidget->showAttachedToView(sender, QSize(-1, -1), 0);
}

// Runs as the box's commit action. The clicked role is passed on as it is, CancelRole included,
// and when no family comes back nothing is opened. The family is created before the container is
// checked, so a missing container prevents the editor from opening but not the creation.
void EditPersonPane::createNewFamilyDidEnd()
{
    if (!m_alertBoxWidget)
        return;
    Family *family = PersonEditorActions::createFamilyAroundPerson(personObject(),
                                                                   m_alertBoxWidget->lastButtonClickedTag());
    if (!family || !pathPaneContainerController())
        return;
    // The new description shares this pane's managed object context, so the family is edited in
    // the same context as the person.
    auto description = FunctionPaneDescription::create(u"EditFamilyPane"_s,
                                                       functionPaneDescription()->managedObjectContext());
    // The family has to be in the attributes before the pane is appended, as the description is
    // what tells the new pane which object to edit.
    description->localFunctionPaneAttributes().insert(u"familyObject"_s, KeyValueCoding::toVariant(family));
    pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
