/*
 * Turns the stored texts and dates of a history event into display text, ages and an address to
 * open. Display goes from the stored day.month.year text through one parser and one format kept
 * for the whole process, while ages come from the stored date values instead. A link passes
 * through completion, then through checks on both its stored and its completed form, and is opened
 * later from the event loop. The replaceable opener and the display format are process-wide state
 * shared by all events; the getters themselves change nothing in the event.
 */
#include "model/HistoryEvent.h"

#include "model/HistoryCategory.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QtDebug>

#include <utility>

namespace {

// These strings are the names under which the accessors below ask ManagedObject for stored values,
// so a changed spelling here would read a different key.
const QString startDateStringKey = QStringLiteral("startDateString");
const QString endDateStringKey = QStringLiteral("endDateString");
const QString historyTitleKey = QStringLiteral("title");
const QString linkKey = QStringLiteral("link");
const QString startDateKey = QStringLiteral("startDate");
const QString endDateKey = QStringLiteral("endDate");
const QString dateForSortingKey = QStringLiteral("dateForSorting");
const QString historyCategoryKey = QStringLiteral("historyCategory");
const QString tableName = QStringLiteral("HistoryDatabase");

// Leap days are not counted, so long spans come out slightly high: 100 calendar years hold about
// 36524 days, which gives 100.07 and shows as "100.1".
constexpr double secondsPerYear = 60.0 * 60.0 * 24.0 * 365.0;

// Returns a reference so that setUrlOpener can replace the very object that openHistoryUrl reads.
// It starts empty, which selects the desktop's handler.
HistoryEvent::UrlOpener &historyUrlOpener()
{
    static HistoryEvent::UrlOpener opener;
    return opener;
}

bool openHistoryUrl(const QUrl &url)
{
    const HistoryEvent::UrlOpener &opener = historyUrlOpener();
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

// Made on first use and kept: a later change of the system's format shows after the next launch.
const QString &displayFormat()
{
    static const QString format =
        HistoryEvent::displayFormatFromShortFormat(QLocale().dateFormat(QLocale::ShortFormat));
    return format;
}

// The sign follows the order of the dates, negative when date lies before reference. The 0 for an
// invalid date is what formatAgeDouble later turns into no text.
double yearsSince(const QDateTime &date, const QDateTime &reference)
{
    if (!date.isValid() || !reference.isValid())
        return 0;
    return double(reference.msecsTo(date)) / 1000.0 / secondsPerYear;
}

bool isWebScheme(const QString &scheme)
{
    return scheme.compare(u"http", Qt::CaseInsensitive) == 0 ||
           scheme.compare(u"https", Qt::CaseInsensitive) == 0;
}

bool beginsWithWebScheme(const QString &text)
{
    return text.startsWith(u"http://", Qt::CaseInsensitive) ||
           text.startsWith(u"https://", Qt::CaseInsensitive);
}

// The scheme a link names at its start ("ftp", "javascript", "file"), or empty. A colon followed
// by a digit is a port ("example.org:8080/page"), not a scheme.
QString namedScheme(const QString &link)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const QRegularExpressionMatch match = scheme.match(link);
    return match.hasMatch() ? match.captured(1) : QString();
}

Error refusal(const QString &link, const QString &reason)
{
    // Both arguments go into one arg call, which substitutes in a single pass; with chained calls,
    // a percent sequence inside the link could be taken for a placeholder.
    const QString message =
        QStringLiteral("The history event link “%1” is not opened: %2.").arg(link, reason);
    qWarning().noquote() << "History:" << message;
    return Error{message};
}

} // namespace

QString HistoryEvent::startDateString() const
{
    return stringForKey(startDateStringKey);
}

QString HistoryEvent::endDateString() const
{
    return stringForKey(endDateStringKey);
}

QString HistoryEvent::title() const
{
    return stringForKey(historyTitleKey);
}

QVariant HistoryEvent::link() const
{
    return valueForKey(linkKey);
}

QDateTime HistoryEvent::startDate() const
{
    return dateForKey(startDateKey);
}

QDateTime HistoryEvent::endDate() const
{
    return dateForKey(endDateKey);
}

QDateTime HistoryEvent::dateForSorting() const
{
    return dateForKey(dateForSortingKey);
}

HistoryCategory *HistoryEvent::historyCategory() const
{
    return dynamic_cast<HistoryCategory *>(objectForKey(historyCategoryKey));
}

QString HistoryEvent::localizedTitle() const
{
    const QString key = title();
    return key.isEmpty() ? QString() : localizedString(key, tableName);
}

QString HistoryEvent::displayFormatFromShortFormat(const QString &shortFormat)
{
    QString format;
    for (qsizetype i = 0; i < shortFormat.size();) {
        qsizetype run = 1;
        // A run of y is measured whole before deciding, so "dd.MM.yy" becomes "dd.MM.yyyy" while
        // "yyyy" is copied as a run of four. Testing pairs instead would double the four-digit
        // year.
        if (shortFormat[i] == u'y') {
            while (i + run < shortFormat.size() && shortFormat[i + run] == u'y')
                ++run;
            format += run == 2 ? QStringLiteral("yyyy") : shortFormat.mid(i, run);
        } else {
            format += shortFormat[i];
        }
        i += run;
    }
    return format;
}

