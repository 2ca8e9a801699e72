/*
 * Runs a sheet that lists persons beside their possible duplicates and merges a chosen match into
 * the listed person. The slider and check box set up a DuplicateSearch, whose result refresh()
 * stores in m_dictionaries; the person table shows that list row for row, and the match table
 * shows the selected entry's matches, best first. Table rows serve as indexes into these lists, so
 * tables and lists must change together. A confirmed merge deletes a person, so it empties the
 * tables first and then searches again. The merge question and the refusal message go through two
 * replaceable functions shared by all sheets.
 */
#include "editing/duplicates/FoundSimilarPersonsMergeSheet.h"

#include "app/ui/ProgressWindow.h"
#include "auxiliary/NibRegistry.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectContext.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The constructor registers the builder under this name and nibName() returns it, so both must use
// the same constant.
const QString mergeNib = QStringLiteral("FoundSimilarPersonsMergeSheet.nib");

QString text(const QString &key)
{
    return localizedString(key, QStringLiteral("DuplicateStrings"));
}

// The two action buttons are recognised by pointer. Any other way out of the box, such as Cancel
// or Escape, counts as Cancel, so a merge needs an explicit click.
FoundSimilarPersonsMergeSheet::MergeAnswer askMerge(QWidget *parent)
{
    {
        QMessageBox box(QMessageBox::Warning, QString(),
                        text(QStringLiteral("_FoundSimilarPersonsMergeSheet_MergePersonMessage")),
                        QMessageBox::NoButton, parent);
        box.setInformativeText(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_MergePersonInformative")));
        QPushButton *merge = box.addButton(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_MergeButton")),
                                           QMessageBox::AcceptRole);
        QPushButton *replace =
            box.addButton(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_ReplaceButton")),
                          QMessageBox::DestructiveRole);
        box.addButton(localizedString(QStringLiteral("_Common_CancelButton")), QMessageBox::RejectRole);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
        if (box.clickedButton() == merge)
            return FoundSimilarPersonsMergeSheet::MergeAnswer::Merge;
        if (box.clickedButton() == replace)
            return FoundSimilarPersonsMergeSheet::MergeAnswer::Replace;
        return FoundSimilarPersonsMergeSheet::MergeAnswer::Cancel;
    }
}

// Returns a reference to a function-local static, built on first use with askMerge. Assigning
// through the reference changes the question for all sheets, open ones included.
FoundSimilarPersonsMergeSheet::MergeQuestion &mergeQuestion()
{
    static FoundSimilarPersonsMergeSheet::MergeQuestion question = askMerge;
    return question;
}

void showRefusal(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok, parent);
    // Without this, Qt guesses the format and would render a message that looks like markup as
    // rich text instead of showing its characters.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}

FoundSimilarPersonsMergeSheet::RefusalPresenter &refusalPresenter()
{
    static FoundSimilarPersonsMergeSheet::RefusalPresenter presenter = showRefusal;
    return presenter;
}

// The object name is what nibDidLoad() later looks the table up by. Selection is one whole row, so
// the row of the first selected item identifies the selection.
QTableWidget *table(QWidget *parent, const QString &name, const QStringList &headers)
{
    auto *view = new QTableWidget(0, int(headers.size()), parent);
    view->setObjectName(name);
    view->setHorizontalHeaderLabels(headers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all sections, which would otherwise overwrite it. The first column
    // takes the spare width while the others fit their contents.
    view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    return view;
}

// Builds the sheet's widgets in code. The content view and the bottom bar are both children of the
// holder, so deleting the holder deletes them too. Object names must match the outlet names in
// nibDidLoad().
QWidget *buildMergeNib(QObject *)
{
    auto *holder = new QWidget;
    auto *content = new QWidget(holder);
    content->setObjectName(QStringLiteral("contentView"));
    content->resize(700, 460);
    auto *layout = new QVBoxLayout(content);
    auto *settings = new QHBoxLayout;
    auto *fuzzinessLabel =
        new QLabel(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_FuzzinessLabel")), content);
    auto *slider = new QSlider(Qt::Horizontal, content);
    slider->setObjectName(QStringLiteral("fuzzinessSlider"));
    slider->setRange(0, 100); // hundredths of the fuzziness
    auto *dates =
        new QCheckBox(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_CheckDatesButton")), content);
    dates->setObjectName(QStringLiteral("checkBirthAndDeathDatesButton"));
    settings->addWidget(fuzzinessLabel);
    settings->addWidget(slider, 1);
    settings->addWidget(dates);
    layout->addLayout(settings);
    auto *tables = new QHBoxLayout;
    tables->addWidget(table(content, QStringLiteral("personDictionaryTableView"),
                            {text(QStringLiteral("_FoundSimilarPersonsMergeSheet_PersonColumn")),
                             text(QStringLiteral("_FoundSimilarPersonsMergeSheet_BirthColumn")),
                             text(QStringLiteral("_FoundSimilarPersonsMergeSheet_MatchesColumn"))}),
                      1);
    tables->addWidget(table(content, QStringLiteral("foundMatchesTableView"),
                            {text(QStringLiteral("_FoundSimilarPersonsMergeSheet_MatchColumn")),
                             text(QStringLiteral("_FoundSimilarPersonsMergeSheet_BirthColumn")),
                             text(QStringLiteral("_FoundSimilarPersonsMergeSheet_ScoreColumn"))}),
                      1);
    layout->addLayout(tables, 1);
    auto *bar = new QWidget(holder);
    bar->setObjectName(QStringLiteral("bottomBarContentView"));
    bar->resize(700, 36);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 4, 8, 4);
    barLayout->addStretch(1);
    auto *merge =
        new QPushButton(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_MergeSelectionButton")), bar);
    merge->setObjectName(QStringLiteral("mergeButton"));
    auto *close = new QPushButton(text(QStringLiteral("_FoundSimilarPersonsMergeSheet_CloseButton")), bar);
    close->setObjectName(QStringLiteral("closeButton"));
    barLayout->addWidget(merge);
    barLayout->addWidget(close);
    return holder;
}

// The caller passes the new cell to setItem(), which gives its ownership to the table.
QTableWidgetItem *item(const QString &value)
{
    auto *cell = new QTableWidgetItem(value); // plain text: names come from outside
    return cell;
}

// A person without a birth date gets an empty cell.
QString birthText(const Person *person)
{
    return person->birthDate().value_or(QString());
}

} // namespace

// An empty function restores the built-in message box, so the stored question can always be
// called.
void FoundSimilarPersonsMergeSheet::setMergeQuestion(MergeQuestion question)
{
    mergeQuestion() = question ? std::move(question) : MergeQuestion(askMerge);
}

void FoundSimilarPersonsMergeSheet::setRefusalPresenter(RefusalPresenter presenter)
{
    refusalPresenter() = presenter ? std::move(presenter) : RefusalPresenter(showRefusal);
}

FoundSimilarPersonsMergeSheet::FoundSimilarPersonsMergeSheet(std::unique_ptr<DuplicateSearch> search,
                                                             QWidget *windowForSheet)
    : m_search(std::move(search)), m_windowForSheet(windowForSheet)
{
    NibRegistry::registerNibIfAbsent(mergeNib, buildMergeNib);
}

FoundSimilarPersonsMergeSheet::~FoundSimilarPersonsMergeSheet() = default;

// Sets just the persons to search for. The compared set stays unset, which makes the first search
// compare them with all persons of the context. The sheet takes over the search object and is
// returned whatever open() reports.
std::shared_ptr<FoundSimilarPersonsMergeSheet>
FoundSimilarPersonsMergeSheet::openForPersons(QWidget *window, ObjectContext &context,
                                              const QList<Person *> &persons)
{
    auto search = std::make_unique<DuplicateSearch>(context);
    search->setPersonsArrayToSearchForDuplicates(persons);
    auto sheet = BaseSheet::create<FoundSimilarPersonsMergeSheet>(std::move(search), window);
    sheet->open();
    return sheet;
}

QString FoundSimilarPersonsMergeSheet::nibName() const
{
    return mergeNib;
}

QString FoundSimilarPersonsMergeSheet::titleForHeader() const
{
    return text(QStringLiteral("_FoundSimilarPersonsMergeSheet_HeaderTitle"));
}

void FoundSimilarPersonsMergeSheet::nibDidLoad()
{
    m_personTable = outlet<QTableWidget>(QStringLiteral("personDictionaryTableView"));
    m_matchTable = outlet<QTableWidget>(QStringLiteral("foundMatchesTableView"));
    m_fuzzinessSlider = outlet<QSlider>(QStringLiteral("fuzzinessSlider"));
    m_datesButton = outlet<QCheckBox>(QStringLiteral("checkBirthAndDeathDatesButton"));
    m_mergeButton = outlet<QPushButton>(QStringLiteral("mergeButton"));
    // These five outlets are needed together: if one is missing, no signal is connected. The close
    // button further down is optional.
    if (!m_personTable || !m_matchTable || !m_fuzzinessSlider || !m_datesButton || !m_mergeButton)
        return;
    // The controls get their values before the signals are connected, or setting them would start
    // searches. A fuzziness of 0.25 becomes position 25; rounding matters because a float product
    // can fall just below the whole number.
    m_fuzzinessSlider->setValue(qRound(m_search->fuzziness() * 100));
    m_datesButton->setChecked(m_search->matchBirthAndDeathDates());
    // A drag starts one search, on release. The valueChanged handler below covers changes made
    // without holding the handle, such as by keyboard, and ignores the steps of a drag.
    connect(m_fuzzinessSlider, &QSlider::sliderReleased, this, [this] { propertiesChanged(); });
    connect(m_fuzzinessSlider, &QSlider::valueChanged, this, [this] {
        if (!m_fuzzinessSlider->isSliderDown())
            propertiesChanged();
    });
    connect(m_datesButton, &QCheckBox::toggled, this, [this] { propertiesChanged(); });
    connect(m_personTable, &QTableWidget::itemSelectionChanged, this, [this] { showMatchesOfSelection(); });
    connect(m_matchTable, &QTableWidget::itemSelectionChanged, this,
            [this] { m_mergeButton->setEnabled(!m_matchTable->selectedItems().isEmpty()); });
    connect(m_mergeButton, &QPushButton::clicked, this, [this] { mergeCurrentSelection(); });
    // Inside the lambda the plain name close would mean the button variable, hence this->close().
    if (auto *close = outlet<QPushButton>(QStringLiteral("closeButton")))
        connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    m_mergeButton->setEnabled(false);
}

bool FoundSimilarPersonsMergeSheet::open()
{
    // The search runs before the sheet is shown, so a progress window opened here hangs on the
    // document window.
    refresh();
    return openAsSheetModalForWindow(m_windowForSheet);
}

// Searches anew with the current settings and refills both tables. The old m_dictionaries is
// replaced as a whole, which also drops its pointers to a person deleted by a merge.
void FoundSimilarPersonsMergeSheet::refresh()
{
    std::shared_ptr<ProgressWindow> progress;
    m_lastProgressParent = nullptr;
    // The count is the product of the two set sizes: 40 searched against 30 compared persons make
    // 1200 and open a progress window, while exactly 1000 do not.
    if (m_search->totalMatchesToPerform() > 1000) {
        QWidget *parent =
            sheet() && sheet()->isVisible() ? static_cast<QWidget *>(sheet()) : m_windowForSheet.data();
        progress = ProgressWindow::create(parent);
        progress->setHeadlineTextString(
            text(QStringLiteral("_FoundSimilarPersonsMergeSheet_ProgressHeadline")));
        progress->setInformativeTextString(
            text(QStringLiteral("_FoundSimilarPersonsMergeSheet_ProgressInformative")));
        progress->setIcon(Images::imageNamed(QStringLiteral("DocIcon.icns")));
        progress->open();
        m_search->setProgressWindow(progress.get());
        m_lastProgressParent = parent;
    }
    m_dictionaries = m_search->personDictionariesForDuplicates();
    // The search holds a plain pointer to the window, which the local shared pointer may destroy
    // on return. It must be cleared before then.
    m_search->setProgressWindow(nullptr);
    if (progress)
        progress->close();
    showPersons();
}

void FoundSimilarPersonsMergeSheet::propertiesChanged()
{
    if (!m_fuzzinessSlider || !m_datesButton)
        return;
    // Position 25 gives 0.25, so by the rule in DuplicateSearch.h a pair must score above 1.1 -
    // 0.25 = 0.85. Moving the slider right lowers that bar and finds more pairs.
    m_search->setFuzziness(float(m_fuzzinessSlider->value()) / 100.0f);
    m_search->setMatchBirthAndDeathDates(m_datesButton->isChecked());
    refresh();
}

void FoundSimilarPersonsMergeSheet::showPersons()
{
    if (!m_personTable)
        return;
    // Keeps selection changes during refilling from reaching showMatchesOfSelection() while rows
    // are half built. That is why the method is called directly at the end.
    const QSignalBlocker blocker(m_personTable);
    m_personTable->clearContents();
    m_personTable->setRowCount(int(m_dictionaries.size()));
    for (int row = 0; row < int(m_dictionaries.size()); ++row) {
        const DuplicatePersonDictionary &entry = m_dictionaries[row];
        m_personTable->setItem(row, 0, item(entry.personToSearch->fullName()));
        m_personTable->setItem(row, 1, item(birthText(entry.personToSearch)));
        m_personTable->setItem(row, 2, item(QString::number(entry.foundMatchesCount)));
    }
    m_personTable->clearSelection();
    showMatchesOfSelection();
}

// Returns the selected person's matches in the order the match table shows them, or an empty list
// without a valid selection or matches. Both the display and the merge use it, so a match row
// means the same person in both.
QList<DuplicateMatch> FoundSimilarPersonsMergeSheet::selectedPersonMatches() const
{
    if (!m_personTable)
        return {};
    const QList<QTableWidgetItem *> selected = m_personTable->selectedItems();
    if (selected.isEmpty())
        return {};
    const int row = selected.first()->row();
    if (row < 0 || row >= m_dictionaries.size() || !m_dictionaries[row].matches)
        return {};
    QList<DuplicateMatch> matches = *m_dictionaries[row].matches;
    // Sorts a copy and leaves m_dictionaries alone. Equal scores keep the order of the compared
    // set: 0.9, 1.0, 0.9 becomes the second, the first, then the third.
    std::stable_sort(matches.begin(), matches.end(),
                     [](const auto &a, const auto &b) { return a.score > b.score; });
    return matches;
}

void FoundSimilarPersonsMergeSheet::showMatchesOfSelection()
{
    if (!m_matchTable)
        return;
    const QList<DuplicateMatch> matches = selectedPersonMatches();
    const QSignalBlocker blocker(m_matchTable);
    m_matchTable->clearContents();
    m_matchTable->setRowCount(int(matches.size()));
    for (int row = 0; row < int(matches.size()); ++row) {
        m_matchTable->setItem(row, 0, item(matches[row].person->fullName()));
        m_matchTable->setItem(row, 1, item(birthText(matches[row].person)));
        // Rounded for display, while sorting uses the full score: 0.954 and 0.951 both show as
        // 0.95, yet the former comes first.
        m_matchTable->setItem(row, 2, item(QString::number(double(matches[row].score), 'f', 2)));
    }
    m_matchTable->clearSelection();
    // The blocker also silences the handler that updates this button, so it is disabled by hand
    // after the selection is cleared.
    m_mergeButton->setEnabled(false);
}

void FoundSimilarPersonsMergeSheet::mergeCurrentSelection()
{
    if (!m_personTable || !m_matchTable)
        return;
    const QList<QTableWidgetItem *> persons = m_personTable->selectedItems();
    const QList<QTableWidgetItem *> matchItems = m_matchTable->selectedItems();
    if (persons.isEmpty() || matchItems.isEmpty())
        return;
    const QList<DuplicateMatch> matches = selectedPersonMatches();
    const int matchRow = matchItems.first()->row();
    if (matchRow < 0 || matchRow >= matches.size())
        return;
    // The person from the left table survives and the match from the right one is deleted. The row
    // needs no check here: an invalid one gives an empty match list, which has already returned
    // above. Both pointers are taken before the tables are emptied, since the selection is lost
    // then.
    Person *kept = m_dictionaries[persons.first()->row()].personToSearch;
    Person *removed = matches[matchRow].person;
    // Asked before the question, so the user is not made to choose for a pair that would be
    // refused anyway.
    if (const std::optional<QString> refusal = m_search->refusalForMerging(removed, kept)) {
        refusalPresenter()(sheet(), *refusal);
        return;
    }
    const MergeAnswer answer = mergeQuestion()(sheet());
    if (answer == MergeAnswer::Cancel)
        return;
    // No table shows a person about to be deleted.
    m_personTable->setRowCount(0);
    m_matchTable->setRowCount(0);
    // Merge passes true, so events, media links, notes and the like move to the kept person.
    // Replace passes false and hands over just the family slots and child relations.
    const Result<void> merged = m_search->replacePerson(removed, kept, answer == MergeAnswer::Merge);
    m_search->context().processPendingChanges();
    // A failure is shown but does not return early, because the tables are already empty and the
    // refresh() below has to fill them again.
    if (!merged)
        refusalPresenter()(sheet(), merged.error());
    // A new search: the kept person may now match persons it did not match before (it took the
    // removed one's dates), which no update of the old pairs would find.
    refresh();
}
