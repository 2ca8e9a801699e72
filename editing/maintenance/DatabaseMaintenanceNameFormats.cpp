/*
 * Lets the user choose a case rule for each of five name parts and applies the choice to the names
 * in the context. The pop-ups are built in a fixed order, and that same order runs through the
 * title keys, popUpNames and the rules array handed to the tool function. Pressing the button
 * reads the pop-ups, runs the adjustment, reports the counts and closes the sheet.
 */
#include "editing/maintenance/DatabaseMaintenanceNameFormats.h"

#include "auxiliary/NibRegistry.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString nameFormatsNib = QStringLiteral("DatabaseMaintenanceNameFormats.nib");

// Entry i labels the pop-up named by entry i of popUpNames, so both lists must be reordered
// together.
constexpr const char *partTitleKeys[] = {
    "_DatabaseMaintenanceNameFormats_FirstName", "_DatabaseMaintenanceNameFormats_LastName",
    "_DatabaseMaintenanceNameFormats_NameMiddle", "_DatabaseMaintenanceNameFormats_NamePrefix",
    "_DatabaseMaintenanceNameFormats_NameSuffix"};
// The position is the rule number passed on: 0 unchanged, 1 capitalized, 2 upper case, 3 lower
// case. Inserting a title in the middle would shift the meaning of the later ones.
constexpr const char *ruleTitleKeys[] = {
    "_DatabaseMaintenanceNameFormats_RuleUnchanged", "_DatabaseMaintenanceNameFormats_RuleCapitalized",
    "_DatabaseMaintenanceNameFormats_RuleUpperCase", "_DatabaseMaintenanceNameFormats_RuleLowerCase"};

QWidget *buildNameFormatsNib(QObject *)
{
    auto parts = DatabaseMaintenanceBaseDialog::buildParts(
        QStringLiteral("_DatabaseMaintenanceNameFormats_Explanation"), QSize(460, 260));
    auto *form = new QFormLayout;
    for (int i = 0; i < 5; ++i) {
        auto *popUp = new QComboBox(parts.content);
        popUp->setObjectName(DatabaseMaintenanceNameFormats::popUpNames()[static_cast<size_t>(i)]);
        // The rule number is stored as the item's data, so reading the choice does not depend on
        // the translated text. The first item, unchanged, is selected from the start, so an
        // untouched sheet alters no part.
        for (int tag = 0; tag < 4; ++tag)
            popUp->addItem(localizedString(ruleTitleKeys[tag]), tag);
        form->addRow(localizedString(partTitleKeys[i]), popUp);
    }
    parts.layout->addLayout(form);
    parts.layout->addStretch(1);
    parts = DatabaseMaintenanceBaseDialog::finishParts(
        parts, {{QStringLiteral("adjustNameFormatButton"),
                 QStringLiteral("_DatabaseMaintenanceNameFormats_AdjustButton")}});
    return parts.holder;
}

} // namespace

// The builder and popUp share this list, which is created on the first call and lives until the
// program ends, so the returned reference stays valid.
const std::array<QString, 5> &DatabaseMaintenanceNameFormats::popUpNames()
{
    static const std::array<QString, 5> names{
        QStringLiteral("firstNamePopup"), QStringLiteral("lastNamePopup"), QStringLiteral("nameMiddlePopup"),
        QStringLiteral("namePrefixPopup"), QStringLiteral("nameSuffixPopup")};
    return names;
}

DatabaseMaintenanceNameFormats::DatabaseMaintenanceNameFormats(ObjectContext *context)
    : DatabaseMaintenanceBaseDialog(context)
{
    NibRegistry::registerNibIfAbsent(nameFormatsNib, buildNameFormatsNib);
}

QString DatabaseMaintenanceNameFormats::nibName() const
{
    return nameFormatsNib;
}

QString DatabaseMaintenanceNameFormats::titleForHeader() const
{
    return localizedString("_DatabaseMaintenanceNameFormats_HeaderTitle");
}

// An index outside 0 to 4 gives null instead of reading past the array; callers must also expect
// null when the widget is not there.
QComboBox *DatabaseMaintenanceNameFormats::popUp(int index) const
{
    return index >= 0 && index < 5 ? outlet<QComboBox>(popUpNames()[static_cast<size_t>(index)]) : nullptr;
}

void DatabaseMaintenanceNameFormats::nibDidLoad()
{
    connectCloseButton();
    if (auto *adjust = outlet<QPushButton>(QStringLiteral("adjustNameFormatButton")))
        connect(adjust, &QPushButton::clicked, this,
                [this] { (void)adjustNameFormat(); }); // the alert shows the counts
}

// Without a context it returns default counts, shows no alert and leaves the sheet open. Otherwise
// the sheet closes after the run, so the counts are returned for callers that need them later.
DatabaseMaintenanceTools::NameCounts DatabaseMaintenanceNameFormats::adjustNameFormat()
{
    DatabaseMaintenanceTools::NameCounts counts;
    if (!context())
        return counts;
    std::array<int, 5> rules{};
    // A missing pop-up counts as rule 0, unchanged. Upper case for the last name alone gives the
    // rules 0, 2, 0, 0, 0.
    for (int i = 0; i < 5; ++i)
        rules[static_cast<size_t>(i)] = popUp(i) ? popUp(i)->currentData().toInt() : 0;
    showProgress(true);
    counts = DatabaseMaintenanceTools::adjustNameFormat(*context(), rules);
    showProgress(false);
    showAlert(localizedString("_DatabaseMaintenanceNameFormats_AdjustNamesCompletedHeadline"),
              formatString(localizedString("_DatabaseMaintenanceNameFormats_AdjustNamesCompletedInformative"),
                           counts.changed, counts.unchanged));
    close();
    return counts;
}
