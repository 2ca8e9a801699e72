#include "publishing/reports/HtmlEscaping.h"

QString escapedHTML(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    if (escaped.contains(u'\''))
        escaped.replace(u'\'', QStringLiteral("&#39;"));
    return escaped;
}
