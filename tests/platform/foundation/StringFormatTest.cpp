#include "platform/foundation/StringFormat.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

struct FormatCase {
    QString format;
    QVariantList args;
    QString expected;
};

void expectAll(const std::vector<FormatCase> &cases)
{
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.format.toStdString());
        EXPECT_EQ(formatString(c.format, c.args).toStdString(), c.expected.toStdString());
    }
}

TEST(StringFormat, Integers)
{
    const qint64 big = 5000000000LL;
    expectAll({
        {u"%d"_s, {42}, u"42"_s},
        {u"%d"_s, {-42}, u"-42"_s},
        {u"%i"_s, {7}, u"7"_s},
        {u"%ld"_s, {big}, u"5000000000"_s},
        {u"%lld"_s, {-big}, u"-5000000000"_s},
        {u"%qd"_s, {std::numeric_limits<qint64>::min()}, u"-9223372036854775808"_s},
        {u"%u"_s, {42u}, u"42"_s},
        {u"%u"_s, {-1}, u"4294967295"_s},
        {u"%lu"_s, {-1}, u"18446744073709551615"_s},
        {u"%qu"_s, {std::numeric_limits<quint64>::max()}, u"18446744073709551615"_s},
        {u"%qu"_s, {12}, u"12"_s},
        {u"%16d"_s, {123}, u"             123"_s},
        {u"%16d%16d"_s, {1234, 10}, u"            1234              10"_s},
        {u"%02d"_s, {5}, u"05"_s},
        {u"%02d"_s, {123}, u"123"_s},
        {u"%05d"_s, {-42}, u"-0042"_s},
        {u"%-5d|"_s, {42}, u"42   |"_s},
        {u"%-05d|"_s, {42}, u"42   |"_s},
        {u"%+d %+d"_s, {5, -5}, u"+5 -5"_s},
        {u"% d"_s, {5}, u" 5"_s},
        {u"%.3d"_s, {7}, u"007"_s},
        {u"%5.3d"_s, {-7}, u" -007"_s},
        {u"%x"_s, {255}, u"ff"_s},
        {u"%X"_s, {255}, u"FF"_s},
        {u"%#x"_s, {255}, u"0xff"_s},
        {u"%08x"_s, {0xbeef}, u"0000beef"_s},
        {u"%x"_s, {-1}, u"ffffffff"_s},
        {u"%o"_s, {8}, u"10"_s},
        {u"%hd"_s, {12}, u"12"_s},
        {u"%zu"_s, {99}, u"99"_s},
    });
}

TEST(StringFormat, IntegersFromOtherValues)
{
    expectAll({
        {u"%d"_s, {2.9}, u"2"_s},
        {u"%d"_s, {-2.9}, u"-2"_s},
        {u"%d"_s, {std::nan("")}, u"0"_s},
        {u"%d"_s, {1e300}, u"9223372036854775807"_s},
        {u"%d"_s, {true}, u"1"_s},
        {u"%d"_s, {u" 12 "_s}, u"12"_s},
        {u"%d"_s, {u"3.5"_s}, u"3"_s},
        {u"%d"_s, {u"abc"_s}, u"0"_s},
        {u"%d"_s, {QChar(u'A')}, u"65"_s},
        {u"%d"_s, {QVariant()}, u"0"_s},
    });
}

TEST(StringFormat, FloatingPoint)
{
    expectAll({
        {u"%f"_s, {3.14159}, u"3.141590"_s},
        {u"%f"_s, {2}, u"2.000000"_s},
        {u"%.1f"_s, {12.34}, u"12.3"_s},
        {u"%.1f"_s, {-0.06}, u"-0.1"_s},
        {u"%.2f"_s, {1234.5678}, u"1234.57"_s},
        {u"%.2f"_s, {u"2.5"_s}, u"2.50"_s},
        {u"%.0f"_s, {2.7}, u"3"_s},
        {u"%#.0f"_s, {3.0}, u"3."_s},
        {u"%8.2f|"_s, {3.14159}, u"    3.14|"_s},
        {u"%-8.2f|"_s, {3.14159}, u"3.14    |"_s},
        {u"%08.2f"_s, {-3.14159}, u"-0003.14"_s},
        {u"%+.1f"_s, {1.0}, u"+1.0"_s},
        {u"%e"_s, {1234.5}, u"1.234500e+03"_s},
        {u"%E"_s, {0.000123}, u"1.230000E-04"_s},
        {u"%g"_s, {0.0001}, u"0.0001"_s},
        {u"%g"_s, {0.00001}, u"1e-05"_s},
        {u"%g"_s, {100000.0}, u"100000"_s},
        {u"%g"_s, {1234567.0}, u"1.23457e+06"_s},
        {u"%g"_s, {0.5}, u"0.5"_s},
        {u"%.3g"_s, {3.14159}, u"3.14"_s},
        {u"%G"_s, {1e20}, u"1E+20"_s},
        {u"%f"_s, {std::numeric_limits<double>::infinity()}, u"inf"_s},
        {u"%05f"_s, {-std::numeric_limits<double>::infinity()}, u" -inf"_s},
        {u"%.2f"_s, {1e20}, u"100000000000000000000.00"_s},
    });
}

