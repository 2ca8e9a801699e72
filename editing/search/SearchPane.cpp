/*
 * Runs a search pane with four modes: criteria rows on top, a result table below and a count in
 * the button bar. nibDidLoad sets up the table and schedules the first searchModeChanged, which
 * rebuilds rows and columns for the checked mode and searches at once. valuesDidChange instead
 * restarts a one-shot timer, so that delayedValuesDidChange searches only when changes have
 * paused. The mode number is the id of the radio button and also selects the entries of the tables
 * below and the kind of search.
 */
#include "editing/search/SearchPane.h"

#include "app/panes/ButtonBar.h"
#include "app/panes/PathPaneContainerController.h"
#include "app/ui/AquaSelectionInfoTableView.h"
#include "app/ui/ColumnDescription.h"
#include "app/ui/ColumnFitter.h"
#include "app/ui/TableColumnAutosave.h"
#include "editing/search/SearchPredicates.h"
#include "model/BaseObject.h"
#include "model/FunctionPaneDescription.h"
#include "platform/controllers/ArrayTableModel.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {

// Shared by all search panes; resizeTopViewToHeight reads it on each call, so a change takes
// effect from the next resize on.
bool searchAnimatesInstantly = false;

enum class Field { Text, DateRange, Label };

struct RowSpec {
    int mode;
    const char *title;
    const char *identifier;
    Field field;
};

// The criteria rows of each mode, in screen order; the first row of a mode is bold.
constexpr RowSpec rowSpecs[] = {
    {0, "_SearchPane_SearchText", "All_Text", Field::Text},
    {0, "_SearchPane_DateRange", "All_DateRange", Field::DateRange},
    {0, "_SearchPane_Label", "All_Label", Field::Label},
    {1, "_SearchPane_Name", "Persons_Name", Field::Text},
    {1, "_SearchPane_BirthDate", "Persons_BirthDateRange", Field::DateRange},
    {1, "_SearchPane_BirthPlace", "Persons_BirthPlace", Field::Text},
    {1, "_SearchPane_DeathDate", "Persons_DeathDateRange", Field::DateRange},
    {1, "_SearchPane_DeathPlace", "Persons_DeathPlace", Field::Text},
    {1, "_SearchPane_Label", "Persons_Label", Field::Label},
    {2, "_SearchPane_Name", "Families_Name", Field::Text},
    {2, "_SearchPane_MarriageDate", "Families_MarriageDateRange", Field::DateRange},
    {2, "_SearchPane_MarriagePlace", "Families_MarriagePlace", Field::Text},
    {2, "_SearchPane_Label", "Families_Label", Field::Label},
    {3, "_SearchPane_Title", "Sources_Title", Field::Text},
    {3, "_SearchPane_DateRange", "Sources_DateRange", Field::DateRange},
    {3, "_SearchPane_ReferenceNumber", "Sources_ReferenceNumber", Field::Text},
    {3, "_SearchPane_Author", "Sources_Author", Field::Text},
    {3, "_SearchPane_Place", "Sources_Place", Field::Text},
    {3, "_SearchPane_Label", "Sources_Label", Field::Label},
};

struct ModeColumn {
    int mode;
    int width;
    // The identifier has to begin with CREATED: removeCustomColumns finds the mode's columns by
    // that prefix, and a column without it would stay in the table after a mode change.
    ColumnDescription column;
};

// The result columns each mode appends to the table's own.
constexpr ModeColumn searchColumnDescriptions[] = {
    {0, 125, {"CREATED - date", "dateStringForSearching", "dateForSearching", "", "_Common_Date"}},
    {1, 125, {"CREATED - birthDate", "birthDate", "cached_birthDateAsDate", "", "_SearchPane_BirthDate"}},
    {1, 150, {"CREATED - birthPlace", "birthPlace", "", "", "_SearchPane_BirthPlace"}},
    {1, 125, {"CREATED - deathDate", "deathDate", "cached_deathDateAsDate", "", "_SearchPane_DeathDate"}},
    {1, 150, {"CREATED - deathPlace", "deathPlace", "", "", "_SearchPane_DeathPlace"}},
    {2,
     125,
     {"CREATED - marriageDate", "marriageDate", "marriageDateAsDate", "", "_SearchPane_MarriageDate"}},
    {2, 150, {"CREATED - marriagePlace", "marriagePlace", "", "", "_SearchPane_MarriagePlace"}},
    {3, 125, {"CREATED - date", "date", "dateAsDate", "", "_Common_Date"}},
    {3, 125, {"CREATED - referenceNumber", "referenceNumber", "", "", "_SearchPane_ReferenceNumber"}},
    {3, 125, {"CREATED - author", "author", "", "", "_SearchPane_Author"}},
    {3, 125, {"CREATED - place", "place", "", "", "_SearchPane_Place"}},
};

