// Media items: stored bytes, decoded pictures, fitted and region thumbnails, descriptions, editor
// panes and writing media out.

#include "model/Family.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/images/Images.h"
#include "platform/store/ObjectModel.h"
#include "tests/model/ModelFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Cells of 10 by 10 pixels whose colour names their column and row counted from the top:
// red = 20 * column, green = 20 * row.
QImage grid(int columns, int rows)
{
    QImage image(columns * 10, rows * 10, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Integer division puts ten neighbouring pixels into one cell, so pixel (15, 10) belongs
        // to column 1, row 1 and gets red 20, green 20. Colour components end at 255, so column
        // and row indexes may go up to 12; the largest grid here, 10 by 10, reaches 180.
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(20 * (x / 10), 20 * (y / 10), 90));
    }
    return image;
}

// The colour grid() paints into a cell, opaque and with the same fixed blue of 90. Both formulas
// must change together, because the tests compare these colours exactly.
QColor cell(int column, int row)
{
    return QColor(20 * column, 20 * row, 90);
}

// The colour at the centre of an image.
QColor centre(const QImage &image)
{
    // With even sides there is no middle pixel, and the one right of and below the middle is
    // taken: a 30 by 20 image is read at (15, 10).
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// A one-page PDF of 200 by 100 points filled with one colour.
QByteArray onePagePdf(const QString &path, const QColor &fill)
{
    {
        // The inner block matters: leaving it destroys the painter first and the writer second,
        // which completes the PDF on disk. Reading the file while they are alive could return a
        // truncated document.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // At 72 dots per inch one painter unit equals one point, so with zero margins the 200 by
        // 100 rectangle covers the whole page. The page layout and resolution are set before the
        // painter starts on the writer.
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 200, 100), fill);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Each test gets a fresh fixture, so media, persons and files made in one test are not seen by
// another.
class MediaItemsTest : public ModelFixture {
protected:
    template <typename T> T *newMedia(const char *entity)
    {
        // The object is inserted by entity name and then checked against the C++ class the test
        // wants; BaseMedia serves for tests that loop over several kinds. The check is EXPECT
        // because ASSERT can't be used in a function that returns a value.
        auto *media = dynamic_cast<T *>(insert(QString::fromUtf8(entity)));
        EXPECT_NE(media, nullptr) << entity;
        return media;
    }
    MediaPicture *pictureOf(const QByteArray &bytes)
    {
        MediaPicture *picture = newMedia<MediaPicture>("MediaPicture");
        picture->setPictureData(bytes);
        return picture;
    }

    // The directory and everything written into it disappear with the fixture, so tests can choose
    // plain file names without cleaning up.
    QTemporaryDir m_files;
};

// Runs one life cycle per kind: no bytes, first bytes, replaced bytes, removed bytes, bytes again.
// The steps build on each other, since the data object found after the first write is compared
// with what the later writes leave behind.
TEST_F(MediaItemsTest, BytesLiveInADataObjectThatComesAndGoes)
{
    struct Row {
        const char *entity;
        const char *bytesKey;
        const char *dataEntity;
    };
    const Row rows[] = {
        {"MediaPicture", "pictureData", "MediaPictureData"},
        {"MediaAudio", "audioData", "MediaAudioData"},
        {"MediaVideo", "videoData", "MediaVideoData"},
    };
    for (const Row &row : rows) {
        auto *media = newMedia<BaseMedia>(row.entity);
        const QString key = QString::fromUtf8(row.bytesKey);
        EXPECT_TRUE(media->isEmpty()) << row.entity;
        EXPECT_FALSE(media->valueForKey(key).isValid()) << row.entity;

        ASSERT_TRUE(media->setValueForKey(key, QByteArray("first")).ok()) << row.entity;
        // The pointer is kept to tell reuse from replacement: the second write must leave this
        // object in place, while a write after removal must bring a different one.
        ManagedObject *first = media->objectForKey(u"data"_s);
        ASSERT_NE(first, nullptr) << row.entity;
        EXPECT_EQ(first->entity()->name(), QString::fromUtf8(row.dataEntity));
        EXPECT_EQ(media->valueForKey(key).toByteArray(), QByteArray("first"));
        // An empty title does not make a medium with bytes empty.
        EXPECT_FALSE(media->isEmpty()) << row.entity;

        ASSERT_TRUE(media->setValueForKey(key, QByteArray("second")).ok());
        EXPECT_EQ(media->objectForKey(u"data"_s), first) << "new bytes go into the same data object";

        // An invalid variant stands for "no value". Setting it deletes the data object as well as
        // clearing the relationship, and with no title left the medium counts as empty again.
        ASSERT_TRUE(media->setValueForKey(key, QVariant()).ok());
        EXPECT_TRUE(first->isDeleted()) << row.entity;
        EXPECT_EQ(media->objectForKey(u"data"_s), nullptr);
        EXPECT_TRUE(media->isEmpty()) << row.entity;

        ASSERT_TRUE(media->setValueForKey(key, QByteArray("again")).ok());
        ManagedObject *again = media->objectForKey(u"data"_s);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(again, first);
        EXPECT_FALSE(media->isEmpty());
    }
}

TEST_F(MediaItemsTest, PictureDecodesEachStoredForm)
{
    const QImage image = grid(3, 2);
    struct Row {
        const char *what;
        QByteArray bytes;
        QSize size;
    };
    // The order of the rows counts: the checks after the loop pick the PNG as rows[0] and the PDF
    // as rows[5]. The loop compares sizes alone, because JPEG is lossy and its pixels would not
    // match exactly.
    const Row rows[] = {
        {"PNG", encoded(image, "png"), QSize(30, 20)},
        {"JPEG", encoded(image, "jpeg"), QSize(30, 20)},
        {"TIFF", encoded(image, "tiff"), QSize(30, 20)},
        {"BMP", encoded(image, "bmp"), QSize(30, 20)},
        {"an archived image", KeyedArchiver::archivedDataWithRootObject(QVariant(encoded(image, "png"))),
         QSize(30, 20)},
        {"a PDF page at one pixel per point", onePagePdf(m_files.filePath(u"page.pdf"_s), Qt::blue),
         QSize(200, 100)},
        {"bytes of no picture", QByteArray("plain text, no picture"), QSize(0, 0)},
    };
    // Undecodable bytes give a null image, whose size is 0 by 0. That differs from a default
    // QSize, which is -1 by -1, so the last row spells the zeros out. The icon keeps the full size
    // of the picture.
    for (const Row &row : rows) {
        MediaPicture *picture = pictureOf(row.bytes);
        const QImage decoded = picture->picture();
        EXPECT_EQ(decoded.size(), row.size) << row.what;
        EXPECT_EQ(picture->icon().size(), row.size) << row.what;
    }
    EXPECT_TRUE(newMedia<MediaPicture>("MediaPicture")->picture().isNull());

    MediaPicture *pdf = pictureOf(rows[5].bytes);
    EXPECT_TRUE(pdf->isPDF());
    EXPECT_EQ(centre(pdf->picture()), QColor(Qt::blue));
    // The decoded PNG is 30 by 20, so its centre pixel (15, 10) lies in column 1, row 1.
    EXPECT_EQ(centre(pictureOf(rows[0].bytes)->picture()), cell(1, 1));
}

TEST_F(MediaItemsTest, FittedThumbnailTouchesTheRequestedBox)
{
    struct Row {
        QSize picture;
        QSizeF requested;
        QSize expected; // empty: no thumbnail
    };
    // The smaller of the two side ratios scales both sides. For 300 by 100 in a 100 by 100 box the
    // ratios are 1/3 and 1, giving 100 by 33; for 10 by 20 they are 10 and 5, giving 50 by 100. A
    // box without width yields no thumbnail.
    const Row rows[] = {
        {QSize(300, 100), QSizeF(100, 100), QSize(100, 33)}, // 33.33 rounded
        {QSize(100, 300), QSizeF(100, 100), QSize(33, 100)},
        {QSize(10, 20), QSizeF(100, 100), QSize(50, 100)}, // small pictures grow
        {QSize(200, 100), QSizeF(50, 25), QSize(50, 25)},
        {QSize(200, 100), QSizeF(0, 25), QSize()},
    };
    for (const Row &row : rows) {
        QImage image(row.picture, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QImage thumbnail = pictureOf(encoded(image, "png"))->thumbnailFittingInSize(row.requested);
        // An empty expectation is turned into 0 by 0 because a null image reports that size, while
        // QSize() holds -1 by -1.
        EXPECT_EQ(thumbnail.size(), row.expected.isEmpty() ? QSize(0, 0) : row.expected)
            << row.picture.width() << "x" << row.picture.height();
        if (!row.expected.isEmpty()) {
            EXPECT_EQ(centre(thumbnail), QColor(Qt::red));
        }
    }
    EXPECT_TRUE(newMedia<MediaPicture>("MediaPicture")->thumbnailFittingInSize(QSizeF(64, 64)).isNull());

    // Transparent pixels are copied as they are, not drawn over anything.
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage thumbnail = pictureOf(encoded(clear, "png"))->thumbnailFittingInSize(QSizeF(20, 20));
    EXPECT_EQ(thumbnail.pixelColor(10, 10).alpha(), 0);
}

TEST_F(MediaItemsTest, RegionThumbnailShowsTheAssignedPartCountedFromTheLowerLeft)
{
    // 10 by 10 cells of 10 pixels: the middle fifth is cell (4..5, 4..5), the lower-left quarter
    // holds the cells of columns 0..4 and rows 5..9 counted from the top.
    MediaPicture *picture = pictureOf(encoded(grid(10, 10), "png"));
    Person *anna = newPerson();
    Person *bert = newPerson();
    MediaRelation *annaLink = anna->addMedia(picture);
    ASSERT_NE(annaLink, nullptr);
    ASSERT_NE(bert->addMedia(picture), nullptr);

    const QImage plain = picture->thumbnailFittingInSize(QSizeF(50, 50));
    // Anna is related to the picture but has no region yet, and the person in the next check has
    // no relation at all. Both must fall back to the plain thumbnail, so this has to run before
    // the region is created.
    EXPECT_EQ(picture->thumbnailFittingInSizeForMediaContainer(QSizeF(50, 50), anna), plain)
        << "no assignment yet";
    EXPECT_EQ(picture->thumbnailFittingInSizeForMediaContainer(QSizeF(50, 50), newPerson()), plain)
        << "no relation";

    // A new assignment starts with the middle fifth, pixels 40 to 60 in both directions. Enlarged
    // 2.5 times to 50 by 50, thumbnail pixel 12 comes from about 44.8, in cell 4, and pixel 37
    // from about 54.8, in cell 5.
    auto *region = dynamic_cast<MediaRelationAssignmentPicture *>(annaLink->createMediaRelationAssignment());
    ASSERT_NE(region, nullptr);
    const QImage middle = picture->thumbnailFittingInSizeForMediaContainer(QSizeF(50, 50), anna);
    ASSERT_EQ(middle.size(), QSize(50, 50));
    EXPECT_EQ(middle.pixelColor(12, 12), cell(4, 4));
    EXPECT_EQ(middle.pixelColor(37, 37), cell(5, 5));

    // The rectangle is given in fractions of the picture with y growing upwards, so this one
    // covers rows 50 to 100 from the top. It is 50 pixels wide and needs no scaling: thumbnail
    // pixel (2, 2) is picture pixel (2, 52), in cell (0, 5).
    region->setRect(QRectF(0, 0, 0.5, 0.5));
    const QImage lowerLeft = picture->thumbnailFittingInSizeForMediaContainer(QSizeF(50, 50), anna);
    ASSERT_EQ(lowerLeft.size(), QSize(50, 50));
    EXPECT_EQ(lowerLeft.pixelColor(2, 2), cell(0, 5));
    EXPECT_EQ(lowerLeft.pixelColor(47, 47), cell(4, 9));

    // The strip spans x 70 to 90 and, counted from the top, y 80 to 90. Its 20 by 10 pixels double
    // to 40 by 20 in the square box, and thumbnail pixel (5, 10) comes from about (72, 85), in
    // cell (7, 8).
    region->setRect(QRectF(0.7, 0.1, 0.2, 0.1)); // a wide strip keeps its proportions
    const QImage strip = picture->thumbnailFittingInSizeForMediaContainer(QSizeF(40, 40), anna);
    EXPECT_EQ(strip.size(), QSize(40, 20));
    EXPECT_EQ(strip.pixelColor(5, 10), cell(7, 8));

    // The container's best image is its own region; the other container sees the whole picture.
    EXPECT_EQ(anna->bestImageWithSize(QSizeF(40, 40)), strip);
    EXPECT_EQ(bert->bestImageWithSize(QSizeF(50, 50)), plain);
}

TEST_F(MediaItemsTest, RegionWithoutAreaGivesThePlainThumbnail)
{
    MediaPicture *picture = pictureOf(encoded(grid(4, 4), "png"));
    Person *person = newPerson();
    auto *region = dynamic_cast<MediaRelationAssignmentPicture *>(
        person->addMedia(picture)->createMediaRelationAssignment());
    ASSERT_NE(region, nullptr);
    const QImage plain = picture->thumbnailFittingInSize(QSizeF(32, 32));
    // The first two rectangles lack width or height. The third has a width above zero, but 0.001
    // of 40 pixels is 0.04 pixel, too little to cut out, so it is treated the same way.
    for (const QRectF &rect :
         {QRectF(0.5, 0.5, 0, 0.3), QRectF(0.5, 0.5, 0.3, 0), QRectF(0.1, 0.1, 0.001, 0.5)}) {
        region->setRect(rect);
        EXPECT_EQ(picture->thumbnailFittingInSizeForMediaContainer(QSizeF(32, 32), person), plain)
            << rect.width() << "x" << rect.height();
    }
}

TEST_F(MediaItemsTest, DescriptionsNameTitleAndContainers)
{
    MediaPicture *baptism = newMedia<MediaPicture>("MediaPicture");
    baptism->setTitle(u"Baptism"_s);
    EXPECT_EQ(baptism->objectDescription(), u"Baptism"_s) << "no separator dangles without containers";
    EXPECT_EQ(newMedia<MediaPicture>("MediaPicture")->objectDescription(), u""_s);

    Person *anna = newPerson();
    anna->setFirstName(u"Anna"_s);
    anna->setLastName(u"Berg"_s);
    anna->addMedia(baptism);
    // Checked while Anna is the sole container, because a second one would make the text depend on
    // the order of the relations. The key-value path must give the same text as the direct call.
    EXPECT_EQ(baptism->objectDescription(), u"Baptism - Person Anna Berg"_s);
    EXPECT_EQ(baptism->valueForKey(u"objectDescription"_s).toString(), u"Baptism - Person Anna Berg"_s);

    Person *carl = newPerson();
    carl->setFirstName(u"Carl"_s);
    carl->addMedia(baptism);
    // Containers are joined by a comma in no fixed order, so both sequences are accepted. Carl has
    // no last name, and his entry must not end in a stray space.
    const QString both = baptism->objectDescriptionsForAllRelatedMediaContainers();
    EXPECT_TRUE(both == u"Person Anna Berg, Person Carl"_s || both == u"Person Carl, Person Anna Berg"_s)
        << both.toStdString();

    MediaPicture *untitled = newMedia<MediaPicture>("MediaPicture");
    anna->addMedia(untitled);
    EXPECT_EQ(untitled->objectDescription(), u"Person Anna Berg"_s);

    struct Row {
        const char *entity;
        const char *alone;
        const char *expected;
    };
    // Unlike pictures, these kinds put a word for the kind before the title, with or without a
    // container.
    for (const Row &row : {Row{"MediaAudio", "Sound Hymn", "Sound Hymn - Person Anna Berg"},
                           Row{"MediaVideo", "Video Hymn", "Video Hymn - Person Anna Berg"},
                           Row{"MediaURL", "Link Hymn", "Link Hymn - Person Anna Berg"}}) {
        auto *media = newMedia<BaseMedia>(row.entity);
        media->setTitle(u"Hymn"_s);
        EXPECT_EQ(media->objectDescription(), QString::fromUtf8(row.alone));
        anna->addMedia(media);
        EXPECT_EQ(media->objectDescription(), QString::fromUtf8(row.expected));
    }
}

TEST_F(MediaItemsTest, EachKindAnswersItsIconPaneAndFileName)
{
    struct Row {
        const char *entity;
        const char *objectIcon;
        const char *pane;
        std::optional<QString> fileName; // for the base name "Ahnen"
        std::optional<QString> assignmentEntity;
    };
    // A picture's file name ends in png whatever its stored form, whereas sounds and videos take
    // their stored suffix with its case unchanged. A web link has no file and so no name. Pictures
    // alone name an assignment entity, the one that holds a region.
    const Row rows[] = {
        {"MediaPicture", "Media.png", "EditMediaPicturePane", u"Ahnen.png"_s,
         u"MediaRelationAssignmentPicture"_s},
        {"MediaAudio", "MediaAddAudioIcon.png", "EditMediaAudioPane", u"Ahnen.MP3"_s, std::nullopt},
        {"MediaVideo", "MediaAddVideoIcon.png", "EditMediaVideoPane", u"Ahnen.MP3"_s, std::nullopt},
        {"MediaURL", "MediaAddURLIcon.png", "EditMediaURLPane", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        auto *media = newMedia<BaseMedia>(row.entity);
        // Not every kind needs to have a suffix attribute, so the model is asked before the value
        // is set.
        if (media->entity()->property(u"suffix"_s)) {
            ASSERT_TRUE(media->setValueForKey(u"suffix"_s, u"MP3"_s).ok());
        }
        const QImage icon = media->objectIcon();
        // Two null images compare equal, so without this check a missing icon resource would let
        // the comparison below pass.
        EXPECT_FALSE(icon.isNull()) << row.entity;
        EXPECT_EQ(icon, Images::imageNamed(QString::fromUtf8(row.objectIcon))) << row.entity;
        const std::shared_ptr<FunctionPaneDescription> pane = media->objectEditFunctionPaneDescription();
        ASSERT_TRUE(pane) << row.entity;
        EXPECT_EQ(pane->functionPaneName(), QString::fromUtf8(row.pane));
        EXPECT_EQ(pane->managedObjectContext(), &context());
        // The pane receives the medium itself through its attributes, so the value is unwrapped
        // from the variant and compared by identity.
        EXPECT_EQ(KeyValueCoding::fromVariant(pane->localFunctionPaneAttributes().value(u"mediaObject"_s)),
                  media);
        EXPECT_EQ(media->fileNameForName(u"Ahnen"_s), row.fileName) << row.entity;
        EXPECT_EQ(media->entityNameForMediaRelationAssignment(), row.assignmentEntity) << row.entity;
    }

    auto *audio = newMedia<MediaAudio>("MediaAudio");
    EXPECT_EQ(audio->picture(), Images::imageNamed(u"MediaAudioLargeIcon.png"_s));
    EXPECT_FALSE(audio->picture().isNull());
    EXPECT_EQ(audio->icon(), Images::imageNamed(u"MediaAddAudioIcon.png"_s));
    auto *link = newMedia<MediaURL>("MediaURL");
    EXPECT_FALSE(link->picture().isNull());
    EXPECT_EQ(link->picture(), link->icon());
    EXPECT_FALSE(link->saveToPath(m_files.filePath(u"link"_s)).ok()) << "a web link is never written out";
}

TEST_F(MediaItemsTest, EmptinessFollowsEachKindsOwnContent)
{
    auto *link = newMedia<MediaURL>("MediaURL");
    EXPECT_TRUE(link->isEmpty());
    EXPECT_TRUE(link->valueForKey(u"isEmpty"_s).toBool());
    link->setUrl(u"example.org/tree"_s);
    EXPECT_FALSE(link->isEmpty());

    auto *titled = newMedia<MediaAudio>("MediaAudio");
    titled->setTitle(u"Hymn"_s);
    EXPECT_FALSE(titled->isEmpty());

    auto *linked = newMedia<MediaVideo>("MediaVideo");
    newPerson()->addMedia(linked);
    EXPECT_TRUE(linked->isEmpty()) << "being shown by a container is no content of the medium";

    auto *withMedia = newMedia<MediaPicture>("MediaPicture");
    // The inner link is itself empty, yet it counts as content of the picture that holds it. The
    // direction of the relation decides: holding media is content, being held is not.
    withMedia->addMedia(newMedia<MediaURL>("MediaURL"));
    EXPECT_FALSE(withMedia->isEmpty()) << "media of its own";
}

TEST_F(MediaItemsTest, BookmarkedMediaCarryTheBadge)
{
    auto *picture = newMedia<MediaPicture>("MediaPicture");
    // The title makes the picture non-empty, which keeps the warning mark out of the way: the
    // label is null at first and the bare badge once bookmarked.
    picture->setTitle(u"Farm"_s);
    EXPECT_TRUE(picture->labelImage().isNull());
    picture->setIsBookmarked(true);
    EXPECT_EQ(picture->labelImage(), Images::imageNamed(u"BookmarkedIcon.png"_s));
    EXPECT_FALSE(picture->labelImage().isNull());

    auto *empty = newMedia<MediaPicture>("MediaPicture");
    empty->setIsBookmarked(true);
    const QImage warning = Images::imageNamed(u"WarningMark.png"_s);
    EXPECT_NE(empty->labelImage(), warning) << "the badge is drawn onto the warning mark";
    // The badge must fit inside the mark without enlarging it. The size check also rules out a
    // null label, which the inequality alone would let through.
    EXPECT_EQ(empty->labelImage().size(), warning.size());
}

TEST_F(MediaItemsTest, SavingWritesPicturesAsPngAndSoundsAsStored)
{
    const QImage image = grid(2, 2);
    MediaPicture *picture = pictureOf(encoded(image, "bmp"));
    const QString picturePath = m_files.filePath(u"out.png"_s);
    ASSERT_TRUE(picture->saveToPath(picturePath).ok());
    QImageReader reader(picturePath);
    // The format is asked before read(), since the reader answers it for an image still waiting to
    // be read.
    EXPECT_EQ(reader.format(), QByteArray("png"));
    // PNG loses no pixels, so exact equality is fair, but images of different pixel formats
    // compare unequal. The conversion brings the reader's choice back to the format grid() uses.
    EXPECT_EQ(reader.read().convertToFormat(QImage::Format_ARGB32), image);

    EXPECT_FALSE(newMedia<MediaPicture>("MediaPicture")->saveToPath(m_files.filePath(u"none.png"_s)).ok());
    EXPECT_FALSE(pictureOf(onePagePdf(m_files.filePath(u"doc.pdf"_s), Qt::green))
                     ->saveToPath(m_files.filePath(u"doc.png"_s))
                     .ok())
        << "a document has no bitmap";

    const QByteArray sound("RIFF....WAVEfmt not really a sound, but bytes are bytes");
    // Sounds and videos are written byte for byte without being decoded, so arbitrary bytes serve
    // as content. The refused save comes first, while the path is unused, to show that a failure
    // leaves no file behind.
    for (const char *entity : {"MediaAudio", "MediaVideo"}) {
        auto *media = newMedia<BaseMedia>(entity);
        const QString path = m_files.filePath(QString::fromUtf8(entity));
        EXPECT_FALSE(media->saveToPath(path).ok()) << entity << ": nothing to write";
        EXPECT_FALSE(QFile::exists(path));
        // The std::string makes this a comparison of text; two plain char pointers would be
        // compared by address.
        ASSERT_TRUE(
            media
                ->setValueForKey(entity == std::string("MediaAudio") ? u"audioData"_s : u"videoData"_s, sound)
                .ok());
        ASSERT_TRUE(media->saveToPath(path).ok()) << entity;
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), sound);

        // The folder does not exist and saving does not create it, so the write fails although the
        // medium has bytes. The error has to mention the path, so that a user can tell which
        // target failed.
        const Result<void> refused = media->saveToPath(m_files.filePath(u"missing-folder/clip"_s));
        EXPECT_FALSE(refused.ok()) << entity << ": the write's own result is reported";
        EXPECT_TRUE(refused.error().contains(u"missing-folder"_s)) << refused.error().toStdString();
    }
}

} // namespace
