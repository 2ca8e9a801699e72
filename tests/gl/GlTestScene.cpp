/*
 * Hosts a view in a shown top-level widget, writes pictures to the screens folder and reduces
 * colours to single integers that a test can compare. The returned host owns the view through Qt's
 * parent relation, so a caller creates the view with new and leaves its deletion to the host.
 */
#include "tests/gl/GlTestScene.h"

#include "tests/support/WidgetTestHelpers.h"

#include <QDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace GlTestScene {

std::unique_ptr<QWidget> showInHost(QWidget *view, QSize size)
{
    auto host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    host->resize(size);
    EXPECT_TRUE(WidgetTest::showAndWaitExposed(host.get()));
    return host;
}

void savePicture(const QImage &image, const QString &name)
{
    const QString folder = WidgetTest::screensDirectory();
    QDir().mkpath(folder);
    // A fatal assertion returns from this function alone; the calling test goes on.
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    ASSERT_TRUE(image.save(folder + u'/' + name + u".png")) << name.toStdString();
}

int colourDistance(QColor a, QColor b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

int luminance(QColor c)
{
    // The weights add up to 1000, so white gives 255 and pure green 255 * 587 / 1000 = 149.
    return (c.red() * 299 + c.green() * 587 + c.blue() * 114) / 1000;
}

} // namespace GlTestScene