// Indexed by mode. buildInterface reads entries 0 to 3, so another mode needs an entry here and a
// higher loop bound there.
constexpr const char *modeTitleKeys[] = {"_SearchPane_ModeAll", "_SearchPane_ModePersons",
                                         "_SearchPane_ModeFamilies", "_SearchPane_ModeSources"};

// The table's own columns, which a mode change keeps.
QList<ArrayTableModel::Column> interfaceColumns()
{
    // The order matters: nibDidLoad fixes sections 0 and 1 at a width of 22, and addColumnsForMode
    // lets section 2 take the spare width.
    static constexpr ColumnDescription columns[] = {
        {"icon", "objectIcon", "className", "PersonEventTableHeader.png"},
        {"label", "labelImage", "label.title", "LabelTableHeader.png"},
        {"objectDescription", "objectDescription", "", "", "_SearchPane_DescriptionColumnTitle"},
    };
    return ColumnDescription::columns(columns);
}

} // namespace

SearchPane::SearchPane(std::shared_ptr<FunctionPaneDescription> description)
    : BaseFunctionPaneController(std::move(description))
{
}

SearchPane::~SearchPane()
{
    if (m_timerForDelayedSearch)
        m_timerForDelayedSearch->stop();
    if (m_topBarAnimation)
        m_topBarAnimation->stop();
    // The controller is a child of this pane and is deleted only by the base class destructor, so
    // it can still write its preferences here, under the key that nibDidLoad gave it.
    if (m_arrayController)
        m_arrayController->saveToUserDefaults();
}

QString SearchPane::tableAutosaveName()
{
    return u"SearchPaneTableView"_s;
}

void SearchPane::setAnimatesInstantly(bool instantly)
{
    searchAnimatesInstantly = instantly;
}

bool SearchPane::animatesInstantly()
{
    return searchAnimatesInstantly;
}

QString SearchPane::displayNameWithDescription(const FunctionPaneDescription &)
{
    return localizedString(u"_SearchPaneName"_s);
}

QImage SearchPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(u"SearchListIcon.png"_s);
}

QWidget *SearchPane::buildInterface(const QString &)
{
    auto *content = new QWidget;
    content->setMinimumSize(560, 300);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_topView = new SearchPaneSearchOptionsView(content);
    auto *modes = new QHBoxLayout;
    modes->setContentsMargins(0, 14, 0, 0);
    modes->addStretch();
    m_searchModeMatrix = new QButtonGroup(this);
    for (int mode = 0; mode < 4; ++mode) {
        auto *button = new QRadioButton(localizedString(QString::fromLatin1(modeTitleKeys[mode])), m_topView);
        button->setObjectName(formatString(u"searchMode%d"_s, mode));
        // The mode is given as the button's id, so checkedId() later answers the mode directly.
        m_searchModeMatrix->addButton(button, mode);
        modes->addWidget(button);
        modes->addSpacing(12);
    }
    modes->addStretch();
    auto *topLayout = new QVBoxLayout(m_topView);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addLayout(modes);
    topLayout->addStretch();
    layout->addWidget(m_topView);

    m_arrayController = new PreferenceSavingArrayController(this);
    m_listTableView = new AquaSelectionInfoTableView(content);
    m_listTableView->setObjectName(u"listTableView"_s);
    m_tableModel = new ArrayTableModel(m_arrayController, this);
    m_listTableView->setModel(m_tableModel);
    m_tableModel->attachSelectionModel(m_listTableView->selectionModel());
    m_listTableView->setSortingEnabled(true);
    m_listTableView->setWordWrap(false);
    layout->addWidget(m_listTableView, 1);
    // edit(true) tests this row. The view emits pressed for valid items only, so the index always
    // has a row.
    connect(m_listTableView, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { m_clickedRow = index.row(); });
    return content;
}

