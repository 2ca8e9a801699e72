/*
 * Fills an object context with invented families, one generation per pass. generate turns undo
 * registration off around a Builder, whose run creates the sources, then founding couples, then
 * their children, and pairs those children into the couples of the next pass until the requested
 * number of persons is reached. The random decisions share one engine, so the order of the draws
 * is part of the result: adding, removing or moving a draw changes what follows it for a given
 * seed. The person count is checked before each person is created, and an Error from any step ends
 * the run.
 */
#include "testsupport/treegen/TreeGenerator.h"

#include "model/ContextOperations.h"
#include "model/Coordinate.h"
#include "model/DateParser.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/Source.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

// A row of the fixed place list, with its position in decimal degrees. The name points to a string
// literal, so it stays valid for the whole program.
struct Place {
    const char16_t *name;
    double latitude;
    double longitude;
};

// describe draws from this list with equal odds. The position here is used only when no world
// places were asked for; the name is used either way.
constexpr std::array<Place, 12> places{{
    {u"Hamburg", 53.55, 9.99},
    {u"Bremen", 53.08, 8.80},
    {u"Lübeck", 53.87, 10.69},
    {u"Hannover", 52.37, 9.73},
    {u"Kiel", 54.32, 10.12},
    {u"Rostock", 54.09, 12.10},
    {u"Schwerin", 53.63, 11.41},
    {u"Oldenburg", 53.14, 8.21},
    {u"Lüneburg", 53.25, 10.41},
    {u"Celle", 52.62, 10.08},
    {u"Stade", 53.60, 9.48},
    {u"Husum", 54.48, 9.05},
}};

// The size is written out, so it has to match the number of names: with fewer names the last
// entries would be null pointers that could still be drawn.
constexpr std::array<const char16_t *, 12> maleNames{u"Johann",  u"Heinrich", u"Friedrich", u"Karl",
                                                     u"Wilhelm", u"Hermann",  u"August",    u"Ernst",
                                                     u"Otto",    u"Paul",     u"Hans",      u"Georg"};
// Must stay as long as maleNames, because firstName chooses between the two lists in one
// conditional expression and the length is part of their type.
constexpr std::array<const char16_t *, 12> femaleNames{u"Anna",      u"Maria",    u"Elisabeth", u"Margarethe",
                                                       u"Catharina", u"Dorothea", u"Sophie",    u"Louise",
                                                       u"Emma",      u"Frieda",   u"Martha",    u"Helene"};
constexpr std::array<const char16_t *, 16> lastNames{
    u"Meyer", u"Schulz", u"Schmidt", u"Hoffmann", u"Wagner", u"Becker", u"Koch", u"Richter",
    u"Wolf",  u"Krüger", u"Lange",   u"Brandt",   u"Hansen", u"Peters", u"Voss", u"Jensen"};

// The wider pools of realistic names.
constexpr std::array<const char16_t *, 40> moreMaleNames{
    u"Johann",   u"Heinrich", u"Friedrich", u"Karl",    u"Wilhelm",  u"Hermann", u"August",    u"Ernst",
    u"Otto",     u"Paul",     u"Hans",      u"Georg",   u"Jakob",    u"Peter",   u"Christian", u"Martin",
    u"Joachim",  u"Claus",    u"Detlef",    u"Jürgen",  u"Matthias", u"Andreas", u"Michael",   u"Nikolaus",
    u"Conrad",   u"Ludwig",   u"Gustav",    u"Adolf",   u"Franz",    u"Josef",   u"Anton",     u"Bernhard",
    u"Dietrich", u"Eduard",   u"Emil",      u"Gerhard", u"Hinrich",  u"Lorenz",  u"Theodor",   u"Valentin"};
