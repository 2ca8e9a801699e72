#include "gedcom/reader/GedcomImporterLine.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct ParseCase {
    const char *line;
    int level;
    const char16_t *tag;     // nullptr: no tag
    const char16_t *content; // nullptr: no content
};

class LineParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(LineParsing, SplitsLevelTagAndContent)
{
    const ParseCase &c = GetParam();
    GedcomTagInterner tags;
    const GedcomImporterLine line(QString::fromUtf8(c.line), &tags);
    EXPECT_EQ(line.level(), c.level);
    if (c.tag)
        EXPECT_EQ(line.tag(), QString::fromUtf16(c.tag));
    else
        EXPECT_TRUE(line.tag().isNull()) << qPrintable(line.tag());
    if (c.content)
        EXPECT_EQ(line.content(), QString::fromUtf16(c.content));
    else
        EXPECT_TRUE(line.content().isNull()) << qPrintable(line.content());
}

constexpr int intMax = std::numeric_limits<int>::max();
constexpr int intMin = std::numeric_limits<int>::min();

INSTANTIATE_TEST_SUITE_P(
    Grammar, LineParsing,
    testing::Values(ParseCase{"0 @I1@ INDI", 0, u"@I1@", u"INDI"},
                    ParseCase{"1 NAME  John /Doe/  ", 1, u"NAME", u"John /Doe/"},
                    ParseCase{"2 CONC   text  ", 2, u"CONC", u"text  "},
                    ParseCase{"2 CONT  a  ", 2, u"CONT", u"a  "},
                    ParseCase{"   3 DATE 1 JAN 1900", 3, u"DATE", u"1 JAN 1900"},
                    ParseCase{"1 ABCDEFG value", 1, u"ABCD", u"value"},
                    // A doubled "@" is one literal "@"; a pointer keeps its single ones.
                    ParseCase{"1 EMAIL a@@b.de @@@@", 1, u"EMAI", u"a@b.de @@"},
                    ParseCase{"1 NOTE @N3@", 1, u"NOTE", u"@N3@"},
                    ParseCase{"1 CONTINUE x ", 1, u"CONT", u"x "},
                    ParseCase{"1 _MARNM Smith", 1, u"_MAR", u"Smith"},
                    ParseCase{"0 @VERYLONGIDENTIFIER@ NOTE", 0, u"@VERYLONGIDENTIFIER@", u"NOTE"},
                    ParseCase{"x HEAD", 0, u"HEAD", nullptr}, ParseCase{"01 TAG", 1, u"TAG", nullptr},
                    ParseCase{"+1 TAG", 1, u"TAG", nullptr}, ParseCase{"-2 TAG", -2, u"TAG", nullptr},
                    ParseCase{"\x01"
                              "1\x7f TAG",
                              1, u"TAG", nullptr},
                    ParseCase{"2x TAG", 2, u"TAG", nullptr}, ParseCase{"1 A\tB value", 1, u"A\tB", u"value"},
                    ParseCase{"1 NOTE \ttab\t ", 1, u"NOTE", u"\ttab\t"},
                    ParseCase{"1 TAG    ", 1, u"TAG", nullptr}, ParseCase{"1   ", 1, nullptr, nullptr},
                    // Level numbers saturate instead of wrapping round.
                    ParseCase{"99999999999999999999 TAG", intMax, u"TAG", nullptr},
                    ParseCase{"2147483648 TAG", intMax, u"TAG", nullptr},
                    ParseCase{"-99999999999999999999 TAG", intMin, u"TAG", nullptr},
                    // No level: nothing after the level token.
                    ParseCase{"0", -1, nullptr, nullptr}, ParseCase{"    ", -1, nullptr, nullptr},
                    ParseCase{"", -1, nullptr, nullptr}));

