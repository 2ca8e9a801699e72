#pragma once
// Finds persons that may be the same human being as others of the document: every person of a
// search set is scored against every person of a compared set by the similarity of first and last
// names, the distance of birth and death dates and the gender, and the pairs above
// 1.1 - fuzziness are kept. The same object merges one person into another and keeps both sets
// free of the removed person.
//
// The result is the same as comparing every pair; pairs that provably cannot pass the threshold
// (birth dates too far apart for their names' best score, names too unlike) are never scored, so
// a whole 100,000-person document is searched in seconds. Main thread only: a large search scores
// on helper threads too (parallelFor), which read only what the calling thread read of the persons
// beforehand.

#include "platform/foundation/Result.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class ObjectContext;
class Person;
class ProgressWindow;

struct DuplicateMatch {
    float score = 0;
    Person *person = nullptr;
};

// One searched person with its matches in the order of the compared set.
struct DuplicatePersonDictionary {
    Person *personToSearch = nullptr;
    // Absent when the person has no match.
    std::optional<QList<DuplicateMatch>> matches;
    int foundMatchesCount = 0;
};

class DuplicateSearch final {
public:
    explicit DuplicateSearch(ObjectContext &context);
    ~DuplicateSearch();
    DuplicateSearch(const DuplicateSearch &) = delete;
    DuplicateSearch &operator=(const DuplicateSearch &) = delete;

    ObjectContext &context() const { return m_context; }

    void setPersonsArrayToSearchForDuplicates(const QList<Person *> &persons);
    const QList<Person *> &personsToSearchForDuplicates() const { return m_personsToSearch; }
    // While unset, the first search fills it with every person of the context.
    void setPersonsToMatchAgainst(const QList<Person *> &persons);
    const std::optional<QList<Person *>> &personsToMatchAgainst() const { return m_personsToMatch; }

    float fuzziness() const { return m_fuzziness; }
    void setFuzziness(float fuzziness) { m_fuzziness = fuzziness; }
    bool matchBirthAndDeathDates() const { return m_matchBirthAndDeathDates; }
    void setMatchBirthAndDeathDates(bool match) { m_matchBirthAndDeathDates = match; }
    bool dropPracticallyEmptyMatches() const { return m_dropPracticallyEmptyMatches; }
    void setDropPracticallyEmptyMatches(bool drop) { m_dropPracticallyEmptyMatches = drop; }
    // Not owned; advanced during a search when set.
    void setProgressWindow(ProgressWindow *window) { m_progressWindow = window; }
    ProgressWindow *progressWindow() const { return m_progressWindow; }

    // size(compared set) x size(search set); 0 while the compared set is unset. 64 bits: a whole
    // 100,000-person document makes 10^10 comparisons.
    std::int64_t totalMatchesToPerform() const;

    QList<DuplicatePersonDictionary> personDictionariesForDuplicates();
    std::optional<QList<DuplicateMatch>> findSimilarPersonsForPerson(Person *person);
    // The same search by scoring every pair: the reference the indexed search must equal.
    QList<DuplicatePersonDictionary> personDictionariesComparingAllPairs();

    float matchScoreForPerson1(const Person *person1, const Person *person2) const;
    static float matchString1(const QString &string1, const QString &string2, float fuzziness);
    float matchString1(const QString &string1, const QString &string2) const
    {
        return matchString1(string1, string2, m_fuzziness);
    }

    // Folds `replaced` into `kept` and deletes it: its family slots and child relations go to the
    // kept person; with keepingEventsMedia its events, media links, notes, facts, additional names
    // and source citations move too. Refused, changing nothing, for the same person, a person that
    // is missing, deleted or of another context, and for a pair of which one is a partner,
    // ancestor or descendant of the other (the merge would make the kept person its own relative).
    Result<void> replacePerson(Person *replaced, Person *kept, bool keepingEventsMedia);
    // The refusal replacePerson gives for the pair, or nullopt when it would merge them.
    std::optional<QString> refusalForMerging(const Person *replaced, const Person *kept) const;

    // Takes the person out of both sets (after a merge removed it).
    void forgetPerson(const Person *person);

private:
    class Index;
    void ensureComparedSet();
    float scoreOfPair(const Person *person1, const Person *person2) const;
    void reportProgress(qsizetype searchedSoFar) const;

    ObjectContext &m_context;
    QList<Person *> m_personsToSearch;
    std::optional<QList<Person *>> m_personsToMatch;
    bool m_matchBirthAndDeathDates = true;
    float m_fuzziness = 0.25f;
    bool m_dropPracticallyEmptyMatches = false;
    ProgressWindow *m_progressWindow = nullptr;
};