void SearchPane::nibDidLoad()
{
    // A search still waiting is dropped, because the mode change scheduled at the end of this
    // method searches anyway.
    if (m_timerForDelayedSearch)
        m_timerForDelayedSearch->stop();
    BaseFunctionPaneController::nibDidLoad();
    // The columns must be set before the header is touched, since the sections 0 to 2 sized below
    // exist only with them.
    m_tableModel->setColumns(interfaceColumns());
    QHeaderView *header = m_listTableView->horizontalHeader();
    for (int i = 0; i < 2; ++i) {
        header->setSectionResizeMode(i, QHeaderView::Fixed);
        header->resizeSection(i, 22);
    }
    header->resizeSection(2, 260);
    header->setStretchLastSection(true);
    m_listTableView->setDoubleAction([this](AquaSelectionTableView *) { edit(true); });
    m_columnAutosave = new TableColumnAutosave(header, tableAutosaveName());

    // The follow-up pane's class name is part of the key, so search panes that lead to different
    // panes keep separate list preferences. Without one the key is
    // "(null)_SearchPane_ArrayControllerPreferences".
    const QString followUp =
        functionPaneDescription()->localFunctionPaneAttributes().value(u"followUpPaneClassName"_s).toString();
    // An absent follow-up pane is written as the platform writes an absent object, as stored keys expect.
    m_arrayController->setKeyForSavingUserDefaults(formatString(
        u"%@_%@_ArrayControllerPreferences"_s, followUp.isEmpty() ? u"(null)"_s : followUp, u"SearchPane"_s));
    m_arrayController->setAvoidsEmptySelection(false);
    // An order the controller already has by now is kept; the description is only the default.
    if (m_arrayController->sortDescriptors().isEmpty())
        m_arrayController->setSortDescriptors({SortDescriptor(u"objectDescription"_s, true)});
    // The header shows the list's order, not Qt's default of the first column.
    showSortOrderInHeader(m_listTableView);
    connect(m_arrayController, &ArrayController::selectionChanged, this, &SearchPane::updateEditButton);

    // A pane without a stored mode reads as 0, and a stored number that has no button falls back
    // to mode 0 as well, so one button is checked before searchModeChanged asks for the checked
    // id.
    if (QAbstractButton *button = m_searchModeMatrix->button(searchMode()))
        button->setChecked(true);
    else
        m_searchModeMatrix->button(0)->setChecked(true);
    connect(m_searchModeMatrix, &QButtonGroup::idClicked, this, [this] { searchModeChanged(); });
    // The first mode change runs on the next pass of the event loop, once the pane is in place.
    QTimer::singleShot(0, this, [this] { searchModeChanged(); });
}

QWidget *SearchPane::firstResponderAfterNibDidLoad() const
{
    return nullptr;
}

void SearchPane::populateBottomButtonBar(ButtonBar *bar)
{
    BaseFunctionPaneController::populateBottomButtonBar(bar);
    m_editButton = new ButtonBarButton(
        Images::imageNamed(u"EditButton.png"_s), localizedString(u"_SearchPane_EditButtonToolTip"_s),
        [this] { edit(false); }, 20);
    bar->addView(m_editButton, true, true);
    m_foundEntriesCountTextField = new QLabel;
    m_foundEntriesCountTextField->setObjectName(u"foundEntriesCountTextField"_s);
    m_foundEntriesCountTextField->setTextFormat(Qt::PlainText);
    m_foundEntriesCountTextField->setFixedSize(200, 18);
    bar->addView(m_foundEntriesCountTextField, false, false);
    // The button is made after the selection signal was connected or before any selection exists,
    // so its first state is set here and not left to the next signal.
    updateEditButton();
}

int SearchPane::searchMode() const
{
    // Answers the mode that searchModeChanged last stored in the pane's values, not the button
    // that is checked at the moment.
    return valueForKey(u"searchMode"_s).toInt();
}

