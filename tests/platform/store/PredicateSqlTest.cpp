// The SQL form of a predicate must select exactly the rows whose objects evaluate() passes.

#include "platform/store/Predicate.h"

#include "TestObject.h"
#include "tests/support/CoreTestHelpers.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

using CoreTest::noon;

// Binds values the way a store would write them: dates as seconds, booleans as integers.
int bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // SQLite numbers parameters from 1, so callers pass their loop index plus one. An invalid
    // QVariant reports UnknownType, and that is how a nil value becomes NULL here.
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return sqlite3_bind_null(statement, index);
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QString: {
        const QString text = value.toString();
        // The length is in bytes, two for each UTF-16 unit. SQLITE_TRANSIENT makes SQLite take its
        // own copy, which is needed because text is destroyed on return while the statement runs
        // later.
        return sqlite3_bind_text16(statement, index, text.utf16(), static_cast<int>(text.size() * 2),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime:
        // Dividing by 1000.0 rather than 1000 keeps the milliseconds as a fraction. Rows and
        // predicate arguments both pass through here, so equal dates give equal doubles.
        return sqlite3_bind_double(statement, index, value.toDateTime().toMSecsSinceEpoch() / 1000.0);
    // Integers and booleans arrive here; true is bound as 1 and false as 0, which is what
    // comparisons such as isBookmarked != 1 run against.
    default:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    }
}

// Owns one private in-memory database, so each test starts empty. sqlite3_close refuses to close
// while statements are still open, so every prepared statement has to be finalized before the
// fixture goes away.
struct Database {
    sqlite3 *handle = nullptr;
    Database() { sqlite3_open(":memory:", &handle); }
    ~Database() { sqlite3_close(handle); }
};

