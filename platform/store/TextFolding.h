#pragma once
// Text folding and ordering shared by predicates and sort descriptors, so that "[cd]" in a filter
// and a case-insensitive sort agree on what counts as the same text.

#include <QString>
#include <QStringView>

// The text to compare in place of `text`. With neither option the text itself. With either option
// the text is first decomposed (NFD), so that composed and decomposed forms compare alike; then
// diacritic folding drops the combining marks ("é" → "e") and case folding applies full Unicode case
// folding ("ß" → "ss", "É" → "é"). ASCII-only text takes a fast path and is not copied when no
// character changes.
QString foldForComparison(const QString &text, bool caseInsensitive, bool diacriticInsensitive);

// Orders two texts by Unicode code point (the order of their UTF-8 bytes, which is also SQLite's
// BINARY order): negative, zero or positive.
int compareCodePoints(QStringView a, QStringView b);