void SearchPane::setSearchMode(int mode)
{
    // Before buildInterface, or for a mode outside 0 to 3, no button is found and nothing changes.
    if (QAbstractButton *button = m_searchModeMatrix ? m_searchModeMatrix->button(mode) : nullptr) {
        button->setChecked(true);
        // Called directly because setChecked does not emit idClicked, which the button group sends
        // only for clicks.
        searchModeChanged();
    }
}

QRadioButton *SearchPane::modeButton(int mode) const
{
    return m_searchModeMatrix ? qobject_cast<QRadioButton *>(m_searchModeMatrix->button(mode)) : nullptr;
}

void SearchPane::searchModeChanged()
{
    if (!m_topView)
        return;
    const int mode = m_searchModeMatrix->checkedId();
    setValueForKey(mode, u"searchMode"_s);
    // The old rows and columns go before the new ones come, or those of two modes would pile up.
    // The focus chain and the required height are worked out after addRowsForMode because both
    // depend on the new rows.
    m_topView->removeRows();
    removeCustomColumns();
    addRowsForMode(mode);
    addColumnsForMode(mode);
    buildKeyViewChain();
    resizeTopViewToHeight(m_topView->requiredHeight() + 8);
    // Searches without the delay, so that the table does not show the last mode's results under
    // the new columns.
    delayedValuesDidChange();
}

void SearchPane::addRowsForMode(int mode)
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    bool first = true;
    // The table's order becomes the screen order. Mode 2, for example, picks four rows, from
    // Families_Name to Families_Label, and only the first of them is created with first set to
    // true.
    for (const RowSpec &spec : rowSpecs) {
        if (spec.mode != mode)
            continue;
        auto *row = new SearchPaneSearchOptionsViewRow(localizedString(QString::fromLatin1(spec.title)),
                                                       QString::fromLatin1(spec.identifier), this, first);
        first = false;
        switch (spec.field) {
        case Field::Text:
            row->addTextField()->setPlaceholderText(mode == 0 ? localizedString(u"_SearchPane_NameTitle"_s)
                                                              : QString());
            break;
        case Field::DateRange:
            // The start of the range is added before its end, so the row's fields are in the order
            // from, to.
            row->addDateField()->setPlaceholderText(localizedString(u"_SearchPane_DateRangeFrom"_s));
            row->addDateField()->setPlaceholderText(localizedString(u"_SearchPane_DateRangeTo"_s));
            break;
        case Field::Label:
            row->addPopupButton(context);
            break;
        }
        m_topView->addRow(row);
    }
}

void SearchPane::removeCustomColumns()
{
    QList<ArrayTableModel::Column> kept;
    for (const ArrayTableModel::Column &column : m_tableModel->columns()) {
        // The model's columns are filtered rather than set again from interfaceColumns, so this
        // works for whatever columns without the prefix are present.
        if (!column.identifier.startsWith(u"CREATED"))
            kept.append(column);
    }
    m_tableModel->setColumns(kept);
}

void SearchPane::addColumnsForMode(int mode)
{
    // Builds on the columns now in the model, so removeCustomColumns must have run before.
    QList<ArrayTableModel::Column> columns = m_tableModel->columns();
    QList<int> widths;
    for (const ModeColumn &spec : searchColumnDescriptions) {
        if (spec.mode != mode)
            continue;
        columns.append(spec.column.column());
        widths.append(spec.width);
    }
    // The widths are read before setColumns and written back after it, so that a header which
    // resets its sections for the new columns does not lose them. Sections are addressed by
    // logical index, so this holds even when the user has moved columns.
    const QList<int> ownWidths = [this] {
        QList<int> sizes;
        for (int i = 0; i < m_tableModel->columnCount(); ++i)
            sizes.append(m_listTableView->horizontalHeader()->sectionSize(i));
        return sizes;
    }();
    m_tableModel->setColumns(columns);
    QHeaderView *header = m_listTableView->horizontalHeader();
    for (int i = 0; i < ownWidths.size(); ++i)
        header->resizeSection(i, ownWidths.at(i));
    for (int i = 0; i < widths.size(); ++i) {
        // The mode's columns follow the table's own. In mode 1, with three own columns, sections 3
        // to 6 get the widths 125, 150, 125 and 150.
        const int section = static_cast<int>(ownWidths.size()) + i;
        header->setSectionResizeMode(section, QHeaderView::Fixed);
        header->resizeSection(section, widths.at(i));
    }
    // nibDidLoad had the last section stretch. That would now be a column of the mode, so the
    // description in section 2 takes the spare width instead.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    // The mode's columns are new: the user's order and widths go back onto them.
    if (m_columnAutosave)
        m_columnAutosave->restore();
}

