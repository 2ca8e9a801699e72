#pragma once
// The colours the user chooses (men, women, children, title bars, the sidebar), read from the
// user settings once and cached, their translucent variants (alpha 0.7), and the colours and greys
// of generation levels in charts. The colours preference pane calls resetColorCache() after it
// stored new colours, so that later drawing reads the settings again.
//
// A stored colour that cannot be read back (missing or damaged) yields the launch default of its
// key. Main thread only; the caches are not locked.

#include <QColor>
#include <QString>

#include <optional>

class QByteArray;

class ColorAdditions final {
public:
    ColorAdditions() = delete;

    static QColor manColor();
    static QColor womanColor();
    static QColor childColor();
    static QColor paneTabHeaderColor();
    static QColor functionsListBackgroundColor();

    // The cached gender colour of the moment with alpha 0.7, kept until the next reset.
    static QColor transparentManColor();
    static QColor transparentWomanColor();
    static QColor transparentChildColor();

    // One of 17 colours, cycling: |level| modulo 17.
    // Black with the alpha (0 to 1): the shades drawn over bars and buttons.
    static QColor black(double alpha) { return QColor::fromRgbF(0, 0, 0, float(alpha)); }

    static QColor colorForHierarchicalLevel(int level);
    static QColor transparentColorForHierarchicalLevel(int level);
    // White up to level 1, then 0.1 darker per level down to grey 0.6 from level 5 on.
    static QColor grayscaleColorForHierarchicalLevel(int level);
    static QColor transparentGrayscaleColorForHierarchicalLevel(int level);

    // The colour moved the fraction (0 to 1) of the way towards the other, each component and the
    // alpha on their own, as tints towards white or black are made.
    static QColor blendedColorWithFraction(const QColor &color, double fraction, const QColor &ofColor);

    // Forgets every cached colour; the next request of each reads the settings again.
    static void resetColorCache();

    // The colour archived in the user setting (a keyed archive of "NSColor"); empty when the key
    // holds nothing or nothing readable as a colour.
    static std::optional<QColor> colorFromUserDefaults(const QString &key);
    // The colour in a keyed archive; empty for anything else.
    static std::optional<QColor> colorFromArchivedData(const QByteArray &data);
    // The value start-up writes for one of the five colour keys; invalid for any other key.
    static QColor standardColorForKey(const QString &key);

    static constexpr float translucentAlpha = 0.7f;
};
