#pragma once
// The distinct stored values of one attribute of one entity that begin with a typed text (case
// and accents ignored), shortest first, for fields that complete from what the document already
// holds (last names, event places and countries).
//
// Values come from a cache per context, entity and key, filled by one fetch at the first query and
// kept current by the context's change notification (inserted, updated and deleted objects), so a
// keystroke costs a look-up in a sorted index rather than a fetch. The cache goes with its context.
// Main thread only.

#include <QString>
#include <QStringList>

class ObjectContext;

class AutoCompletition final {
public:
    AutoCompletition() = delete;

    // The distinct values of `key` of the entity `objectName` (sub-entities included) in the
    // context that begin with the text, ignoring case and accents, without those in `omitting`
    // (compared exactly). Values differing only in case or accents are distinct. Shortest first,
    // values of one length in code-point order. Empty for an unknown entity or key.
    static QStringList autoCompletitionStringsForObjectName(const QString &objectName, const QString &key,
                                                            ObjectContext &context,
                                                            const QString &withBeginningString,
                                                            const QStringList &omittingStrings = {});

    // The same answer worked out by a fetch with "%K BEGINSWITH[cd] %@" (the key as a key path,
    // the typed text as a value), without the cache; what the cache is checked against.
    static QStringList fetchedAutoCompletitionStrings(const QString &objectName, const QString &key,
                                                      ObjectContext &context,
                                                      const QString &withBeginningString,
                                                      const QStringList &omittingStrings = {});

    // How many caches the context holds (tests).
    static int cacheCountForContext(const ObjectContext &context);
};
