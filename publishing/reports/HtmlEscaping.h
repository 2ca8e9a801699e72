#pragma once
// Outside text (names, places, notes, titles) into report HTML: never markup, always text.

#include <QString>

// The text with "&", "<", ">", the double and the single quote written as character references, so
// that it reads as the same text in element content and in quoted attributes.
QString escapedHTML(const QString &text);
// The same appended to the page being written, without a copy for text that needs no escaping.
void appendEscapedHTML(QString &html, const QString &text);
// The interface text of the key (localizedString) as such text, for headings and labels.
QString localizedHTML(const QString &key);
