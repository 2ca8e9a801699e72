#pragma once
// What the GEDCOM reader and writer tell the progress window during a long run. The shell's
// progress window implements it; without one the run shows nothing. Every call repaints at once,
// so callers keep updates sparse.

#include <QString>

class GedcomProgress {
public:
    virtual ~GedcomProgress() = default;

    virtual void setHeadline(const QString &text) = 0;
    virtual void setInformativeText(const QString &text) = 0;
    // The text under the bar.
    virtual void setProgressText(const QString &text) = 0;
    // 0 to 100; -1 shows an indeterminate bar.
    virtual void setProgress(double value) = 0;
    virtual void setIconName(const QString &imageName) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
};
