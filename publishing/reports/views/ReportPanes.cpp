/*
 * Drives eight report panes from one static table, whose rows hold the name, icon, interface,
 * options and generator of each. A pane looks its row up by class name on construction and keeps a
 * reference to it; the static functions look it up again by name, since they work without a pane.
 * The options of a row serve three ends: addOptions builds the controls, defaultValueForKey
 * supplies the starting values, and rebuild reads the current values into the description handed
 * to the generator. A class name must therefore match in the header, the table and registerPanes.
 */
#include "publishing/reports/views/ReportPanes.h"

#include "app/panes/FunctionPaneRegistry.h"
#include "app/panes/PaneOptionSelectors.h"
#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "publishing/reports/BirthdayReportGenerator.h"
#include "publishing/reports/DistinctivePersonReportGenerator.h"
#include "publishing/reports/EventsReportGenerator.h"
#include "publishing/reports/FamilyGroupReportGenerator.h"
#include "publishing/reports/KinshipReportGenerator.h"
#include "publishing/reports/PersonListReportGenerator.h"
#include "publishing/reports/PersonReportGenerator.h"
#include "publishing/reports/PlacesReportGenerator.h"

#include <functional>
#include <memory>

#include <QFormLayout>

using namespace Qt::StringLiterals;

// One option of a pane. The key serves both as the preference key and as the key in the
// generator's description, so renaming it here alone would cut the generator off from the value.
// The range matters to spin boxes and the item keys to pop-ups; a check box leaves them at their
// defaults.
struct ReportOption {
    enum class Kind { CheckBox, SpinBox, PopUp };
    Kind kind;
    QString key;
    QVariant defaultValue;
    int minimum = 0;
    int maximum = 0;
    QStringList itemKeys = {};
};

// The table fills this struct by position, so the order of the fields matters. The two flags stand
// side by side and the compiler would not notice if they were swapped: the first asks for a
// loading screen before the pane opens, the second for the event selector.
struct ReportPaneTraits {
    QString paneName;
    QString displayNameKey;
    QString icon;
    QString nibName;
    bool loadingScreen;
    bool events;
    // The attribute whose object's name follows the display name ("personObject", "familyObject").
    QString objectKey;
    // Their order here is the order of the controls in the options view.
    QList<ReportOption> options;
    // Its generator.
    std::function<std::unique_ptr<BaseReportGenerator>(ObjectContext *context)> generator = {};
};

