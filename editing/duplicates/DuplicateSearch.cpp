#include "editing/duplicates/DuplicateSearch.h"

#include "app/ui/ProgressWindow.h"
#include "model/AdditionalName.h"
#include "model/ChildRelation.h"
#include "model/ContextOperations.h"
#include "model/Family.h"
#include "model/MediaRelation.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/ParallelFor.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr double secondsPerYear = 60.0 * 60.0 * 24.0 * 365.0;
constexpr double noDate = std::numeric_limits<double>::quiet_NaN();

// A name prepared for the character test: which ASCII characters it holds, and the text itself for
// the others.
struct NameText {
    QString text;
    std::array<std::uint64_t, 2> ascii{};
    bool empty() const { return text.isEmpty(); }
    bool contains(char16_t c) const
    {
        if (c < 128)
            return (ascii[c >> 6] >> (c & 63)) & 1u;
        return text.contains(QChar(c));
    }
    static NameText of(const QString &text)
    {
        NameText name{text, {}};
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c < 128)
                name.ascii[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
        return name;
    }
};

// The similarity rule, shared by the plain strings and the prepared names so both give the same
// float to the last bit.
template <typename Contains>
float similarity(const QString &shorter, const QString &longer, float fuzziness, Contains contains)
{
    if (shorter.isEmpty() || longer.isEmpty())
        return 0;
    const float step = 2.0f * ((1.0f - fuzziness) + 0.1f);
    const float length = float(longer.size());
    float penalty = 0;
    for (const QChar ch : longer) {
        if (ch.unicode() == u' ' || contains(ch.unicode()))
            continue;
        penalty += step;
        if (penalty / length >= 1.0f)
            break;
    }
    const float result = 1.0f - penalty / length;
    return result > 0 ? result : 0;
}

float similarityOf(const NameText &a, const NameText &b, float fuzziness)
{
    if (a.empty() || b.empty())
        return 0;
    const bool aShorter = a.text.size() <= b.text.size();
    const NameText &s = aShorter ? a : b;
    const NameText &l = aShorter ? b : a;
    return similarity(s.text, l.text, fuzziness, [&s](char16_t c) { return s.contains(c); });
}

// What the score reads of a person besides the name texts, small enough that the persons of a
// birth window lie side by side in memory while they are scored.
struct Traits {
    double birth = noDate; // seconds since the epoch
    double death = noDate;
    int firstId = -1; // interned compared names; -1 for none
    int lastId = -1;
    bool hasFirst = false;
    bool hasLast = false;
    bool female = false;
};

// What the score reads of one person, read once per search.
struct PersonInfo {
    const Person *person = nullptr;
    NameText first, last;
    Traits traits;

    static PersonInfo of(const Person *person)
    {
        PersonInfo info;
        info.person = person;
        info.first = NameText::of(person->firstName());
        info.last = NameText::of(person->lastName());
        info.traits.hasFirst = !info.first.empty();
        info.traits.hasLast = !info.last.empty();
        const QDateTime birth = person->birthDateAsDate();
        if (birth.isValid())
            info.traits.birth = double(birth.toMSecsSinceEpoch()) / 1000.0;
        const QDateTime death = person->deathDateAsDate();
        if (death.isValid())
            info.traits.death = double(death.toMSecsSinceEpoch()) / 1000.0;
        info.traits.female = person->isFemale();
        return info;
    }
};

float nameScore(float firstSimilarity, float lastSimilarity, bool firsts, bool lasts)
{
    if (firsts && lasts)
        return 5.0f * firstSimilarity * lastSimilarity;
    if (firsts)
        return 1.5f * firstSimilarity;
    if (lasts)
        return 2.5f * lastSimilarity;
    return 0;
}

// The score of a pair whose name similarities are known (0 where a name is missing).
float scoreWithSimilarities(const Traits &p1, const Traits &p2, float firstSimilarity, float lastSimilarity,
                            float f, bool matchDates)
{
    const bool firsts = p1.hasFirst && p2.hasFirst;
    const bool lasts = p1.hasLast && p2.hasLast;
    float result = nameScore(firstSimilarity, lastSimilarity, firsts, lasts);
    if (matchDates) {
        if (result <= 0)
            return result;
        const bool birth1 = !std::isnan(p1.birth), birth2 = !std::isnan(p2.birth);
        if (birth1 && birth2) {
            const double years = std::abs(p1.birth - p2.birth) / 60 / 60 / 24 / 365;
            const double d = years / (double(f) + 0.1);
            result = float(result / std::max(d, 0.1));
        } else if (birth1 != birth2) {
            result = result * f;
        }
        const bool death1 = !std::isnan(p1.death), death2 = !std::isnan(p2.death);
        if (death1 && death2) {
            const double scale = double(f) + 0.1;
            const double years = std::min(std::abs(p1.death - p2.death) / 60 / 60 / 24 / 365, 50 * scale);
            if (years > 20 * scale)
                result = float(result / (years / (20 * scale)));
        } else if (death1 != death2) {
            result = result * f;
        }
    }
    if (result > 0 && p1.female != p2.female)
        result = result / 6.0f;
    return result;
}

