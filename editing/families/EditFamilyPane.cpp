/*
 * Supplies what is particular to a family in the general object editor: its title, its sub views
 * and their opening order, and the buttons that open charts and a report. The edited object is
 * fetched anew through familyObject() in each answer to the shared sub views, and a missing family
 * gives null or an empty date. Once the interface is loaded, three observers on the couple and the
 * children pass changes on to the quick-navigation view. A button click goes through
 * openPaneForFamily, which looks up in the button tables which object the new pane must receive.
 */
#include "editing/families/EditFamilyPane.h"

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/ButtonBar.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PathPaneContainerController.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

namespace {

// Works on a bare description, so the static title function can use it without a pane. Null when
// the object under the key is missing or not a family.
Family *familyIn(const FunctionPaneDescription &description)
{
    return dynamic_cast<Family *>(ObjectEditorPane::objectInDescription(description, u"familyObject"_s));
}

// The chart and report buttons: image, pane, tool-tip key, the key the pane reads its object
// under; a gap of 16 before the report.
struct FamilyPaneButton {
    const char *image;
    const char *pane;
    const char *toolTip;
    const char *attribute;
};
// Shown in this order. openPaneForFamily finds its row again by the pane name, so each pane may
// stand here just once; with two rows of the same name the later one would decide the attribute.
constexpr FamilyPaneButton familyChartButtons[] = {
    {"CreateAncestorChart.png", "AncestorChartPane", "_EditFamilyPane_CreateAncestorChartButtonToolTip",
     "familyObject"},
    {"CreateDescendantChart.png", "DescendantChartPane", "_EditFamilyPane_CreateDescendantChartButtonToolTip",
     "familyObject"},
    {"CreateGenogramChart.png", "GenogramChartPane", "_EditFamilyPane_CreateGenogramChartButtonToolTip",
     "familyObject"},
    {"CreateFamilyChart.png", "FamilyChartPane", "_EditFamilyPane_CreateFamilyChartButtonToolTip",
     "familyObject"},
    {"CreateFamily3DChart.png", "VirtualTreeChartPane", "_EditFamilyPane_CreateVirtualTreeChartButtonToolTip",
     "personObject"},
};
constexpr FamilyPaneButton familyReportButton = {"CreateFamilyGroupReportButton.png", "FamilyGroupReportPane",
                                                 "_EditFamilyPane_CreateFamilyGroupReportButtonToolTip",
                                                 "familyObject"};

} // namespace

EditFamilyPane::EditFamilyPane(std::shared_ptr<FunctionPaneDescription> description)
    : ObjectEditorPane(std::move(description), u"familyObject"_s)
{
}

EditFamilyPane::~EditFamilyPane() = default;

QString EditFamilyPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    // The localized name stands alone when there is no family or its name is empty; otherwise the
    // family name follows after one space, so no title ends in a stray blank.
    QString name = localizedString(u"_EditFamilyPaneName"_s);
    if (const Family *family = familyIn(description)) {
        const QString familyName = family->familyName();
        if (!familyName.isEmpty())
            name += u" "_s + familyName;
    }
    return name;
}

QImage EditFamilyPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"EditFamilyListIcon.png"_s);
}

QList<ObjectEditorPane::SubViewPlace> EditFamilyPane::subViewPlaces() const
{
    // Available in this order; a fresh pane opens them in the order of defaultValueForKey. Sub
    // views of later features join by their class being registered.
    return {
        {u"EditFamilyPane_ManPersonView"_s, u"L;0.01;H"_s},
        {u"EditFamilyPane_WomanPersonView"_s, u"L/R;0.5;V"_s},
        {u"EditFamilyPane_Childs"_s, u"R"_s},
        {u"EditFamilyPane_FamilyEvents"_s, u"R"_s},
        {u"SharedSubView_Media"_s, u"R"_s},
        {u"SharedSubView_Note"_s, u"R"_s},
        {u"SharedSubView_Source"_s, u"R"_s},
        {u"SharedSubView_Label"_s, u"R"_s},
        {u"SharedSubView_ChangeDate"_s, QString(), false},
        {u"SharedSubView_QuickNavigation"_s, u"R"_s},
        {u"SharedSubView_History"_s, u"R"_s},
    };
}

QVariant EditFamilyPane::defaultValueForKey(const QString &key) const
{
    if (key == u"openFunctionPaneNames") {
        // The opening order differs from the order of availability: Note comes before Media here,
        // but after it in subViewPlaces. SharedSubView_ChangeDate is not in this list, so it is
        // never among the names returned.
        static const char *const openOrder[] = {
            "EditFamilyPane_ManPersonView", "EditFamilyPane_WomanPersonView", "EditFamilyPane_Childs",
            "EditFamilyPane_FamilyEvents",  "SharedSubView_QuickNavigation",  "SharedSubView_Note",
            "SharedSubView_Media",          "SharedSubView_Source",           "SharedSubView_Label",
            "SharedSubView_History"};
        const QStringList open = openSubViewNames();
        QStringList names;
        // Walks the wanted order and keeps the names that openSubViewNames also holds. The result
        // therefore has this order whatever order that list has, and a name missing there is
        // dropped.
        for (const char *name : openOrder) {
            if (open.contains(QString::fromLatin1(name)))
                names.append(QString::fromLatin1(name));
        }
        return names;
    }
    return ObjectEditorPane::defaultValueForKey(key);
}

