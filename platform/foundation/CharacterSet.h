#pragma once
// A set of UTF-16 characters given by a membership test, for the string additions that test or
// remove the characters of a set.

#include <QChar>
#include <QString>

#include <functional>

class CharacterSet final {
public:
    explicit CharacterSet(std::function<bool(QChar)> isMember) : m_isMember(std::move(isMember)) {}

    // Blanks and tabs (Unicode space separators included), and with them the line and paragraph
    // separators.
    static CharacterSet whitespaceCharacterSet();
    static CharacterSet whitespaceAndNewlineCharacterSet();
    static CharacterSet characterSetWithCharactersInString(const QString &characters);

    bool characterIsMember(QChar character) const { return m_isMember && m_isMember(character); }

private:
    std::function<bool(QChar)> m_isMember;
};
