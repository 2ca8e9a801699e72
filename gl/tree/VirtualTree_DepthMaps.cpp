/*
 * Keeps outlines of subtrees on coarse grids and measures how far two of them overlap. Positions
 * are first turned into rows or cells relative to a root, the record functions keep the extreme
 * value in each, and the compare functions return the largest overlap. Slots nothing has reached
 * hold the marker empty, so arrays must be cleared before they are used for another outline.
 */
#include "gl/tree/VirtualTree_DepthMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A float as an index: -1 for what no index can hold (a distance of 0 gives infinities).
int toIndex(float value)
{
    // Converting a float that an int cannot hold is undefined in C++, so such values are caught
    // first. The record functions refuse the resulting -1.
    if (!std::isfinite(value) || value < -1.0e6f || value > 1.0e6f)
        return -1;
    return int(value);
}

} // namespace

int VirtualTree_DepthMaps::xStartRow(float rootY, float childsDistance)
{
    // The root's own Y is taken off here and added again by xRow(). With a distance of 10 and a
    // root at 20 the start is 390, and the root itself lands on 390 + 2 = 392.
    return toIndex(392.0f - rootY / childsDistance);
}

int VirtualTree_DepthMaps::xRow(int startRow, float y, float childsDistance)
{
    return toIndex(float(startRow) + y / childsDistance);
}

int VirtualTree_DepthMaps::zStart(float rootValue, float distance)
{
    return toIndex(98.0f - rootValue / distance);
}

int VirtualTree_DepthMaps::zCell(int start, float value, float distance)
{
    // Rounding down keeps cells left of the map negative: -0.5 becomes -1 and is refused, where
    // truncation would put it in cell 0.
    return toIndex(std::floor(float(start) + value / distance));
}

bool VirtualTree_DepthMaps::recordX(float *array, int row, float x, bool atRightSide)
{
    if (row < 0 || row >= xRows)
        return false;
    float &slot = array[row];
    if (slot == empty || (atRightSide ? x > slot : x < slot))
        slot = x;
    return true;
}

float VirtualTree_DepthMaps::compareX(const float *left, const float *right)
{
    float overlap = 0.0f;
    for (int row = 0; row < xRows; ++row) {
        // A row reached by only one side says nothing about overlap. With 30 on the left and 10 on
        // the right the overlap is 20; the other way round it is -20, and the result stays 0.
        if (left[row] != empty && right[row] != empty)
            overlap = std::max(overlap, left[row] - right[row]);
    }
    return overlap;
}

bool VirtualTree_DepthMaps::recordZ(float *map, int column, int row, float z, bool atNegativeSide)
{
    if (column < 0 || column >= zSide || row < 0 || row >= zSide)
        return false;
    float &cell = map[row * zSide + column];
    if (cell == empty || (atNegativeSide ? z < cell : z > cell))
        cell = z;
    return true;
}

float VirtualTree_DepthMaps::compareZ(const float *child, const float *previousChildren)
{
    float overlap = 0.0f;
    for (int cell = 0; cell < zCells; ++cell) {
        if (child[cell] != empty && previousChildren[cell] != empty)
            overlap = std::max(overlap, previousChildren[cell] - child[cell]);
    }
    return overlap;
}

void VirtualTree_DepthMaps::clearX(float *array)
{
    std::fill(array, array + xRows, empty);
}

void VirtualTree_DepthMaps::clearZ(float *map)
{
    // The empty map is filled once and then copied for each clearing; the target must hold zCells
    // floats.
    if (!m_defaultZXYMap) {
        m_defaultZXYMap = std::make_unique<float[]>(zCells);
        std::fill(m_defaultZXYMap.get(), m_defaultZXYMap.get() + zCells, empty);
    }
    std::memcpy(map, m_defaultZXYMap.get(), sizeof(float) * zCells);
}

float *VirtualTree_DepthMaps::xArray(std::unique_ptr<float[]> &slot)
{
    if (!slot) {
        slot = std::make_unique<float[]>(xRows);
        clearX(slot.get());
    }
    return slot.get();
}

float *VirtualTree_DepthMaps::zMap(std::unique_ptr<float[]> &slot)
{
    if (!slot) {
        slot = std::make_unique<float[]>(zCells);
        clearZ(slot.get());
    }
    return slot.get();
}
