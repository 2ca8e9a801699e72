/*
 * Tests the page's sides and the scaling, isfinite turning away infinity.
 */
#include "drawing/views/PrintInfo.h"

#include <cmath>

bool PrintInfo::canTile() const
{
    const QSizeF page = imageablePageSize();
    return page.width() > 0 && page.height() > 0 && std::isfinite(scalingFactor) && scalingFactor > 0;
}
