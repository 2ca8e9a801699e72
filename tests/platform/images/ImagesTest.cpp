/*
 * Checks image lookup by name and plain scaling against files written to a temporary resource
 * directory. Setup writes the files, points the resource lookup at that directory and clears the
 * image cache; teardown undoes the last two. The two-colour drawing lets single pixels show
 * whether an image was placed, sized and stretched correctly.
 */
#include "platform/images/Images.h"
#include "platform/foundation/Resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 16 by 8 SVG: left half red, right half blue.
const char *const kTwoHalves =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="8" viewBox="0 0 16 8">
<rect x="0" y="0" width="8" height="8" fill="#ff0000"/><rect x="8" y="0" width="8" height="8" fill="#0000ff"/></svg>)";

class ImagesTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("images"));
        write(QStringLiteral("images/Halves.svg"), kTwoHalves);
        QImage photo(4, 2, QImage::Format_RGB32);
        photo.fill(Qt::green);
        ASSERT_TRUE(photo.save(m_dir.filePath(QStringLiteral("images/Photo.png"))));
        // An unfinished tag, so the file exists but cannot be parsed; the lookup must then give a
        // null image.
        write(QStringLiteral("images/Broken.svg"), "<svg");
        Resources::setResourceDirectory(m_dir.path());
        Images::clearCache();
    }
    void TearDown() override
    {
        // The resource directory and the cache outlive the fixture, so both are reset before
        // another test can see images from a deleted directory.
        Resources::setResourceDirectory({});
        Images::clearCache();
    }
    void write(const QString &name, const char *text)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_dir;
};

TEST_F(ImagesTest, PngNameIsServedFromTheSvgAtItsOwnSize)
{
    const QImage image = Images::imageNamed(QStringLiteral("Halves.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(16, 8));
    EXPECT_EQ(image.pixelColor(2, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(13, 4), QColor(Qt::blue));
}

TEST_F(ImagesTest, SvgIsDrawnSharpAtTheAskedSize)
{
    const QImage image = Images::imageNamed(QStringLiteral("Halves.png"), QSize(64, 32));
    ASSERT_EQ(image.size(), QSize(64, 32));
    // The drawing grows fourfold, moving the colour edge from x = 8 to x = 32. Pixels 30 and 34
    // lie close to that edge, where smoothly enlarging a 16 by 8 raster could blend red and blue.
    EXPECT_EQ(image.pixelColor(30, 16), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(34, 16), QColor(Qt::blue));
}

TEST_F(ImagesTest, RasterFilesAndMissingOrBrokenImages)
{
    EXPECT_EQ(Images::imageNamed(QStringLiteral("Photo.png")).size(), QSize(4, 2));
    EXPECT_TRUE(Images::imageNamed(QStringLiteral("Missing.png")).isNull());
    EXPECT_TRUE(Images::imageNamed(QStringLiteral("Broken.png")).isNull());
    EXPECT_TRUE(Images::imageNamed(QString()).isNull());
}

TEST_F(ImagesTest, ScaledImageStretchesTheWholeImage)
{
    const QImage source = Images::imageNamed(QStringLiteral("Halves.png"));
    const QImage scaled = Images::scaledImageWithSize(source, QSize(4, 20));
    ASSERT_EQ(scaled.size(), QSize(4, 20));
    // Proportions are not kept: 16 by 8 becomes 4 by 20. Column 0 covers source columns 0 to 3,
    // all red, and column 3 covers 12 to 15, all blue.
    EXPECT_EQ(scaled.pixelColor(0, 19), QColor(Qt::red));
    EXPECT_EQ(scaled.pixelColor(3, 0), QColor(Qt::blue));
    EXPECT_TRUE(Images::scaledImageWithSize(source, QSize(0, 5)).isNull());
    EXPECT_TRUE(Images::scaledImageWithSize(QImage(), QSize(5, 5)).isNull());
}

} // namespace