class PredicateSqlTest : public ::testing::Test {
protected:
    // Fills the table and the object list with the same eight rows, ids 1 to 8 in call order. The
    // rows differ on purpose: non-ASCII letters, a quote, an empty name (4) beside missing names
    // (5), an age of 0 and a negative one, a birth date shared by 2 and 6, and SQL text as a name
    // (8). Changing the order changes the ids, and one test expects id 8.
    void SetUp() override
    {
        ASSERT_EQ(
            sqlite3_exec(m_db.handle,
                         "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, age INTEGER, height REAL, "
                         "bookmarked INTEGER, birth REAL)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
        const QVariant nil;
        addRow(u"Anna Müller"_s, 34, 1.68, true, noon(1990, 5, 1));
        addRow(u"Bob O'Brien"_s, 41, 1.80, false, noon(1983, 2, 10));
        addRow(u"Cléo Straße"_s, nil, nil, nil, nil);
        addRow(u""_s, 7, 2.0, false, noon(2000, 1, 1));
        addRow(nil, 34, nil, true, nil);
        addRow(u"\uFF21 fullwidth"_s, 0, 0.5, false, noon(1983, 2, 10));
        addRow(u"\U0001F600 emoji"_s, -3, 1.0, nil, noon(1950, 7, 7));
        addRow(u"x' OR 1=1 --"_s, 12, nil, nil, nil);
    }

    // Stores one row twice, as a TestObject and as a table row. Both ids come from
    // m_objects.size() + 1, so the object may be appended only after both are computed. If the
    // insert cannot be prepared, the ASSERT leaves before the append and no object exists without
    // a row.
    void addRow(const QVariant &name, const QVariant &age, const QVariant &height, const QVariant &bookmarked,
                const QVariant &birth)
    {
        auto object = std::make_unique<TestObject>();
        object->set(u"fullName"_s, name)
            .set(u"age"_s, age)
            .set(u"height"_s, height)
            .set(u"isBookmarked"_s, bookmarked)
            .set(u"birthDate"_s, birth)
            .set(u"id"_s, qlonglong(m_objects.size() + 1));
        sqlite3_stmt *insert = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(m_db.handle,
                                     "INSERT INTO people (id, name, age, height, bookmarked, birth) "
                                     "VALUES (?, ?, ?, ?, ?, ?)",
                                     -1, &insert, nullptr),
                  SQLITE_OK);
        // The order must match the column list of the INSERT, since values are bound by position.
        const QVariantList values = {qlonglong(m_objects.size() + 1), name, age, height, bookmarked, birth};
        for (int i = 0; i < values.size(); ++i)
            bind(insert, i + 1, values.at(i));
        EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
        m_objects.push_back(std::move(object));
    }

    // Maps key paths to columns and returns nullopt for any other key. fullName and name differ,
    // so SQL that copied the key path unmapped would fail to prepare.
    static std::optional<QString> column(const QString &keyPath)
    {
        static const QHash<QString, QString> columns = {
            {u"fullName"_s, u"name"_s},           {u"age"_s, u"age"_s},         {u"height"_s, u"height"_s},
            {u"isBookmarked"_s, u"bookmarked"_s}, {u"birthDate"_s, u"birth"_s},
        };
        const auto found = columns.constFind(keyPath);
        if (found == columns.constEnd())
            return std::nullopt;
        return *found;
    }

    // Objects are visited in insertion order, so the ids come out ascending, as ORDER BY id gives
    // them in selected(). The two lists can therefore be compared directly.
    QList<qlonglong> evaluated(const Predicate &predicate) const
    {
        QList<qlonglong> ids;
        for (const auto &object : m_objects) {
            if (predicate.evaluate(object.get()))
                ids.append(object->valueForKey(u"id"_s).toLongLong());
        }
        return ids;
    }

    QList<qlonglong> selected(const SqlWhere &where) const
    {
        QList<qlonglong> ids;
        const QByteArray sql = "SELECT id FROM people WHERE " + where.sql.toUtf8() + " ORDER BY id";
        sqlite3_stmt *select = nullptr;
        if (sqlite3_prepare_v2(m_db.handle, sql.constData(), -1, &select, nullptr) != SQLITE_OK) {
            // The explicit failure matters because the empty list returned next could equal the
            // evaluated result of a predicate that matches nothing, such as FALSEPREDICATE.
            ADD_FAILURE() << "SQL does not prepare: " << sql.constData() << ": "
                          << sqlite3_errmsg(m_db.handle);
            return ids;
        }
        // SQLite treats an unbound parameter as NULL without complaint, so a missing value would
        // otherwise show up only as odd results.
        EXPECT_EQ(sqlite3_bind_parameter_count(select), where.values.size()) << sql.constData();
        for (int i = 0; i < where.values.size(); ++i)
            bind(select, i + 1, where.values.at(i));
        while (sqlite3_step(select) == SQLITE_ROW)
            ids.append(sqlite3_column_int64(select, 0));
        sqlite3_finalize(select);
        return ids;
    }

    Database m_db;
    // The object at index i has id i + 1.
    std::vector<std::unique_ptr<TestObject>> m_objects;
};

// A predicate format and the arguments for its placeholders, in order; the list is empty when the
// format holds only literals.
struct SqlRow {
    QString format;
    QVariantList arguments;
};

// Compares the two sides with each other, not with written-out ids. NULL is the main hazard: in
// SQL, NOT (NULL > 35) is NULL and drops the row, so row 3, which has no age, shows whether the
// translation treats nil as evaluate() does.
TEST_F(PredicateSqlTest, TranslatedPredicatesSelectWhatEvaluationPasses)
{
    // Some cases aim at SQLite's own habits: LIKE ignores ASCII case, hence 'B' and 'b', and an
    // INTEGER column converts the text '34' before comparing. By UTF-16 units the emoji (D83D
    // first) would sort before FF21, by code point after it. Others test grouping: without its
    // parentheses, NOT (age > 30 OR fullName == nil) would let in row 5, whose name is nil.
    const std::vector<SqlRow> rows = {
        {u"fullName == 'Anna Müller'"_s, {}},
        {u"fullName != 'Anna Müller'"_s, {}},
        {u"fullName == nil"_s, {}},
        {u"fullName != nil"_s, {}},
        {u"fullName == ''"_s, {}},
        {u"fullName == 5"_s, {}},
        {u"fullName CONTAINS 'ü'"_s, {}},
        {u"fullName CONTAINS 'u'"_s, {}},
        {u"fullName CONTAINS ''"_s, {}},
        {u"fullName CONTAINS nil"_s, {}},
        {u"fullName CONTAINS 3"_s, {}},
        {u"NOT fullName CONTAINS 'o'"_s, {}},
        {u"fullName BEGINSWITH 'B'"_s, {}},
        {u"fullName BEGINSWITH 'b'"_s, {}},
        {u"fullName BEGINSWITH ''"_s, {}},
        {u"fullName BEGINSWITH 'Brien'"_s, {}},
        {u"fullName < 'B'"_s, {}},
        {u"fullName >= 'Cl'"_s, {}},
        {u"fullName > %@"_s, {u"\uFF21"_s}}, // code point order: the emoji sorts after U+FF21
        {u"'B' > fullName"_s, {}},
        {u"NOT fullName < 'B'"_s, {}},
        {u"fullName == %@"_s, {u"x' OR 1=1 --"_s}},
        {u"fullName == %@"_s, {u"' OR 1=1 OR ''='"_s}},
        {u"age > 35"_s, {}},
        {u"age >= 34.5"_s, {}},
        {u"34 < age"_s, {}},
        {u"age != 34"_s, {}},
        {u"age == nil"_s, {}},
        {u"age != nil"_s, {}},
        {u"age < nil"_s, {}},
        {u"NOT age < nil"_s, {}},
        {u"NOT (age > 35)"_s, {}},
        {u"age == %@"_s, {u"34"_s}},
        {u"age BEGINSWITH '3'"_s, {}},
        {u"age IN %@"_s, {QVariantList{34, 99}}},
        {u"age IN %@"_s, {QVariantList{34, QVariant()}}},
        {u"NOT age IN %@"_s, {QVariantList{34, 99}}},
        {u"age IN %@"_s, {QVariantList{}}},
        {u"NOT age IN %@"_s, {QVariantList{}}},
        {u"age IN %@"_s, {QVariantList{u"34"_s, 41.0}}},
        {u"age IN 34"_s, {}},
        {u"height == 1.68"_s, {}},
        {u"height > 1"_s, {}},
        {u"height == 2"_s, {}},
        {u"height <= %d"_s, {1}},
        {u"isBookmarked == YES"_s, {}},
        {u"isBookmarked != 1"_s, {}},
        {u"isBookmarked == 0"_s, {}},
        {u"isBookmarked == FALSE"_s, {}},
        {u"birthDate >= %@"_s, {noon(1985, 1, 1)}},
        {u"birthDate == %@"_s, {noon(1983, 2, 10)}},
        {u"birthDate != %@"_s, {noon(1983, 2, 10)}},
        {u"NOT birthDate < %@"_s, {noon(1985, 1, 1)}},
        {u"(age > 30 AND height < 1.7) OR fullName BEGINSWITH 'C'"_s, {}},
        {u"age > 30 OR age < 10 AND isBookmarked == YES"_s, {}},
        {u"NOT (age > 30 OR fullName == nil)"_s, {}},
        {u"TRUEPREDICATE"_s, {}},
        {u"FALSEPREDICATE"_s, {}},
        {u"NOT FALSEPREDICATE AND age > 0"_s, {}},
        {u"%K == %d"_s, {u"age"_s, 41}},
    };
    for (const SqlRow &row : rows) {
        const Result<Predicate> predicate = Predicate::parse(row.format, row.arguments);
        // A format that fails to parse or translate ends the test, because the following lines
        // dereference the result. A mismatch in ids is only recorded, and the loop goes on.
        ASSERT_TRUE(predicate.ok()) << row.format.toStdString() << ": " << predicate.error().toStdString();
        const std::optional<SqlWhere> where = predicate->toSql(&PredicateSqlTest::column);
        ASSERT_TRUE(where.has_value()) << row.format.toStdString();
        EXPECT_EQ(selected(*where), evaluated(*predicate))
            << row.format.toStdString() << "\n  SQL: " << where->sql.toStdString();
    }
}

TEST_F(PredicateSqlTest, ArgumentsAreBoundNeverWrittenIntoTheSql)
{
    const QString attempt = u"x' OR 1=1 --"_s;
    const Result<Predicate> predicate =
        Predicate::parse(u"fullName == %@ OR fullName CONTAINS %@"_s, {attempt, attempt});
    ASSERT_TRUE(predicate.ok());
    const std::optional<SqlWhere> where = predicate->toSql(&PredicateSqlTest::column);
    ASSERT_TRUE(where.has_value());
    EXPECT_FALSE(where->sql.contains(attempt)) << where->sql.toStdString();
    // Looks for the fragment as well, because text pasted in with its quote doubled would no
    // longer contain the whole attempt and would pass the check above.
    EXPECT_FALSE(where->sql.contains(u"1=1"_s)) << where->sql.toStdString();
    // Values must stand in the order of their placeholders, one for each operand, since selected()
    // binds them by position.
    EXPECT_EQ(where->values, (QVariantList{attempt, attempt}));
    // Only row 8 has this name. Had the text acted as SQL, OR 1=1 would have brought back other
    // rows too.
    EXPECT_EQ(selected(*where), QList<qlonglong>{8});
}

// These predicates must parse, yet toSql() must return nullopt instead of a near match.
TEST_F(PredicateSqlTest, WhatSqliteCannotDoExactlyStaysInMemory)
{
    TestObject label;
    const QVariant object = KeyValueCoding::toVariant(&label);
    // Objects and nested lists have no case of their own in bind(). One such element is enough to
    // rule out a whole IN list, even beside a plain 34.
    const std::vector<SqlRow> rows = {
        {u"age == %@"_s, {object}},
        {u"age != %@"_s, {object}},
        {u"age IN %@"_s, {QVariantList{34, object}}},
        {u"age IN %@"_s, {QVariantList{QVariantList{34}}}},
        {u"age < %@"_s, {QVariantList{34}}},
    };
    for (const SqlRow &row : rows) {
        const Result<Predicate> predicate = Predicate::parse(row.format, row.arguments);
        ASSERT_TRUE(predicate.ok()) << row.format.toStdString() << ": " << predicate.error().toStdString();
        EXPECT_FALSE(predicate->toSql(&PredicateSqlTest::column).has_value()) << row.format.toStdString();
    }

    // Covers operators and options, key paths that column() does not map, and operands in
    // unsupported places, such as two columns or a column on the right of IN. The last two formats
    // show that one untranslatable part makes the whole predicate untranslatable, even under AND,
    // OR or NOT.
    const QStringList formats = {
        u"fullName CONTAINS[c] 'x'"_s,
        u"fullName ==[d] 'x'"_s,
        u"fullName BEGINSWITH[cd] 'x'"_s,
        u"fullName LIKE 'A*'"_s,
        u"fullName MATCHES 'A.*'"_s,
        u"fullName ENDSWITH 'r'"_s,
        u"ANY notes.text == 'x'"_s,
        u"ALL age > 1"_s,
        u"events.@count > 0"_s,
        u"unknownKey == 1"_s,
        u"man.fullName == 'x'"_s,
        u"age == height"_s,
        u"SELF == nil"_s,
        u"34 IN age"_s,
        u"'x' CONTAINS fullName"_s,
        u"age > 1 AND fullName LIKE 'x'"_s,
        u"NOT (age > 1 OR fullName MATCHES 'x')"_s,
    };
    for (const QString &format : formats) {
        const Result<Predicate> predicate = Predicate::parse(format);
        ASSERT_TRUE(predicate.ok()) << format.toStdString() << ": " << predicate.error().toStdString();
        EXPECT_FALSE(predicate->toSql(&PredicateSqlTest::column).has_value()) << format.toStdString();
    }
}

} // namespace
