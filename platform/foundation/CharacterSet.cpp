/*
 * Builds the predefined sets as lambdas that test one QChar at a time, with isNewline() deciding
 * what counts as a line end.
 */
#include "platform/foundation/CharacterSet.h"

namespace {

bool isNewline(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

CharacterSet CharacterSet::whitespaceCharacterSet()
{
    // isSpace() also accepts line feeds and the separators, hence the exclusion.
    return CharacterSet([](QChar c) { return c.isSpace() && !isNewline(c); });
}

CharacterSet CharacterSet::whitespaceAndNewlineCharacterSet()
{
    return CharacterSet([](QChar c) { return c.isSpace() || isNewline(c); });
}

CharacterSet CharacterSet::characterSetWithCharactersInString(const QString &characters)
{
    return CharacterSet([characters](QChar c) { return characters.contains(c); });
}