Family *EditFamilyPane::familyObject() const
{
    // Null when nothing is edited or the object is not a family; every caller here has to allow
    // for that.
    return dynamic_cast<Family *>(editedObject());
}

ManagedObject *EditFamilyPane::objectForNote() const
{
    return familyObject();
}
ManagedObject *EditFamilyPane::objectForSource() const
{
    return familyObject();
}
ManagedObject *EditFamilyPane::objectForMedia() const
{
    return familyObject();
}
ManagedObject *EditFamilyPane::objectForChangeDate() const
{
    return familyObject();
}
ManagedObject *EditFamilyPane::objectForLabel() const
{
    return familyObject();
}
ManagedObject *EditFamilyPane::objectForHistory() const
{
    return familyObject();
}

Person *EditFamilyPane::personForQuickNavigation() const
{
    const Family *family = familyObject();
    // Quick navigation starts from a person, so the family is stood in for by its representative.
    return family ? family->representativePerson() : nullptr;
}

QDateTime EditFamilyPane::referenceStartDateForHistoryAgeCalculation() const
{
    const Family *family = familyObject();
    // Without a family the date is a default QDateTime, which is invalid; the end date below does
    // the same.
    return family ? family->eariestDateOfManAndWoman() : QDateTime();
}

QDateTime EditFamilyPane::referenceEndDateForHistoryAgeCalculation() const
{
    const Family *family = familyObject();
    return family ? family->latestDateOfManAndWoman() : QDateTime();
}

void EditFamilyPane::nibDidLoad()
{
    ObjectEditorPane::nibDidLoad();
    Family *family = familyObject();
    // Without a family the observers stay unattached, and no refresh is triggered from here.
    if (!family)
        return;
    // One key for each observer, matched by index. The loop runs to the size of m_familyObservers,
    // which is 3, so both must grow together: a fourth observer without a fourth key would read
    // past the end of this array.
    const char *keys[] = {"man", "woman", "childRelations"};
    for (size_t i = 0; i < m_familyObservers.size(); ++i)
        m_familyObservers[i].observe(family, QString::fromLatin1(keys[i]),
                                     [this] { coupleOrChildrenChanged(); });
}

void EditFamilyPane::coupleOrChildrenChanged()
{
    // The view stays null when the content view is no container or the quick-navigation sub view
    // is not found, and the change is then ignored. The call by name needs
    // refreshExplorationViewContent to be a slot or invokable method; renaming it there would not
    // fail at compile time.
    auto *container = dynamic_cast<FunctionPaneContainerView *>(contentView());
    BaseFunctionPaneContainerSubViewController *navigation =
        container ? container->functionPaneSubViewControllerWithName(u"SharedSubView_QuickNavigation"_s)
                  : nullptr;
    // The quick-navigation view belongs to another feature; it is asked by name when it is open.
    if (navigation)
        QMetaObject::invokeMethod(navigation, "refreshExplorationViewContent");
}

void EditFamilyPane::populateBottomButtonBar(ButtonBar *bar)
{
    // The click handler holds its own copy of the pane name, because it runs long after this
    // function and its locals are gone.
    auto add = [this, bar](const FamilyPaneButton &spec) {
        const QString pane = QString::fromLatin1(spec.pane);
        addPaneButton(bar, spec.image, pane, spec.toolTip, [this, pane] { openPaneForFamily(pane); });
    };
    for (const FamilyPaneButton &spec : familyChartButtons)
        add(spec);
    bar->addEmtpySpace(16, false);
    add(familyReportButton);
}

void EditFamilyPane::openPaneForFamily(const QString &paneName)
{
    Family *family = familyObject();
    if (!family)
        return;
    // The report's row is the starting value, so a name that matches no chart is opened with the
    // family under "familyObject". "VirtualTreeChartPane" matches the last chart row instead,
    // which gives "personObject" and so the representative person.
    const FamilyPaneButton *spec = &familyReportButton;
    for (const FamilyPaneButton &chart : familyChartButtons) {
        if (paneName == QLatin1String(chart.pane))
            spec = &chart;
    }
    const QString key = QString::fromLatin1(spec->attribute);
    // The three-dimensional tree starts from a person, the others from the family.
    appendPaneWithObject(paneName, key,
                         key == u"personObject" ? static_cast<ManagedObject *>(family->representativePerson())
                                                : family);
}
