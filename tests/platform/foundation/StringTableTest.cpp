#include "platform/foundation/StringTable.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Entries = QHash<QString, QString>;

QByteArray utf16(const QString &text, QStringEncoder::Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
    return encoder.encode(text);
}

std::string dump(const Entries &entries)
{
    QStringList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        lines << u"[%1] = [%2]"_s.arg(it.key(), it.value());
    lines.sort();
    return lines.join(u'\n').toStdString();
}

struct ParseCase {
    const char *name;
    QByteArray data;
    Entries expected;
};

TEST(StringTableParse, ReadsEntriesCommentsEscapesAndEncodings)
{
    const QString nonAscii = u"\"Gr\u00f6\u00dfe\" = \"\u00dcberschrift \U0001F600\";\n"_s;
    const std::vector<ParseCase> cases = {
        {"empty file", "", {}},
        {"only blanks and comments", " \n\t/* nothing */ // here\n", {}},
        {"one pair", R"("_Common_OKButton" = "OK";)", {{u"_Common_OKButton"_s, u"OK"_s}}},
        {"no blanks at all", R"("a"="b";"c"="d";)", {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"comments everywhere",
         "/* header\n   over lines */\n\"a\" /* in between */ = // to the end of the line\n\"b\"; // after\n"
         "// \"x\" = \"y\";\n/* \"z\" = \"w\"; */",
         {{u"a"_s, u"b"_s}}},
        {"comment markers inside strings are text", R"("a//b" = "/* c */";)", {{u"a//b"_s, u"/* c */"_s}}},
        {"simple escapes", R"("k" = "q\" b\\ n\n t\t r\r";)", {{u"k"_s, u"q\" b\\ n\n t\t r\r"_s}}},
        {"unicode escapes, both cases of hex",
         R"("k" = "\U00e9\U00C9\u00fc";)",
         {{u"k"_s, u"\u00e9\u00c9\u00fc"_s}}},
        {"surrogate pair escape", R"("k" = "\UD83D\UDE00!";)", {{u"k"_s, u"\U0001F600!"_s}}},
        {"short unicode escape", R"("k" = "\U41B";)", {{u"k"_s, u"\u041b"_s}}},
        {"other escaped characters stand for themselves", R"("k" = "it\'s";)", {{u"k"_s, u"it's"_s}}},
        {"unquoted key and value", "key.name-1_x = value_2.0;", {{u"key.name-1_x"_s, u"value_2.0"_s}}},
        {"raw line break in a value", "\"k\" = \"one\ntwo\";", {{u"k"_s, u"one\ntwo"_s}}},
        {"empty key and value", R"("" = "";)", {{QString(), QString()}}},
        {"a later duplicate wins", R"("k" = "first"; "k" = "second";)", {{u"k"_s, u"second"_s}}},
        {"CRLF line ends", "\"a\" = \"b\";\r\n\"c\" = \"d\";\r\n", {{u"a"_s, u"b"_s}, {u"c"_s, u"d"_s}}},
        {"UTF-8 without BOM", nonAscii.toUtf8(), {{u"Gr\u00f6\u00dfe"_s, u"\u00dcberschrift \U0001F600"_s}}},
        {"UTF-8 with BOM",
         "\xEF\xBB\xBF" + nonAscii.toUtf8(),
         {{u"Gr\u00f6\u00dfe"_s, u"\u00dcberschrift \U0001F600"_s}}},
        {"UTF-16 LE with BOM",
         utf16(nonAscii, QStringEncoder::Utf16LE),
         {{u"Gr\u00f6\u00dfe"_s, u"\u00dcberschrift \U0001F600"_s}}},
        {"UTF-16 BE with BOM",
         utf16(nonAscii, QStringEncoder::Utf16BE),
         {{u"Gr\u00f6\u00dfe"_s, u"\u00dcberschrift \U0001F600"_s}}},
    };
    for (const ParseCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<Entries> parsed = StringTable::parse(c.data, u"Test.strings"_s);
        ASSERT_TRUE(parsed.ok()) << parsed.error().toStdString();
        EXPECT_EQ(dump(*parsed), dump(c.expected));
    }
}