TEST(StringFormat, ObjectsStringsAndCharacters)
{
    expectAll({
        {u"%@"_s, {u"text"_s}, u"text"_s},
        {u"%@ (%@: %qu)"_s, {u"Ann Smith"_s, u"Kekule"_s, quint64(12)}, u"Ann Smith (Kekule: 12)"_s},
        {u"%@"_s, {42}, u"42"_s},
        {u"%@"_s, {1.5}, u"1.5"_s},
        {u"%@"_s, {QVariant()}, QString()},
        {u"%@"_s, {QString()}, QString()},
        {u"[%@]"_s, {QByteArray("\xC3\xA9")}, u"[\u00e9]"_s},
        {u"%@%@"_s, {u"a"_s, u"b"_s}, u"ab"_s},
        {u"%8@|"_s, {u"ab"_s}, u"      ab|"_s},
        {u"%s"_s, {u"abc"_s}, u"abc"_s},
        {u"%s"_s, {QByteArray("utf-8 \xE2\x82\xAC")}, u"utf-8 \u20ac"_s},
        {u"%.2s"_s, {u"abcdef"_s}, u"ab"_s},
        {u"%.1s"_s, {u"\U0001F600x"_s}, QString()},
        {u"%5s|%-5s|"_s, {u"ab"_s, u"cd"_s}, u"   ab|cd   |"_s},
        {u"%c"_s, {65}, u"A"_s},
        {u"%c"_s, {QChar(u'\u00e9')}, u"\u00e9"_s},
        {u"%c"_s, {0x1F600}, u"\U0001F600"_s},
        {u"%c"_s, {u"xyz"_s}, u"x"_s},
        {u"[%c]"_s, {0xD800}, u"[]"_s},
        {u"[%3c]"_s, {66}, u"[  B]"_s},
    });
}

TEST(StringFormat, PercentAndUnknownConversionsAreText)
{
    expectAll({
        {u"%%"_s, {}, u"%"_s},
        {u"100%%"_s, {1}, u"100%"_s},
        {u"%d%%"_s, {50}, u"50%"_s},
        {u"%d%%%d"_s, {1, 2}, u"1%2"_s},
        {u"abc%"_s, {1}, u"abc%"_s},
        {u"%"_s, {}, u"%"_s},
        {u"%-5"_s, {1}, u"%-5"_s},
        {u"%Y-%m %d"_s, {7}, u"%Y-%m 7"_s},
        {u"%n%p|%d"_s, {3}, u"%n%p|3"_s},
        {u"%*d"_s, {3, 4}, u"%*d"_s},
        {u"no conversions"_s, {1, 2}, u"no conversions"_s},
        {QString(), {1}, QString()},
    });
}

TEST(StringFormat, PositionalArguments)
{
    expectAll({
        {u"%1$@"_s, {u"a"_s}, u"a"_s},
        {u"%2$@ %1$@"_s, {u"a"_s, u"b"_s}, u"b a"_s},
        {u"%1$@ and %1$@"_s, {u"x"_s}, u"x and x"_s},
        {u"%2$d/%1$d"_s, {1, 2}, u"2/1"_s},
        {u"%2$05.1f"_s, {0, 2.25}, u"002.2"_s},
        {u"%1$@ %@ %@"_s, {u"a"_s, u"b"_s}, u"a a b"_s},
        {u"[%0$@]"_s, {u"a"_s}, u"[]"_s},
        {u"[%3$@]"_s, {u"a"_s, u"b"_s}, u"[]"_s},
        {u"[%999999$@]"_s, {u"a"_s}, u"[]"_s},
    });
}

TEST(StringFormat, MissingArgumentsAreEmptyAndExtraOnesIgnored)
{
    expectAll({
        {u"%@ and %@"_s, {u"a"_s}, u"a and "_s},
        {u"[%d]"_s, {}, u"[]"_s},
        {u"[%16d]"_s, {}, u"[]"_s},
        {u"[%.2f|%s|%c|%x]"_s, {}, u"[|||]"_s},
        {u"%@"_s, {u"a"_s, u"b"_s, 3}, u"a"_s},
        {u"%2$@"_s, {u"a"_s}, QString()},
    });
}

TEST(StringFormat, HugeWidthsAreClamped)
{
    const QString wide = formatString(u"%99999999999d"_s, {1});
    EXPECT_EQ(wide.size(), 1024);
    EXPECT_TRUE(wide.endsWith(u" 1"_s));
    const QString precise = formatString(u"%.99999999999f"_s, {1.0});
    EXPECT_EQ(precise.size(), 2 + 1024);
    EXPECT_TRUE(precise.startsWith(u"1.000"_s));
}

TEST(StringFormat, NumbersIgnoreTheUserLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string previousC = std::setlocale(LC_ALL, nullptr);
    // Whichever of these exists on the machine; the format must not follow either.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        std::setlocale(LC_ALL, "C.UTF-8");
    const QString text = formatString(u"%.2f %d %g %@"_s, {1234.5, 1234567, 0.25, 2.5});
    std::setlocale(LC_ALL, previousC.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(text, u"1234.50 1234567 0.25 2.5"_s);
}

TEST(StringFormat, VariadicFormMatchesTheListForm)
{
    const QString name = u"Ann"_s;
    EXPECT_EQ(formatString(u"%@ has %d children, %.1f%% done"_s, name, 3, 12.5),
              u"Ann has 3 children, 12.5% done"_s);
    EXPECT_EQ(formatString(u"%@|%s"_s, "utf-8 \xC3\xA9", QVariant(u"v"_s)), u"utf-8 \u00e9|v"_s);
    EXPECT_EQ(formatString(u"%qu"_s, std::numeric_limits<quint64>::max()), u"18446744073709551615"_s);
    EXPECT_EQ(formatString(u"plain"_s), u"plain"_s);
    EXPECT_EQ(formatString(u"%@"_s, QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC)),
              u"2001-02-03T04:05:06.000Z"_s);
}

} // namespace
