#pragma once
// Finds the pin an event's place joins without comparing it with every pin: pins are filed in
// square cells a little larger than the grouping precision, so a pin within the precision lies in
// the place's cell or one of its eight neighbours. Among the matching pins it answers the one that
// comes first in the view's pin order (each pin's order number; a pin moved to the end of the
// order gets a new, larger number through reorder). A pin matches when both its latitude and its
// longitude differ from the place's by strictly less than the precision, in single precision, as
// two coordinates are compared.
//
// The grid only points at pins; their owner keeps them alive while they are filed.

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

template <class Pin> class MapChartPinGrid final {
public:
    explicit MapChartPinGrid(float precision = 1.0f) { clear(precision); }

    // Empties the grid for a new precision.
    void clear(float precision)
    {
        m_cells.clear();
        m_precision = precision;
        // Wider than the precision by more than a float's rounding over ±360 degrees, so that a match
        // is never two cells away.
        m_cellSize = double(precision) + 1e-4;
    }
    float precision() const { return m_precision; }

    void insert(Pin *pin, float latitude, float longitude, std::uint64_t order)
    {
        m_cells[keyOf(latitude, longitude)].push_back({pin, latitude, longitude, order});
    }

    // Gives a filed pin a new order number (the pin filed at that place).
    void reorder(Pin *pin, float latitude, float longitude, std::uint64_t order)
    {
        auto found = m_cells.find(keyOf(latitude, longitude));
        if (found == m_cells.end())
            return;
        for (Entry &entry : *found)
            if (entry.pin == pin)
                entry.order = order;
    }

    // The first matching pin in pin order, or nullptr.
    Pin *find(float latitude, float longitude) const
    {
        const std::int64_t row = cell(latitude);
        const std::int64_t column = cell(longitude);
        const Entry *best = nullptr;
        for (std::int64_t r = row - 1; r <= row + 1; ++r) {
            for (std::int64_t c = column - 1; c <= column + 1; ++c) {
                const auto found = m_cells.constFind(key(r, c));
                if (found == m_cells.constEnd())
                    continue;
                for (const Entry &entry : *found)
                    if ((!best || entry.order < best->order) && matches(entry, latitude, longitude))
                        best = &entry;
            }
        }
        return best ? best->pin : nullptr;
    }

private:
    struct Entry {
        Pin *pin;
        float latitude;
        float longitude;
        std::uint64_t order;
    };

    bool matches(const Entry &pin, float latitude, float longitude) const
    {
        const float p = m_precision;
        return latitude - p < pin.latitude && latitude + p > pin.latitude && longitude - p < pin.longitude &&
               longitude + p > pin.longitude;
    }
    std::int64_t cell(float degrees) const
    {
        const double index = std::floor(double(degrees) / m_cellSize);
        // Values that are not finite or far out of range share the outermost cells.
        constexpr double limit = double(std::numeric_limits<std::int32_t>::max() - 2);
        return std::isfinite(index) ? std::int64_t(std::clamp(index, -limit, limit)) : 0;
    }
    static std::uint64_t key(std::int64_t row, std::int64_t column)
    {
        return (std::uint64_t(std::uint32_t(std::int32_t(row))) << 32) | std::uint32_t(std::int32_t(column));
    }
    std::uint64_t keyOf(float latitude, float longitude) const
    {
        return key(cell(latitude), cell(longitude));
    }

    QHash<std::uint64_t, std::vector<Entry>> m_cells;
    float m_precision = 1.0f;
    double m_cellSize = 1.0;
};
