/*
 * Supplies colours from three origins: user settings with a built-in fallback, a fixed table for
 * generations, and a computed grey scale. Setting colours and the generation table are cached when
 * first requested, while greys are computed on each call. The translucent gender colours derive
 * from the cached opaque ones, so one reset has to drop both.
 */
#include "platform/appearance/ColorAdditions.h"

#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/UserDefaults.h"

#include <array>
#include <cstdlib>

namespace {

// The order must match standardColors. The first three values also index the translucent cache, so
// they have to stay in front.
enum ColorSlot { Man, Woman, Child, PaneTabHeader, FunctionsListBackground, SlotCount };

struct StandardColor {
    const char *key;
    float red, green, blue;
};

constexpr StandardColor standardColors[SlotCount] = {
    {"manColor", 0.6f, 0.7f, 1.0f},
    {"womanColor", 1.0f, 0.7f, 0.6f},
    {"childColor", 1.0f, 1.0f, 0.7f},
    {"paneTabHeaderColor", 0.7f, 0.81f, 0.985f},
    {"functionsListBackgroundColor", 0.7f, 0.81f, 0.985f},
};

constexpr float generationColors[17][3] = {
    {1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0.5f, 1}, {0.5f, 1, 1},    {1, 0.5f, 1},    {1, 1, 0.5f},
    {1, 0.1f, 0.1f}, {0.1f, 1, 0.1f}, {0.1f, 0.1f, 1}, {1, 1, 0.1f},    {1, 0.1f, 1},    {0.1f, 1, 1},
    {0.8f, 0.4f, 1}, {0.8f, 1, 0.4f}, {0.4f, 1, 0.8f}, {0.4f, 0.8f, 1}, {1, 0.8f, 0.4f},
};

// An empty optional means that the colour was not requested since the last reset.
struct Caches {
    std::array<std::optional<QColor>, SlotCount> colors;
    std::array<std::optional<QColor>, 3> transparentGenderColors;
    std::optional<std::array<QColor, 17>> generations;
};

Caches &caches()
{
    // A function-local static is built on first use, so no caller depends on the initialization
    // order of globals.
    static Caches instance;
    return instance;
}

QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QColor cachedColor(ColorSlot slot)
{
    std::optional<QColor> &cached = caches().colors[slot];
    if (!cached) {
        const StandardColor &standard = standardColors[slot];
        const QString key = QString::fromLatin1(standard.key);
        // A missing or unreadable setting falls back to the table's colour. The conversion makes
        // the cache hold RGB whatever colour model the setting was stored in.
        cached = ColorAdditions::colorFromUserDefaults(key)
                     .value_or(QColor::fromRgbF(standard.red, standard.green, standard.blue))
                     .toRgb();
    }
    return *cached;
}

QColor cachedTransparentColor(ColorSlot genderSlot)
{
    // Only Man, Woman and Child are valid here: the array has three entries, and a later slot
    // would index past its end.
    std::optional<QColor> &cached = caches().transparentGenderColors[genderSlot];
    if (!cached)
        cached = withAlpha(cachedColor(genderSlot), ColorAdditions::translucentAlpha);
    return *cached;
}

} // namespace

QColor ColorAdditions::manColor()
{
    return cachedColor(Man);
}

QColor ColorAdditions::womanColor()
{
    return cachedColor(Woman);
}

QColor ColorAdditions::childColor()
{
    return cachedColor(Child);
}

QColor ColorAdditions::paneTabHeaderColor()
{
    return cachedColor(PaneTabHeader);
}

QColor ColorAdditions::functionsListBackgroundColor()
{
    return cachedColor(FunctionsListBackground);
}

QColor ColorAdditions::transparentManColor()
{
    return cachedTransparentColor(Man);
}

QColor ColorAdditions::transparentWomanColor()
{
    return cachedTransparentColor(Woman);
}

QColor ColorAdditions::transparentChildColor()
{
    return cachedTransparentColor(Child);
}

// The level wraps around the table: 17 takes entry 0 again, and -20 leaves the remainder -3 and so
// takes entry 3. Since the remainder is formed before std::abs, even the smallest int gives a
// valid index.
QColor ColorAdditions::colorForHierarchicalLevel(int level)
{
    std::optional<std::array<QColor, 17>> &table = caches().generations;
    if (!table) {
        table.emplace();
        for (size_t i = 0; i < table->size(); ++i)
            (*table)[i] =
                QColor::fromRgbF(generationColors[i][0], generationColors[i][1], generationColors[i][2]);
    }
    // The absolute value first: level -3 takes entry 3, as level 3 does.
    return (*table)[size_t(std::abs(level % 17))];
}

QColor ColorAdditions::transparentColorForHierarchicalLevel(int level)
{
    return withAlpha(colorForHierarchicalLevel(level), translucentAlpha);
}

QColor ColorAdditions::grayscaleColorForHierarchicalLevel(int level)
{
    const double g = (level - 1) / 10.0;
    // Level 3 gives g = 0.2 and white 0.8. Level 0 gives -0.1 and is held at 1.0; level 6 gives
    // 0.5 and is held at 0.6.
    const double white = g < 0 ? 1.0 : g > 0.4 ? 0.6 : 1.0 - g;
    return QColor::fromRgbF(float(white), float(white), float(white));
}

QColor ColorAdditions::transparentGrayscaleColorForHierarchicalLevel(int level)
{
    return withAlpha(grayscaleColorForHierarchicalLevel(level), translucentAlpha);
}

QColor ColorAdditions::blendedColorWithFraction(const QColor &color, double fraction, const QColor &ofColor)
{
    // Both colours are brought to RGB first, so that the components mixed below mean the same on
    // either side.
    const QColor a = color.toRgb();
    const QColor b = ofColor.toRgb();
    // From 0.6 to 1.0 with a fraction of 0.25 gives 0.7; fraction 0 keeps the first colour and 1
    // gives the second.
    const auto mix = [fraction](float from, float to) { return float(from + (to - from) * fraction); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

void ColorAdditions::resetColorCache()
{
    // Replaces all caches at once; translucent colours left behind would still show the old opaque
    // ones.
    caches() = Caches();
}

std::optional<QColor> ColorAdditions::colorFromUserDefaults(const QString &key)
{
    return colorFromArchivedData(UserDefaults::standard().data(key));
}

std::optional<QColor> ColorAdditions::colorFromArchivedData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const Result<QVariant> value =
        KeyedUnarchiver::unarchiveObjectWithData(data, {QStringLiteral("NSColor")});
    // The exact type is compared because QVariant would also convert, for example, a string to a
    // colour. An archived colour that is itself invalid counts as unreadable too.
    if (!value || value->metaType() != QMetaType::fromType<QColor>() || !value->value<QColor>().isValid())
        return std::nullopt;
    return value->value<QColor>();
}

QColor ColorAdditions::standardColorForKey(const QString &key)
{
    // Searches the same table that cachedColor() falls back on, so both give the same default for
    // a key.
    for (const StandardColor &standard : standardColors) {
        if (key == QLatin1String(standard.key))
            return QColor::fromRgbF(standard.red, standard.green, standard.blue);
    }
    return {};
}
