#include "publishing/reports/DataAdditions.h"

namespace DataAdditions {

QString base64EncodingWithLineLength(const QByteArray &data, int lineLength)
{
    const QByteArray encoded = data.toBase64();
    if (lineLength <= 0)
        return QString::fromLatin1(encoded);
    // A break after the group that brings the line to at least n characters.
    const int groupsPerLine = (lineLength + 3) / 4;
    const int lineCharacters = groupsPerLine * 4;
    QByteArray wrapped;
    wrapped.reserve(encoded.size() + encoded.size() / lineCharacters + 1);
    for (qsizetype start = 0; start < encoded.size(); start += lineCharacters) {
        wrapped += encoded.mid(start, lineCharacters);
        if (encoded.size() - start >= lineCharacters)
            wrapped += '\n';
    }
    return QString::fromLatin1(wrapped);
}

QByteArray dataWithBase64EncodedString(const QString &text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'=')
            break;
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'+' ||
            u == u'/')
            clean += char(u);
    }
    // A lone character past full groups carries fewer than eight bits: nothing to decode from it.
    if (clean.size() % 4 == 1)
        clean.chop(1);
    return QByteArray::fromBase64(clean);
}

} // namespace DataAdditions