TEST(StringTableParse, BomsReallyAreDetected)
{
    // Guards the fixture above: the encoder wrote the byte order marks the parser must see.
    EXPECT_TRUE(utf16(u"x"_s, QStringEncoder::Utf16LE).startsWith("\xFF\xFE"));
    EXPECT_TRUE(utf16(u"x"_s, QStringEncoder::Utf16BE).startsWith("\xFE\xFF"));
}

struct MalformedTableCase {
    const char *name;
    QByteArray data;
    int line;
    const char *problem;
};

const std::vector<MalformedTableCase> &malformedCases()
{
    static const std::vector<MalformedTableCase> cases = {
        {"unterminated string", "\"a\" = \"b\";\n\n\"c\" = \"never closed;\n\n", 3, "unterminated string"},
        {"unterminated key", "\"a\" = \"b\";\n\"c = d;\n", 2, "unterminated string"},
        {"unterminated string at an escape", "\"a\" = \"b\\", 1, "unterminated string"},
        {"missing semicolon", "\"a\" = \"b\";\n\"c\" = \"d\"\n\"e\" = \"f\";\n", 2, "missing ';'"},
        {"missing semicolon at the end", "\"a\" = \"b\";\n\"c\" = \"d\"\n", 2, "missing ';'"},
        {"missing semicolon, CRLF lines", "\"a\" = \"b\";\r\n\"c\" = \"d\"\r\n\"e\" = \"f\";", 2,
         "missing ';'"},
        {"missing equals sign", "\"a\" = \"b\";\n/* c */\n\"c\" \"d\";\n", 3, "missing '='"},
        {"missing equals sign at the end", "\"a\"", 1, "missing '='"},
        {"missing value", "\"a\" = ;", 1, "expected a value"},
        {"value cut off", "\"a\" =", 1, "expected a value"},
        {"stray character", "\"a\" = \"b\";\n{\n", 2, "found '{'"},
        {"character outside the unquoted set", "\"a\" = b$c;", 1, "missing ';'"},
        {"unterminated comment", "\"a\" = \"b\";\n/* open\n\n", 2, "unterminated comment"},
        {"\\U without digits", "\"a\" = \"\\Uxyz\";", 1, "hexadecimal"},
        {"unpaired high surrogate escape", "\"a\" = \"\\UD83D!\";", 1, "unpaired surrogate"},
        {"unpaired low surrogate escape", "\"a\" = \"\\UDE00\";", 1, "unpaired surrogate"},
        {"invalid UTF-8", "\"a\" = \"b\";\n\"c\" = \"d\";\n\"e\" = \"\xC3\x28\";\n", 3, "UTF-8"},
        {"odd UTF-16 length", QByteArray("\xFF\xFE\x22\x00\x0A\x00\x22", 7), 2, "odd number of bytes"},
        {"unpaired surrogate in UTF-16", QByteArray("\xFE\xFF\x00\x22\xD8\x3D\x00\x22", 8), 1,
         "unpaired surrogate"},
    };
    return cases;
}

TEST(StringTableParse, MalformedTextNamesFileAndLine)
{
    for (const MalformedTableCase &c : malformedCases()) {
        SCOPED_TRACE(c.name);
        const Result<Entries> parsed = StringTable::parse(c.data, u"Broken.strings"_s);
        ASSERT_FALSE(parsed.ok());
        const QString error = parsed.error();
        EXPECT_TRUE(error.startsWith(u"Broken.strings:%1: "_s.arg(c.line))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1StringView(c.problem))) << error.toStdString();
    }
}

