#include "platform/foundation/UserDefaults.h"

#include <QDateTime>
#include <QFile>
#include <QPointF>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString filePath() const { return m_dir.filePath(QStringLiteral("Arborly.conf")); }
    std::unique_ptr<UserDefaults> open() const { return std::make_unique<UserDefaults>(filePath()); }

    QTemporaryDir m_dir;
};

// Same value and same type at every level of nesting (QVariant's own == calls 1 and 1.0 equal).
void expectSameTyped(const QVariant &actual, const QVariant &expected, const QString &where = {})
{
    ASSERT_EQ(actual.metaType(), expected.metaType())
        << qPrintable(where) << ": " << actual.typeName() << " instead of " << expected.typeName();
    if (expected.typeId() == QMetaType::QVariantList) {
        const QVariantList a = actual.toList();
        const QVariantList e = expected.toList();
        ASSERT_EQ(a.size(), e.size()) << qPrintable(where);
        for (qsizetype i = 0; i < e.size(); ++i)
            expectSameTyped(a[i], e[i], where + u'[' + QString::number(i) + u']');
    } else if (expected.typeId() == QMetaType::QVariantMap) {
        const QVariantMap a = actual.toMap();
        const QVariantMap e = expected.toMap();
        ASSERT_EQ(a.keys(), e.keys()) << qPrintable(where);
        for (auto it = e.cbegin(); it != e.cend(); ++it)
            expectSameTyped(a.value(it.key()), it.value(), where + u'.' + it.key());
    } else if (expected.typeId() == QMetaType::QDateTime) {
        EXPECT_EQ(actual.toDateTime(), expected.toDateTime()) << qPrintable(where);
        EXPECT_EQ(actual.toDateTime().timeSpec(), expected.toDateTime().timeSpec()) << qPrintable(where);
    } else {
        EXPECT_EQ(actual, expected) << qPrintable(where);
    }
}

const QStringList &similarKeys()
{
    static const QStringList keys = {
        QStringLiteral("a/b"),
        QStringLiteral("a%2Fb"),
        QStringLiteral("a%2fb"),
        QStringLiteral("a_b"),
        QStringLiteral("a\\b"),
        QStringLiteral("a%5Cb"),
        QStringLiteral("a b"),
        QStringLiteral("a%20b"),
        QStringLiteral("a%b"),
        QStringLiteral("A/B"),
        QStringLiteral("a//b"),
        QStringLiteral("/a/b/"),
        QStringLiteral("%"),
        QStringLiteral("%%"),
        QStringLiteral("%25"),
        QStringLiteral("/"),
        QStringLiteral("a.b"),
        QStringLiteral("a-b"),
        QStringLiteral("a=b"),
        QStringLiteral("a;b"),
        QStringLiteral("#a"),
        QStringLiteral("General"),
        QStringLiteral("[General]"),
        QStringLiteral("%General"),
        QStringLiteral("a\"b'c"),
        QStringLiteral("ä/ключ"),
        QStringLiteral(" padded "),
        QStringLiteral("WindowPositionOfFile_/home/a/Tree.arbsql"),
        QStringLiteral("WindowPositionOfFile_/home/a/My Tree 100%.arbsql"),
    };
    return keys;
}

TEST_F(UserDefaultsTest, KeysWithSeparatorsAndPercentSurviveAndNeverClash)
{
    const QStringList &keys = similarKeys();
    {
        auto defaults = open();
        for (qsizetype i = 0; i < keys.size(); ++i)
            defaults->setValue(keys[i], QStringLiteral("value %1").arg(i));
        for (qsizetype i = 0; i < keys.size(); ++i)
            EXPECT_EQ(defaults->string(keys[i]), QStringLiteral("value %1").arg(i)) << qPrintable(keys[i]);
        defaults->synchronize();
    }
    auto reopened = open();
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(reopened->string(keys[i]), QStringLiteral("value %1").arg(i)) << qPrintable(keys[i]);
    QStringList stored = reopened->dictionaryRepresentation().keys();
    QStringList expected = keys;
    stored.sort();
    expected.sort();
    EXPECT_EQ(stored, expected);

    // No key became a group or reached into another.
    QSettings raw(filePath(), QSettings::IniFormat);
    EXPECT_TRUE(raw.childGroups().isEmpty()) << qPrintable(raw.childGroups().join(u", "));
    EXPECT_EQ(raw.allKeys().size(), keys.size());

    reopened->removeValue(QStringLiteral("a/b"));
    reopened->synchronize();
    auto third = open();
    EXPECT_FALSE(third->hasValue(QStringLiteral("a/b")));
    EXPECT_EQ(third->string(QStringLiteral("a%2Fb")), QStringLiteral("value 1"));
    EXPECT_EQ(third->string(QStringLiteral("a_b")), QStringLiteral("value 3"));
    EXPECT_EQ(third->dictionaryRepresentation().size(), keys.size() - 1);
}