QString HistoryEvent::reformattedDateStringFromString(const QString &text)
{
    // The text has to be a real calendar day to be reformatted; "31.2.1900" has the right shape
    // but fails the parser and is shown as stored.
    const QDateTime date = dateFromDottedString(text);
    if (date.isValid())
        return QLocale().toString(date.date(), displayFormat());
    if (text == nowText())
        return localizedString(QStringLiteral("_Common_Now"));
    return text;
}

QString HistoryEvent::dateString() const
{
    const QString start = startDateString();
    const QString end = endDateString();
    // A moment, or an event whose end is not known: the start alone.
    if (start != end && !end.isEmpty())
        return reformattedDateStringFromString(start) + u" - " + reformattedDateStringFromString(end);
    return reformattedDateStringFromString(start);
}

double HistoryEvent::ageAtStartSinceDate(const QDateTime &reference) const
{
    return yearsSince(startDate(), reference);
}

double HistoryEvent::ageAtEndSinceDate(const QDateTime &reference) const
{
    // The text decides before the stored end date is looked at, so an event lasting until now
    // contributes no end age and its age column shows the start alone.
    if (endDateString() == nowText())
        return 0;
    return yearsSince(endDate(), reference);
}

std::optional<QString> HistoryEvent::formatAgeDouble(double years)
{
    // Only an exact 0 gives nothing; 0.04 still shows as "0.0". A negative number keeps its minus
    // sign inside the brackets, so -3.5 becomes "(-3.5)".
    if (years == 0)
        return std::nullopt;
    const QString number = QString::number(years, 'f', 1);
    return years < 0 ? u'(' + number + u')' : number;
}

std::optional<QString> HistoryEvent::ageSinceDateAsString(const QDateTime &reference) const
{
    const std::optional<QString> start = formatAgeDouble(ageAtStartSinceDate(reference));
    const std::optional<QString> end = formatAgeDouble(ageAtEndSinceDate(reference));
    if (!start && end)
        return QStringLiteral("0 \u2013 ") + *end;
    // The rounded texts are compared, not the numbers: ages of 10.01 and 10.04 both read "10.0"
    // and appear once.
    if (start && end && *start != *end)
        return *start + u" - " + *end;
    return start;
}

bool HistoryEvent::hasLink() const
{
    return !stringForKey(linkKey).isEmpty();
}

QString HistoryEvent::wikiLink() const
{
    return stringForKey(linkKey);
}

std::optional<QString> HistoryEvent::completeLink() const
{
    const QVariant stored = link();
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    QString result = stored.toString();
    if (result.startsWith(u"wiki/")) {
        QString base = UserDefaults::standard().string(articleBaseAddressKey());
        if (base.isEmpty())
            base = articleBaseAddressDefault();
        result.replace(QStringLiteral("wiki/"), base);
    }
    // Tested after the base address has been put in, so a base that brings its own http or https
    // is left alone and one without gets the prefix.
    if (!beginsWithWebScheme(result))
        result.prepend(QStringLiteral("http://"));
    return result;
}

Result<void> HistoryEvent::openInBrowser() const
{
    const std::optional<QString> complete = completeLink();
    if (!complete || !hasLink())
        return refusal(wikiLink(), QStringLiteral("the event has no link"));
    const QString scheme = namedScheme(wikiLink());
    if (!scheme.isEmpty() && !isWebScheme(scheme))
        return refusal(wikiLink(), QStringLiteral("only http and https addresses are opened"));
    // QUrl escapes what an address may not hold (blanks, non-ASCII letters as UTF-8).
    const QUrl url(*complete, QUrl::TolerantMode);
    // This second check covers the completed address, including a base taken from the settings.
    if (!url.isValid() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return refusal(wikiLink(), QStringLiteral("it is not a valid web address"));
    // The URL is copied: the event may be gone by the time the event loop gets here.
    auto open = [url] {
        if (!openHistoryUrl(url))
            qWarning().noquote() << "History: no program opened" << url.toString();
    };
    // With an application object the call returns success before anything opens, so an opener that
    // fails later only leaves a log line. The opener is looked up when the queued call runs, so
    // one set in between is the one used. Without an application there is no loop to wait for and
    // the address opens at once.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(open), Qt::QueuedConnection);
    else
        open();
    return success();
}

HistoryEvent::UrlOpener HistoryEvent::setUrlOpener(UrlOpener opener)
{
    return std::exchange(historyUrlOpener(), std::move(opener));
}

QDateTime HistoryEvent::dateFromDottedString(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch match = dotted.match(text);
    if (!match.hasMatch())
        return {};
    // The captures are day, month, year and QDate takes them reversed: "4.7.1776" becomes
    // QDate(1776, 7, 4). The pattern lets "29.2.1900" through, and the validity test rejects it
    // because 1900 was no leap year.
    const QDate day(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!day.isValid())
        return {};
    // At noon, a shift of a few hours between time zones leaves the calendar day unchanged, which
    // midnight would not.
    return QDateTime(day, QTime(12, 0));
}

// Lets callers that read values by key name get the computed ones too. A missing link answers an
// invalid QVariant, and other keys go on to the base class.
QVariant HistoryEvent::valueForUndefinedKey(const QString &key) const
{
    if (key == u"localizedTitle")
        return localizedTitle();
    if (key == u"dateString")
        return dateString();
    if (key == u"hasLink")
        return hasLink();
    if (key == u"completeLink") {
        const std::optional<QString> complete = completeLink();
        return complete ? QVariant(*complete) : QVariant();
    }
    return ManagedObject::valueForUndefinedKey(key);
}