TEST(StringTable, FailedLoadKeepsTheTableAsItWas)
{
    StringTable table;
    ASSERT_TRUE(table.loadData(R"("a" = "old A"; "b" = "old B";)", u"Good.strings"_s).ok());
    for (const MalformedTableCase &c : malformedCases()) {
        SCOPED_TRACE(c.name);
        // Most broken texts begin with a valid entry for "a": nothing of it may come through.
        ASSERT_FALSE(table.loadData(c.data, u"Broken.strings"_s).ok());
        EXPECT_EQ(table.count(), 2);
        EXPECT_EQ(table.value(u"a"_s), u"old A"_s);
        EXPECT_EQ(table.value(u"b"_s), u"old B"_s);
    }
}

TEST(StringTable, SuccessfulLoadReplacesTheEntries)
{
    StringTable table;
    ASSERT_TRUE(table.loadData(R"("a" = "A"; "b" = "B";)", u"One.strings"_s).ok());
    ASSERT_TRUE(table.loadData(R"("c" = "C";)", u"Two.strings"_s).ok());
    EXPECT_EQ(table.count(), 1);
    EXPECT_FALSE(table.contains(u"a"_s));
    EXPECT_EQ(table.value(u"c"_s), u"C"_s);
}

TEST(StringTable, MissingKeyAnswersTheKey)
{
    StringTable table;
    ASSERT_TRUE(table.loadData(R"("known" = "Text"; "empty" = "";)", u"T.strings"_s).ok());
    EXPECT_EQ(table.value(u"known"_s), u"Text"_s);
    EXPECT_EQ(table.value(u"_Unknown_Key"_s), u"_Unknown_Key"_s);
    EXPECT_EQ(table.value(u"empty"_s), QString()) << "an empty text is a text, not a missing key";
    EXPECT_EQ(table.find(u"known"_s), std::optional<QString>(u"Text"_s));
    EXPECT_FALSE(table.find(u"_Unknown_Key"_s).has_value());
}

TEST(StringTable, LoadFileNamesThePathInErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"Bad.strings"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\"a\" = \"b\";\n\"c\" = \"d\"\n");
    file.close();

    StringTable table;
    ASSERT_TRUE(table.loadData(R"("x" = "X";)", u"Old.strings"_s).ok());
    const Result<void> bad = table.loadFile(path);
    ASSERT_FALSE(bad.ok());
    EXPECT_TRUE(bad.error().startsWith(path + u":2: "_s)) << bad.error().toStdString();

    const Result<void> missing = table.loadFile(dir.filePath(u"Missing.strings"_s));
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().contains(u"Missing.strings"_s)) << missing.error().toStdString();
    EXPECT_EQ(table.value(u"x"_s), u"X"_s);
}

class LocalizedStringTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        write(u"strings/Localizable.strings"_s, "\"_Common_OKButton\" = \"Okay\";\n");
        write(u"strings/EventStrings.strings"_s, "\"_PersonEvent_Birth\" = \"Birth\";\n");
        write(u"strings/Broken.strings"_s, "\"_Key\" = \"never closed;\n");
        write(u"Tessaline/strings/Localizable.strings"_s, "\"_Common_OKButton\" = \"Library OK\";\n");
        Resources::setResourceDirectory(m_dir.path());
        clearLocalizedStringCache();
    }
    void TearDown() override
    {
        Resources::setResourceDirectory({});
        clearLocalizedStringCache();
    }

    void write(const QString &relative, const QByteArray &data)
    {
        const QString path = m_dir.filePath(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }

    QTemporaryDir m_dir;
};

TEST_F(LocalizedStringTest, LooksUpByKeyAndTable)
{
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Okay"_s);
    EXPECT_EQ(localizedString(u"_PersonEvent_Birth"_s, u"EventStrings"_s), u"Birth"_s);
    EXPECT_EQ(localizedString(u"_PersonEvent_Birth"_s), u"_PersonEvent_Birth"_s)
        << "not in the default table";
}