TEST_F(UserDefaultsTest, TheStandardDefaultsLiveInTheUsersConfigFolder)
{
    EXPECT_EQ(UserDefaults::standard().filePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Arborly/Arborly.conf"));
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
}

struct TypedCase {
    const char *name;
    QVariant value;
};

std::vector<TypedCase> typedCases()
{
    const QDateTime utc(QDate(2021, 3, 28), QTime(1, 59, 58, 123), Qt::UTC);
    const QDateTime local(QDate(1899, 12, 31), QTime(12, 0));
    const QDateTime offset(QDate(2020, 2, 29), QTime(23, 0, 1, 5), Qt::OffsetFromUTC, -5 * 3600);
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);

    QVariantMap person{{QStringLiteral("name"), QStringLiteral("Anna, \"the elder\"")},
                       {QStringLiteral("photo"), allBytes},
                       {QStringLiteral("born"), utc},
                       {QStringLiteral("living"), false},
                       {QStringLiteral("id"), qint64(1) << 62},
                       {QStringLiteral("weight"), 61.25},
                       {QStringLiteral("key/with%odd\\chars"), QStringLiteral("ok")}};
    QVariantMap other{{QStringLiteral("flag"), true},
                      {QStringLiteral("count"), qint64(-7)},
                      {QStringLiteral("empty"), QByteArray()},
                      {QStringLiteral("children"), QVariantList{QVariantMap{}, QVariantList{}}}};
    return {
        {"string", QStringLiteral("Tree")},
        {"empty string", QString()},
        {"string that looks like INI syntax", QStringLiteral("@Variant(x), a=b; [General]\n\"q\" \\ %25")},
        {"string with non-ASCII", QStringLiteral("Müller ключ 家")},
        {"string list", QStringList{QStringLiteral("EditPersonPane"), QString(), QStringLiteral("a,b")}},
        {"true", true},
        {"false", false},
        {"int", -42},
        {"uint", 4000000000u},
        {"qint64 beyond double precision", QVariant(qint64((1LL << 62) + 1))},
        {"smallest qint64", QVariant(std::numeric_limits<qint64>::min())},
        {"largest quint64", QVariant(std::numeric_limits<quint64>::max())},
        {"double", 0.1},
        {"double integral", 3.0},
        {"double tiny", 5e-324},
        {"double infinity", -std::numeric_limits<double>::infinity()},
        {"float", 1.1f},
        {"date UTC", utc},
        {"date local", local},
        {"date with offset", offset},
        {"data", allBytes},
        {"empty data", QByteArray("")},
        {"empty array", QVariantList{}},
        {"empty dictionary", QVariantMap{}},
        {"array of dictionaries", QVariantList{person, other, QStringLiteral("tail"), 1.5, qint64(9)}},
        {"nested dictionary", QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), person}}}}},
    };
}

TEST_F(UserDefaultsTest, ValuesKeepTheirTypeAcrossAReload)
{
    const std::vector<TypedCase> cases = typedCases();
    {
        auto defaults = open();
        for (const TypedCase &c : cases) {
            defaults->setValue(QString::fromLatin1(c.name), c.value);
            SCOPED_TRACE(c.name);
            expectSameTyped(defaults->value(QString::fromLatin1(c.name)), c.value,
                            QStringLiteral("same run"));
        }
        defaults->synchronize();
    }
    auto reopened = open();
    for (const TypedCase &c : cases) {
        SCOPED_TRACE(c.name);
        expectSameTyped(reopened->value(QString::fromLatin1(c.name)), c.value,
                        QStringLiteral("after reload"));
    }
}

