#pragma once
// The geographic position of an event's place, stored as a genealogist reads it off a map: whole
// degrees, minutes and seconds as texts (the empty text stands for 0) with a south and a west flag.
// Converts to and from signed decimal degrees, gives readable degree-minute-second texts and shows
// the position with the desktop's map handler. Owned by its context; belongs to one event
// (`object`, inverse `coordinate`).

#include "platform/foundation/Result.h"
#include "platform/store/ManagedObject.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QUrl;

class Coordinate final : public ManagedObject {
public:
    // Opens a URL with the desktop's handler; answers false when no handler took it.
    using UrlOpener = std::function<bool(const QUrl &url)>;
    // Shows an error to the user (the caller's window shows it as a sheet).
    using ErrorPresenter = std::function<void(const QString &messageText, const QString &informativeText)>;

    // Splitting signed decimal degrees: the whole degrees, minutes and seconds of |v| (seconds cut
    // off, not rounded), each as decimal text and empty when 0 or when v is not finite.
    static QString degreesFromFloat(double v);
    static QString minutesFromFloat(double v);
    static QString secondsFromFloat(double v);
    static bool negativeFromFloat(double v);

    // Readable texts such as `48° 51' 23" N`; nullopt for exactly 0 and for a value that is not
    // finite.
    static std::optional<QString> userReadableLatitude(float value);
    static std::optional<QString> userReadableLongitude(float value);

    // The leading decimal number of a coordinate text, a comma read as the decimal point, whatever
    // the locale ("12,5abc" gives 12.5); 0 for text that does not begin with a number or does not
    // fit a double. No degree or hemisphere notation is understood.
    static double floatValueForCoordinateString(const QString &text);
    // A bound value as decimal degrees: a number as it is, anything else through its text as above;
    // nil gives 0.
    static double degreesOfValue(const QVariant &value);

    // Stored keys.
    QString latitudeDegrees() const;
    QString latitudeMinutes() const;
    QString latitudeSeconds() const;
    bool latitudeIsSouth() const;
    QString longitudeDegrees() const;
    QString longitudeMinutes() const;
    QString longitudeSeconds() const;
    bool longitudeIsWest() const;
    // The owning event, or nullptr.
    ManagedObject *object() const;

    // Signed decimal degrees joined from the stored texts (only each text's leading whole number
    // counts; empty or other text reads as 0), negative when south or west.
    double latitude() const;
    double longitude() const;

    // Store the split of v through the observed, undoable setters (degrees, minutes, seconds, then
    // the flag). Fail, changing nothing, for a value that is not finite or lies beyond ±90 (±180)
    // degrees, and for a deleted coordinate.
    Result<void> setLatitude(double v);
    Result<void> setLongitude(double v);

    // True when both latitudes and both longitudes, in single precision, differ by strictly less
    // than precision; so a precision of 0 never matches.
    bool equalToCoordinate(const Coordinate &other, float precision) const;

    // Shows the position with the desktop's handler for "geo:" URIs, or, when none takes it, as a
    // map page in the browser. Opening happens on a later turn of the event loop and never waits;
    // when nothing could be opened, showError is called there with the alert texts.
    void showInGoogleEarthWithWindowForErrorMessage(ErrorPresenter showError) const;

    // Replaces the opener behind showInGoogleEarthWithWindowForErrorMessage and answers the one it
    // replaces; nullptr restores the desktop's (QDesktopServices). Tests record the URLs instead.
    static UrlOpener setUrlOpener(UrlOpener opener);

    // Also answers the derived keys "latitude" and "longitude".
    QVariant valueForUndefinedKey(const QString &key) const override;

private:
    Result<void> setSplitValue(double v, double limit, const QString &prefix, const QString &flagKey);
};