// Must stay as long as moreMaleNames, for the same reason as the shorter pair. Position matters
// here too: skewed favours the front of the list, so the first names become the common ones.
constexpr std::array<const char16_t *, 40> moreFemaleNames{
    u"Anna",   u"Maria",  u"Elisabeth", u"Margarethe", u"Catharina",  u"Dorothea",   u"Sophie",  u"Louise",
    u"Emma",   u"Frieda", u"Martha",    u"Helene",     u"Christina",  u"Magdalena",  u"Barbara", u"Gesche",
    u"Wiebke", u"Metta",  u"Rebecca",   u"Charlotte",  u"Wilhelmine", u"Friederike", u"Johanna", u"Agnes",
    u"Ida",    u"Bertha", u"Clara",     u"Emilie",     u"Hedwig",     u"Ilse",       u"Käthe",   u"Lina",
    u"Minna",  u"Olga",   u"Paula",     u"Rosa",       u"Susanna",    u"Theresia",   u"Ursula",  u"Victoria"};
// Ordered by intended frequency, since skewed picks the index: Meyer at index 0 comes up for about
// a quarter of the draws, before any respelling.
constexpr std::array<const char16_t *, 64> moreLastNames{
    u"Meyer",     u"Schulz",    u"Schmidt",    u"Hoffmann", u"Wagner",   u"Becker",  u"Koch",   u"Richter",
    u"Wolf",      u"Krüger",    u"Lange",      u"Brandt",   u"Hansen",   u"Peters",  u"Voss",   u"Jensen",
    u"Müller",    u"Schneider", u"Fischer",    u"Weber",    u"Schäfer",  u"Bauer",   u"Klein",  u"Schröder",
    u"Neumann",   u"Schwarz",   u"Zimmermann", u"Braun",    u"Hartmann", u"Werner",  u"Krause", u"Lehmann",
    u"Köhler",    u"Herrmann",  u"König",      u"Walter",   u"Mayer",    u"Huber",   u"Kaiser", u"Fuchs",
    u"Peterson",  u"Lang",      u"Scholz",     u"Möller",   u"Weiß",     u"Jung",    u"Hahn",   u"Vogel",
    u"Friedrich", u"Keller",    u"Günther",    u"Frank",    u"Berger",   u"Winkler", u"Roth",   u"Beck",
    u"Lorenz",    u"Baumann",   u"Franke",     u"Albrecht", u"Ludwig",   u"Winter",  u"Simon",  u"Kraus"};

// A spelling variant as church books have them: one of a few rewrites that applies, else the name.
QString spellingVariant(const QString &name, int choice)
{
    // Tried in a circle starting at choice, so callers pass 0 to 9 to give each rule a turn as the
    // first. Choice 0 turns "Meyer" into "Meier"; for "Catharina" the same choice passes over "ey"
    // and "ei" and gives "Katharina".
    static const std::array<std::pair<const char16_t *, const char16_t *>, 10> rewrites{{{u"ey", u"ei"},
                                                                                         {u"ei", u"ey"},
                                                                                         {u"C", u"K"},
                                                                                         {u"ck", u"k"},
                                                                                         {u"th", u"t"},
                                                                                         {u"ss", u"ß"},
                                                                                         {u"ß", u"ss"},
                                                                                         {u"ü", u"ue"},
                                                                                         {u"ö", u"oe"},
                                                                                         {u"i", u"y"}}};
    for (size_t k = 0; k < rewrites.size(); ++k) {
        const auto &[from, to] = rewrites[(size_t(choice) + k) % rewrites.size()];
        const QString f = QString::fromUtf16(from);
        // The match is case-sensitive, so the "C" rule leaves "Schmidt" alone, and only the first
        // occurrence is replaced: choice 9 makes "Emylie" of "Emilie".
        if (name.contains(f))
            return QString(name).replace(name.indexOf(f), f.size(), QString::fromUtf16(to));
    }
    // Reached when none of the rules fits, so the result always differs from the name. "Schulz"
    // becomes "Schulze" for an even choice and "Schulzs" for an odd one.
    return choice % 2 ? name + QLatin1Char('s') : name + QLatin1Char('e');
}

// Citations share this small set of sources, so in a large tree many persons refer to the same
// one.
constexpr int sourceCount = 20;
// Limits death events only. Births and marriages follow from the generations and can fall in later
// years when the tree is deep.
constexpr int lastDeathYear = 2020;

