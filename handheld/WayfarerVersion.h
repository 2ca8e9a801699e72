#pragma once
// The companion application's version as its info reply gives it, "major.minor": the integer
// values of the parts before and after the full stop. A version without a full stop is a major
// version alone (minor 0); a part that is no number counts as 0.

#include <QString>

struct WayfarerVersion {
    int majorVersion = 0;
    int minorVersion = 0;

    static WayfarerVersion fromString(const QString &version)
    {
        const qsizetype dot = version.indexOf(QLatin1Char('.'));
        return {version.left(dot < 0 ? version.size() : dot).toInt(),
                dot < 0 ? 0 : version.mid(dot + 1).toInt()};
    }
};
