#include "model/Ages.h"

#include <cmath>

namespace Ages {

double calendarYears(const QDate &start, const QDate &end)
{
    if (!start.isValid() || !end.isValid())
        return 0.0;
    if (end < start)
        return -calendarYears(end, start);
    int years = end.year() - start.year();
    if (start.addYears(years) > end)
        --years;
    const QDate last = start.addYears(years);
    const qint64 yearLength = last.daysTo(start.addYears(years + 1));
    return years + double(last.daysTo(end)) / double(yearLength);
}

QString oneDecimal(double years)
{
    // The small allowance keeps a fraction that is a whole tenth (0.3) from losing it to its binary
    // form (0.29999…).
    const double tenths = std::floor(std::abs(years) * 10.0 + 1e-9);
    return QString::number(years < 0 && tenths > 0 ? -tenths / 10.0 : tenths / 10.0, 'f', 1);
}

} // namespace Ages
