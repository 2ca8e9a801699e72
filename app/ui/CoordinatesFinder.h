#pragma once
// What the coordinates picker needs of a place-name finder: start a lookup of a place (and an
// optional country) that reports once to a delegate, and cancel it. The finder itself lives with
// the editing tools; this header has no code of its own, so a finder implements it without
// linking the widgets.

#include <QList>
#include <QString>
#include <QVariantMap>

class CoordinatesFinderDelegate {
public:
    virtual ~CoordinatesFinderDelegate() = default;
    // The single report of a lookup: the candidates (the document's own match first), the trimmed
    // place (null when there was none), the trimmed country (null when none was given) and whether
    // the service recognised the country.
    virtual void foundCoordinates(const QList<QVariantMap> &places, const QString &placeName,
                                  const QString &countryName, bool didMatchCountryName) = 0;
};

class CoordinatesFinder {
public:
    // How a lookup searches: 0 the document, then the service; 1 the service only when the document
    // gave nothing; 2 only the service; other values only the document.
    enum SearchMode {
        DocumentThenService = 0,
        ServiceWhenDocumentFails = 1,
        ServiceOnly = 2,
        DocumentOnly = 3
    };

    virtual ~CoordinatesFinder() = default;
    // Starts a lookup; the delegate (not owned) hears once, at once or when the request ends.
    virtual void findCoordinatesForPlaceName(const QString &place, const QString &country,
                                             CoordinatesFinderDelegate *delegate, int searchMode) = 0;
    // Stops a running request; nothing is reported afterwards.
    virtual void cancelFindCoordinates() = 0;
};
