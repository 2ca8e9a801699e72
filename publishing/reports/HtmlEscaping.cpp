/*
 * Escapes text with a scan that delays copying until it is needed. firstSpecial finds the first
 * character that needs a reference; if there is none, escapedHTML returns its input, otherwise
 * appendEscapedHTML copies the part before it in one piece and goes on character by character.
 */
#include "publishing/reports/HtmlEscaping.h"

#include "platform/foundation/LocalizedString.h"

namespace {

const QChar *firstSpecial(const QChar *begin, const QChar *end)
{
    for (const QChar *c = begin; c != end; ++c) {
        const char16_t u = c->unicode();
        if (u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'')
            return c;
    }
    return end;
}

} // namespace

void appendEscapedHTML(QString &html, const QString &text)
{
    const QChar *begin = text.constData();
    const QChar *end = begin + text.size();
    const QChar *special = firstSpecial(begin, end);
    if (special == end) {
        html += text;
        return;
    }
    html.append(begin, special - begin);
    // Each character of the input is read once, so the "&" of a reference just written is not
    // escaped again. Text passed through twice is, so escape it only once.
    for (const QChar *c = special; c != end; ++c) {
        switch (c->unicode()) {
        case u'&':
            html += QLatin1String("&amp;");
            break;
        case u'<':
            html += QLatin1String("&lt;");
            break;
        case u'>':
            html += QLatin1String("&gt;");
            break;
        case u'"':
            html += QLatin1String("&quot;");
            break;
        case u'\'':
            html += QLatin1String("&#39;");
            break;
        default:
            html += *c;
            break;
        }
    }
}

QString escapedHTML(const QString &text)
{
    const QChar *end = text.constData() + text.size();
    if (firstSpecial(text.constData(), end) == end)
        return text;
    QString escaped;
    // The 16 spare characters are enough for four ampersands, which grow by 4 each; more only
    // makes the string grow again.
    escaped.reserve(text.size() + 16);
    appendEscapedHTML(escaped, text);
    return escaped;
}

QString localizedHTML(const QString &key)
{
    return escapedHTML(localizedString(key));
}