TEST_F(LocalizedStringTest, MissingKeyTableOrBrokenTableAnswersTheKey)
{
    EXPECT_EQ(localizedString(u"_No_Such_Key"_s), u"_No_Such_Key"_s);
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s, u"NoSuchTable"_s), u"_Common_OKButton"_s);
    EXPECT_EQ(localizedString(u"_Key"_s, u"Broken"_s), u"_Key"_s);
}

TEST_F(LocalizedStringTest, SubfolderSelectsAnotherTableSet)
{
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s, u"Localizable"_s, u"Tessaline/strings"_s),
              u"Library OK"_s);
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Okay"_s);
}

TEST_F(LocalizedStringTest, TablesAreReadOnceUntilTheCacheIsCleared)
{
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Okay"_s);
    write(u"strings/Localizable.strings"_s, "\"_Common_OKButton\" = \"Changed\";\n");
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Okay"_s) << "the table is cached";
    clearLocalizedStringCache();
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Changed"_s);
}

TEST_F(LocalizedStringTest, AnotherResourceFolderHasItsOwnTables)
{
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Okay"_s);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    Resources::setResourceDirectory(other.path());
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"_Common_OKButton"_s);
}

TEST_F(LocalizedStringTest, ShippedMainTableHasTheCommonButtons)
{
    Resources::setResourceDirectory(QStringLiteral(ARBORLY_SOURCE_RESOURCES));
    const QString path = Resources::pathForResource(u"Localizable"_s, u"strings"_s, u"strings"_s);
    StringTable table;
    const Result<void> loaded = table.loadFile(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error().toStdString();
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"OK"_s);
    EXPECT_EQ(localizedString(u"_Common_CancelButton"_s), u"Cancel"_s);
}

class RunningLanguageTest : public LocalizedStringTest {
protected:
    void SetUp() override
    {
        LocalizedStringTest::SetUp();
        write(u"strings/Localizable.strings"_s,
              "\"_Common_OKButton\" = \"Okay\";\n\"_OnlyEnglish\" = \"English only\";\n"
              "\"_LocalizationName_de\" = \"German\";\n\"_LocalizationName_fr\" = \"French\";\n");
        write(u"strings/de/Localizable.strings"_s,
              "\"_Common_OKButton\" = \"Jawohl\";\n\"_LocalizationName_de\" = \"Deutsch\";\n");
        write(u"strings/fr/Localizable.strings"_s, "\"_Common_OKButton\" = \"D'accord\";\n");
        write(u"strings/de/EventStrings.strings"_s, "\"_PersonEvent_Birth\" = \"Geburt\";\n");
        write(u"strings/nl/EventStrings.strings"_s,
              "\"_PersonEvent_Birth\" = \"Geboorte\";\n"); // no main table
        write(u"Tessaline/de/Localizable.strings"_s, "\"_Lib\" = \"Bibliothek\";\n");
        write(u"Tessaline/Localizable.strings"_s, "\"_Lib\" = \"Library\";\n");
        clearLocalizedStringCache();
    }
    void TearDown() override
    {
        setRunningLocalization({});
        LocalizedStringTest::TearDown();
    }
};

TEST_F(RunningLanguageTest, TheRunningLanguageIsAskedFirstThenEnglish)
{
    setRunningLocalization(u"de"_s);
    EXPECT_EQ(runningLocalization(), u"de"_s);
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Jawohl"_s);
    EXPECT_EQ(localizedString(u"_OnlyEnglish"_s), u"English only"_s) << "a key the language lacks";
    EXPECT_EQ(localizedString(u"_PersonEvent_Birth"_s, u"EventStrings"_s), u"Geburt"_s);
    EXPECT_EQ(localizedString(u"_Lib"_s, u"Localizable"_s, u"Tessaline"_s), u"Bibliothek"_s);
    EXPECT_EQ(localizedString(u"_Nowhere"_s), u"_Nowhere"_s);

    setRunningLocalization({});
    EXPECT_EQ(runningLocalization(), u"en"_s) << "the tests' desktop runs in the C locale";
    EXPECT_EQ(localizedString(u"_Common_OKButton"_s), u"Okay"_s);
    EXPECT_EQ(localizedString(u"_Lib"_s, u"Localizable"_s, u"Tessaline"_s), u"Library"_s);

    setRunningLocalization(u"../strings/de"_s);
    EXPECT_EQ(runningLocalization(), u"en"_s) << "a path is no language";
}

