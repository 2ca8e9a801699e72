#pragma once
// The pictures of the globe: the equirectangular world map (north up, longitude −180 at the left
// edge), cut into tiles, and the star background.
//
// The map is the resource "PhysicalMap.jpg" when the program has one, else NASA's Visible Earth
// picture that the Debian package xplanet-images installs (not copyrighted; credit NASA), else a
// plain ocean-blue picture, so that the globe shows in any case. The stars are drawn here.

#include <QImage>
#include <QString>

namespace MapChartPictures {

// Where the packaged map picture lies.
QString packagedMapPath();
QImage physicalMap();

// Tile (row, column) of the picture cut into `subdivision` columns and subdivision / 2 rows, row 0
// the southernmost: the tiles' edges are rounded to whole pixels, so together they cover the
// picture exactly once.
QImage tileOf(const QImage &picture, int row, int column, int subdivision);

// A square picture of scattered white and tinted stars of several sizes on black, the same every
// time; it repeats seamlessly.
QImage stars(int size = 256);

} // namespace MapChartPictures