TEST(GedcomTagInterner, EqualTagsShareOneStringPerImport)
{
    GedcomTagInterner tags;
    const GedcomImporterLine first(u"1 NAME John", &tags);
    const GedcomImporterLine second(u"2 NAME Jane", &tags);
    const GedcomImporterLine cut(u"1 NAMES x", &tags);
    EXPECT_TRUE(first.tag().isSharedWith(second.tag()));
    EXPECT_TRUE(first.tag().isSharedWith(cut.tag()));
    // Cross-reference identifiers are not interned.
    const GedcomImporterLine record(u"0 @I1@ INDI", &tags);
    EXPECT_EQ(tags.size(), 1);

    // Another import has a table of its own.
    GedcomTagInterner other;
    const GedcomImporterLine foreign(u"1 NAME x", &other);
    EXPECT_FALSE(foreign.tag().isSharedWith(first.tag()));
    EXPECT_EQ(foreign.tag(), first.tag());
}

TEST(GedcomImporterLine, SublinesAreOwnedAndCanBeHandedBack)
{
    GedcomImporterLine root;
    EXPECT_EQ(root.level(), -1);
    EXPECT_TRUE(root.sublines().empty());
    GedcomImporterLine *a = root.addSubline(std::make_unique<GedcomImporterLine>(u"0 A"));
    GedcomImporterLine *b = root.addSubline(std::make_unique<GedcomImporterLine>(u"0 B"));
    const GedcomImporterLine stranger(u"0 C");

    EXPECT_EQ(root.removeSubline(&stranger), nullptr);
    std::unique_ptr<GedcomImporterLine> removed = root.removeSubline(a);
    ASSERT_EQ(removed.get(), a);
    ASSERT_EQ(root.sublines().size(), 1u);
    EXPECT_EQ(root.sublines()[0].get(), b);
}

// The tree as text: one "level tag" entry per line, indented by depth.
QString describe(const GedcomImporterLine &line, int depth = 0)
{
    QString text;
    for (const auto &subline : line.sublines()) {
        EXPECT_EQ(subline->superline(), &line);
        EXPECT_EQ(subline->level(), line.level() + 1);
        text += QString(depth * 2, u' ') + subline->tag() + u'\n' + describe(*subline, depth + 1);
    }
    return text;
}

struct TreeCase {
    const char *name;
    const char16_t *text;
    const char16_t *tree;
};

class TreeBuilding : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeBuilding, HangsLinesUnderTheNearestLineOneLevelUp)
{
    GedcomTagInterner tags;
    const std::unique_ptr<GedcomImporterLine> root = GedcomImporterLine::buildTree(GetParam().text, tags);
    EXPECT_EQ(root->level(), -1);
    EXPECT_TRUE(root->tag().isNull());
    EXPECT_EQ(describe(*root), QString::fromUtf16(GetParam().tree));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, TreeBuilding,
    testing::Values(TreeCase{"Nesting", u"0 HEAD\n1 SOUR\n2 NAME\n1 CHAR\n0 TRLR",
                             u"HEAD\n  SOUR\n    NAME\n  CHAR\nTRLR\n"},
                    // A skipped level is dropped with its own deeper lines; the next fitting line attaches.
                    TreeCase{"SkippedLevel", u"0 A\n2 X\n3 Y\n1 B\n2 C", u"A\n  B\n    C\n"},
                    // A line fits only on the path from the last attached line up, never an earlier branch.
                    TreeCase{"PathOnly", u"0 A\n1 B\n2 C\n1 D\n3 E\n2 F", u"A\n  B\n    C\n  D\n    F\n"},
                    TreeCase{"FirstLineTooDeep", u"1 A\n0 B", u"B\n"},
                    // Lines without a level vanish, empty lines and a final line end included.
                    TreeCase{"NoLevel", u"0 A\n\n0\n   \n-1 X\n1 B\n", u"A\n  B\n"},
                    TreeCase{"CrLf", u"0 A\r\n1 B\r\n0 C\r\n", u"A\n  B\nC\n"},
                    // Small CR-only files are split too, and mixed line ends each end one line.
                    TreeCase{"CrOnlySmall", u"0 A\r1 B\r0 C\r", u"A\n  B\nC\n"},
                    TreeCase{"Mixed", u"0 A\r\n1 B\r1 C\n\n0 D", u"A\n  B\n  C\nD\n"},
                    TreeCase{"Empty", u"", u""},
                    // Level tokens read as 0 although they are not "0"; a record may lack its final line end.
                    TreeCase{"OddLevelTokens", u"00 A\n 0 B\nx C\n1 D\n+0 E\n\u00010 F\n1 G",
                             u"A\nB\nC\n  D\nE\nF\n  G\n"},
                    TreeCase{"JunkBeforeTheFirstRecord", u"1 X\n2 Y\n\n0 A\n1 B", u"A\n  B\n"}),
    [](const testing::TestParamInfo<TreeCase> &info) { return std::string(info.param.name); });

