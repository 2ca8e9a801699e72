/*
 * Shows the maintenance tools as a column of buttons with explanations and opens the sheet behind
 * the one pressed. A table ties each button to a member function; four of these go through
 * openTool, which creates the sheet on the pane's context and attaches it to the pane's window.
 * The duplicate search has its own path, because it first has to gather the persons and hand a
 * prepared search to its sheet. Each path gives up quietly while the context or the window is
 * missing.
 */
#include "editing/maintenance/DatabaseMaintenancePane.h"

#include "editing/duplicates/DuplicateSearch.h"
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"
#include "editing/maintenance/DatabaseMaintenanceDateFormats.h"
#include "editing/maintenance/DatabaseMaintenanceEmptyEntries.h"
#include "editing/maintenance/DatabaseMaintenanceFamilyGenderSwitch.h"
#include "editing/maintenance/DatabaseMaintenanceNameFormats.h"
#include "model/FunctionPaneDescription.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// One row of the pane. The action doubles as the button's object name, by which button finds it.
struct ToolButton {
    const char *action;
    const char *titleKey;
    const char *explanationKey;
    void (DatabaseMaintenancePane::*open)();
};

// The order here is the order on screen. A new tool needs a row here and a member function to open
// it; the layout follows by itself.
constexpr ToolButton toolButtons[] = {
    {"openEmptyEntries", "_DatabaseMaintenancePane_EmptyEntriesButton",
     "_DatabaseMaintenancePane_EmptyEntriesExplanation", &DatabaseMaintenancePane::openEmptyEntries},
    {"openDateFormats", "_DatabaseMaintenancePane_DateFormatsButton",
     "_DatabaseMaintenancePane_DateFormatsExplanation", &DatabaseMaintenancePane::openDateFormats},
    {"openNameFormats", "_DatabaseMaintenancePane_NameFormatsButton",
     "_DatabaseMaintenancePane_NameFormatsExplanation", &DatabaseMaintenancePane::openNameFormats},
    {"openFamilyGenderSwitch", "_DatabaseMaintenancePane_FamilyGenderSwitchButton",
     "_DatabaseMaintenancePane_FamilyGenderSwitchExplanation",
     &DatabaseMaintenancePane::openFamilyGenderSwitch},
    {"openDuplicateSearch", "_DatabaseMaintenancePane_DuplicateSearchButton",
     "_DatabaseMaintenancePane_DuplicateSearchExplanation", &DatabaseMaintenancePane::openDuplicateSearch},
};

} // namespace

DatabaseMaintenancePane::DatabaseMaintenancePane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

DatabaseMaintenancePane::~DatabaseMaintenancePane() = default;

QString DatabaseMaintenancePane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_DatabaseMaintenancePaneName"_s);
}

QImage DatabaseMaintenancePane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"DatabaseMaintenanceListIcon.png"_s);
}

// Returns the content without a parent, so the receiver has to take it over. Buttons and labels
// belong to the content and go with it.
QWidget *DatabaseMaintenancePane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(18);
    int row = 0;
    for (const ToolButton &tool : toolButtons) {
        auto *button = new QPushButton(localizedString(QString::fromLatin1(tool.titleKey)), content);
        button->setObjectName(QString::fromLatin1(tool.action));
        button->setMinimumWidth(220);
        auto *explanation = new QLabel(localizedString(QString::fromLatin1(tool.explanationKey)), content);
        explanation->setTextFormat(Qt::PlainText);
        explanation->setWordWrap(true);
        grid->addWidget(button, row, 0, Qt::AlignTop);
        grid->addWidget(explanation, row, 1);
        // The handler keeps its own copy of the member pointer, so each button calls the function
        // from its own row.
        const auto open = tool.open;
        connect(button, &QPushButton::clicked, this, [this, open] { (this->*open)(); });
        ++row;
    }
    grid->setColumnStretch(1, 1);
    // After the loop row is one past the last tool, here 5 for rows 0 to 4. Giving that empty row
    // the stretch takes up spare height and keeps the tools together at the top.
    grid->setRowStretch(row, 1);
    return content;
}

// Tool must be constructible from a context and offer openAsSheetModalForWindow. The call goes
// through the concrete type, so the tools that search on opening run their own version of it and
// not just the one in BaseSheet.
template <typename Tool> void DatabaseMaintenancePane::openTool()
{
    // Asked for at each press and not kept, so the sheet gets the context the description has at
    // that moment.
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context || !window())
        return;
    // The open sheet keeps itself alive; this reference goes at once.
    std::shared_ptr<Tool> tool = BaseSheet::create<Tool>(context);
    m_openedSheet = tool;
    tool->openAsSheetModalForWindow(window());
}

// Finds a button by the action text of the table; gives null for an unknown action or before the
// content exists.
QPushButton *DatabaseMaintenancePane::button(const QString &action) const
{
    return contentView() ? contentView()->findChild<QPushButton *>(action) : nullptr;
}

// The content's top-level window, or null before the content exists, which the opening functions
// take as a reason to do nothing.
QWidget *DatabaseMaintenancePane::window() const
{
    return contentView() ? contentView()->window() : nullptr;
}

void DatabaseMaintenancePane::openEmptyEntries()
{
    openTool<DatabaseMaintenanceEmptyEntries>();
}

void DatabaseMaintenancePane::openDateFormats()
{
    openTool<DatabaseMaintenanceDateFormats>();
}

void DatabaseMaintenancePane::openNameFormats()
{
    openTool<DatabaseMaintenanceNameFormats>();
}

void DatabaseMaintenancePane::openFamilyGenderSwitch()
{
    openTool<DatabaseMaintenanceFamilyGenderSwitch>();
}

// Compares all fetched persons with each other and shows the result in the merge sheet.
void DatabaseMaintenancePane::openDuplicateSearch()
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    if (!context || !window())
        return;
    QList<Person *> persons;
    // A failed fetch is not reported: the list stays empty and the sheet opens on a search without
    // persons.
    if (Result<QList<ManagedObject *>> fetched = context->executeFetchRequest(FetchRequest(u"Person"_s))) {
        for (ManagedObject *object : fetched.value()) {
            // The fetch returns general objects; anything that is not a Person is left out.
            if (auto *person = dynamic_cast<Person *>(object))
                persons.append(person);
        }
    }
    auto search = std::make_unique<DuplicateSearch>(*context);
    // The same list goes in on both sides, so duplicates are looked for within the document's own
    // persons.
    search->setPersonsToMatchAgainst(persons);
    search->setPersonsArrayToSearchForDuplicates(persons);
    search->setDropPracticallyEmptyMatches(true);
    // The sheet takes over the search, so search is empty after this line and must be fully set up
    // before it.
    std::shared_ptr<FoundSimilarPersonsMergeSheet> sheet =
        BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), window());
    m_openedSheet = sheet;
    sheet->open();
}
