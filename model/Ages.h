#pragma once
// Ages as people count them: the birthdays reached, and the part of the year since the last one.
// The 365-day years elsewhere in the model decide liveness and order; these are what is shown.

#include <QDate>
#include <QString>

namespace Ages {

// Whole years from start to end whose anniversary end has reached, plus the fraction of the
// current year (days since the last anniversary over the days between it and the next). One born on
// 29 February has the anniversary on 28 February in other years. Negative when end lies before
// start; 0 for an invalid date.
double calendarYears(const QDate &start, const QDate &end);

// The years with one decimal, cut off instead of rounded: a birthday not yet reached never shows
// as reached (79.96 is "79.9").
QString oneDecimal(double years);

} // namespace Ages
