#include "gedcom/reader/GedcomTextDecoding.h"

#include <QBuffer>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using GedcomFormat::TextEncoding;
using GedcomTextDecoding::decodeGedcomBytes;

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool withBom)
{
    QStringEncoder encoder(encoding,
                           withBom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder(text);
}

struct DetectionCase {
    const char *name;
    QByteArray bytes;
    TextEncoding encoding;
    QString text;
};

class CharacterSetDetection : public testing::TestWithParam<DetectionCase> {};

TEST_P(CharacterSetDetection, ChoosesTheSetAndDecodes)
{
    const DetectionCase &c = GetParam();
    const GedcomTextDecoding::DecodedText decoded = decodeGedcomBytes(c.bytes);
    EXPECT_EQ(int(decoded.encoding), int(c.encoding));
    EXPECT_EQ(decoded.text, c.text);

    // The importer finds the set by reading the file in chunks and decodes it in parts.
    QBuffer file;
    file.setData(c.bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const GedcomTextDecoding::FileEncoding found = GedcomTextDecoding::detectFileEncoding(file);
    EXPECT_EQ(int(found.encoding), int(c.encoding));
    EXPECT_EQ(GedcomTextDecoding::decodePart(QByteArrayView(c.bytes).sliced(found.bodyStart), found.decoder),
              c.text);
}

// Lines enough to fill more than the chunks the file is read in.
QByteArray manyLines()
{
    QByteArray lines;
    for (int i = 0; i < 200000; ++i)
        lines += "1 NOTE line\n";
    return lines;
}

const QString header = QStringLiteral("0 HEAD\n1 CHAR ");

INSTANTIATE_TEST_SUITE_P(
    Header, CharacterSetDetection,
    testing::Values(
        // UTF-8 beginning with "0" wins whatever CHAR says.
        DetectionCase{"Utf8DespiteCharLine", QByteArray("0 HEAD\n1 CHAR ANSI\n1 X \xc3\xa9"),
                      TextEncoding::Utf8, u"0 HEAD\n1 CHAR ANSI\n1 X é"_qs},
        DetectionCase{"Utf8Bom",
                      QByteArray("\xef\xbb\xbf"
                                 "0 HEAD\n1 X \xc3\xa9"),
                      TextEncoding::Utf8, u"0 HEAD\n1 X é"_qs},
        // Valid UTF-8 that begins with a blank line stays UTF-8 without an 8-bit set named.
        DetectionCase{"Utf8LeadingBlankLine", QByteArray("\n0 HEAD\n1 X \xc3\xa9"), TextEncoding::Utf8,
                      u"\n0 HEAD\n1 X é"_qs},
        DetectionCase{"AnsiIsWindows1252", QByteArray("0 HEAD\n1 CHAR ANSI\n1 X \x80\x8c\xe9"),
                      TextEncoding::Windows1252, u"0 HEAD\n1 CHAR ANSI\n1 X €Œé"_qs},
        DetectionCase{"AnsiLowerCaseSelectsNothing", QByteArray("0 HEAD\n1 CHAR ansi\n1 X \xe9"),
                      TextEncoding::Latin1, u"0 HEAD\n1 CHAR ansi\n1 X é"_qs},
        DetectionCase{"Macintosh", QByteArray("0 HEAD\n1 CHAR MACINTOSH\n1 X \x8e\xce"),
                      TextEncoding::MacOSRoman, u"0 HEAD\n1 CHAR MACINTOSH\n1 X éŒ"_qs},
        DetectionCase{"IbmPc", QByteArray("0 HEAD\n1 CHAR IBMPC\n1 X \x8e"), TextEncoding::MacOSRoman,
                      u"0 HEAD\n1 CHAR IBMPC\n1 X é"_qs},
        DetectionCase{"VersMacOSRoman",
                      QByteArray("0 HEAD\r\n1 CHAR ASCII\r\n2 VERS MacOS Roman\r\n1 X \x8e"),
                      TextEncoding::MacOSRoman, u"0 HEAD\r\n1 CHAR ASCII\r\n2 VERS MacOS Roman\r\n1 X é"_qs},
        // The VERS line must begin within 100 characters of the CHAR line.
        DetectionCase{"VersOutsideWindow",
                      QByteArray("0 HEAD\n1 CHAR ASCII\n1 NOTE ") + QByteArray(100, 'n') +
                          QByteArray("\n2 VERS MacOS Roman\n1 X \xe9"),
                      TextEncoding::Latin1,
                      u"0 HEAD\n1 CHAR ASCII\n1 NOTE "_qs + QString(100, u'n') +
                          u"\n2 VERS MacOS Roman\n1 X é"_qs},
        // The window ends early at the end of the text, and V runs to the end without a line end.
        DetectionCase{"CharLastLine", QByteArray("0 HEAD \x8e\n1 CHAR MACINTOSH"), TextEncoding::MacOSRoman,
                      u"0 HEAD é\n1 CHAR MACINTOSH"_qs},
        DetectionCase{"VersLastLine", QByteArray("0 \x8e\n1 CHAR X\n2 VERS MacOS Roman"),
                      TextEncoding::MacOSRoman, u"0 é\n1 CHAR X\n2 VERS MacOS Roman"_qs},
        // An 8-bit file without a known set keeps its bytes as Latin-1 and never becomes UTF-16.
        DetectionCase{"EightBitWithoutZero", QByteArray("\xe9\xe9 not a zero first\n"), TextEncoding::Latin1,
                      u"éé not a zero first\n"_qs},
        DetectionCase{"DeclaredUtf8WithABadByte", QByteArray("\n0 HEAD\n1 CHAR UTF-8\n1 X \xc3\xa9\xff"),
                      TextEncoding::Utf8, u"\n0 HEAD\n1 CHAR UTF-8\n1 X é\ufffd"_qs},
        DetectionCase{"Empty", QByteArray(), TextEncoding::Utf8, QString()},
        // Far into a large file: a byte that is not UTF-8, a CHAR line.
        DetectionCase{"BadUtf8ByteBeyondTheFirstChunk", "0 HEAD\n" + manyLines() + "1 X \xe9\n",
                      TextEncoding::Latin1, QString::fromLatin1("0 HEAD\n" + manyLines() + "1 X \xe9\n")},
        DetectionCase{"CharLineBeyondTheFirstChunk", "\n0 HEAD\n" + manyLines() + "1 CHAR ANSI\n1 X \x80",
                      TextEncoding::Windows1252,
                      QString::fromLatin1("\n0 HEAD\n" + manyLines() + "1 CHAR ANSI\n1 X ") + u"€"_s}),
    [](const testing::TestParamInfo<DetectionCase> &info) { return std::string(info.param.name); });

TEST(CharacterSetDetection, Utf16WithAndWithoutByteOrderMark)
{
    const QString text = u"0 HEAD\r\n1 CHAR UNICODE\r\n0 @S1@ SOUR\r\n1 TITL Zoë Łódź €\r\n0 TRLR\r\n"_qs;
    for (const QStringConverter::Encoding order : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        for (const bool bom : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "big endian " << (order == QStringConverter::Utf16BE) << ", BOM " << bom);
            const QByteArray bytes = utf16(text, order, bom);
            const GedcomTextDecoding::DecodedText decoded = decodeGedcomBytes(bytes);
            EXPECT_EQ(int(decoded.encoding), int(TextEncoding::Utf16));
            EXPECT_EQ(decoded.text, text);
            QBuffer file;
            file.setData(bytes);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const GedcomTextDecoding::FileEncoding found = GedcomTextDecoding::detectFileEncoding(file);
            EXPECT_EQ(int(found.encoding), int(TextEncoding::Utf16));
            EXPECT_EQ(found.bodyStart, bom ? 2 : 0);
            EXPECT_EQ(
                GedcomTextDecoding::decodePart(QByteArrayView(bytes).sliced(found.bodyStart), found.decoder),
                text);
        }
    }
}

TEST(AnselDecoding, CombiningMarksPrecedeTheirLetterAndAreComposed)
{
    using GedcomTextDecoding::decodeAnsel;
    // acute + e, diaeresis + o, ring + A, cedilla + c: one precomposed character each.
    EXPECT_EQ(decodeAnsel("Ren\xe2"
                          "e M\xe8"
                          "oller \xea"
                          "Angstr\xe8"
                          "om Fran\xf0"
                          "cois"),
              u"René Möller Ångström François"_qs);
    // Two marks on one letter: dot below and circumflex give the Vietnamese ệ (U+1EC7).
    EXPECT_EQ(decodeAnsel("\xf2\xe3"
                          "e"),
              u"\u1ec7"_qs);
    // Spacing characters of the upper half.
    EXPECT_EQ(decodeAnsel("\xa1\xb1\xa2\xb2\xa5\xb5\xa6\xb6\xb9\xc3\xcf\xc7\xc8"), u"ŁłØøÆæŒœ£©ßß€"_qs);
    // A mark with no letter after it sits on a no-break space, so it joins no other letter; undefined
    // bytes are replaced.
    EXPECT_EQ(decodeAnsel("a\xe2\nb\x80\xd0\xe8"), u"a\u00a0\u0301\nb\ufffd\ufffd\u00a0\u0308"_qs);
    EXPECT_EQ(decodeAnsel("plain ascii"), u"plain ascii"_qs);
}

TEST(CharacterSetDetection, AnselFilesAreDecodedAsAnsel)
{
    const QByteArray bytes("0 HEAD\n1 CHAR ANSEL\n0 @S1@ SOUR\n1 TITL W\xe8"
                           "ust\xe2"
                           "e\n0 TRLR\n");
    const GedcomTextDecoding::DecodedText decoded = decodeGedcomBytes(bytes);
    EXPECT_EQ(int(decoded.encoding), int(TextEncoding::Ansel));
    EXPECT_EQ(decoded.text, u"0 HEAD\n1 CHAR ANSEL\n0 @S1@ SOUR\n1 TITL Wüsté\n0 TRLR\n"_qs);
}

TEST(EightBitTables, MacOSRomanAndWindows1252WhereTheyDifferFromLatin1)
{
    EXPECT_EQ(GedcomTextDecoding::decodeMacOSRoman("\x80\x81\x8a\x9a\x9f\xa7\xd0\xd5\xdb"), u"ÄÅäöüß–’€"_qs);
    EXPECT_EQ(GedcomTextDecoding::decodeWindows1252("\x80\x84\x8a\x93\x94\x9f\xe4"), u"€„Š“”Ÿä"_qs);
}

} // namespace