// Holds the state of one run. The lists grow while the tree is built and are not reset, so each
// tree needs a new Builder.
class Builder {
public:
    Builder(ObjectContext &context, std::uint32_t seed, bool realistic, bool secondMarriages, int worldPlaces)
        : m_context(context), m_random(seed), m_realistic(realistic), m_secondMarriages(secondMarriages),
          m_worldPlaces(worldPlaces)
    {
    }

    // Place i of n on a spiral from pole to pole, whole minutes of arc (as coordinates are stored).
    static std::pair<double, double> worldPlace(int i, int n)
    {
        // Steps evenly in the sine of the latitude, which gives equal areas equal numbers of
        // places instead of crowding them at the poles. The half step keeps i = 0 and i = n - 1
        // off the poles themselves: n = 2 gives -30 and 30 degrees. n must be positive.
        const double latitude = std::asin(2.0 * (i + 0.5) / n - 1.0) * 180.0 / M_PI;
        // Each place lies about 137.5 degrees east of the one before, wrapped into a range
        // starting at -180. Place 0 is at -180 and place 1 at -42.49, which rounds to -42.5 in
        // whole minutes.
        const double longitude = std::fmod(i * 137.50776405, 360.0) - 180.0;
        return {std::round(latitude * 60.0) / 60.0, std::round(longitude * 60.0) / 60.0};
    }

    // Both ends are included, and low must not exceed high. A caller that picks from a list
    // therefore needs at least one entry and passes size - 1.
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    // Draws 1 to 100, so chance(25) holds for 1 to 25. Zero would never hold and 100 always would,
    // yet both still use up a draw.
    bool chance(int percent) { return uniform(1, 100) <= percent; }

    // Pads day and month to two digits, as the format "dd.MM.yyyy" expects: 3, 7, 1712 gives
    // "03.07.1712".
    static QString dateText(int day, int month, int year)
    {
        return QStringLiteral("%1.%2.%3")
            .arg(day, 2, 10, QLatin1Char('0'))
            .arg(month, 2, 10, QLatin1Char('0'))
            .arg(year);
    }
    // Stops at day 28 so that the date exists in every month, February included.
    QString randomDate(int year) { return dateText(uniform(1, 28), uniform(1, 12), year); }

    // Has to run before the first person is created, because createPerson may cite a source and
    // cite picks from m_sources.
    Result<void> createSources()
    {
        for (int i = 0; i < sourceCount; ++i) {
            ManagedObject *source = ContextOperations::createNewSource(m_context);
            if (!source)
                return Error{QStringLiteral("The store refused a source.")};
            const Result<void> titled =
                source->setValueForKey(QStringLiteral("title"), QStringLiteral("Church book %1").arg(i + 1));
            if (!titled)
                return titled;
            m_sources.append(source);
        }
        return success();
    }

    // Place, date and (for some events) the place's coordinate.
    Result<void> describe(Event *event, int type, int year)
    {
        const Place &place = places[static_cast<size_t>(uniform(0, int(places.size()) - 1))];
        event->setType(type);
        event->setDate(randomDate(year));
        event->setPlace(QString::fromUtf16(place.name));
        // A quarter of the events get a coordinate. The cast yields null both for a missing object
        // and for one of another class, so the check below covers both.
        if (chance(25)) {
            auto *coordinate = dynamic_cast<Coordinate *>(event->createCoordinate());
            if (!coordinate)
                return Error{QStringLiteral("The store refused a coordinate.")};
            // With world places the coordinate no longer belongs to the place name set above,
            // which still comes from the fixed list. The test for a positive count also keeps
            // worldPlace from dividing by zero.
            const auto [latitude, longitude] = m_worldPlaces > 0
                                                   ? worldPlace(uniform(0, m_worldPlaces - 1), m_worldPlaces)
                                                   : std::pair{place.latitude, place.longitude};
            if (Result<void> set = coordinate->setLatitude(latitude); !set)
                return set;
            if (Result<void> set = coordinate->setLongitude(longitude); !set)
                return set;
        }
        return success();
    }