// The importer builds each record's tree from the text between its level-0 line and the next one:
// the records found without a tree must be those of the whole tree, and their parts the same trees.
TEST_P(TreeBuilding, RecordsFoundWithoutATreeMakeTheSameTrees)
{
    const QString text = QString::fromUtf16(GetParam().text);
    GedcomTagInterner tags;
    const std::unique_ptr<GedcomImporterLine> whole = GedcomImporterLine::buildTree(text, tags);
    QList<qsizetype> offsets;
    QStringList contents;
    GedcomImporterLine::scanRecords(text, [&](qsizetype, qsizetype offset, QStringView content) {
        offsets.append(offset);
        contents.append(content.toString());
    });
    ASSERT_EQ(std::size_t(offsets.size()), whole->sublines().size());
    QString fromParts;
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        const qsizetype end = i + 1 < offsets.size() ? offsets[i + 1] : text.size();
        const auto part = GedcomImporterLine::buildTree(text.sliced(offsets[i], end - offsets[i]), tags, {},
                                                        GedcomImporterLine::MisfitLines::Quiet);
        ASSERT_EQ(part->sublines().size(), 1u);
        EXPECT_EQ(contents[i], whole->sublines()[std::size_t(i)]->content());
        fromParts += describe(*part);
    }
    EXPECT_EQ(fromParts, describe(*whole));
}

TEST(GedcomImporterLineTree, ReportsProgressAtTheFirstEveryTenThousandthAndTheLastLine)
{
    QString text;
    for (int i = 0; i < 25001; ++i)
        text += u"0 A\n";
    GedcomTagInterner tags;
    QList<qsizetype> indexes;
    const auto root =
        GedcomImporterLine::buildTree(text, tags, [&indexes](qsizetype i) { indexes.append(i); });
    EXPECT_EQ(root->sublines().size(), 25001u);
    EXPECT_EQ(indexes, (QList<qsizetype>{0, 10000, 20000, 25000}));
}