TEST_F(UserDefaultsTest, NotANumberSurvivesAReload)
{
    open()->setValue(QStringLiteral("nan"), std::numeric_limits<double>::quiet_NaN());
    const QVariant back = open()->value(QStringLiteral("nan"));
    ASSERT_EQ(back.typeId(), QMetaType::Double);
    EXPECT_TRUE(std::isnan(back.toDouble()));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUntilAValueIsStoredAndAreNeverWritten)
{
    auto defaults = open();
    defaults->registerDefaults({{QStringLiteral("showSeperateNameColumns"), true},
                                {QStringLiteral("nameFormat"), QStringLiteral("first last")}});
    EXPECT_TRUE(defaults->boolean(QStringLiteral("showSeperateNameColumns")));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("showSeperateNameColumns")));
    EXPECT_TRUE(defaults->dictionaryRepresentation().isEmpty());

    defaults->setValue(QStringLiteral("showSeperateNameColumns"), false);
    EXPECT_FALSE(defaults->boolean(QStringLiteral("showSeperateNameColumns")));
    EXPECT_TRUE(defaults->hasValue(QStringLiteral("showSeperateNameColumns")));

    // A later registration does not hide what is stored.
    defaults->registerDefaults({{QStringLiteral("showSeperateNameColumns"), QStringLiteral("other")}});
    EXPECT_FALSE(defaults->boolean(QStringLiteral("showSeperateNameColumns")));

    defaults->removeValue(QStringLiteral("showSeperateNameColumns"));
    EXPECT_EQ(defaults->value(QStringLiteral("showSeperateNameColumns")), QVariant(QStringLiteral("other")));
    defaults->synchronize();

    auto reopened = open();
    EXPECT_FALSE(reopened->value(QStringLiteral("showSeperateNameColumns")).isValid());
    EXPECT_FALSE(reopened->value(QStringLiteral("nameFormat")).isValid());
    EXPECT_TRUE(reopened->dictionaryRepresentation().isEmpty());
}

TEST_F(UserDefaultsTest, SetValueIfAbsentWritesOnlyWhereNothingIsStored)
{
    auto defaults = open();
    defaults->registerDefaults({{QStringLiteral("registered"), 1}});
    defaults->setValue(QStringLiteral("stored"), QStringLiteral("mine"));

    defaults->setValueIfAbsent(QStringLiteral("stored"), QStringLiteral("factory"));
    defaults->setValueIfAbsent(QStringLiteral("registered"), 2);
    defaults->setValueIfAbsent(QStringLiteral("new"), 3);

    EXPECT_EQ(defaults->string(QStringLiteral("stored")), QStringLiteral("mine"));
    EXPECT_TRUE(defaults->hasValue(QStringLiteral("registered")))
        << "a registered default is no stored value";
    EXPECT_EQ(defaults->integer(QStringLiteral("registered")), 2);
    EXPECT_EQ(defaults->integer(QStringLiteral("new")), 3);
}

