/*
 * Finds the families whose partners sit in each other's places and swaps them on request. The
 * sheet opens with its button disabled and the progress indicator running; search then stores the
 * families, stops the indicator and sets the button and the sentence to match. The button acts on
 * that stored list, so search has to run before switchFamilies has anything to do.
 */
#include "editing/maintenance/DatabaseMaintenanceFamilyGenderSwitch.h"

#include "auxiliary/NibRegistry.h"
#include "editing/maintenance/DatabaseMaintenanceTools.h"
#include "model/Family.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString genderSwitchNib = QStringLiteral("DatabaseMaintenanceFamilyGenderSwitch.nib");

QWidget *buildGenderSwitchNib(QObject *)
{
    auto parts = DatabaseMaintenanceBaseDialog::buildParts(QString(),
                                                           QSize(480, 120)); // one sentence and the indicator
    // The label comes from buildParts under a general name. It is renamed here because search
    // looks for explanationText and would skip the sentence if it did not find it.
    if (auto *explanation = parts.content->findChild<QLabel *>(QStringLiteral("informativeText")))
        explanation->setObjectName(QStringLiteral("explanationText"));
    parts.layout->addStretch(1);
    parts = DatabaseMaintenanceBaseDialog::finishParts(
        parts, {{QStringLiteral("switchButton"),
                 QStringLiteral("_DatabaseMaintenanceFamilyGenderSwitch_SwitchButton")}});
    return parts.holder;
}

} // namespace

DatabaseMaintenanceFamilyGenderSwitch::DatabaseMaintenanceFamilyGenderSwitch(ObjectContext *context)
    : DatabaseMaintenanceBaseDialog(context)
{
    NibRegistry::registerNibIfAbsent(genderSwitchNib, buildGenderSwitchNib);
}

QString DatabaseMaintenanceFamilyGenderSwitch::nibName() const
{
    return genderSwitchNib;
}

QString DatabaseMaintenanceFamilyGenderSwitch::titleForHeader() const
{
    return localizedString("_DatabaseMaintenanceFamilyGenderSwitch_HeaderTitle");
}

// The button is wired but disabled until search knows there is something to swap; search also ends
// the progress started here.
void DatabaseMaintenanceFamilyGenderSwitch::nibDidLoad()
{
    connectCloseButton();
    if (auto *button = outlet<QPushButton>(QStringLiteral("switchButton"))) {
        button->setEnabled(false);
        connect(button, &QPushButton::clicked, this, [this] { switchFamilies(); });
    }
    showProgress(true);
}

// Searches only after the sheet has opened, as the result is written into its widgets.
bool DatabaseMaintenanceFamilyGenderSwitch::openAsSheetModalForWindow(QWidget *window)
{
    const bool opened = BaseSheet::openAsSheetModalForWindow(window);
    if (opened)
        search();
    return opened;
}

// Can be repeated, as it replaces the list and sets the button and sentence anew. A missing
// context counts as no families found.
void DatabaseMaintenanceFamilyGenderSwitch::search()
{
    m_genderSwitchedFamilies =
        context() ? DatabaseMaintenanceTools::genderSwitchedFamilies(*context()) : QList<Family *>();
    showProgress(false);
    if (auto *button = outlet<QPushButton>(QStringLiteral("switchButton")))
        button->setEnabled(!m_genderSwitchedFamilies.isEmpty());
    if (auto *explanation = outlet<QLabel>(QStringLiteral("explanationText"))) {
        // One family gets a sentence of its own: "1 families have" reads wrong.
        const qsizetype found = m_genderSwitchedFamilies.size();
        // Only the plural text takes a number: 0 and 1 use fixed sentences, while 3 puts 3 into
        // the placeholder.
        explanation->setText(
            found == 0 ? localizedString("_DatabaseMaintenanceFamilyGenderSwitch_NoFamiliesFound")
            : found == 1
                ? localizedString("_DatabaseMaintenanceFamilyGenderSwitch_OneFamilyFound")
                : formatString(localizedString("_DatabaseMaintenanceFamilyGenderSwitch_FamiliesFound"),
                               static_cast<int>(found)));
    }
}

// Swaps the families found last and then forgets them, so a second call passes on an empty list
// and cannot swap them back.
void DatabaseMaintenanceFamilyGenderSwitch::switchFamilies()
{
    if (context())
        DatabaseMaintenanceTools::switchFamilies(*context(), m_genderSwitchedFamilies);
    m_genderSwitchedFamilies.clear();
    close();
}
