#pragma once
// The document-modal sheet that runs a prepared duplicate search, lists every searched person with
// its matches best first, lets the user change the fuzziness and the use of dates and search again,
// and merges or replaces a chosen pair. After a merge the search runs again, so the list is what a
// fresh search finds.
//
// Made through BaseSheet::create<FoundSimilarPersonsMergeSheet>(search, window); open() runs the
// search and shows the sheet. Main thread only.

#include "app/ui/BaseSheet.h"
#include "editing/duplicates/DuplicateSearch.h"

#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QSlider;
class QTableWidget;

class FoundSimilarPersonsMergeSheet final : public BaseSheet {
    Q_OBJECT
public:
    enum class MergeAnswer { Merge, Replace, Cancel };
    // The merge question and the refusal message, so tests answer them without a modal loop.
    using MergeQuestion = std::function<MergeAnswer(QWidget *parent)>;
    using RefusalPresenter = std::function<void(QWidget *parent, const QString &message)>;
    // An empty function restores the standard alert.
    static void setMergeQuestion(MergeQuestion question);
    static void setRefusalPresenter(RefusalPresenter presenter);

    FoundSimilarPersonsMergeSheet(std::unique_ptr<DuplicateSearch> search, QWidget *windowForSheet);
    // The search of a list's selected persons against every person of the context, shown on the
    // window; what the person list's duplicate button and menu item run. Answers the open sheet.
    static std::shared_ptr<FoundSimilarPersonsMergeSheet>
    openForPersons(QWidget *window, ObjectContext &context, const QList<Person *> &persons);
    ~FoundSimilarPersonsMergeSheet() override;

    QString nibName() const override;
    QString titleForHeader() const override;
    bool isResizable() const override { return true; }
    QSize minSheetSize() const override { return {700, 500}; }
    void nibDidLoad() override;

    // Runs the search, then shows the sheet on the remembered window.
    bool open();
    // Runs the search and shows its result; a progress window for more than 1000 comparisons.
    void refresh();
    // The slider and the check box.
    void propertiesChanged();
    void mergeCurrentSelection();

    DuplicateSearch &duplicateSearch() const { return *m_search; }
    const QList<DuplicatePersonDictionary> &personDictionaries() const { return m_dictionaries; }
    // The window the last search's progress was shown on; nullptr when none was shown.
    QWidget *lastProgressParent() const { return m_lastProgressParent; }

private:
    void showPersons();
    void showMatchesOfSelection();
    // The matches of the selected person, best first.
    QList<DuplicateMatch> selectedPersonMatches() const;

    std::unique_ptr<DuplicateSearch> m_search;
    QPointer<QWidget> m_windowForSheet;
    QPointer<QWidget> m_lastProgressParent;
    QList<DuplicatePersonDictionary> m_dictionaries;
    QTableWidget *m_personTable = nullptr;
    QTableWidget *m_matchTable = nullptr;
    QSlider *m_fuzzinessSlider = nullptr;
    QCheckBox *m_datesButton = nullptr;
    QPushButton *m_mergeButton = nullptr;
};
