// The slide show's picture area: the first medium stands in place at once, a change slides, a
// second change during a slide cuts it short, a slide runs to its end, and clicks reach the
// delegate in the order a double click makes them.

#include "editing/media/MediaSlidingImageView.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaURL.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray pngOfColour(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class MediaSlidingImageViewTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        owner = person(u"Anna"_s);
        red = owner->createNewMediaPicture();
        red->setPictureData(pngOfColour(Qt::red, QSize(40, 20)));
        blue = owner->createNewMediaPicture();
        blue->setPictureData(pngOfColour(Qt::blue, QSize(20, 40)));
        link = owner->createNewMediaURL();
        context().processPendingChanges();
        view.resize(300, 200);
    }
    void TearDown() override
    {
        MediaSlidingImageView::setAnimationsInstant(false);
        DocumentFixture::TearDown();
    }

    Person *owner = nullptr;
    MediaPicture *red = nullptr;
    MediaPicture *blue = nullptr;
    MediaURL *link = nullptr;
    MediaSlidingImageView view;
};

TEST_F(MediaSlidingImageViewTest, TheFirstMediumStandsInPlaceAndTheNextOneSlides)
{
    view.setCurrentMedia(red, owner);
    EXPECT_FALSE(view.isSliding());
    EXPECT_EQ(view.slideProgress(), 1.0);
    EXPECT_EQ(view.currentImage().pixelColor(view.currentImage().rect().center()), QColor(Qt::red));
    // Pictures are thumbnails fitting 500 by 500; other media show their picture.
    EXPECT_EQ(view.currentImage().size(), QSize(500, 250));

    view.setCurrentMedia(blue, owner);
    EXPECT_TRUE(view.isSliding());
    EXPECT_LT(view.slideProgress(), 1.0);
    EXPECT_EQ(view.lastMedia(), red);

    // A second change during the slide shows the new medium in place at once.
    view.setCurrentMedia(link, owner);
    EXPECT_FALSE(view.isSliding());
    EXPECT_EQ(view.slideProgress(), 1.0);
    EXPECT_EQ(view.currentMedia(), link);
    EXPECT_EQ(view.currentImage(), link->picture());

    // The same medium again changes nothing.
    view.setCurrentMedia(link, owner);
    EXPECT_FALSE(view.isSliding());
}

TEST_F(MediaSlidingImageViewTest, ASlideRunsToItsEndAndALaterOneStartsAfresh)
{
    view.setCurrentMedia(red, owner);
    QSignalSpy finished(&view, &MediaSlidingImageView::slideFinished);
    view.setCurrentMedia(blue, owner);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(view.slideProgress(), 1.0);
    EXPECT_FALSE(view.isSliding());

    // Going to no medium slides the old picture out; the next one slides in.
    view.setCurrentMedia(nullptr, owner);
    EXPECT_TRUE(view.isSliding());
    EXPECT_TRUE(view.currentImage().isNull());
    ASSERT_TRUE(finished.wait(5000));
    view.setCurrentMedia(red, owner);
    EXPECT_TRUE(view.isSliding()) << "the last medium is still the blue one";
    EXPECT_EQ(view.lastMedia(), blue);
}

TEST_F(MediaSlidingImageViewTest, AStoppedSlideLetsTheNextMediumStandInPlace)
{
    view.setCurrentMedia(red, owner);
    view.setCurrentMedia(blue, owner);
    view.stopAnimation();
    const double halted = view.slideProgress();
    view.setCurrentMedia(link, owner);
    EXPECT_EQ(view.slideProgress(), 1.0);
    EXPECT_FALSE(view.isSliding());
    EXPECT_LT(halted, 1.0);
}

TEST_F(MediaSlidingImageViewTest, TheInstantSwitchEndsSlidesAtOnce)
{
    MediaSlidingImageView::setAnimationsInstant(true);
    QSignalSpy finished(&view, &MediaSlidingImageView::slideFinished);
    view.setCurrentMedia(red, owner);
    view.setCurrentMedia(blue, owner);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.slideProgress(), 1.0);
    EXPECT_FALSE(view.isSliding());
}

TEST_F(MediaSlidingImageViewTest, ADoubleClickFirstClicksThenDoubleClicks)
{
    QStringList calls;
    view.setDelegate({[&calls] { calls.append(u"click"_s); }, [&calls] { calls.append(u"double"_s); }, {}});
    view.show();
    // A double click arrives as a press, a release and then the double-click press.
    QTest::mouseClick(&view, Qt::LeftButton);
    QTest::mouseDClick(&view, Qt::LeftButton);
    EXPECT_EQ(calls, (QStringList{u"click"_s, u"double"_s}));
    QTest::mouseClick(&view, Qt::RightButton);
    EXPECT_EQ(calls.size(), 2) << "other buttons are no clicks";

    // Without a delegate nothing happens (and nothing crashes).
    MediaSlidingImageView bare;
    bare.show();
    QTest::mouseDClick(&bare, Qt::LeftButton);
}
