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

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

Person *personIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<Person *>(ObjectEditorPane::objectInDescription(description, str("personObject")));
}

// The chart and report buttons: image, pane, tool-tip key; a gap of 16 before the report.
struct PaneButton {
    const char *image;
    const char *pane;
    const char *toolTip;
};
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
    : ObjectEditorPane(std::move(description), str("personObject"))
{
}

EditPersonPane::~EditPersonPane() = default;

QString EditPersonPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    QString name = localizedString(str("_EditPersonPaneName"));
    if (const Person *person = personIn(description))
        name += str(" ") + person->fullName();
    return name;
}

QImage EditPersonPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(str("EditPersonListIcon.png"));
}

QList<ObjectEditorPane::SubViewPlace> EditPersonPane::subViewPlaces() const
{
    // Sub views of later features join by their class being registered.
    return {
        {str("EditPersonPane_PersonName"), str("L/L;0.65;V")},
        {str("EditPersonPane_AdditionalNames"), str("L/L")},
        {str("EditPersonPane_Events"), str("R;0.9;H")},
        {str("EditPersonPane_Facts"), str("R")},
        {str("SharedSubView_Media"), str("L/R")},
        {str("EditPersonPane_RelatedFamilies"), str("L/L/R;0.5;H")},
        {str("SharedSubView_QuickNavigation"), str("L/R;0.6;H")},
        {str("SharedSubView_Note"), str("R")},
        {str("SharedSubView_Source"), str("R")},
        {str("SharedSubView_ChangeDate"), QString(), false},
        {str("SharedSubView_Label"), str("R")},
        {str("SharedSubView_History"), str("R")},
        {str("EditPersonPane_OldestAncestors"), str("L/L/R")},
    };
}

QStringList EditPersonPane::openSubViewOrder() const
{
    return {str("EditPersonPane_PersonName"),
            str("EditPersonPane_AdditionalNames"),
            str("EditPersonPane_Events"),
            str("EditPersonPane_Facts"),
            str("SharedSubView_Note"),
            str("SharedSubView_Source"),
            str("SharedSubView_QuickNavigation"),
            str("SharedSubView_Media"),
            str("EditPersonPane_RelatedFamilies"),
            str("SharedSubView_Label"),
            str("SharedSubView_History"),
            str("EditPersonPane_OldestAncestors")};
}

Person *EditPersonPane::personObject() const
{
    return dynamic_cast<Person *>(editedObject());
}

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
    m_createNewFamilyButon = new ButtonBarButton(
        Images::imageNamed(str("CreateFamilyButton.png")), QString(),
        [this] { createNewFamily(m_createNewFamilyButon); }, 50);
    m_createNewFamilyButon->setToolTip(localizedString(str("_EditPersonPane_CreateNewFamilyButtonToolTip")));
    m_createNewFamilyButon->setEnabled(personObject() != nullptr);
    bar->addView(m_createNewFamilyButon, true, false);
    bar->addEmtpySpace(32, false);
    auto add = [this, bar](const PaneButton &spec) {
        const QString pane = str(spec.pane);
        addPaneButton(bar, spec.image, pane, spec.toolTip, [this, pane] { openPaneForPerson(pane); });
    };
    for (const PaneButton &spec : chartButtons)
        add(spec);
    bar->addEmtpySpace(16, false);
    add(reportButton);
}

void EditPersonPane::openPaneForPerson(const QString &paneName)
{
    appendPaneWithObject(paneName, str("personObject"), personObject());
}

void EditPersonPane::createNewFamily(QWidget *sender)
{
    if (!personObject())
        return;
    if (!m_alertBoxWidget) {
        m_alertBoxWidget = new AlertBoxWidget(400, this);
        m_alertBoxWidget->setCommitAction([this] { createNewFamilyDidEnd(); });
        m_alertBoxWidget->setAlertTextHeadline(
            localizedString(str("_EditPersonPane_RelatedFamilies_CreatePersonFamilyHeadline")));
        m_alertBoxWidget->setAlertTextString(
            localizedString(str("_EditPersonPane_RelatedFamilies_CreatePersonFamilyText")));
        const std::pair<const char *, int> buttons[] = {
            {"_EditPersonPane_RelatedFamilies_CreateFamilyWithPersonAsMan", PersonEditorActions::ManRole},
            {"_EditPersonPane_RelatedFamilies_CreateFamilyWithPersonAsWoman", PersonEditorActions::WomanRole},
            {"_EditPersonPane_RelatedFamilies_CreateFamilyWithPersonAsChild", PersonEditorActions::ChildRole},
            {"_EditPersonPane_RelatedFamilies_CreateFamilyCancel", PersonEditorActions::CancelRole},
        };
        for (const auto &[key, tag] : buttons)
            m_alertBoxWidget->addButtonWithTitle(localizedString(str(key)), tag);
    }
    m_alertBoxWidget->showAttachedToView(sender, QSize(-1, -1), 0);
}

void EditPersonPane::createNewFamilyDidEnd()
{
    if (!m_alertBoxWidget)
        return;
    Family *family = PersonEditorActions::createFamilyAroundPerson(personObject(),
                                                                   m_alertBoxWidget->lastButtonClickedTag());
    if (!family || !pathPaneContainerController())
        return;
    auto description = FunctionPaneDescription::create(str("EditFamilyPane"),
                                                       functionPaneDescription()->managedObjectContext());
    description->localFunctionPaneAttributes().insert(str("familyObject"), KeyValueCoding::toVariant(family));
    pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