TEST_F(RunningLanguageTest, TheDesktopsFirstLanguageWithTablesWins)
{
    struct Row {
        QStringList preferred;
        QString chosen;
    };
    const Row rows[] = {
        {{u"de-DE"_s}, u"de"_s},
        {{u"de_AT"_s, u"fr"_s}, u"de"_s},
        {{u"it"_s, u"fr-CA"_s}, u"fr"_s}, // Italian has no tables
        {{u"nl"_s, u"de"_s}, u"de"_s},    // Dutch has no main table
        {{u"en-GB"_s, u"de"_s}, u"en"_s}, // English is the tables of the folder itself
        {{u"C"_s}, u"en"_s},
        {{u"../de"_s}, u"en"_s},
        {{}, u"en"_s},
    };
    for (const Row &row : rows)
        EXPECT_EQ(bestLocalization(row.preferred), row.chosen) << row.preferred.join(u',').toStdString();
}

TEST_F(RunningLanguageTest, AvailableLanguagesAreEnglishThenTheOthersWithTheirNames)
{
    EXPECT_EQ(availableLocalizations(), (QStringList{u"en"_s, u"fr"_s, u"de"_s}))
        << "by name in the running language: French before German; Dutch has no main table";
    EXPECT_EQ(localizationDisplayName(u"de"_s), u"German"_s);
    EXPECT_EQ(localizationDisplayName(u"en"_s), u"en"_s) << "no name in the tables: the code";
    setRunningLocalization(u"de"_s);
    EXPECT_EQ(localizationDisplayName(u"de"_s), u"Deutsch"_s);
}

// Every text of the shipped English tables has its German text, with the same placeholders in the
// same order, so that a German interface shows no English and formats every value.
TEST(ShippedStringTables, GermanCoversEveryEnglishKeyWithTheSamePlaceholders)
{
    const QDir resources(QStringLiteral(ARBORLY_SOURCE_RESOURCES));
    const QString folders[] = {u"strings"_s, u"Tessaline"_s};
    const QRegularExpression placeholder(u"%(?:\\d+\\$)?[@dDiuUxXfeEgGcCsSp]"_s);
    const auto placeholders = [&placeholder](const QString &text) {
        QStringList found;
        for (auto it = placeholder.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        return found;
    };
    const auto read = [](const QString &path) -> std::optional<QHash<QString, QString>> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        Result<QHash<QString, QString>> table = StringTable::parse(file.readAll(), path);
        if (!table)
            return std::nullopt;
        return std::move(table).value();
    };
    int tables = 0;
    for (const QString &folder : folders) {
        const QDir english(resources.filePath(folder));
        for (const QString &file : english.entryList({u"*.strings"_s}, QDir::Files)) {
            SCOPED_TRACE(QString(folder + u'/' + file).toStdString());
            const std::optional<QHash<QString, QString>> en = read(english.filePath(file));
            const std::optional<QHash<QString, QString>> de = read(english.filePath(u"de/"_s + file));
            ASSERT_TRUE(en && de);
            ++tables;
            for (auto it = en->cbegin(); it != en->cend(); ++it) {
                ASSERT_TRUE(de->contains(it.key())) << it.key().toStdString();
                EXPECT_EQ(placeholders(de->value(it.key())), placeholders(it.value()))
                    << it.key().toStdString();
            }
        }
    }
    EXPECT_GE(tables, 9);
}

} // namespace
