#pragma once
// Turns the bytes of a GEDCOM file into text: finds the character set from byte-order marks, zero
// bytes, the UTF-8 test and the header's CHAR line, and decodes with it. 8-bit sets (ANSEL with its
// combining marks composed, Latin-1, Windows-1252, Mac OS Roman) never fall through to UTF-16.

#include "gedcom/GedcomFormat.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QIODevice;

namespace GedcomTextDecoding {

struct DecodedText {
    QString text;
    GedcomFormat::TextEncoding encoding = GedcomFormat::TextEncoding::Utf8;
};

// The file's text and the encoding chosen; empty bytes give an empty text.
DecodedText decodeGedcomBytes(const QByteArray &bytes);

// The decoders decodeGedcomBytes chooses among.
enum class Decoder : quint8 { Utf8, Utf16LE, Utf16BE, Windows1252, MacOSRoman, Ansel, Latin1 };

// A file's encoding as decodeGedcomBytes would choose it, found by reading the device from its start
// a chunk at a time, so that a large file is never in memory whole. The text begins at bodyStart,
// after any byte-order mark.
struct FileEncoding {
    GedcomFormat::TextEncoding encoding = GedcomFormat::TextEncoding::Utf8;
    Decoder decoder = Decoder::Utf8;
    qsizetype bodyStart = 0;
};
FileEncoding detectFileEncoding(QIODevice &device);

// Decodes a part of a file's text that begins at its bodyStart or right after a line end, and ends
// with a line end or at the end of the file: the parts of a text, decoded one by one and joined,
// give the text decodeGedcomBytes gives. Line ends are single code units of the decoder.
QString decodePart(QByteArrayView bytes, Decoder decoder);
// The bytes of one code unit: 2 for UTF-16, 1 otherwise.
qsizetype unitBytes(Decoder decoder);

// A line longer than this is not held in memory: forEachPart leaves it out.
inline constexpr qsizetype maximumLineBytes = qsizetype(64) << 20;

// Reads the device from start to its end in parts of about a megabyte, each ending with a line end
// (the last one with the device), so that no character and no line is cut; visit gets each part
// and its offset in the device. An empty rest is still one empty part. A line is not held once
// more than lineLimit of its bytes are read without its end: it is then in no part, and dropped
// gets where it lies in the device (with its line end). A line of at most lineLimit bytes is
// always kept. Each byte is searched for line ends once, so the time grows with the size alone.
void forEachPart(QIODevice &device, qsizetype start, Decoder decoder,
                 const std::function<void(QByteArrayView part, qsizetype offset)> &visit,
                 const std::function<void(qsizetype offset, qsizetype size)> &dropped = {},
                 qsizetype lineLimit = maximumLineBytes);

// The byte offsets in a part where the lines of the given ascending indexes begin; lines are split
// at CR LF, CR or LF, as the text's.
std::vector<qsizetype> lineStarts(QByteArrayView bytes, Decoder decoder,
                                  const std::vector<qsizetype> &indexes);

// Single decoders, each of all the bytes. Undefined bytes become U+FFFD.
QString decodeAnsel(QByteArrayView bytes);
QString decodeWindows1252(QByteArrayView bytes);
QString decodeMacOSRoman(QByteArrayView bytes);

} // namespace GedcomTextDecoding
