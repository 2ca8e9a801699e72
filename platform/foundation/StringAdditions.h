#pragma once
// Small additions to strings shared across the program: a rough similarity score, a test that a
// string holds only characters of a set, the event string table look-up, the escaping of a value
// for a URL query, the removal of the characters of a set, and a Soundex-like phonetic code with
// its own letter groups, separator rules and a length of six. Characters are single UTF-16 units
// throughout. Widget-free; thread-safe except where noted.

#include <QString>

class CharacterSet;

class TextAdditions final {
public:
    TextAdditions() = delete;

    // How much the argument resembles the receiver, 0 for not at all, 1 for equal strings of the
    // same length. Triples of characters at the same positions count 1, a lone character of the
    // receiver found at or next to its position in the argument 0.5; the sum is divided by the
    // number of positions compared, and by the length difference when that exceeds 2. Strings of
    // 3 characters or fewer score 0. Not symmetric: the receiver's characters are looked for
    // in the argument.
    static float softCompareWithString(const QString &receiver, const QString &string);

    // Whether every character is in the set; true for the empty string.
    static bool conformsWithCharacterSet(const QString &receiver, const CharacterSet &set);

    // The receiver looked up in the string table "EventStrings"; the receiver itself when the
    // table has no such key.
    static QString localizedStringFromEventsStringTable(const QString &receiver);

    // The value of a hexadecimal digit of either case; -1 for any other character.
    static int hexDigitValue(QChar c);

    // The receiver with its percent escapes decoded as UTF-8, then each "/" written "%2f" and
    // each "&" "%26". A receiver whose escapes do not decode (a "%" without two hexadecimal digits,
    // bytes that are not UTF-8) is taken as it stands. Not a URL builder: URLs are made with QUrl.
    static QString stringByReplacingCharactersNotAllowedInURLQueryString(const QString &receiver);

    // The receiver without any character of the set; a case-insensitive search also removes the
    // other case of a member.
    static QString stringByRemovingCharactersInSet(const QString &receiver, const CharacterSet &set,
                                                   Qt::CaseSensitivity options = Qt::CaseSensitive);
};

class SoundexSupport final {
public:
    SoundexSupport() = delete;

    // Builds the letter groups on first use; later calls do nothing. The other operations call it.
    static void initSoundex();
    // The group of the character: 0 for a e i o u h w and every character outside the groups
    // (y, digits, punctuation, accented and upper-case letters), 1 to 6 for b f p v, c g j k q s
    // x z, d t, l, m n and r.
    static int soundexValueForCharacter(QChar character);
    // The code: the first non-blank character in lower case and five digits, "" for a receiver of
    // blanks only. Letters of group 0 separate equal digits; the first letter's group is not used.
    static QString soundexString(const QString &receiver);
    // Whether both strings have the same code.
    static bool soundsLikeString(const QString &receiver, const QString &string);
};
