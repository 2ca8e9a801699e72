#pragma once
// The scratch storage of a 3D tree layout run: X depth arrays (one extreme X per generation row)
// with which partners are set apart, and Z depth maps over the (X, Y) plane (one extreme Z per
// cell) with which siblings are set one behind another. Each layout owns one set, allocated on
// first use, so two views can lay out at the same time.

#include <memory>

class VirtualTree_DepthMaps final {
public:
    static constexpr float empty = 1024.0f;
    static constexpr int xRows = 784;
    static constexpr int zSide = 196;
    static constexpr int zCells = zSide * zSide;

    // The row of the root box of a contour (392 for a root whose Y is a whole multiple of the
    // generation distance), truncated toward zero.
    static int xStartRow(float rootY, float childsDistance);
    // The row of a box at that Y, truncated toward zero; -1 when it is no number (a distance of 0).
    static int xRow(int startRow, float y, float childsDistance);
    // The column or row of the root of a Z map (98 on whole multiples), truncated toward zero.
    static int zStart(float rootValue, float distance);
    // A box's column or row, rounded down; -1 when it is no number.
    static int zCell(int start, float value, float distance);

    // Keeps the larger X (right side) or the smaller one; false when the row is outside the array.
    static bool recordX(float *array, int row, float x, bool atRightSide);
    // The largest overlap of the first contour over the second in the rows both reach, never
    // below 0.
    static float compareX(const float *left, const float *right);
    // Keeps the smaller Z (negative side) or the larger one; false outside the map.
    static bool recordZ(float *map, int column, int row, float z, bool atNegativeSide);
    // The largest overlap of the previous children's farthest Z over the child's nearest Z in the
    // cells both reach, never below 0.
    static float compareZ(const float *child, const float *previousChildren);

    // The arrays of the parent phase and of the multiple-marriage phase, and the Z maps.
    float *manX() { return xArray(m_manX); }
    float *womanX() { return xArray(m_womanX); }
    float *multipleMarriageManX() { return xArray(m_multipleMarriageManX); }
    float *multipleMarriageWomanX() { return xArray(m_multipleMarriageWomanX); }
    float *previousChildXY() { return zMap(m_previousChildXY); }
    float *childXY() { return zMap(m_childXY); }
    static void clearX(float *array);
    // One block copy of the empty map.
    void clearZ(float *map);

private:
    static float *xArray(std::unique_ptr<float[]> &slot);
    float *zMap(std::unique_ptr<float[]> &slot);

    std::unique_ptr<float[]> m_manX;
    std::unique_ptr<float[]> m_womanX;
    std::unique_ptr<float[]> m_multipleMarriageManX;
    std::unique_ptr<float[]> m_multipleMarriageWomanX;
    std::unique_ptr<float[]> m_defaultZXYMap;
    std::unique_ptr<float[]> m_previousChildXY;
    std::unique_ptr<float[]> m_childXY;
};
