/*
 * Supplies the globe's images: a world map taken from the first source that loads, the tiles cut
 * from it, and a star field drawn from a pseudo-random sequence. The functions share no state;
 * tileOf() works on whatever picture the caller passes in.
 */
#include "gl/globe/MapChartPictures.h"

#include "platform/images/Images.h"

#include <QFileInfo>
#include <QPainter>

#include <random>

namespace MapChartPictures {

QString packagedMapPath()
{
    return QStringLiteral("/usr/share/xplanet/images/earth.jpg");
}

QImage physicalMap()
{
    QImage picture = Images::imageNamed(QStringLiteral("PhysicalMap.jpg"));
    if (picture.isNull() && QFileInfo::exists(packagedMapPath()))
        picture = QImage(packagedMapPath());
    // Checked again because the packaged file may exist and still fail to load.
    if (picture.isNull()) {
        picture = QImage(400, 200, QImage::Format_RGB32);
        picture.fill(QColor(24, 58, 112));
    }
    return picture.convertToFormat(QImage::Format_ARGB32);
}

QImage tileOf(const QImage &picture, int row, int column, int subdivision)
{
    const int rows = std::max(1, subdivision / 2);
    // Rounds to the nearest pixel, in 64 bits so that the product cannot overflow. A width of 1000
    // in 3 columns gives the edges 0, 333, 667 and 1000; neighbouring tiles compute their common
    // edge alike, so no gap opens.
    const auto edge = [](int index, int count, int length) {
        return int((qint64(index) * length + count / 2) / count);
    };
    const int left = edge(column, subdivision, picture.width());
    const int right = edge(column + 1, subdivision, picture.width());
    // Row 0 is the bottom strip of the picture.
    const int top = edge(rows - 1 - row, rows, picture.height());
    const int bottom = edge(rows - row, rows, picture.height());
    // Keeps a tile at least one pixel in size when the grid is finer than the picture.
    return picture.copy(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

QImage stars(int size)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    // The fixed seed makes the picture repeatable; adding, removing or reordering draws in the
    // loop changes all later stars.
    std::mt19937 random(1971);
    std::uniform_real_distribution<double> position(0.0, double(size));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int count = size * size / 180;
    for (int i = 0; i < count; ++i) {
        const double x = position(random);
        const double y = position(random);
        // The cube favours dim stars: a draw of 0.5 gives a brightness of about 0.34.
        const double brightness = 0.25 + 0.75 * std::pow(unit(random), 3.0);
        const double radius = unit(random) < 0.06 ? 1.1 : 0.55;
        const double tint = unit(random);
        // Tints below 0.2 weaken red and look bluish, those above 0.8 weaken blue and look
        // yellowish.
        QColor colour = QColor::fromRgbF(float(brightness * (tint < 0.2 ? 0.8 : 1.0)), float(brightness),
                                         float(brightness * (tint > 0.8 ? 0.75 : 1.0)));
        painter.setBrush(colour);
        // Drawn again across the edges, so that the picture repeats without a seam.
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                painter.drawEllipse(QPointF(x + dx * size, y + dy * size), radius, radius);
    }
    return picture;
}

} // namespace MapChartPictures