TEST_F(UserDefaultsTest, TypedAccessorsConvertNumbersAndAnswerEmptyForOtherTypes)
{
    struct Case {
        const char *name;
        QVariant value;
        QString string;
        qint64 integer;
        double number;
        bool boolean;
    };
    const QVariantList list{1};
    const Case cases[] = {
        {"string", QStringLiteral("text"), QStringLiteral("text"), 0, 0.0, false},
        {"numeric string", QStringLiteral(" 12 "), QStringLiteral(" 12 "), 12, 12.0, true},
        {"real string", QStringLiteral("2.75"), QStringLiteral("2.75"), 2, 2.75, true},
        {"YES", QStringLiteral("YES"), QStringLiteral("YES"), 0, 0.0, true},
        {"true string", QStringLiteral("True"), QStringLiteral("True"), 0, 0.0, true},
        {"zero string", QStringLiteral("0"), QStringLiteral("0"), 0, 0.0, false},
        {"int", 7, QStringLiteral("7"), 7, 7.0, true},
        {"qint64", QVariant(qint64(1) << 40), QStringLiteral("1099511627776"), qint64(1) << 40,
         1099511627776.0, true},
        {"double", -2.5, QStringLiteral("-2.5"), -2, -2.5, true},
        {"huge double", 1e300, QStringLiteral("1e+300"), 0, 1e300, true},
        {"bool", true, QString(), 1, 1.0, true},
        {"array", list, QString(), 0, 0.0, false},
        {"data", QByteArray("12"), QString(), 0, 0.0, false},
        {"missing", QVariant(), QString(), 0, 0.0, false},
    };
    auto defaults = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setValue(QStringLiteral("key"), c.value);
        EXPECT_EQ(defaults->string(QStringLiteral("key")), c.string);
        EXPECT_EQ(defaults->integer(QStringLiteral("key")), c.integer);
        EXPECT_DOUBLE_EQ(defaults->number(QStringLiteral("key")), c.number);
        EXPECT_EQ(defaults->boolean(QStringLiteral("key")), c.boolean);
    }

    const QDateTime when(QDate(2008, 5, 1), QTime(12, 0), Qt::UTC);
    defaults->setValue(QStringLiteral("date"), when);
    defaults->setValue(QStringLiteral("data"), QByteArray("\0\1", 2));
    defaults->setValue(QStringLiteral("names"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    defaults->setValue(QStringLiteral("map"), QVariantMap{{QStringLiteral("k"), 1}});
    EXPECT_EQ(defaults->date(QStringLiteral("date")), when);
    EXPECT_EQ(defaults->data(QStringLiteral("data")), QByteArray("\0\1", 2));
    EXPECT_EQ(defaults->array(QStringLiteral("names")),
              (QVariantList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(defaults->dictionary(QStringLiteral("map")), (QVariantMap{{QStringLiteral("k"), 1}}));
    // The wrong type answers the empty value, not a conversion.
    EXPECT_FALSE(defaults->date(QStringLiteral("data")).isValid());
    EXPECT_TRUE(defaults->data(QStringLiteral("names")).isNull());
    EXPECT_TRUE(defaults->array(QStringLiteral("map")).isEmpty());
    EXPECT_TRUE(defaults->dictionary(QStringLiteral("names")).isEmpty());
}

TEST_F(UserDefaultsTest, RefusesWhatCannotBeStoredAndChangesNothing)
{
    auto defaults = open();
    defaults->setValue(QStringLiteral("point"), QStringLiteral("kept"));
    defaults->setValue(QStringLiteral("point"), QPointF(1, 2));
    defaults->setValue(QStringLiteral("nested"), QVariantList{1, QPointF(1, 2)});
    defaults->setValue(QString(), 1);
    EXPECT_EQ(defaults->string(QStringLiteral("point")), QStringLiteral("kept"));
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("nested")));
    EXPECT_EQ(defaults->dictionaryRepresentation().keys(), QStringList{QStringLiteral("point")});

    // An invalid value removes the key, as removeValue does.
    defaults->setValue(QStringLiteral("point"), QVariant());
    EXPECT_FALSE(defaults->hasValue(QStringLiteral("point")));
}

class UserDefaultsObserverTest : public UserDefaultsTest {
protected:
    void SetUp() override
    {
        UserDefaultsTest::SetUp();
        m_defaults = open();
    }

    UserDefaults::Token record(const QString &key, const QString &label)
    {
        return m_defaults->observe(key, [this, label](const QString &changed) {
            m_calls << label + u':' + changed + u'=' + m_defaults->string(changed);
        });
    }

    std::unique_ptr<UserDefaults> m_defaults;
    QStringList m_calls;
};

TEST_F(UserDefaultsObserverTest, HearsEachChangeOfTheEffectiveValueOfItsKeyOnly)
{
    const QString key = QStringLiteral("a/b");
    record(key, QStringLiteral("o"));

    m_defaults->setValue(key, QStringLiteral("1"));
    m_defaults->setValue(key, QStringLiteral("1"));                     // unchanged: not heard
    m_defaults->setValue(QStringLiteral("a%2Fb"), QStringLiteral("x")); // another key
    m_defaults->registerDefaults({{key, QStringLiteral("d")}});         // hidden by the stored value
    m_defaults->removeValue(key);                                       // now the registered default shows
    m_defaults->removeValue(key);                                       // nothing stored: no change
    m_defaults->registerDefaults({{key, QStringLiteral("e")}});
    m_defaults->setValueIfAbsent(key, QStringLiteral("f"));
    m_defaults->setValue(key, 1); // same text, another type: a change

    EXPECT_EQ(m_calls,
              (QStringList{QStringLiteral("o:a/b=1"), QStringLiteral("o:a/b=d"), QStringLiteral("o:a/b=e"),
                           QStringLiteral("o:a/b=f"), QStringLiteral("o:a/b=1")}));
}

TEST_F(UserDefaultsObserverTest, ObserversMayBeRemovedAndAddedWhileBeingCalled)
{
    const QString key = QStringLiteral("k");
    UserDefaults::Token second = 0;
    UserDefaults::Token first = m_defaults->observe(key, [&](const QString &) {
        m_calls << QStringLiteral("first");
        m_defaults->removeObserver(first);
        m_defaults->removeObserver(second);
        record(key, QStringLiteral("added"));
    });
    second = record(key, QStringLiteral("second"));
    const UserDefaults::Token third = record(key, QStringLiteral("third"));

    m_defaults->setValue(key, QStringLiteral("1"));
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("first"), QStringLiteral("third:k=1")}));

    m_calls.clear();
    m_defaults->removeObserver(third);
    m_defaults->removeObserver(third); // twice is harmless
    m_defaults->setValue(key, QStringLiteral("2"));
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("added:k=2")}));
}