namespace {

ReportOption check(const QString &key, bool on)
{
    return {ReportOption::Kind::CheckBox, key, on};
}

ReportOption number(const QString &key, int value, int minimum, int maximum)
{
    return {ReportOption::Kind::SpinBox, key, value, minimum, maximum};
}

// The value of a pop-up is a position in items, counted from 0, so the upper bound is the count
// less one: the three items of sortMode give 0 to 2, the five of sorting 0 to 4. Reordering the
// items changes what a given value selects.
ReportOption popUp(const QString &key, int value, const QStringList &items)
{
    return {ReportOption::Kind::PopUp, key, value, 0, int(items.size()) - 1, items};
}

// Lets a row name its generator as a type. Nothing is constructed until rebuild calls the function
// with the pane's context, and the result is converted to a pointer to the base class.
template <typename Generator>
std::function<std::unique_ptr<BaseReportGenerator>(ObjectContext *)> generatorOf()
{
    return [](ObjectContext *context) { return std::make_unique<Generator>(context); };
}

const QList<ReportPaneTraits> &paneTable()
{
    // Built once, on the first call, and never changed afterwards. The panes rely on this, as they
    // keep references to the rows. An empty object key marks a report that is not about one person
    // or family, and an empty option list, as for PlacesReportPane, adds no controls of its own.
    static const QList<ReportPaneTraits> table = {
        {u"PersonReportPane"_s,
         u"_PersonReportPaneName"_s,
         u"PersonReportIcon.png"_s,
         u"PersonReportPane.nib"_s,
         false,
         true,
         u"personObject"_s,
         {check(u"showEvents"_s, true), check(u"showFacts"_s, true), check(u"showPartners"_s, true),
          check(u"showPictures"_s, true), check(u"showParents"_s, true), check(u"showNotes"_s, true),
          check(u"showSources"_s, true), check(u"showHistory"_s, true), check(u"showKinship"_s, true),
          check(u"showAncestors"_s, true), check(u"showDescendants"_s, true),
          number(u"kinshipReportDepth"_s, 3, 1, 20), number(u"ancestorDepth"_s, 3, 1, 20),
          number(u"descendantDepth"_s, 3, 1, 20)},
         generatorOf<PersonReportGenerator>()},
        {u"FamilyGroupReportPane"_s,
         u"_FamilyGroupReportPaneName"_s,
         u"FamilyGroupReportIcon.png"_s,
         u"FamilyGroupReportPane.nib"_s,
         false,
         true,
         u"familyObject"_s,
         {check(u"showParents"_s, true), check(u"showFacts"_s, true), check(u"showPictures"_s, true)},
         generatorOf<FamilyGroupReportGenerator>()},
        {u"KinshipReportPane"_s,
         u"_KinshipReportPaneName"_s,
         u"KinshipReportListIcon.png"_s,
         u"KinshipReportPane.nib"_s,
         true,
         false,
         u"personObject"_s,
         {check(u"onlyShowBloodRelatedPersons"_s, false), check(u"showBirthDate"_s, true),
          check(u"showBirthPlace"_s, true), check(u"showDeathDate"_s, true), check(u"showDeathPlace"_s, true),
          number(u"maximumLevel"_s, 12, 1, 50),
          popUp(u"sortMode"_s, 0,
                // within a topic: 0 by birth date, 1 by name, 2 in the order found (closest first)
                {u"_KinshipReportPane_SortByBirthDate"_s, u"_KinshipReportPane_SortByName"_s,
                 u"_KinshipReportPane_SortByRelationship"_s})},
         generatorOf<KinshipReportGenerator>()},
        {u"PlacesReportPane"_s,
         u"_PlacesReportPaneName"_s,
         u"PlacesReportListIcon.png"_s,
         u"PlacesReportPane.nib"_s,
         true,
         true,
         {},
         {},
         generatorOf<PlacesReportGenerator>()},
        {u"EventsReportPane"_s,
         u"_EventsReportPaneName"_s,
         u"EventsReportListIcon.png"_s,
         u"EventsReportPane.nib"_s,
         true,
         true,
         {},
         {number(u"dateSpan"_s, 10, 1, 1000)},
         generatorOf<EventsReportGenerator>()},
        {u"PersonListReportPane"_s,
         u"_PersonListReportPaneName"_s,
         u"PersonsReportListIcon.png"_s,
         u"PersonListReportPane.nib"_s,
         true,
         false,
         {},
         {check(u"showBirthDate"_s, true), check(u"showBirthPlace"_s, true), check(u"showDeathDate"_s, true),
          check(u"showDeathPlace"_s, true), check(u"showMarriageDate"_s, false),
          check(u"showMarriagePlace"_s, false),
          popUp(u"sorting"_s, 0,
                {u"_PersonListReportPane_SortByName"_s, u"_PersonListReportPane_SortByBirthDate"_s,
                 u"_PersonListReportPane_SortByBirthPlace"_s, u"_PersonListReportPane_SortByDeathDate"_s,
                 u"_PersonListReportPane_SortByDeathPlace"_s})},
         generatorOf<PersonListReportGenerator>()},
        {u"DistinctivePersonReportPane"_s,
         u"_DistinctivePersonReportPaneName"_s,
         u"DistinctivePersonsReportIcon.png"_s,
         u"DistinctivePersonsReportPane.nib"_s,
         true,
         false,
         {},
         {check(u"showWomanWithManyChildren"_s, true), check(u"showOldPersons"_s, true),
          check(u"showDiedYoungPersons"_s, true), check(u"showEarlyMarriages"_s, true),
          check(u"showLateMarriages"_s, true), check(u"showYoungParents"_s, true),
          check(u"showOldParents"_s, true)},
         generatorOf<DistinctivePersonReportGenerator>()},
        {u"BirthdaysReportPane"_s,
         u"_BirthdaysReportPaneName"_s,
         u"BirthdaysReportIcon.png"_s,
         u"BirthdaysReportPane.nib"_s,
         true,
         false,
         {},
         {check(u"showOnlyLivingPersons"_s, false)},
         generatorOf<BirthdayReportGenerator>()},
    };
    return table;
}

// Searches the rows in order for an exact match. An unknown name ends the program through qFatal,
// which does not return, so callers need not test the result.
const ReportPaneTraits &traitsOf(const QString &paneName)
{
    for (const ReportPaneTraits &traits : paneTable())
        if (traits.paneName == paneName)
            return traits;
    qFatal("No report pane %s", qPrintable(paneName));
}

// The option's title: "_<Pane>_<key>".
QString optionTitleKey(const ReportPaneTraits &traits, const QString &key)
{
    // For example, maximumLevel of KinshipReportPane gives _KinshipReportPane_maximumLevel. Since
    // the pane is part of the key, panes sharing an option such as showBirthDate can each word its
    // title differently.
    return u'_' + traits.paneName + u'_' + key;
}

} // namespace

TabledReportPane::TabledReportPane(std::shared_ptr<FunctionPaneDescription> description,
                                   const QString &paneName)
    : BaseReportFunctionPaneController(std::move(description)), m_traits(traitsOf(paneName))
{
}

QString TabledReportPane::nameForSavingPreferences() const
{
    // Keeps apart options that share a key, such as showFacts of the person report and of the
    // family group report.
    return m_traits.paneName;
}

