#pragma once
// Turns the bytes of a GEDCOM file into text: finds the character set from byte-order marks, zero
// bytes, the UTF-8 test and the header's CHAR line, and decodes with it. 8-bit sets (ANSEL with its
// combining marks composed, Latin-1, Windows-1252, Mac OS Roman) never fall through to UTF-16.

#include "gedcom/GedcomFormat.h"

#include <QByteArray>
#include <QString>

namespace GedcomTextDecoding {

struct DecodedText {
    QString text;
    GedcomFormat::TextEncoding encoding = GedcomFormat::TextEncoding::Utf8;
};

// The file's text and the encoding chosen; empty bytes give an empty text.
DecodedText decodeGedcomBytes(const QByteArray &bytes);

// Single decoders, each of all the bytes. Undefined bytes become U+FFFD.
QString decodeAnsel(QByteArrayView bytes);
QString decodeWindows1252(QByteArrayView bytes);
QString decodeMacOSRoman(QByteArrayView bytes);

} // namespace GedcomTextDecoding