TEST_F(UserDefaultsObserverTest, SynchronizeReportsWhatAnotherWriterChanged)
{
    m_defaults->setValue(QStringLiteral("kept"), QStringLiteral("same"));
    m_defaults->setValue(QStringLiteral("changed"), QStringLiteral("old"));
    m_defaults->setValue(QStringLiteral("removed"), QStringLiteral("gone soon"));
    m_defaults->synchronize();
    record(QStringLiteral("kept"), QStringLiteral("kept"));
    record(QStringLiteral("changed"), QStringLiteral("changed"));
    record(QStringLiteral("removed"), QStringLiteral("removed"));
    record(QStringLiteral("added"), QStringLiteral("added"));

    {
        auto other = open();
        other->setValue(QStringLiteral("changed"), QStringLiteral("new"));
        other->removeValue(QStringLiteral("removed"));
        other->setValue(QStringLiteral("added"), QStringLiteral("here"));
        other->synchronize();
    }
    m_defaults->synchronize();
    m_calls.sort();
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("added:added=here"), QStringLiteral("changed:changed=new"),
                                    QStringLiteral("removed:removed=")}));
}

TEST_F(UserDefaultsTest, ADamagedFileGivesTheDefaultsAndStaysUsable)
{
    {
        // Entries this class would never write, next to one good entry.
        QSettings raw(filePath(), QSettings::IniFormat);
        raw.setValue(QStringLiteral("good"), QStringLiteral(R"(["string","fine"])"));
        raw.setValue(QStringLiteral("notJson"), QStringLiteral("hello"));
        raw.setValue(QStringLiteral("fractionalInt"), QStringLiteral(R"(["int",1.5])"));
        raw.setValue(QStringLiteral("unknownTag"), QStringLiteral(R"(["color","red"])"));
        raw.setValue(QStringLiteral("badData"), QStringLiteral(R"(["data","*not base64*"])"));
        raw.setValue(QStringLiteral("badNested"), QStringLiteral(R"(["array",[["int",1],["bool","no"]]])"));
        raw.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
        raw.setValue(QStringLiteral("deep"), QString(100000, u'['));
        raw.setValue(QStringLiteral("Group/inner"), QStringLiteral(R"(["string","grouped"])"));
        raw.setValue(QStringLiteral("a%2fb"), QStringLiteral(R"(["string","non-canonical name"])"));
        raw.setValue(QStringLiteral("a b"), QStringLiteral(R"(["string","unencoded name"])"));
    }
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n\x01\xff\xfe garbage = = [[[\n[broken section\n=novalue\n");
    file.close();

    auto defaults = open();
    const QStringList bad = {QStringLiteral("notJson"),    QStringLiteral("fractionalInt"),
                             QStringLiteral("unknownTag"), QStringLiteral("badData"),
                             QStringLiteral("badNested"),  QStringLiteral("list"),
                             QStringLiteral("deep")};
    QVariantMap registered;
    for (const QString &key : bad)
        registered.insert(key, QStringLiteral("default"));
    defaults->registerDefaults(registered);
    for (const QString &key : bad) {
        EXPECT_FALSE(defaults->hasValue(key)) << qPrintable(key);
        EXPECT_EQ(defaults->string(key), QStringLiteral("default")) << qPrintable(key);
    }
    EXPECT_EQ(defaults->dictionaryRepresentation(),
              (QVariantMap{{QStringLiteral("good"), QStringLiteral("fine")}}));

    defaults->setValue(QStringLiteral("notJson"), 5);
    defaults->synchronize();
    EXPECT_EQ(open()->value(QStringLiteral("notJson")), QVariant(5));
}

TEST_F(UserDefaultsTest, AFileOfBinaryGarbageGivesTheDefaults)
{
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    file.write(garbage);
    file.close();

    auto defaults = open();
    defaults->registerDefaults({{QStringLiteral("key"), 3}});
    EXPECT_EQ(defaults->integer(QStringLiteral("key")), 3);
    EXPECT_TRUE(defaults->dictionaryRepresentation().isEmpty());
}

} // namespace