TEST(GedcomImporterLineTree, AMillionNestedLevelsAreBuiltAndFreedWithoutRecursion)
{
    constexpr int depth = 1'000'000;
    QString text;
    text.reserve(depth * 12);
    for (int level = 0; level < depth; ++level)
        text += QString::number(level) + u" _X\n";
    text += u"0 TRLR\n";
    GedcomTagInterner tags;
    std::unique_ptr<GedcomImporterLine> root = GedcomImporterLine::buildTree(text, tags);
    ASSERT_EQ(root->sublines().size(), 2u);
    const GedcomImporterLine *deepest = root->sublines()[0].get();
    int levels = 1;
    while (!deepest->sublines().empty()) {
        deepest = deepest->sublines()[0].get();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(deepest->level(), depth - 1);
    EXPECT_EQ(root->sublines()[1]->tag(), u"TRLR");
    root.reset(); // a recursive destructor would overflow the stack here
}

// The strings of a built tree are made from its text when asked for; they must not depend on the
// tree, its text or the caller's copy of that text once handed out.
TEST(GedcomImporterLineTree, StringsStayValidAfterTheTreeAndTheTextAreGone)
{
    QString text =
        u"0 @I1@ INDI\r\n1 NAME John  /Doe/  \r\n2 CONC ab  \r1 EMAIL a@@b.de\n1 NOTE @N1@\n0 @LONGID@\n"_s;
    GedcomTagInterner tags;
    auto root = GedcomImporterLine::buildTree(text, tags);
    text.fill(u'x'); // the caller's copy is changed, the tree keeps its own
    ASSERT_EQ(root->sublines().size(), 2u);
    const GedcomImporterLine &person = *root->sublines()[0];
    ASSERT_EQ(person.sublines().size(), 3u);
    const GedcomImporterLine &name = *person.sublines()[0];
    EXPECT_EQ(name.tag(), u"NAME");
    EXPECT_TRUE(name.tag().isSharedWith(tags.internedRef(u"NAME")));
    EXPECT_TRUE(person.sublines()[1]->tag().isSharedWith(tags.internedRef(u"EMAI")));
    EXPECT_TRUE(root->sublines()[1]->content().isNull());
    EXPECT_TRUE(name.sublines()[0]->sublines().empty());

    const QStringList strings{person.tag(),
                              person.content(),
                              name.content(),
                              name.sublines()[0]->tag(),
                              name.sublines()[0]->content(),
                              person.sublines()[1]->content(),
                              person.sublines()[2]->content(),
                              root->sublines()[1]->tag()};
    root.reset();
    text = QString();
    EXPECT_EQ(strings, (QStringList{u"@I1@"_s, u"INDI"_s, u"John  /Doe/"_s, u"CONC"_s, u"ab  "_s, u"a@b.de"_s,
                                    u"@N1@"_s, u"@LONGID@"_s}));
}

TEST(GedcomImporterLineTree, ATextThatDoesNotOwnItsCharactersIsCopied)
{
    std::u16string buffer = u"0 HEAD\n1 NOTE first";
    const QString raw =
        QString::fromRawData(reinterpret_cast<const QChar *>(buffer.data()), qsizetype(buffer.size()));
    GedcomTagInterner tags;
    const auto root = GedcomImporterLine::buildTree(raw, tags);
    buffer.assign(buffer.size(), u'x');
    ASSERT_EQ(root->sublines().size(), 1u);
    ASSERT_EQ(root->sublines()[0]->sublines().size(), 1u);
    EXPECT_EQ(root->sublines()[0]->sublines()[0]->content(), u"first");
}

// Lines of a built tree share one array for their lists; changing a list must not touch its
// neighbours, and a line handed back keeps working after the rest of its tree is gone.
TEST(GedcomImporterLineTree, LinesHandedBackOrAddedLiveOnTheirOwn)
{
    GedcomTagInterner tags;
    auto root = GedcomImporterLine::buildTree(u"0 A\n1 B\n1 C\n2 D first\n0 @X1@ E second\n1 F"_s, tags);
    ASSERT_EQ(root->sublines().size(), 2u);
    GedcomImporterLine *a = root->sublines()[0].get();
    GedcomImporterLine *c = a->sublines()[1].get();

    a->addSubline(std::make_unique<GedcomImporterLine>(u"1 G"))->setSuperline(a); // out of the shared array
    std::unique_ptr<GedcomImporterLine> e = root->removeSubline(root->sublines()[1].get());
    std::unique_ptr<GedcomImporterLine> d = c->removeSubline(c->sublines()[0].get());
    c->addSubline(std::make_unique<GedcomImporterLine>(u"2 H"))->setSuperline(c);
    EXPECT_EQ(describe(*root), u"A\n  B\n  C\n    H\n"_s + u"  G\n"_s);

    root.reset();
    ASSERT_TRUE(e && d);
    EXPECT_EQ(e->tag(), u"@X1@");
    EXPECT_EQ(e->content(), u"E second");
    ASSERT_EQ(e->sublines().size(), 1u);
    EXPECT_EQ(e->sublines()[0]->tag(), u"F");
    EXPECT_EQ(e->sublines()[0]->superline(), e.get());
    EXPECT_EQ(d->content(), u"first");
}

TEST(GedcomImporterLineTree, AHugeLineIsOneLine)
{
    QString huge(32 * 1024 * 1024, u'x');
    const QString text = u"0 @N1@ NOTE\n1 CONC " + huge + u"\n0 TRLR";
    GedcomTagInterner tags;
    const auto root = GedcomImporterLine::buildTree(text, tags);
    ASSERT_EQ(root->sublines().size(), 2u);
    ASSERT_EQ(root->sublines()[0]->sublines().size(), 1u);
    EXPECT_EQ(root->sublines()[0]->sublines()[0]->content().size(), huge.size());
}

} // namespace