    // Creates the person with its optional events, note and citation, and records it in m_tree
    // only once all of that has succeeded. A failure on the way leaves the unfinished person in
    // the context.
    Result<Person *> createPerson(bool female, const QString &lastName, int birthYear)
    {
        Person *person = ContextOperations::createNewPerson(m_context);
        if (!person)
            return Error{QStringLiteral("The store refused a person.")};
        person->setIsFemale(female);
        person->setFirstName(firstName(female));
        person->setLastName(lastName);

        // Plain trees give everyone a birth event and skip the draw altogether, because the left
        // operand already decides.
        if (!m_realistic || !chance(30)) {
            auto *birth = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
            if (!birth)
                return Error{QStringLiteral("The store refused a birth event.")};
            if (Result<void> described = describe(birth, PersonEvent::birthType, birthYear); !described)
                return Error{described.error()};
        }
        // Someone born in 1990 gets a year from 1991 to 2080, and a death event is possible only
        // up to 2020. One in ten of those whose year qualifies goes without the event as well.
        const int deathYear = birthYear + uniform(1, 90); // births past the last year stay alive
        if (deathYear <= lastDeathYear && chance(90)) {
            auto *death = dynamic_cast<PersonEvent *>(person->createNewPersonEvent());
            if (!death)
                return Error{QStringLiteral("The store refused a death event.")};
            if (Result<void> described = describe(death, PersonEvent::deathType, deathYear); !described)
                return Error{described.error()};
        }
        if (chance(10)) {
            Note *note = person->createNote();
            if (!note)
                return Error{QStringLiteral("The store refused a note.")};
            // The person is not in the list yet, so size + 1 is its position counted from one: the
            // seventh person gets "Generated note 7."
            note->setText(QStringLiteral("Generated note %1.").arg(m_tree.persons.size() + 1));
        }
        if (chance(20)) {
            if (Result<void> cited = cite(person); !cited)
                return Error{cited.error()};
        }
        m_tree.persons.append(person);
        // Kept even when the birth event was left out, since marriage years and the ages of new
        // partners are calculated from it.
        m_birthYears.insert(person, birthYear);
        return person;
    }

    // Plain mode gives the 12 names of a list equal odds. Realistic mode prefers the front of the
    // longer list and respells one name in ten.
    QString firstName(bool female)
    {
        if (!m_realistic) {
            const auto &first = female ? femaleNames : maleNames;
            return QString::fromUtf16(first[static_cast<size_t>(uniform(0, int(first.size()) - 1))]);
        }
        const auto &first = female ? moreFemaleNames : moreMaleNames;
        const QString name = QString::fromUtf16(first[static_cast<size_t>(skewed(int(first.size())))]);
        return chance(10) ? spellingVariant(name, uniform(0, 9)) : name;
    }

    // A founding family's surname: a few names are very common, most are rare.
    QString rootLastName()
    {
        if (!m_realistic)
            return QString::fromUtf16(lastNames[static_cast<size_t>(uniform(0, int(lastNames.size()) - 1))]);
        const QString name =
            QString::fromUtf16(moreLastNames[static_cast<size_t>(skewed(int(moreLastNames.size())))]);
        return chance(30) ? spellingVariant(name, uniform(0, 9)) : name;
    }

    // A child's surname: the father's, now and then spelled another way.
    QString childLastName(const QString &father)
    {
        // The respelled name is stored on the child, and a son hands it on, so changes can build
        // up or reverse over generations: "Meyer" may become "Meier" and later "Meyer" again.
        return m_realistic && chance(8) ? spellingVariant(father, uniform(0, 9)) : father;
    }

    // 0 to count - 1, low values far more often than high ones.
    int skewed(int count)
    {
        // Cubing a number between 0 and 1 pushes it towards 0. With 64 names, index 0 is hit
        // whenever u is below 0.25, while the upper half of the list needs u of about 0.79 or
        // more.
        const double u = std::uniform_real_distribution<double>(0, 1)(m_random);
        // The upper limit guards the index should u or the product round up to the full count.
        return std::min(count - 1, int(count * u * u * u));
    }