// Makes a new generator for each run, so no state of the generator carries over from the previous
// report. The description is put together from the option values, then the object, then the
// selections. For BirthdaysReportPane it ends up with the single key showOnlyLivingPersons; for
// PlacesReportPane it holds at most the enabled events.
void TabledReportPane::rebuild()
{
    BaseReportFunctionPaneController::rebuild();
    if (!m_traits.generator)
        return;
    const std::unique_ptr<BaseReportGenerator> generator = m_traits.generator(reportContext());
    QVariantMap description = optionValues(optionKeys());
    if (!m_traits.objectKey.isEmpty()) {
        const QVariant object =
            functionPaneDescription()->localFunctionPaneAttributes().value(m_traits.objectKey);
        // Without the attribute the key is left out of the description altogether, instead of
        // being inserted with an invalid value.
        if (object.isValid())
            description.insert(m_traits.objectKey, object);
    }
    // Both the flag and the view are tested, because the selector may not exist when the report is
    // built. The description then carries no event selection.
    if (m_traits.events && eventSelectorView())
        description.insert(BaseReportGenerator::enabledEventsIdentifiersKey(),
                           eventSelectorView()->enabledEventsIdentifiers());
    if (usesHistorySelector() && historyCategorySelectorView())
        description.insert(BaseReportGenerator::enabledHistoryCategoryIdentifiersKey(),
                           historyCategorySelectorView()->enabledCategories());
    showReport(*generator, description);
}

QString TabledReportPane::displayNameForPane(const QString &paneName,
                                             const FunctionPaneDescription &description)
{
    // Static, because the name is asked for by class and description, without a pane. The object
    // comes from the description's attributes.
    const ReportPaneTraits &traits = traitsOf(paneName);
    QString name = localizedString(traits.displayNameKey);
    if (traits.objectKey.isEmpty())
        return name;
    KeyValueCoding *object =
        KeyValueCoding::fromVariant(description.localFunctionPaneAttributes().value(traits.objectKey));
    // The casts decide by the object's actual type. A missing object, or one of another type,
    // passes through both and leaves the plain localized name; otherwise a space and the name of
    // the person or family follow it.
    if (auto *person = dynamic_cast<Person *>(object))
        name += u' ' + person->fullName();
    else if (auto *family = dynamic_cast<Family *>(object))
        name += u' ' + family->familyName();
    return name;
}

QImage TabledReportPane::displayIconForPane(const QString &paneName)
{
    return Images::imageNamed(traitsOf(paneName).icon);
}

bool TabledReportPane::loadingScreenForPane(const QString &paneName)
{
    return traitsOf(paneName).loadingScreen;
}

QString TabledReportPane::nibName() const
{
    return m_traits.nibName;
}

QVariant TabledReportPane::defaultValueForKey(const QString &key) const
{
    // The row is asked first, so a key listed there hides a default of the same key in the base
    // class. All other keys go on to the base.
    for (const ReportOption &option : m_traits.options)
        if (option.key == key)
            return option.defaultValue;
    return BaseReportFunctionPaneController::defaultValueForKey(key);
}

QStringList TabledReportPane::optionKeys() const
{
    // rebuild uses this list to read the values, so an option added to the row reaches the
    // generator's description without further code.
    QStringList keys;
    for (const ReportOption &option : m_traits.options)
        keys.append(option.key);
    return keys;
}

void TabledReportPane::addOptions(QFormLayout *form)
{
    for (const ReportOption &option : m_traits.options) {
        const QString title = optionTitleKey(m_traits, option.key);
        // The title is passed on as a key, not as translated text. A pop-up hands over only its
        // item keys; its range is implied by their number.
        switch (option.kind) {
        case ReportOption::Kind::CheckBox:
            addCheckBox(form, option.key, title);
            break;
        case ReportOption::Kind::SpinBox:
            addSpinBox(form, option.key, title, option.minimum, option.maximum);
            break;
        case ReportOption::Kind::PopUp:
            addPopUp(form, option.key, title, option.itemKeys);
            break;
        }
    }
}

bool TabledReportPane::usesEventSelector() const
{
    // The same flag decides here whether the selector is shown and in rebuild whether its
    // selection is passed on.
    return m_traits.events;
}

bool TabledReportPane::usesHistorySelector() const
{
    // Decided by name and not by a field of the table, so renaming that row means changing this
    // line as well.
    return m_traits.paneName == u"PersonReportPane"_s;
}

// The registry gets each class under the name of its row. A new report needs a row in the table, a
// class made by the macro in the header and a line here; a class without a row would end the
// program as soon as its name, icon or pane is requested.
void ReportPanes::registerPanes()
{
    FunctionPaneRegistry::registerClass<PersonReportPane>(u"PersonReportPane"_s);
    FunctionPaneRegistry::registerClass<FamilyGroupReportPane>(u"FamilyGroupReportPane"_s);
    FunctionPaneRegistry::registerClass<KinshipReportPane>(u"KinshipReportPane"_s);
    FunctionPaneRegistry::registerClass<PlacesReportPane>(u"PlacesReportPane"_s);
    FunctionPaneRegistry::registerClass<EventsReportPane>(u"EventsReportPane"_s);
    FunctionPaneRegistry::registerClass<PersonListReportPane>(u"PersonListReportPane"_s);
    FunctionPaneRegistry::registerClass<DistinctivePersonReportPane>(u"DistinctivePersonReportPane"_s);
    FunctionPaneRegistry::registerClass<BirthdaysReportPane>(u"BirthdaysReportPane"_s);
}