float score(const PersonInfo &p1, const PersonInfo &p2, float f, bool matchDates)
{
    const bool firsts = !p1.first.empty() && !p2.first.empty();
    const bool lasts = !p1.last.empty() && !p2.last.empty();
    return scoreWithSimilarities(p1.traits, p2.traits, firsts ? similarityOf(p1.first, p2.first, f) : 0,
                                 lasts ? similarityOf(p1.last, p2.last, f) : 0, f, matchDates);
}

// The pairs of the searched person that pass the threshold, in the order of the candidates, as one
// entry of the result (none when dropping empty entries and nothing passed).
template <typename Candidates, typename ScoreOf>
void appendMatches(QList<DuplicatePersonDictionary> &result, Person *person, const Candidates &candidates,
                   float threshold, bool dropEmpty, ScoreOf scoreOf)
{
    QList<DuplicateMatch> matches;
    for (const auto &candidate : candidates) {
        const auto [s, other] = scoreOf(candidate);
        if (other != person && s > threshold)
            matches.append({s, const_cast<Person *>(other)});
    }
    if (dropEmpty && matches.isEmpty())
        return;
    DuplicatePersonDictionary entry{person, std::nullopt, int(matches.size())};
    if (!matches.isEmpty())
        entry.matches = std::move(matches);
    result.append(std::move(entry));
}

} // namespace

// The compared set, laid out so that a searched person meets only the persons that can pass the
// threshold: those with a birth date sorted by it, and every person also under its interned names.
// Built once and then only read, so several threads may search it at once, each with a Scratch of
// its own.
class DuplicateSearch::Index {
public:
    using SimilarNames = std::vector<std::pair<float, int>>; // best first

    // What one searching thread writes: the prepared person's similarities to every compared name
    // and the names' similar-name lists it met so far.
    struct Scratch {
        std::vector<float> firstSimilarity, lastSimilarity;
        std::vector<int> touchedFirst, touchedLast;
        std::vector<std::pair<int, float>> passing;
        QHash<QString, SimilarNames> firstCache, lastCache;
    };

    Index(const QList<Person *> &compared, float fuzziness, bool matchDates)
        : m_fuzziness(fuzziness), m_matchDates(matchDates)
    {
        m_infos.reserve(size_t(compared.size()));
        m_traits.reserve(size_t(compared.size()));
        for (const Person *person : compared) {
            PersonInfo info = PersonInfo::of(person);
            info.traits.firstId = intern(info.first, m_firstIds, m_firstNames);
            info.traits.lastId = intern(info.last, m_lastIds, m_lastNames);
            m_traits.push_back(info.traits);
            m_infos.push_back(std::move(info));
        }
        for (int j = 0; j < int(m_infos.size()); ++j) {
            const Traits &traits = m_traits[size_t(j)];
            const bool born = matchDates && !std::isnan(traits.birth);
            if (born)
                m_byBirth.push_back({traits, j});
            NameGroups &groups = m_groups[born ? 1 : 0];
            groups.byPair[key(traits.firstId, traits.lastId)].push_back(j);
            if (traits.firstId >= 0)
                groups.byFirst[traits.firstId].push_back(j);
            if (traits.lastId >= 0)
                groups.byLast[traits.lastId].push_back(j);
        }
        std::sort(m_byBirth.begin(), m_byBirth.end(), [](const Born &a, const Born &b) {
            return a.traits.birth < b.traits.birth || (a.traits.birth == b.traits.birth && a.j < b.j);
        });
    }

    const PersonInfo &info(int j) const { return m_infos[size_t(j)]; }
    size_t size() const { return m_infos.size(); }