    // Links owner to a random source through a new SourceRelation object that carries the page as
    // text. If setting a value fails, the relation stays in the context.
    Result<void> cite(ManagedObject *owner)
    {
        const Result<ManagedObject *> relation = m_context.insertNewObject(QStringLiteral("SourceRelation"));
        if (!relation)
            return Error{relation.error()};
        ManagedObject *source = m_sources[uniform(0, int(m_sources.size()) - 1)];
        if (Result<void> set =
                (*relation)->setValueForKey(QStringLiteral("source"), KeyValueCoding::toVariant(source));
            !set)
            return set;
        if (Result<void> set =
                (*relation)->setValueForKey(QStringLiteral("page"), QString::number(uniform(1, 400)));
            !set)
            return set;
        return (*relation)->setValueForKey(QStringLiteral("sourceContainer"),
                                           KeyValueCoding::toVariant(owner));
    }

    // A founding couple without parents.
    Result<void> createRootCouple(QList<std::pair<Person *, Person *>> &couples, int remaining)
    {
        const int year = uniform(1650, 1700);
        const QString lastName = rootLastName();
        const Result<Person *> man = createPerson(false, lastName, year);
        if (!man)
            return Error{man.error()};
        m_tree.roots.append(*man);
        if (remaining < 2)
            return success();
        // She draws a surname of her own and is born within five years of him, so founding women
        // date from 1645 to 1705.
        const Result<Person *> woman = createPerson(true, rootLastName(), year + uniform(-5, 5));
        if (!woman)
            return Error{woman.error()};
        m_tree.roots.append(*woman);
        couples.append(std::pair(*man, *woman));
        return success();
    }

    // A family of the couple with one to five children, married about when the father was 18 to 30;
    // the children join the next generation's sons and daughters.
    Result<void> createFamily(Person *man, Person *woman, int count, QList<Person *> &sons,
                              QList<Person *> &daughters)
    {
        // The man must be a person made by createPerson: an unknown one would yield year 0. For a
        // father born in 1700, the marriage falls in 1718 to 1730 and the children's births in
        // 1719 to 1750.
        const int fatherBirth = m_birthYears.value(man);
        const int marriageYear = fatherBirth + uniform(18, 30);
        QList<Person *> children;
        const int childCount = uniform(1, 5);
        // The person limit can cut the family short. It may even have no children, when a new
        // partner in a second marriage took the last free place.
        for (int c = 0; c < childCount && m_tree.persons.size() < count; ++c) {
            const bool isFemale = chance(50);
            const Result<Person *> child =
                createPerson(isFemale, childLastName(man->lastName()), marriageYear + uniform(1, 20));
            if (!child)
                return Error{child.error()};
            children.append(*child);
            (isFemale ? daughters : sons).append(*child);
        }
        // Comes after the loop because the creator takes the finished list of children.
        const Result<Family *> family = ContextOperations::createNewFamilyWithPersonAsManWomanAndChildren(
            m_context, man, woman, children);
        if (!family)
            return Error{family.error()};
        auto *marriage = dynamic_cast<FamilyEvent *>((*family)->createNewFamilyEvent());
        if (!marriage)
            return Error{QStringLiteral("The store refused a marriage event.")};
        if (Result<void> described = describe(marriage, Family::marriageEventType, marriageYear); !described)
            return described;
        m_tree.families.append(*family);
        return success();
    }