QStringList SearchPane::columnIdentifiers() const
{
    QStringList identifiers;
    for (const ArrayTableModel::Column &column : m_tableModel->columns())
        identifiers.append(column.identifier);
    return identifiers;
}

namespace {

// Qt's focus chain runs through the whole window; this closes the fields' part of it into a loop:
// Tab on the last field goes to the first, Shift+Tab on the first to the last.
class KeyViewLoop final : public QObject {
public:
    KeyViewLoop(const QList<QWidget *> &fields, QObject *parent) : QObject(parent)
    {
        for (QWidget *field : fields) {
            m_fields.append(field);
            // The filter sees a field's keys before the field does, so it can take Tab at either
            // end of the loop.
            field->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || m_fields.isEmpty())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier; both count as
        // backward.
        const bool backward = key->key() == Qt::Key_Backtab ||
                              (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        QWidget *target = nullptr;
        // Only the two ends are redirected. With a single field both ends are the same widget, and
        // Tab in either direction keeps the focus there.
        if (forward && watched == m_fields.last())
            target = m_fields.front();
        else if (backward && watched == m_fields.front())
            target = m_fields.last();
        // No target means a field in the middle, where Qt's own tab order does the work, another
        // key, or a field at the other end that is already gone.
        if (!target)
            return false;
        target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Answering true consumes the key; otherwise Qt would handle the same Tab too and move the
        // focus on.
        return true;
    }

private:
    // searchModeChanged removes the old rows before buildKeyViewChain deletes this loop. A guarded
    // pointer turns null when its field goes, where a plain one would dangle.
    QList<QPointer<QWidget>> m_fields;
};

} // namespace

void SearchPane::buildKeyViewChain()
{
    // Deleting the loop also takes its event filter off any field that still exists, so no field
    // answers to two loops.
    delete m_keyViewLoop;
    QList<QWidget *> fields;
    for (SearchPaneSearchOptionsViewRow *row : m_topView->rows())
        fields += row->valueFields();
    if (fields.isEmpty())
        return;
    // Links neighbours pairwise, so fields A, B and C give A to B and then B to C. A single field
    // has no pair, and the loop body does not run.
    for (int i = 0; i + 1 < fields.size(); ++i)
        QWidget::setTabOrder(fields.at(i), fields.at(i + 1));
    m_keyViewLoop = new KeyViewLoop(fields, this);
    fields.front()->setFocus(Qt::OtherFocusReason);
}

void SearchPane::resizeTopViewToHeight(int height)
{
    // A second resize during an animation replaces it and starts from the height reached so far:
    // stopped at 140 on the way from 100 to 200, the next one begins at 140. An animation stopped
    // midway does not emit finished, so topViewResized then comes from the newer resize.
    if (m_topBarAnimation) {
        m_topBarAnimation->stop();
        m_topBarAnimation->deleteLater();
        m_topBarAnimation = nullptr;
    }
    // A hidden view or an unchanged height needs no animation. The signal is still sent, so a
    // listener hears of the resize on this path too.
    if (searchAnimatesInstantly || !m_topView->isVisible() || m_topView->height() == height) {
        setTopViewHeight(height);
        Q_EMIT topViewResized();
        return;
    }
    m_topBarAnimation = new QVariantAnimation(this);
    m_topBarAnimation->setDuration(topViewAnimationMilliseconds);
    m_topBarAnimation->setStartValue(m_topView->height());
    m_topBarAnimation->setEndValue(height);
    connect(m_topBarAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setTopViewHeight(value.toInt()); });
    connect(m_topBarAnimation, &QVariantAnimation::finished, this, &SearchPane::animationDidEnd);
    m_topBarAnimation->start();
}