    // The similarities of the searched person's names to every compared name, looked up by the
    // score instead of computed again for each of the many persons sharing a name. The floats are
    // those similarityOf gives the pair in the same order, so the score is the same to the bit.
    void prepare(const PersonInfo &p, Scratch &scratch) const
    {
        release(scratch);
        scratch.firstSimilarity.resize(m_firstNames.size(), 0.0f);
        scratch.lastSimilarity.resize(m_lastNames.size(), 0.0f);
        if (!p.first.empty())
            for (const auto &[s, id] : similarNames(p.first, m_firstNames, scratch.firstCache)) {
                scratch.firstSimilarity[size_t(id)] = s;
                scratch.touchedFirst.push_back(id);
            }
        if (!p.last.empty())
            for (const auto &[s, id] : similarNames(p.last, m_lastNames, scratch.lastCache)) {
                scratch.lastSimilarity[size_t(id)] = s;
                scratch.touchedLast.push_back(id);
            }
    }

    // The compared persons whose score with the prepared person p passes the threshold, with
    // their scores, in the order of the compared set. Only the persons that can pass are scored.
    const std::vector<std::pair<int, float>> &passing(const PersonInfo &p, float threshold,
                                                      Scratch &scratch) const
    {
        scratch.passing.clear();
        const float f = m_fuzziness;
        const bool dates = m_matchDates;
        visitCandidates(p, scratch, [&scratch, &p, threshold, f, dates](int j, const Traits &q) {
            const float sf = q.firstId >= 0 ? scratch.firstSimilarity[size_t(q.firstId)] : 0;
            const float sl = q.lastId >= 0 ? scratch.lastSimilarity[size_t(q.lastId)] : 0;
            const float s = scoreWithSimilarities(p.traits, q, sf, sl, f, dates);
            if (s > threshold)
                scratch.passing.push_back({j, s});
        });
        // The candidates come from disjoint parts of the index, each person once.
        std::sort(scratch.passing.begin(), scratch.passing.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        return scratch.passing;
    }

private:
    struct Born {
        Traits traits;
        int j;
    };

    // Visits every compared person whose score with p can pass the threshold, once each.
    template <typename Visit> void visitCandidates(const PersonInfo &p, Scratch &scratch, Visit visit) const
    {
        const float f = m_fuzziness;
        const double threshold = 1.1 - double(f);
        // Bounds are loosened a little so rounding never drops a pair; the exact score decides.
        constexpr double loose = 1.0 - 1e-4;
        const double g = std::max(1.0, double(f)); // a one-sided date can raise a score only above 1
        if (!m_matchDates) {
            collectByNames(p, threshold * loose, 0, scratch, visit);
            return;
        }
        const double birth = p.traits.birth;
        if (!std::isnan(birth)) {
            // Those born within the years the best name score allows, then the persons without a
            // birth date, whose score the one-sided date lowers by the fuzziness.
            const double best = p.first.empty() ? 2.5 : (p.last.empty() ? 1.5 : 5.0);
            const double years = best * g * (double(f) + 0.1) / threshold / loose;
            const double span = years * secondsPerYear + 1.0;
            auto low =
                std::lower_bound(m_byBirth.begin(), m_byBirth.end(), birth - span,
                                 [](const Born &entry, double value) { return entry.traits.birth < value; });
            for (auto it = low; it != m_byBirth.end() && it->traits.birth <= birth + span; ++it)
                visit(it->j, it->traits);
            if (f > 0)
                collectByNames(p, threshold / (double(f) * g) * loose, 0, scratch, visit);
        } else {
            if (f > 0)
                collectByNames(p, threshold / (double(f) * g) * loose, 1, scratch, visit);
            collectByNames(p, threshold / g * loose, 0, scratch, visit);
        }
    }

    struct NameGroups {
        QHash<qint64, std::vector<int>> byPair;
        QHash<int, std::vector<int>> byFirst;
        QHash<int, std::vector<int>> byLast;
    };

    static qint64 key(int first, int last) { return (qint64(first) << 32) ^ qint64(quint32(last)); }

    static int intern(const NameText &name, QHash<QString, int> &ids, std::vector<NameText> &names)
    {
        if (name.empty())
            return -1;
        auto it = ids.constFind(name.text);
        if (it != ids.constEnd())
            return *it;
        const int id = int(names.size());
        ids.insert(name.text, id);
        names.push_back(name);
        return id;
    }

    // The compared names with a similarity above 0 to the searched name, best first.
    const SimilarNames &similarNames(const NameText &name, const std::vector<NameText> &names,
                                     QHash<QString, SimilarNames> &cache) const
    {
        auto it = cache.find(name.text);
        if (it != cache.end())
            return *it;
        SimilarNames similar;
        for (int id = 0; id < int(names.size()); ++id) {
            const float s = similarityOf(name, names[size_t(id)], m_fuzziness);
            if (s > 0)
                similar.push_back({s, id});
        }
        std::sort(similar.begin(), similar.end(),
                  [](const auto &a, const auto &b) { return a.first > b.first; });
        return *cache.insert(name.text, std::move(similar));
    }

    template <typename Visit> void append(const std::vector<int> *members, Visit &visit) const
    {
        if (members)
            for (const int j : *members)
                visit(j, m_traits[size_t(j)]);
    }
    template <typename Hash, typename Key> static const std::vector<int> *find(const Hash &hash, const Key &k)
    {
        auto it = hash.constFind(k);
        return it == hash.constEnd() ? nullptr : &*it;
    }

    // The members of one part (0 without a birth date, 1 with one) whose name score can reach
    // minimum (a score of exactly 0 never passes).
    template <typename Visit>
    void collectByNames(const PersonInfo &p, double minimum, int part, Scratch &scratch, Visit &visit) const
    {
        const NameGroups &groups = m_groups[part];
        const bool hasFirst = !p.first.empty(), hasLast = !p.last.empty();
        if (hasFirst && hasLast) {
            const SimilarNames &firsts = similarNames(p.first, m_firstNames, scratch.firstCache);
            const SimilarNames &lasts = similarNames(p.last, m_lastNames, scratch.lastCache);
            for (const auto &[sf, firstId] : firsts) {
                if (5.0 * sf < minimum)
                    break;
                if (1.5 * sf >= minimum)
                    append(find(groups.byPair, key(firstId, -1)), visit);
                for (const auto &[sl, lastId] : lasts) {
                    if (5.0 * double(sf) * sl < minimum)
                        break;
                    append(find(groups.byPair, key(firstId, lastId)), visit);
                }
            }
            for (const auto &[sl, lastId] : lasts) {
                if (2.5 * sl < minimum)
                    break;
                append(find(groups.byPair, key(-1, lastId)), visit);
            }
        } else if (hasFirst) {
            for (const auto &[sf, firstId] : similarNames(p.first, m_firstNames, scratch.firstCache)) {
                if (1.5 * sf < minimum)
                    break;
                append(find(groups.byFirst, firstId), visit);
            }
        } else if (hasLast) {
            for (const auto &[sl, lastId] : similarNames(p.last, m_lastNames, scratch.lastCache)) {
                if (2.5 * sl < minimum)
                    break;
                append(find(groups.byLast, lastId), visit);
            }
        }
    }

    // Back to zeros: only the entries the last prepare set.
    static void release(Scratch &scratch)
    {
        for (const int id : scratch.touchedFirst)
            scratch.firstSimilarity[size_t(id)] = 0;
        for (const int id : scratch.touchedLast)
            scratch.lastSimilarity[size_t(id)] = 0;
        scratch.touchedFirst.clear();
        scratch.touchedLast.clear();
    }

    float m_fuzziness;
    bool m_matchDates;
    std::vector<PersonInfo> m_infos;
    std::vector<Traits> m_traits;
    std::vector<Born> m_byBirth;
    std::array<NameGroups, 2> m_groups;
    QHash<QString, int> m_firstIds, m_lastIds;
    std::vector<NameText> m_firstNames, m_lastNames;
};

DuplicateSearch::DuplicateSearch(ObjectContext &context) : m_context(context) {}

DuplicateSearch::~DuplicateSearch() = default;

void DuplicateSearch::setPersonsArrayToSearchForDuplicates(const QList<Person *> &persons)
{
    m_personsToSearch = persons;
}

void DuplicateSearch::setPersonsToMatchAgainst(const QList<Person *> &persons)
{
    m_personsToMatch = persons;
}

std::int64_t DuplicateSearch::totalMatchesToPerform() const
{
    if (!m_personsToMatch)
        return 0;
    return std::int64_t(m_personsToMatch->size()) * std::int64_t(m_personsToSearch.size());
}

void DuplicateSearch::ensureComparedSet()
{
    if (m_personsToMatch)
        return;
    QList<Person *> persons;
    const Result<QList<ManagedObject *>> fetched =
        m_context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (fetched) {
        persons.reserve(fetched->size());
        for (ManagedObject *object : *fetched) {
            if (auto *person = dynamic_cast<Person *>(object))
                persons.append(person);
        }
    }
    m_personsToMatch = persons;
}

float DuplicateSearch::matchString1(const QString &string1, const QString &string2, float fuzziness)
{
    if (string1.isEmpty() || string2.isEmpty())
        return 0;
    const bool firstShorter = string1.size() <= string2.size();
    const QString &shorter = firstShorter ? string1 : string2;
    const QString &longer = firstShorter ? string2 : string1;
    return similarity(shorter, longer, fuzziness,
                      [&shorter](char16_t c) { return shorter.contains(QChar(c)); });
}

float DuplicateSearch::matchScoreForPerson1(const Person *person1, const Person *person2) const
{
    if (!person1 || !person2)
        return 0;
    return score(PersonInfo::of(person1), PersonInfo::of(person2), m_fuzziness, m_matchBirthAndDeathDates);
}

void DuplicateSearch::reportProgress(qsizetype searchedSoFar) const
{
    if (m_progressWindow && !m_personsToSearch.isEmpty())
        m_progressWindow->setProgress(double(searchedSoFar) * 100.0 / double(m_personsToSearch.size()));
}

std::optional<QList<DuplicateMatch>> DuplicateSearch::findSimilarPersonsForPerson(Person *person)
{
    ensureComparedSet();
    const Index index(*m_personsToMatch, m_fuzziness, m_matchBirthAndDeathDates);
    Index::Scratch scratch;
    const PersonInfo p = PersonInfo::of(person);
    index.prepare(p, scratch);
    QList<DuplicatePersonDictionary> found;
    const float threshold = 1.1f - m_fuzziness;
    appendMatches(
        found, person, index.passing(p, threshold, scratch), threshold, true,
        [&index](const auto &pass) { return std::pair(pass.second, index.info(pass.first).person); });
    if (found.isEmpty())
        return std::nullopt;
    return found.front().matches;
}

QList<DuplicatePersonDictionary> DuplicateSearch::personDictionariesForDuplicates()
{
    ensureComparedSet();
    const float threshold = 1.1f - m_fuzziness;
    // Negative or loose settings let almost every pair pass: nothing to leave out.
    if (!(m_fuzziness >= 0 && threshold > 0))
        return personDictionariesComparingAllPairs();
    const Index index(*m_personsToMatch, m_fuzziness, m_matchBirthAndDeathDates);
    const qsizetype n = m_personsToSearch.size();
    // The persons are read here, on the calling thread; the workers read only these and the index.
    std::vector<PersonInfo> searched;
    searched.reserve(size_t(n));
    for (const Person *person : std::as_const(m_personsToSearch))
        searched.push_back(PersonInfo::of(person));

    // Blocks of searched persons, each scored into a result of its own and joined in order, so
    // the result is the same however many threads took part.
    constexpr qsizetype blockSize = 64;
    const qsizetype blocks = (n + blockSize - 1) / blockSize;
    std::vector<QList<DuplicatePersonDictionary>> results(static_cast<size_t>(blocks));
    std::atomic<qsizetype> searchedCount{0};
    const bool dropEmpty = m_dropPracticallyEmptyMatches;
    // Only the calling thread shows the progress, at each whole percent.
    const std::thread::id caller = std::this_thread::get_id();
    qsizetype shownPercent = 0;
    // Read through a const view: the non-const index of a shared list detaches it, from every thread.
    const QList<Person *> &toSearch = m_personsToSearch;
    // A scratch per thread, kept over its chunks: its caches of similar names are what make a
    // person's preparation cheap once the thread has met the names.
    std::mutex scratchesLock;
    std::unordered_map<std::thread::id, std::unique_ptr<Index::Scratch>> scratches;
    const auto searchChunk = [&](size_t begin, size_t end) {
        Index::Scratch *own = nullptr;
        {
            const std::lock_guard lock(scratchesLock);
            std::unique_ptr<Index::Scratch> &slot = scratches[std::this_thread::get_id()];
            if (!slot)
                slot = std::make_unique<Index::Scratch>();
            own = slot.get();
        }
        Index::Scratch &scratch = *own;
        const qsizetype block = qsizetype(begin) / blockSize;
        for (qsizetype i = qsizetype(begin); i < qsizetype(end); ++i) {
            const PersonInfo &p = searched[size_t(i)];
            index.prepare(p, scratch);
            appendMatches(results[size_t(block)], toSearch[i], index.passing(p, threshold, scratch),
                          threshold, dropEmpty, [&index](const auto &pass) {
                              return std::pair(pass.second, index.info(pass.first).person);
                          });
        }
        searchedCount += qsizetype(end - begin);
        if (const qsizetype done = searchedCount.load();
            std::this_thread::get_id() == caller && done * 100 / n > shownPercent) {
            shownPercent = done * 100 / n;
            reportProgress(done);
        }
    };
    parallelFor(size_t(n), searchChunk, {.grain = size_t(blockSize)});
    reportProgress(n);
    QList<DuplicatePersonDictionary> result;
    qsizetype total = 0;
    for (const QList<DuplicatePersonDictionary> &part : results)
        total += part.size();
    result.reserve(total);
    for (QList<DuplicatePersonDictionary> &part : results)
        for (DuplicatePersonDictionary &entry : part)
            result.append(std::move(entry));
    return result;
}

QList<DuplicatePersonDictionary> DuplicateSearch::personDictionariesComparingAllPairs()
{
    ensureComparedSet();
    std::vector<PersonInfo> compared;
    compared.reserve(size_t(m_personsToMatch->size()));
    for (const Person *person : *m_personsToMatch)
        compared.push_back(PersonInfo::of(person));
    const float threshold = 1.1f - m_fuzziness;
    QList<DuplicatePersonDictionary> result;
    for (qsizetype i = 0; i < m_personsToSearch.size(); ++i) {
        Person *person = m_personsToSearch[i];
        const PersonInfo p = PersonInfo::of(person);
        appendMatches(result, person, compared, threshold, m_dropPracticallyEmptyMatches,
                      [this, &p](const PersonInfo &q) {
                          return std::pair(score(p, q, m_fuzziness, m_matchBirthAndDeathDates), q.person);
                      });
        if ((i + 1) % 100 == 0 || i + 1 == m_personsToSearch.size())
            reportProgress(i + 1);
    }
    return result;
}

void DuplicateSearch::forgetPerson(const Person *person)
{
    m_personsToSearch.removeAll(const_cast<Person *>(person));
    if (m_personsToMatch)
        m_personsToMatch->removeAll(const_cast<Person *>(person));
}

namespace {

// Every person reached from `start` by going up (parents) or down (children), start excluded.
QSet<const Person *> relatives(const Person *start, bool up)
{
    QSet<const Person *> seen;
    QList<const Person *> queue{start};
    while (!queue.isEmpty()) {
        const Person *person = queue.takeLast();
        QList<Person *> next;
        if (up) {
            for (const Family *family : person->familiesWithPersonAsChild()) {
                if (family->man())
                    next.append(family->man());
                if (family->woman())
                    next.append(family->woman());
            }
        } else {
            for (const Family *family : person->familiesWithPersonAsParent())
                next.append(family->allChildsInFamily());
        }
        for (const Person *relative : next) {
            if (relative != start && !seen.contains(relative)) {
                seen.insert(relative);
                queue.append(relative);
            }
        }
    }
    return seen;
}

QString mergeText(const QString &key)
{
    return localizedString(key, QStringLiteral("DuplicateStrings"));
}

} // namespace

std::optional<QString> DuplicateSearch::refusalForMerging(const Person *replaced, const Person *kept) const
{
    if (!replaced || !kept || replaced->isDeleted() || kept->isDeleted() ||
        replaced->context() != &m_context || kept->context() != &m_context)
        return mergeText(QStringLiteral("_DuplicateSearch_MergeRefusedMissingPerson"));
    if (replaced == kept)
        return mergeText(QStringLiteral("_DuplicateSearch_MergeRefusedSamePerson"));
    for (const Family *family : replaced->familiesWithPersonAsParent()) {
        if (family->man() == kept || family->woman() == kept)
            return mergeText(QStringLiteral("_DuplicateSearch_MergeRefusedPartners"));
    }
    if (relatives(replaced, true).contains(kept) || relatives(replaced, false).contains(kept))
        return mergeText(QStringLiteral("_DuplicateSearch_MergeRefusedRelatives"));
    return std::nullopt;
}

namespace {

// Whether two objects of one entity hold the same data, as a user would compare them: every
// attribute but the dates of creation and change and the cached values; a null text and an empty
// one are the same. To-one links are compared by the linked object's own data (a coordinate, the
// cited source, the medium), so that the copies a second import made of them count as the same.
bool holdSameData(const ManagedObject *a, const ManagedObject *b, int depth = 0)
{
    if (a == b)
        return true;
    if (!a || !b || a->entity() != b->entity())
        return false;
    const auto isEmptyValue = [](const QVariant &value) {
        return value.isNull() ||
               (value.metaType().id() == QMetaType::QString && value.toString().isEmpty()) ||
               (value.metaType().id() == QMetaType::QByteArray && value.toByteArray().isEmpty());
    };
    for (const AttributeDescription *attribute : a->entity()->attributes()) {
        const QString &name = attribute->name();
        if (name == u"creationDate" || name == u"changeDate" || name.startsWith(u"cached_"))
            continue;
        const QVariant va = a->primitiveValue(attribute);
        const QVariant vb = b->primitiveValue(attribute);
        if (isEmptyValue(va) && isEmptyValue(vb))
            continue;
        if (va != vb)
            return false;
    }
    // The links that belong to the data; the owner and the to-many sides are not compared.
    static const QStringList comparedLinks = {QStringLiteral("coordinate"), QStringLiteral("source"),
                                              QStringLiteral("baseMedia"), QStringLiteral("label")};
    for (const QString &key : comparedLinks) {
        if (!a->entity()->property(key))
            continue;
        const ManagedObject *la = a->objectForKey(key);
        const ManagedObject *lb = b->objectForKey(key);
        if (la == lb)
            continue;
        if (key == u"label" || depth > 1 || !holdSameData(la, lb, depth + 1))
            return false;
    }
    return true;
}

// Of the objects in a list, those that hold the same data as one before them; the first of each
// kind stays, the later are returned with the one they repeat.
std::vector<std::pair<ManagedObject *, ManagedObject *>>
repeatedObjects(const QList<ManagedObject *> &objects)
{
    std::vector<std::pair<ManagedObject *, ManagedObject *>> repeats;
    QList<ManagedObject *> kept;
    for (ManagedObject *object : objects) {
        if (!object || object->isDeleted())
            continue;
        const auto same = std::find_if(kept.cbegin(), kept.cend(), [object](const ManagedObject *earlier) {
            return holdSameData(earlier, object);
        });
        if (same == kept.cend())
            kept.append(object);
        else
            repeats.emplace_back(object, *same);
    }
    return repeats;
}

QList<ManagedObject *> asObjects(const QList<Note *> &notes)
{
    return QList<ManagedObject *>(notes.begin(), notes.end());
}

// Deletes the citations, notes and media links of the container that repeat an earlier one; a
// medium left without any link goes with its link.
Result<void> removeRepeatedParts(ObjectContext &context, ManagedObject *containerObject)
{
    auto *container = dynamic_cast<SourceContainer *>(containerObject);
    if (!container)
        return success();
    for (const QList<ManagedObject *> &parts :
         {container->sourceRelations(), asObjects(container->notes())}) {
        for (const auto &[repeat, original] : repeatedObjects(parts)) {
            if (Result<void> deleted = context.deleteObject(repeat); !deleted)
                return deleted;
        }
    }
    for (const auto &[repeat, original] : repeatedObjects(container->mediaRelations())) {
        if (auto *relation = dynamic_cast<MediaRelation *>(repeat))
            container->removeMediaRelationAndMediaIfEmpty(relation);
    }
    return success();
}

// Moves the citations, notes and media links of one object to another.
Result<void> moveParts(ManagedObject *from, ManagedObject *to)
{
    auto *source = dynamic_cast<SourceContainer *>(from);
    if (!source)
        return success();
    const QVariant target = KeyValueCoding::toVariant(to);
    for (const auto &[objects, key] :
         {std::pair(source->sourceRelations(), QStringLiteral("sourceContainer")),
          std::pair(asObjects(source->notes()), QStringLiteral("object")),
          std::pair(source->mediaRelations(), QStringLiteral("mediaContainer"))}) {
        for (ManagedObject *object : objects) {
            if (Result<void> moved = object->setValueForKey(key, target); !moved)
                return moved;
        }
    }
    return success();
}

// Events and facts that repeat an earlier one of the person go, their citations, notes and media
// joining the one they repeat; then no citation, note or medium of the person or of what it keeps
// is there twice.
Result<void> foldRepeatedData(ObjectContext &context, Person *person)
{
    for (const QList<ManagedObject *> &list : {person->events(), person->facts()}) {
        for (const auto &[repeat, original] : repeatedObjects(list)) {
            if (Result<void> moved = moveParts(repeat, original); !moved)
                return moved;
            if (Result<void> deleted = context.deleteObject(repeat); !deleted)
                return deleted;
        }
    }
    if (Result<void> folded = removeRepeatedParts(context, person); !folded)
        return folded;
    for (const QList<ManagedObject *> &list : {person->events(), person->facts()}) {
        for (ManagedObject *object : list) {
            if (object->isDeleted())
                continue;
            if (Result<void> folded = removeRepeatedParts(context, object); !folded)
                return folded;
        }
    }
    return success();
}

// A family that lost its substance in a merge: at most one of man, woman and children left, and
// nothing of its own (the rule the import uses for the families it keeps).
bool isLeftWithoutSubstance(const Family &family)
{
    const int members = int(family.man() != nullptr) + int(family.woman() != nullptr) +
                        int(!family.childRelations().isEmpty());
    return members <= 1 && family.events().isEmpty() && !family.hasMedia() && !family.hasNote() &&
           !family.label();
}

} // namespace

Result<void> DuplicateSearch::replacePerson(Person *replaced, Person *kept, bool keepingEventsMedia)
{
    if (const std::optional<QString> refusal = refusalForMerging(replaced, kept))
        return Error{*refusal};
    const QVariant keptValue = KeyValueCoding::toVariant(kept);
    auto moveAll = [&keptValue](const QList<ManagedObject *> &objects, const QString &key) -> Result<void> {
        for (ManagedObject *object : objects) {
            if (Result<void> moved = object->setValueForKey(key, keptValue); !moved)
                return moved;
        }
        return success();
    };
    // The families the replaced person was in: those left with nothing go after the merge.
    QList<Family *> touchedFamilies;
    for (Family *family : replaced->familiesAsMan()) {
        family->setMan(kept);
        touchedFamilies.append(family);
    }
    for (Family *family : replaced->familiesAsWoman()) {
        family->setWoman(kept);
        touchedFamilies.append(family);
    }
    for (ChildRelation *relation : replaced->childRelations()) {
        Family *family = relation->family();
        if (family)
            touchedFamilies.append(family);
        if (family && family->allChildsInFamily().contains(kept)) {
            if (Result<void> deleted = m_context.deleteObject(relation); !deleted)
                return deleted;
        } else {
            relation->setChild(kept);
        }
    }
    if (keepingEventsMedia) {
        const bool keptHadBirth = kept->firstEventOfType(PersonEvent::birthType) != nullptr;
        const bool keptHadDeath = kept->firstEventOfType(PersonEvent::deathType) != nullptr;
        const QList<Note *> ownNotes = replaced->notes();
        const QList<ManagedObject *> notes(ownNotes.begin(), ownNotes.end());
        const QList<AdditionalName *> additionalNames = replaced->additionalNames();
        const QList<ManagedObject *> names(additionalNames.begin(), additionalNames.end());
        for (const auto &[objects, key] :
             {std::pair(replaced->events(), QStringLiteral("person")),
              std::pair(replaced->mediaRelations(), QStringLiteral("mediaContainer")),
              std::pair(notes, QStringLiteral("object")),
              std::pair(replaced->facts(), QStringLiteral("person")),
              std::pair(names, QStringLiteral("person")),
              std::pair(replaced->sourceRelations(), QStringLiteral("sourceContainer"))}) {
            if (Result<void> moved = moveAll(objects, key); !moved)
                return moved;
        }
        // A moved event does not write its new person's cached dates; the first of the kind does
        // now, unless the kept person had one of its own.
        for (const auto &[type, had] : {std::pair(PersonEvent::birthType, keptHadBirth),
                                        std::pair(PersonEvent::deathType, keptHadDeath)}) {
            if (had)
                continue;
            if (PersonEvent *event = kept->firstEventOfType(type)) {
                event->setDate(event->date());
                event->setPlace(event->place());
            }
        }
        // The same file added twice holds the same birth, the same citation …: the user keeps one.
        if (Result<void> folded = foldRepeatedData(m_context, kept); !folded)
            return folded;
    }
    forgetPerson(replaced);
    if (Result<void> deleted = m_context.deleteObject(replaced); !deleted)
        return deleted;
    for (Family *family : touchedFamilies) {
        if (family->isDeleted() || !isLeftWithoutSubstance(*family))
            continue;
        if (Result<void> removed = ContextOperations::removeFamily(m_context, family); !removed)
            return removed;
    }
    return success();
}