    // A count of 0 still creates the sources and returns a tree without persons.
    Result<TreeGenerator::Tree> run(int count)
    {
        if (Result<void> created = createSources(); !created)
            return Error{created.error()};
        QList<std::pair<Person *, Person *>> couples;
        // One founding couple per 200 persons, at least one: 1000 gives five couples, 150 gives
        // one.
        const int rootCouples = std::max(1, count / 200);
        for (int i = 0; i < rootCouples && m_tree.persons.size() < count; ++i) {
            if (Result<void> created = createRootCouple(couples, count - int(m_tree.persons.size()));
                !created)
                return Error{created.error()};
        }
        // Each pass is one generation. It always makes progress: a pass with couples adds at least
        // one child, and a pass without any adds a founder.
        while (m_tree.persons.size() < count) {
            // Happens when the last generation had only sons or only daughters. A new founding
            // couple starts again in 1650 to 1700, and the loop condition is checked before its
            // family is made.
            if (couples.isEmpty()) {
                if (Result<void> created = createRootCouple(couples, count - int(m_tree.persons.size()));
                    !created)
                    return Error{created.error()};
                continue;
            }
            QList<Person *> sons;
            QList<Person *> daughters;
            for (const auto &[man, woman] : couples) {
                if (m_tree.persons.size() >= count)
                    break;
                if (Result<void> made = createFamily(man, woman, count, sons, daughters); !made)
                    return Error{made.error()};
                // The count is tested again because the first family may have used the last
                // places. Without the option no chance is drawn here.
                if (m_secondMarriages && m_tree.persons.size() < count && chance(16)) {
                    // One of the two marries again, a partner from outside the tree.
                    const bool manAgain = chance(50);
                    Person *again = manAgain ? man : woman;
                    // manAgain doubles as the sex of the newcomer: a man who marries again needs a
                    // woman, and the reverse. The newcomer is added to the persons but not to the
                    // roots.
                    const Result<Person *> newcomer =
                        createPerson(manAgain, rootLastName(), m_birthYears.value(again) + uniform(-8, 8));
                    if (!newcomer)
                        return Error{newcomer.error()};
                    // The man goes first in either case, because createFamily takes the surname
                    // and the marriage year from him.
                    if (Result<void> made = manAgain ? createFamily(again, *newcomer, count, sons, daughters)
                                                     : createFamily(*newcomer, again, count, sons, daughters);
                        !made)
                        return Error{made.error()};
                }
            }
            // Children of one generation marry each other; the shuffle mixes the families.
            std::shuffle(sons.begin(), sons.end(), m_random);
            std::shuffle(daughters.begin(), daughters.end(), m_random);
            couples.clear();
            // The surplus of the larger group stays unmarried: five sons and three daughters make
            // three couples.
            const qsizetype pairs = std::min(sons.size(), daughters.size());
            for (qsizetype i = 0; i < pairs; ++i)
                couples.append(std::pair(sons[i], daughters[i]));
        }
        return m_tree;
    }

private:
    ObjectContext &m_context;
    // The single source of randomness, used by the distributions and by the shuffles alike.
    std::mt19937 m_random;
    bool m_realistic;
    bool m_secondMarriages;
    int m_worldPlaces;
    QList<ManagedObject *> m_sources;
    // Its number of persons is also the progress counter that the loops compare with count. The
    // pointers refer to objects in the context.
    TreeGenerator::Tree m_tree;
    QHash<Person *, int> m_birthYears;
};

} // namespace

Result<TreeGenerator::Tree> TreeGenerator::generate(ObjectContext &context, const Options &options)
{
    if (options.persons < 0)
        return Error{QStringLiteral("The number of persons must not be negative.")};
    // The dates are written as "dd.MM.yyyy"; a fresh profile has no format list to read them with.
    if (DateParser::dateFormats().isEmpty())
        DateParser::setStandardDateFormats();
    // A generated tree is a starting point, not an edit: nothing of it goes onto the undo stack.
    UndoManager *undo = context.undoManager();
    // The undo manager is optional, hence the test here and again when registration is turned back
    // on.
    if (undo)
        undo->disableUndoRegistration();
    Builder builder(context, options.seed, options.realisticNames, options.secondMarriages,
                    options.worldPlaces);
    // An error is kept in tree rather than returned here, so that the steps below run after a
    // failure too and registration does not stay disabled.
    Result<Tree> tree = builder.run(options.persons);
    // Has to come before registration is turned on again, so that anything this step would
    // register for undo is left out as well.
    context.processPendingChanges();
    if (undo)
        undo->enableUndoRegistration();
    return tree;
}