void SearchPane::setTopViewHeight(int height)
{
    // A fixed height sets minimum and maximum alike, so the layout cannot give the options view
    // more or less than this.
    m_topView->setFixedHeight(height);
    // The table below takes the rest of the pane now, in the same step, not on a later pass.
    if (QLayout *layout = m_topView->parentWidget() ? m_topView->parentWidget()->layout() : nullptr)
        layout->activate();
}

void SearchPane::animationDidEnd()
{
    if (m_topBarAnimation) {
        // The end value is set once more, so the final height does not depend on the last step of
        // the animation.
        setTopViewHeight(m_topBarAnimation->endValue().toInt());
        // This slot runs inside the animation's own finished signal, so the animation may be
        // deleted only after control is back in the event loop.
        m_topBarAnimation->deleteLater();
        m_topBarAnimation = nullptr;
    }
    Q_EMIT topViewResized();
}

void SearchPane::valuesDidChange()
{
    if (!m_timerForDelayedSearch) {
        m_timerForDelayedSearch = new QTimer(this);
        m_timerForDelayedSearch->setSingleShot(true);
        m_timerForDelayedSearch->setInterval(searchDelayMilliseconds);
        connect(m_timerForDelayedSearch, &QTimer::timeout, this, &SearchPane::delayedValuesDidChange);
    }
    // start() on a running timer begins the interval again. With changes at zero and at half an
    // interval, one search runs at one and a half intervals.
    m_timerForDelayedSearch->start();
}

void SearchPane::delayedValuesDidChange()
{
    // A mode change calls this method directly; a timer still running from an earlier change would
    // repeat the same search.
    if (m_timerForDelayedSearch)
        m_timerForDelayedSearch->stop();
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    // Without a context the result is an empty list, which still goes through the steps below, so
    // the old results are replaced.
    const QList<ManagedObject *> found =
        context ? SearchPredicates::search(*context, m_searchModeMatrix->checkedId(), m_topView->allValues())
                : QList<ManagedObject *>();
    m_arrayController->setArrayContent(context, u"BaseObject"_s, found);
    // The count is read back from the controller once it has the new content, so the label and the
    // signal report what the controller holds.
    const int count = m_arrayController->count();
    // The label exists only after populateBottomButtonBar; a search that runs before then skips
    // it.
    if (m_foundEntriesCountTextField)
        m_foundEntriesCountTextField->setText(
            formatString(localizedString(u"_SearchPane_CountString"_s), count));
    updateEditButton();
    // Sent last, when the controller, the count and the button have all been brought up to date.
    Q_EMIT searchFinished(count);
}

QList<ManagedObject *> SearchPane::objectsOfType(const QString &entityName,
                                                 const std::optional<Predicate> &predicate) const
{
    ObjectContext *context = functionPaneDescription()->managedObjectContext();
    return context ? SearchPredicates::objectsOfType(*context, entityName, predicate)
                   : QList<ManagedObject *>();
}

void SearchPane::updateEditButton()
{
    // The button and the controller are made in different methods, so either one may be absent
    // when this is called.
    if (m_editButton)
        m_editButton->setEnabled(m_arrayController && !m_arrayController->selectionIndexes().isEmpty());
}

void SearchPane::edit(bool fromTable)
{
    const QList<ManagedObject *> selected = m_arrayController->selectedObjects();
    // Both the button and the double action end up here, and the editor takes exactly one object;
    // none or several end the call.
    if (selected.size() != 1)
        return;
    if (fromTable && m_clickedRow < 0)
        return;
    auto *object = dynamic_cast<BaseObject *>(selected.front());
    // The list comes from an earlier search, so the object is tested for deletion again before an
    // editor is opened for it.
    if (!object || object->isDeleted() || !pathPaneContainerController())
        return;
    // An object that gives no description for editing opens nothing.
    if (std::shared_ptr<FunctionPaneDescription> description = object->objectEditFunctionPaneDescription())
        pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}
