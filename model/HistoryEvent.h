#pragma once
// One event of world history in the shared history store (HistoryDatabase), owned by that store's
// object context, never by a document. Besides its stored values it answers what lists and reports
// show: the localised title, its period in the user's short date format, its age relative to a
// person's dates and its encyclopedia link as a complete address that opens in the web browser.

#include "platform/foundation/Result.h"
#include "platform/store/ManagedObject.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class HistoryCategory;
class QUrl;

class HistoryEvent final : public ManagedObject {
public:
    // Opens a URL with the desktop's handler; answers false when no handler took it.
    using UrlOpener = std::function<bool(const QUrl &url)>;

    // The setting holding the address of the encyclopedia's English article pages, to which an
    // article name is appended; articleBaseAddressDefault() while the setting is empty.
    static QString articleBaseAddressKey() { return QStringLiteral("historyArticleBaseAddress"); }
    static QString articleBaseAddressDefault() { return QStringLiteral("https://en.wikipedia.org/wiki/"); }
    // The end-date text of an event lasting until the present.
    static QString nowText() { return QStringLiteral("NOW"); }

    // Stored keys.
    QString startDateString() const;
    QString endDateString() const;
    QString title() const;
    // Invalid when the event has no link at all (unlike an empty one).
    QVariant link() const;
    // Invalid when the text could not be read.
    QDateTime startDate() const;
    QDateTime endDate() const;
    QDateTime dateForSorting() const;
    HistoryCategory *historyCategory() const;

    // The title looked up in the string table "HistoryDatabase"; a title that is no key of it shows as
    // itself, a missing one as the empty text.
    QString localizedTitle() const;
    // A "day.month.year" text in the user's short date format (two-digit years widened to four), "NOW"
    // as the localised "_Common_Now", any other text unchanged. The display format is taken from the
    // system locale once per process.
    static QString reformattedDateStringFromString(const QString &text);
    // The display format made from a short date format: every "yy" that is not part of a longer run
    // becomes "yyyy".
    static QString displayFormatFromShortFormat(const QString &shortFormat);
    // Both date texts reformatted and joined by " - ", or one when they are equal.
    QString dateString() const;
    // Years (of 365 days) from reference to the event's start or end: positive when the event comes
    // after it. 0 for an invalid reference or a missing date, and at the end for an end of "NOW".
    double ageAtStartSinceDate(const QDateTime &reference) const;
    double ageAtEndSinceDate(const QDateTime &reference) const;
    // "%.1f" for a positive value, "(%.1f)" for a negative one, nothing for exactly 0.
    static std::optional<QString> formatAgeDouble(double years);
    // The age column: "0 – <end>" when the event starts at the reference date, "<start> - <end>" for
    // two different ages, else the start age alone (nothing when both are 0).
    std::optional<QString> ageSinceDateAsString(const QDateTime &reference) const;

    bool hasLink() const;
    QString wikiLink() const;
    // The link as an absolute address: a leading "wiki/" becomes the article base address, and a
    // link without "http://" or "https://" gets "http://" in front. Nothing without a link.
    std::optional<QString> completeLink() const;
    // Checks completeLink now and hands it to the opener on the next event-loop turn. Refuses (with
    // a log line and an error, opening nothing) a missing link, a link naming another scheme than
    // http or https, and one that is no valid address with a host.
    Result<void> openInBrowser() const;
    // Replaces the opener behind openInBrowser and answers the one it replaces; nullptr restores the
    // desktop's (QDesktopServices). Tests record the URLs instead.
    static UrlOpener setUrlOpener(UrlOpener opener);

    // Reads "day.month.year" (one or two digits for day and month, four for the year) as noon local
    // time; invalid for anything else or a day the calendar lacks.
    static QDateTime dateFromDottedString(const QString &text);

    // Also answers the derived keys "localizedTitle", "dateString", "hasLink" and "completeLink".
    QVariant valueForUndefinedKey(const QString &key) const override;
};
