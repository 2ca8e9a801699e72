#pragma once
// Base64 of byte data, for pictures inlined into saved report files as data addresses.

#include <QByteArray>
#include <QString>

namespace DataAdditions {

// Standard Base64, padded with "=" to a multiple of four characters. With a line length n > 0 a
// "\n" follows each group of four after which at least n characters stand on the line.
QString base64EncodingWithLineLength(const QByteArray &data, int lineLength);
inline QString base64Encoding(const QByteArray &data)
{
    return base64EncodingWithLineLength(data, 0);
}

// The decoded bytes; characters outside the alphabet are skipped and "=" ends the data.
QByteArray dataWithBase64EncodedString(const QString &text);

} // namespace DataAdditions
