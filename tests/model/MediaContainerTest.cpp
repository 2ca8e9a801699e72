// Media containers: media made from files with their byte preparation, links, order, removal,
// region assignments, and the order and regions kept across a save and reopen.

#include "model/MediaContainer.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Person.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectModel.h"
#include "tests/model/ModelFixture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Tests that set this default change a store shared by the whole process, so SetUp and TearDown
// both remove it.
const QString reduceKey = QStringLiteral("reduceLargePictureSizesForMedia");

// The format is found from the bytes alone, as no file name is involved, so it tells what an
// encoder really wrote. It is asked for before read() moves on through the buffer. Bytes that
// cannot be decoded give a null image.
QImage decoded(const QByteArray &bytes, QByteArray *format = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format)
        *format = reader.format();
    return reader.read();
}

// Works on its own copy of the image. An inch is 0.0254 m, so 72 dpi becomes 2834.6, rounded to
// 2835 dots per metre, and 300 dpi becomes 11811; the tests below look for these two numbers.
QImage at(QImage image, int dpi)
{
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    return image;
}

// Half-transparent stripes, so that both colour and alpha have something to lose.
QImage stripes(int width, int height)
{
    // Red changes with each column, green with each row, and blue stays at 200. Pixel (0, 0) is
    // (0, 0, 200) with alpha 90 and pixel (1, 0) is (37, 0, 200) with alpha 255, so a shifted
    // column or a dropped alpha channel is visible.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 11) % 256, 200, x % 2 ? 255 : 90));
    }
    return image;
}

QByteArray smallPdf(const QString &path)
{
    {
        // The inner block ends the painter and then the writer before the file is read back;
        // inside it the PDF would still be incomplete.
        QPdfWriter writer(path);
        // With no margins the page is 120 by 80 points, which the PDF test expects back as a
        // picture of 120 by 80 pixels.
        writer.setPageSize(QPageSize(QSizeF(120, 80), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 500, 500), Qt::darkCyan);
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A Photoshop file of an RGB picture (8 bits per channel), raw or PackBits-compressed.
QByteArray photoshop(const QImage &image, bool packBits)
{
    // The format stores its numbers with the high byte first, whatever the machine, so they are
    // written byte by byte.
    const auto big16 = [](QByteArray &out, quint16 v) { out.append(char(v >> 8)).append(char(v & 0xFF)); };
    const auto big32 = [&](QByteArray &out, quint32 v) {
        big16(out, quint16(v >> 16));
        big16(out, quint16(v & 0xFFFF));
    };
    QByteArray bytes("8BPS");
    big16(bytes, 1);
    bytes.append(6, '\0');
    // Three channels only: the alpha of the source image is not written, and an exact round trip
    // needs an opaque picture.
    big16(bytes, 3);
    // Height comes before width here. Swapping them would go unnoticed with a square image only.
    big32(bytes, quint32(image.height()));
    big32(bytes, quint32(image.width()));
    big16(bytes, 8);
    big16(bytes, 3);
    big32(bytes, 0); // colour data
    big32(bytes, 0); // resources
    big32(bytes, 0); // layers
    big16(bytes, packBits ? 1 : 0);
    // The samples are stored plane by plane: all red rows, then all green ones, then all blue
    // ones, not pixel by pixel.
    QList<QByteArray> rows; // per channel, per row
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < image.height(); ++y) {
            QByteArray row;
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                row.append(char(c == 0 ? colour.red() : c == 1 ? colour.green() : colour.blue()));
            }
            if (packBits) {
                QByteArray packed;
                // Two or more equal bytes become the count 1 - run and the byte, so five times 200
                // is -4, 200. A single byte becomes 0 and the byte, which doubles a row without
                // repeats. A run stops at 128, giving -127, because -128 has no run meaning in
                // PackBits.
                for (int i = 0; i < row.size();) {
                    int run = 1;
                    while (i + run < row.size() && run < 128 && row[i + run] == row[i])
                        ++run;
                    if (run > 1) {
                        packed.append(char(1 - run)).append(row[i]);
                    } else {
                        packed.append(char(0)).append(row[i]);
                    }
                    i += run;
                }
                row = packed;
            }
            rows.append(row);
        }
    }
    if (packBits) {
        // The packed lengths of the rows of all three channels come first, in one table, since a
        // reader cannot find the row starts without them. Raw rows all have the image's width and
        // need no table.
        for (const QByteArray &row : rows)
            big16(bytes, quint16(row.size()));
    }
    for (const QByteArray &row : rows)
        bytes.append(row);
    return bytes;
}

// A JPEG with an Exif block behind its JFIF header whose first directory gives 300 dots per inch,
// in either byte order; rationalsAt tells where the two resolution values start in the file.
QByteArray jpegWithExif(const QByteArray &jpeg, bool littleEndian, qsizetype *rationalsAt)
{
    // Offsets inside this block count from its own first byte, not from the start of the JPEG, so
    // it is built apart and inserted as a whole.
    QByteArray tiff;
    const auto put16 = [&](quint16 v) {
        char raw[2];
        littleEndian ? qToLittleEndian(v, raw) : qToBigEndian(v, raw);
        tiff.append(raw, 2);
    };
    const auto put32 = [&](quint32 v) {
        char raw[4];
        littleEndian ? qToLittleEndian(v, raw) : qToBigEndian(v, raw);
        tiff.append(raw, 4);
    };
    tiff.append(littleEndian ? "II" : "MM");
    put16(42);
    // The first directory starts right behind the 8 header bytes. Its count takes 2 bytes, the
    // three entries 12 each and the link to the next directory 4, so the values begin at 8 + 2 +
    // 36 + 4 = 50. Adding an entry moves them by 12, and the offsets 50 and 58 must follow.
    put32(8);
    put16(3);
    for (const auto &[tag, offset] : {std::pair<quint16, quint32>{282, 50}, {283, 58}}) {
        put16(tag);
        put16(5);
        put32(1);
        put32(offset);
    }
    // The unit entry says inches. Its value is a 16-bit number held in the entry itself, so two
    // zero bytes fill the 4-byte field.
    put16(296);
    put16(3);
    put32(1);
    put16(2);
    put16(0);
    // Zero ends the chain: there is no second directory.
    put32(0);
    // One fraction, 300 over 1, for each direction, 8 bytes each.
    for (int i = 0; i < 2; ++i) {
        put32(300);
        put32(1);
    }
    // The input must start with the 2-byte start marker followed by the JFIF segment, whose length
    // is at bytes 4 and 5 and counts from byte 4. A length of 16 puts the end at 20. The Exif
    // marker and length (4), its name (6) and the offset 50 then place the first fraction at 80.
    const qsizetype jfifEnd = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    QByteArray segment("\xFF\xE1");
    // The segment length counts its own two bytes and the 6-byte name but not the marker: 2 + 6 +
    // 66 = 74. The name is appended with an explicit size because it ends in two zero bytes.
    const quint16 length = quint16(2 + 6 + tiff.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append("Exif\0\0", 6).append(tiff);
    *rationalsAt = jfifEnd + 4 + 6 + 50;
    return jpeg.left(jfifEnd) + segment + jpeg.mid(jfifEnd);
}

// Collects the warnings logged while it lives.
class WarningLog {
public:
    // Qt's message handler is one per process, so the previous one is kept and put back by the
    // destructor. Nested logs must end in reverse order for that to work.
    WarningLog() { m_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    // The handler is a plain function without access to an object, hence a static list. It
    // outlives each log, so a test has to clear it before it starts collecting.
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Messages of other kinds are dropped and not passed on to the previous handler.
        if (type == QtWarningMsg)
            lines().append(message);
    }
    QtMessageHandler m_previous = nullptr;
};

class MediaContainerTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        // The tests expect the setting to be off unless they turn it on, so a value left from
        // elsewhere must go before the first picture is made.
        UserDefaults::standard().removeValue(reduceKey);
        ASSERT_TRUE(m_files.isValid());
        m_person = newPerson();
    }
    void TearDown() override
    {
        UserDefaults::standard().removeValue(reduceKey);
        ModelFixture::TearDown();
    }

    // Writing the same name again replaces the content. The file is closed when the function
    // returns, so the bytes are on disk before the caller uses the path.
    QString file(const char *name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(QString::fromUtf8(name));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
    template <typename T> T *newMedia(const char *entity)
    {
        // Gives nullptr when the entity's class is not a T. T may also be a base class, as in
        // newMedia<BaseMedia>("MediaURL"). The new medium has no link to a container yet.
        return dynamic_cast<T *>(insert(QString::fromUtf8(entity)));
    }
    int countOf(const char *entity)
    {
        const Result<qint64> count = context().countForFetchRequest(FetchRequest(QString::fromUtf8(entity)));
        EXPECT_TRUE(count.ok()) << count.error().toStdString();
        // A failed count is -1, so it cannot be taken for an empty store.
        return count ? int(*count) : -1;
    }
    QList<double> orders(const MediaContainer *container)
    {
        QList<double> result;
        // Lists the values in the sequence of the relations and not sorted, so a test can see
        // which relation got which number.
        for (ManagedObject *relation : container->mediaRelations())
            result.append(static_cast<MediaRelation *>(relation)->order());
        return result;
    }

    QTemporaryDir m_files;
    Person *m_person = nullptr;
};

TEST_F(MediaContainerTest, NewMediaComeWithTheirRelation)
{
    struct Row {
        const char *entity;
        std::function<BaseMedia *(MediaContainer *)> create;
    };
    const Row rows[] = {
        {"MediaPicture", [](MediaContainer *c) { return c->createNewMediaPicture(); }},
        {"MediaAudio", [](MediaContainer *c) { return c->createNewMediaAudio(); }},
        {"MediaVideo", [](MediaContainer *c) { return c->createNewMediaVideo(); }},
        {"MediaURL", [](MediaContainer *c) { return c->createNewMediaURL(); }},
    };
    for (const Row &row : rows) {
        // A new person for each row, so that the one relation found can only come from this call.
        Person *person = newPerson();
        BaseMedia *media = row.create(person);
        ASSERT_NE(media, nullptr) << row.entity;
        EXPECT_EQ(media->entity()->name(), QString::fromUtf8(row.entity));
        EXPECT_TRUE(media->title().isEmpty());
        ASSERT_EQ(person->mediaRelations().size(), 1);
        auto *relation = static_cast<MediaRelation *>(person->mediaRelations().first());
        EXPECT_EQ(relation->baseMedia(), media);
        EXPECT_EQ(relation->mediaContainer(), person);
        EXPECT_EQ(media->findRelationToMediaContainer(person), relation);
        // Creating a medium does not place it: every new relation starts at 0 until
        // orderMediaToBack or setOrder gives it a number.
        EXPECT_EQ(relation->order(), 0.0) << "the model's default";
    }
    MediaURL *link = m_person->createNewMediaURLWithPath(u"www.example.org/family"_s);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->url(), u"www.example.org/family"_s);
}

TEST_F(MediaContainerTest, FileKindFollowsTheLowerCasedExtension)
{
    const QImage image = stripes(8, 6);
    const QByteArray png = encoded(at(image, 72), "png");
    struct Row {
        const char *name;
        QByteArray bytes;
        const char *entity; // nullptr: nothing is created
        const char *title;
    };
    // The extension alone chooses the kind. The .gif and .tif rows hold bytes that would decode
    // perfectly well and are still refused, while case makes no difference. Only the last
    // extension is cut from the title, so "family.tree.png" becomes "family.tree".
    const Row rows[] = {
        {"photo.JPG", encoded(image, "jpeg"), "MediaPicture", "photo"},
        {"family.tree.png", png, "MediaPicture", "family.tree"},
        {"portrait.TIFF", encoded(image, "tiff"), "MediaPicture", "portrait"},
        {"old.bmp", encoded(image, "bmp"), "MediaPicture", "old"},
        {"page.pdf", smallPdf(m_files.filePath(u"source.pdf"_s)), "MediaPicture", "page"},
        {"art.psd", photoshop(image, false), "MediaPicture", "art"},
        {"Art.PSD", photoshop(image, true), "MediaPicture", "Art"},
        {"scan.gif", png, nullptr, nullptr},
        {"page.tif", encoded(image, "tiff"), nullptr, nullptr},
        {"clip.wav", QByteArray("RIFF"), nullptr, nullptr},
        {"notes.txt", QByteArray("text"), nullptr, nullptr},
    };
    for (const Row &row : rows) {
        // The count is taken before the call, since earlier rows have already left their media in
        // the context. A refused file must not leave an unlinked medium behind either.
        const int before = countOf("BaseMedia");
        BaseMedia *media = m_person->createNewMediaWithPath(file(row.name, row.bytes));
        if (!row.entity) {
            EXPECT_EQ(media, nullptr) << row.name;
            EXPECT_EQ(countOf("BaseMedia"), before) << row.name;
            continue;
        }
        ASSERT_NE(media, nullptr) << row.name;
        EXPECT_EQ(media->entity()->name(), QString::fromUtf8(row.entity)) << row.name;
        EXPECT_EQ(media->title(), QString::fromUtf8(row.title));
        EXPECT_FALSE(media->picture().isNull()) << row.name;
    }

    // Named directly, a file without an extension is a picture titled with its whole name.
    MediaPicture *bare = m_person->createNewMediaPictureWithPath(file("Portrait", png));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->title(), u"Portrait"_s);
    // The bytes come back unchanged because this PNG already has 72 dpi and there was no
    // resolution to rewrite.
    EXPECT_EQ(bare->pictureData(), png);
}

TEST_F(MediaContainerTest, PhotoshopPicturesDecodeRawAndPacked)
{
    // The left six columns are one colour and form runs, the right six change in red and form
    // single bytes. A packed red row is -5, 250 followed by six pairs, 14 bytes for 12 pixels. All
    // colours are opaque, as the file format written here has no alpha.
    QImage image(12, 5, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, x < 6 ? QColor(250, 10, 10) : QColor(10 * x, 20 * y, 200));
    }
    for (bool packed : {false, true}) {
        const QByteArray bytes = photoshop(image, packed);
        auto *picture =
            dynamic_cast<MediaPicture *>(m_person->createNewMediaWithPath(file("layers.psd", bytes)));
        ASSERT_NE(picture, nullptr) << packed;
        EXPECT_EQ(picture->pictureData(), bytes) << "kept as stored";
        EXPECT_EQ(picture->picture(), image) << packed;
        // Only sample data is lost, the header stays whole. In the raw file the last blue row
        // keeps 5 of its 12 bytes; in the packed one, with 4 bytes to a blue row, the cut reaches
        // into the row before.
        const QByteArray damaged = bytes.left(bytes.size() - 7);
        EXPECT_EQ(m_person->createNewMediaWithPath(file("damaged.psd", damaged)), nullptr) << packed;
    }
}

TEST_F(MediaContainerTest, PdfPicturesKeepTheirBytesWhateverTheExtensionsCase)
{
    // Even with reduction switched on, a PDF must be stored byte for byte and not turned into an
    // image.
    UserDefaults::standard().setValue(reduceKey, true);
    const QByteArray pdf = smallPdf(m_files.filePath(u"source.pdf"_s));
    for (const char *name : {"scan.pdf", "Scan.PDF", "Letter.Pdf"}) {
        auto *picture = dynamic_cast<MediaPicture *>(m_person->createNewMediaWithPath(file(name, pdf)));
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->pictureData(), pdf) << name;
        EXPECT_TRUE(picture->isPDF());
        EXPECT_EQ(picture->picture().size(), QSize(120, 80));
    }
}

TEST_F(MediaContainerTest, BadFilesMakeNothingAndSayWhy)
{
    const QByteArray png = encoded(stripes(40, 40), "png");
    const QByteArray jpeg = encoded(stripes(40, 40), "jpeg");
    const QByteArray tiff = encoded(stripes(40, 40), "tiff");
    const QByteArray bmp = encoded(stripes(40, 40), "bmp");
    struct Row {
        const char *what;
        std::function<QString()> path;
    };
    // The paths are functions so that each file is written just before its own row runs. The
    // truncated files keep their opening bytes, so they are recognised as their format and fail
    // only later, when the content is read.
    const Row rows[] = {
        {"a missing file", [this] { return m_files.filePath(u"gone.png"_s); }},
        {"a folder", [this] { return m_files.path(); }},
        {"an empty file", [this] { return file("empty.jpg", {}); }},
        {"text named as a picture", [this] { return file("letter.png", "Dear cousin, ..."); }},
        {"a truncated PNG", [&] { return file("cut.png", png.left(png.size() / 2)); }},
        {"a truncated JPEG", [&] { return file("cut.jpg", jpeg.left(jpeg.size() * 2 / 3)); }},
        {"a truncated TIFF", [&] { return file("cut.tiff", tiff.left(tiff.size() / 2)); }},
        {"a truncated BMP", [&] { return file("cut.bmp", bmp.left(bmp.size() / 2)); }},
        {"a truncated Photoshop file",
         [&] { return file("cut.psd", photoshop(stripes(40, 40), true).left(200)); }},
        {"a truncated PDF", [&] { return file("cut.pdf", smallPdf(m_files.filePath(u"p.pdf"_s)).left(60)); }},
    };
    for (const Row &row : rows) {
        // The file is made before the log starts, so warnings from making it are not counted.
        const QString path = row.path();
        // The fixture's person may be among the inserted objects, so the number is compared with
        // its value before the calls and not with zero.
        const int inserted = int(context().insertedObjects().size());
        WarningLog log;
        WarningLog::lines().clear();
        // Both ways in are tried: the one that picks the kind by extension and the one that goes
        // straight to a picture.
        EXPECT_EQ(m_person->createNewMediaWithPath(path), nullptr) << row.what;
        EXPECT_EQ(m_person->createNewMediaPictureWithPath(path), nullptr) << row.what;
        EXPECT_EQ(int(context().insertedObjects().size()), inserted)
            << row.what << ": nothing half-made stays";
        EXPECT_TRUE(m_person->mediaRelations().isEmpty()) << row.what;
        // At least one warning has to contain the full path, so that the message tells which file
        // was refused.
        EXPECT_FALSE(WarningLog::lines().filter(path).isEmpty())
            << row.what << ": " << WarningLog::lines().join(u'|').toStdString();
    }
}

TEST_F(MediaContainerTest, ResolutionIsRewrittenWithoutTouchingThePixels)
{
    const QImage image = stripes(24, 16);
    struct Row {
        const char *format;
        bool exactPixels; // formats that lose colour or alpha compare with themselves
    };
    for (const Row &row : {Row{"png", true}, Row{"tiff", false}, Row{"bmp", false}, Row{"jpeg", false}}) {
        const QByteArray at300 = encoded(at(image, 300), row.format);
        QByteArray format;
        const QImage original = decoded(at300, &format);
        // If the encoder had not stored 300 dpi, the checks below could pass without anything
        // being rewritten. The margin allows for formats that keep the resolution in another unit
        // and round it.
        ASSERT_NEAR(original.dotsPerMeterX(), 11811, 2) << row.format << ": the fixture has its resolution";

        const QByteArray rewritten = MediaContainer::removeDPIInformationFromImageData(at300);
        // The density fields are overwritten where they stand. A different size would mean that
        // the picture was encoded again or that metadata was added.
        EXPECT_EQ(rewritten.size(), at300.size()) << row.format << ": only tags change, in place";
        QByteArray rewrittenFormat;
        const QImage result = decoded(rewritten, &rewrittenFormat);
        EXPECT_EQ(rewrittenFormat, format) << row.format;
        EXPECT_NEAR(result.dotsPerMeterX(), 2835, 1) << row.format;
        EXPECT_NEAR(result.dotsPerMeterY(), 2835, 1) << row.format;
        // The comparison is with the decoded original and not with the source image, so what the
        // encoder itself lost, such as JPEG detail, does not count against the rewriting.
        EXPECT_EQ(result.convertToFormat(QImage::Format_ARGB32),
                  original.convertToFormat(QImage::Format_ARGB32))
            << row.format << ": the very same pixels";
        if (row.exactPixels) {
            EXPECT_EQ(result.convertToFormat(QImage::Format_ARGB32),
                      image.convertToFormat(QImage::Format_ARGB32))
                << row.format;
        }

        const QByteArray at72 = encoded(at(image, 72), row.format);
        // Data already at 72 dpi comes back unchanged, and so does data that has been through the
        // function once, which makes repeated calls harmless.
        EXPECT_EQ(MediaContainer::removeDPIInformationFromImageData(at72), at72) << row.format;
        EXPECT_EQ(MediaContainer::removeDPIInformationFromImageData(rewritten), rewritten) << row.format;
    }
    const QByteArray text("no picture at all, just text long enough");
    // Bytes of no known format pass through as they are, without an error.
    EXPECT_EQ(MediaContainer::removeDPIInformationFromImageData(text), text);
}

TEST_F(MediaContainerTest, ExifResolutionIsRewrittenInEitherByteOrder)
{
    // This JPEG states 300 dpi in its JFIF header, and the inserted Exif block states it a second
    // time. Both places have to change, or a reader that prefers the other one would still see
    // 300.
    const QByteArray jpeg = encoded(at(stripes(16, 8), 300), "jpeg");
    for (bool little : {true, false}) {
        qsizetype rationals = 0;
        const QByteArray tagged = jpegWithExif(jpeg, little, &rationals);
        // Makes sure that the inserted segment left a readable JPEG before the result is judged.
        ASSERT_FALSE(decoded(tagged).isNull()) << little;
        const QByteArray rewritten = MediaContainer::removeDPIInformationFromImageData(tagged);
        ASSERT_EQ(rewritten.size(), tagged.size());
        // Reads the number in the byte order the block was written in. A value rewritten in the
        // wrong order would come out as a huge number and not as 72.
        const auto value = [&](qsizetype at) {
            return little ? qFromLittleEndian<quint32>(rewritten.constData() + at)
                          : qFromBigEndian<quint32>(rewritten.constData() + at);
        };
        // The second fraction starts 8 bytes after the first; within each, the upper number is at
        // 0 and the lower one at 4.
        for (qsizetype at : {rationals, rationals + 8}) {
            EXPECT_EQ(value(at), 72u) << little;
            EXPECT_EQ(value(at + 4), 1u) << little;
        }
        EXPECT_EQ(decoded(rewritten), decoded(tagged)) << little;
        EXPECT_NEAR(decoded(rewritten).dotsPerMeterX(), 2835, 1) << "the JFIF density too";
        // The two fractions fill 16 bytes and end the Exif block, so everything behind them is the
        // rest of the original JPEG.
        EXPECT_EQ(rewritten.mid(rationals + 16), tagged.mid(rationals + 16))
            << "the picture data is untouched";
    }
}

// Fixed fault: a 300-dpi PNG with transparency came back as an opaque JPEG.
TEST_F(MediaContainerTest, TransparentHighResolutionPngStaysAPng)
{
    const QImage image = stripes(30, 20);
    const QByteArray png = encoded(at(image, 300), "png");
    MediaPicture *picture = m_person->createNewMediaPictureWithPath(file("crest.png", png));
    ASSERT_NE(picture, nullptr);
    QByteArray format;
    // The format is taken from the stored bytes, since the file name would say PNG whatever had
    // been written.
    const QImage stored = decoded(picture->pictureData(), &format);
    EXPECT_EQ(format, QByteArray("png"));
    EXPECT_TRUE(stored.hasAlphaChannel());
    // Exact equality with the source is possible because PNG keeps every colour and alpha value.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_NEAR(stored.dotsPerMeterX(), 2835, 1);
}

TEST_F(MediaContainerTest, LargePicturesShrinkOnlyWhenTheSettingAsks)
{
    // A plain picture padded behind its end marker reaches any size and still decodes.
    QImage wide(2000, 1000, QImage::Format_RGB32);
    // A single colour compresses to very little, so the padding alone decides on which side of the
    // limit the data falls.
    wide.fill(Qt::darkGreen);
    const QByteArray plain = encoded(at(wide, 72), "png");
    const auto padded = [&](qsizetype size) -> QByteArray {
        return plain + QByteArray(size - plain.size(), '\0');
    };
    // 524288 is 512 times 1024. The padding length is size - plain.size(), so the picture itself
    // has to be smaller than every size asked for.
    ASSERT_LT(plain.size(), 524288);

    EXPECT_EQ(MediaContainer::checkIfPictureNeedsDownscaling(padded(600 * 1024)), padded(600 * 1024))
        << "the setting is off by default";

    // Any number other than zero counts as on, not just true or 1; a stored 0 further down counts
    // as off.
    for (const QVariant &on : {QVariant(true), QVariant(1), QVariant(7)}) {
        UserDefaults::standard().setValue(reduceKey, on);
        // The limit itself is still allowed: 524288 bytes stay as they are, and one byte more
        // starts the reduction.
        EXPECT_EQ(MediaContainer::checkIfPictureNeedsDownscaling(padded(524288)), padded(524288))
            << "at the limit";
        const QByteArray reduced = MediaContainer::checkIfPictureNeedsDownscaling(padded(524289));
        QByteArray format;
        const QImage image = decoded(reduced, &format);
        EXPECT_EQ(format, QByteArray("png"));
        // Both sides are halved, so the 2 to 1 shape is kept. The colour in the middle shows that
        // the picture was scaled and not left blank.
        EXPECT_EQ(image.size(), QSize(1000, 500));
        EXPECT_EQ(image.pixelColor(500, 250), QColor(Qt::darkGreen));
    }
    UserDefaults::standard().setValue(reduceKey, 0);
    EXPECT_EQ(MediaContainer::checkIfPictureNeedsDownscaling(padded(600 * 1024)), padded(600 * 1024));

    // Above the limit every picture is re-encoded, also one that need not shrink.
    UserDefaults::standard().setValue(reduceKey, true);
    QImage small(300, 200, QImage::Format_RGB32);
    small.fill(Qt::gray);
    const QByteArray big = encoded(small, "bmp") + QByteArray(600 * 1024, '\0');
    QByteArray format;
    // At 300 by 200 the size stays, and the change from BMP to PNG is the proof of the
    // re-encoding.
    EXPECT_EQ(decoded(MediaContainer::checkIfPictureNeedsDownscaling(big), &format).size(), QSize(300, 200));
    EXPECT_EQ(format, QByteArray("png"));
    const QByteArray text(600 * 1024, 'x');
    EXPECT_EQ(MediaContainer::checkIfPictureNeedsDownscaling(text), text) << "no picture: unchanged";

    // The setting is still on here, so creating a picture from a file must go through the same
    // reduction as the direct calls above.
    MediaPicture *picture = m_person->createNewMediaPictureWithPath(file("field.png", padded(700 * 1024)));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->picture().size(), QSize(1000, 500));
}

TEST_F(MediaContainerTest, AddingLinksOnceAndRemovingFollowsTheLinks)
{
    auto *picture = newMedia<MediaPicture>("MediaPicture");
    MediaRelation *link = m_person->addMedia(picture);
    ASSERT_NE(link, nullptr);
    // Adding twice gives back the existing relation, so a caller may add without looking first and
    // a container holds a medium once.
    EXPECT_EQ(m_person->addMedia(picture), link) << "already linked";
    EXPECT_EQ(m_person->mediaRelations().size(), 1);
    EXPECT_EQ(m_person->addMedia(nullptr), nullptr);

    Person *other = newPerson();
    // The same medium may hang in several containers, each through a relation of its own.
    MediaRelation *otherLink = other->addMedia(picture);
    ASSERT_NE(otherLink, nullptr);
    EXPECT_NE(otherLink, link);
    EXPECT_EQ(picture->mediaContainerRelations().size(), 2);

    // Removing one link of two keeps the medium; the last one takes it along.
    m_person->removeMediaRelationAndMediaIfEmpty(link);
    EXPECT_TRUE(link->isDeleted());
    EXPECT_FALSE(picture->isDeleted());
    other->removeMediaRelationAndMediaIfEmpty(otherLink);
    EXPECT_TRUE(picture->isDeleted());

    auto *audio = newMedia<MediaAudio>("MediaAudio");
    MediaRelation *audioLink = m_person->addMedia(audio);
    // Unlike removeMediaRelationAndMediaIfEmpty, this removes just the link, even when it was the
    // medium's last one. The audio then belongs to no container.
    m_person->removeMediaRelation(audioLink);
    EXPECT_TRUE(audioLink->isDeleted());
    EXPECT_FALSE(audio->isDeleted()) << "the medium stays";
    EXPECT_FALSE(m_person->hasMedia());

    auto *shared = newMedia<MediaVideo>("MediaVideo");
    MediaRelation *a = m_person->addMedia(shared);
    MediaRelation *b = other->addMedia(shared);
    // Called on one person but deletes the medium itself, and with it the relations of all
    // containers that share it.
    m_person->removeMedia(shared);
    EXPECT_TRUE(shared->isDeleted());
    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(b->isDeleted()) << "gone from every container";
    EXPECT_FALSE(other->hasMedia());

    // A medium of another document is refused.
    ObjectContext foreign(documentModel());
    // A second context with its own store in the temporary folder. It lives until the end of the
    // test, so the medium is still valid when it is offered to the other document.
    ASSERT_TRUE(foreign.openStore(m_files.filePath(u"other.arbsql"_s)).ok());
    auto *stranger = dynamic_cast<BaseMedia *>(*foreign.insertNewObject(u"MediaURL"_s));
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(m_person->addMedia(stranger), nullptr);
}

TEST_F(MediaContainerTest, OrderingToTheBack)
{
    struct Row {
        const char *what;
        QList<double> before;
        int moved; // index of the medium moved; -1: one that is not linked
        QList<double> after;
    };
    // The moved relation gets the largest order plus 100: of 5, 300 and 40 the third becomes 400.
    // One that is already largest keeps its number. With a single relation the medium is not
    // looked at and the order becomes 1000. Only numbers change; the relations keep their places
    // in the list.
    const Row rows[] = {
        {"the first goes behind the last", {1000, 1100}, 0, {1200, 1100}},
        {"the last stays", {1000, 1100}, 1, {1000, 1100}},
        {"the middle of three", {5, 300, 40}, 2, {5, 300, 400}},
        {"not linked: nothing changes", {10, 20}, -1, {10, 20}},
        {"a lone relation gets 1000", {500}, 0, {1000}},
        {"a lone relation gets 1000 for any medium", {500}, -1, {1000}},
    };
    for (const Row &row : rows) {
        Person *person = newPerson();
        QList<BaseMedia *> media;
        for (double order : row.before) {
            BaseMedia *medium = person->createNewMediaURL();
            // The relation just created is the last in the list, so each medium gets the order in
            // its own column.
            static_cast<MediaRelation *>(person->mediaRelations().last())->setOrder(order);
            media.append(medium);
        }
        person->orderMediaToBack(row.moved < 0 ? newMedia<BaseMedia>("MediaURL") : media[row.moved]);
        EXPECT_EQ(orders(person), row.after) << row.what;
    }
    Person *none = newPerson();
    // Without any relation the call does nothing, and in particular it does not link the medium.
    none->orderMediaToBack(newMedia<BaseMedia>("MediaURL"));
    EXPECT_FALSE(none->hasMedia());
}

TEST_F(MediaContainerTest, MediaListAndCountsFollowTheOrder)
{
    // Each new relation starts at 0 and is moved at once, so the orders become 1000 for the lone
    // first one, then 1100, 1200 and 1300. Without the moves all would stay at 0 and have no order
    // among them.
    auto *first = m_person->createNewMediaAudio();
    m_person->orderMediaToBack(first);
    auto *second = m_person->createNewMediaPicture();
    m_person->orderMediaToBack(second);
    auto *third = m_person->createNewMediaPicture();
    m_person->orderMediaToBack(third);
    auto *link = m_person->createNewMediaURL();
    m_person->orderMediaToBack(link);
    EXPECT_EQ(m_person->allMedia(), (QList<BaseMedia *>{first, second, third, link}));

    // Reordering moves the first picture behind the second.
    m_person->orderMediaToBack(second);
    // The second medium goes from 1100 to 1300 + 100 = 1400, behind the link. The picture at 1200
    // is then the first one and becomes the best representation.
    EXPECT_EQ(m_person->allMedia(), (QList<BaseMedia *>{first, third, link, second}));
    EXPECT_EQ(m_person->findBestMediaPictureRepresentation(), third);

    // A relation whose medium is gone is skipped.
    ManagedObject *orphan = insert(u"MediaRelation"_s);
    // Only the container end is set, so the person has five relations but still four media.
    ASSERT_TRUE(orphan->setValueForKey(u"mediaContainer"_s, KeyValueCoding::toVariant(m_person)).ok());
    EXPECT_EQ(m_person->allMedia().size(), 4);

    EXPECT_EQ(m_person->mediaCountOfClass<MediaPicture>(), 2);
    EXPECT_EQ(m_person->mediaCountOfClass<MediaAudio>(), 1);
    // Subclasses count too: asking for the base class gives all four media.
    EXPECT_EQ(m_person->mediaCountOfClass<BaseMedia>(), 4);
    EXPECT_EQ(m_person->mediaCountOfClass<MediaVideo>(), 0);

    Person *withoutPicture = newPerson();
    withoutPicture->createNewMediaAudio();
    EXPECT_EQ(withoutPicture->findBestMediaPictureRepresentation(), nullptr);
    // The two calls differ when there is no picture: bestImageWithSize gives a null image,
    // defaultPictureWithSize an image that fills the requested size.
    EXPECT_TRUE(withoutPicture->bestImageWithSize(QSizeF(64, 64)).isNull());
    EXPECT_EQ(withoutPicture->defaultPictureWithSize(QSizeF(64, 64)).size(), QSize(64, 64))
        << "the placeholder";
}

TEST_F(MediaContainerTest, BestImageIsTheFirstPictureForTheSize)
{
    // The two pictures differ in colour and in shape, so both the size and the pixel below tell
    // which one was used.
    QImage red(60, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    QImage blue(30, 60, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    MediaPicture *later = m_person->createNewMediaPictureWithPath(file("later.png", encoded(red, "png")));
    MediaPicture *earlier =
        m_person->createNewMediaPictureWithPath(file("earlier.png", encoded(blue, "png")));
    ASSERT_TRUE(later && earlier);
    // The picture linked first gets the higher order, so a choice by creation would return the red
    // one.
    later->findRelationToMediaContainer(m_person)->setOrder(2000);
    earlier->findRelationToMediaContainer(m_person)->setOrder(1000);
    const QImage best = m_person->bestImageWithSize(QSizeF(40, 40));
    // The 30 by 60 picture is scaled by 40 / 60 to fit its height, which makes it 20 by 40. It is
    // not stretched or padded to the full square.
    EXPECT_EQ(best.size(), QSize(20, 40));
    EXPECT_EQ(best.pixelColor(10, 20), QColor(Qt::blue));
    EXPECT_EQ(m_person->defaultPictureWithSize(QSizeF(40, 40)), best);
}

TEST_F(MediaContainerTest, ManyMediaStillCount)
{
    // More relations than one byte can count. None is ordered, so they all share order 0, and
    // hasMedia must depend on the relations being there and not on their numbers.
    for (int i = 0; i < 300; ++i)
        m_person->createNewMediaURL();
    EXPECT_TRUE(m_person->hasMedia());
    // Reading by key has to agree with the direct call.
    EXPECT_TRUE(m_person->valueForKey(u"hasMedia"_s).toBool());
    EXPECT_FALSE(m_person->isEmpty());
    EXPECT_EQ(m_person->hasMediaIcon(), Images::imageNamed(u"HasMediaIcon.png"_s));
    EXPECT_FALSE(m_person->hasMediaIcon().isNull());
    EXPECT_TRUE(newPerson()->hasMediaIcon().isNull());
}

TEST_F(MediaContainerTest, RegionAssignmentsBelongToPictureLinksOnly)
{
    MediaRelation *soundLink = m_person->addMedia(newMedia<MediaAudio>("MediaAudio"));
    EXPECT_EQ(soundLink->createMediaRelationAssignment(), nullptr);
    EXPECT_FALSE(soundLink->hasMediaRelationAssignment());
    // Switching on does nothing for a sound: no assignment appears and no error is raised.
    soundLink->setHasMediaRelationAssignment(true);
    EXPECT_FALSE(soundLink->hasMediaRelationAssignment());
    EXPECT_TRUE(soundLink->hasMediaRelationAssignmentIcon().isNull());

    MediaRelation *link = m_person->addMedia(newMedia<MediaPicture>("MediaPicture"));
    auto *first = dynamic_cast<MediaRelationAssignmentPicture *>(link->createMediaRelationAssignment());
    ASSERT_NE(first, nullptr);
    // The default region is centred: 0.4 plus half of 0.2 is 0.5 in both directions.
    EXPECT_EQ(first->rect(), QRectF(0.4, 0.4, 0.2, 0.2));
    EXPECT_EQ(first->mediaRelation(), link);
    EXPECT_EQ(link->hasMediaRelationAssignmentIcon(),
              Images::imageNamed(u"SmallHasMediaRelationAssignmentIcon.png"_s));
    EXPECT_FALSE(link->hasMediaRelationAssignmentIcon().isNull());
    first->setRect(QRectF(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(first->rect(), QRectF(0.1, 0.2, 0.3, 0.4));

    // A second assignment replaces the first with a fresh default one.
    auto *second = dynamic_cast<MediaRelationAssignmentPicture *>(link->createMediaRelationAssignment());
    ASSERT_NE(second, nullptr);
    // A link holds one assignment at a time, and the replaced one is deleted, not just unlinked.
    // Pointers to it must not be used as the current region after this.
    EXPECT_TRUE(first->isDeleted());
    EXPECT_EQ(second->rect(), QRectF(0.4, 0.4, 0.2, 0.2));

    // Switching on keeps what is there; switching off unlinks without deleting.
    link->setHasMediaRelationAssignment(true);
    EXPECT_EQ(link->mediaRelationAssignment(), second);
    // Goes through the key this time, which must behave like the setter above.
    ASSERT_TRUE(link->setValueForKey(u"hasMediaRelationAssignment"_s, false).ok());
    EXPECT_FALSE(link->valueForKey(u"hasMediaRelationAssignment"_s).toBool());
    EXPECT_FALSE(second->isDeleted());
    EXPECT_EQ(second->mediaRelation(), nullptr);
    ASSERT_TRUE(link->setValueForKey(u"hasMediaRelationAssignment"_s, true).ok());
    // Only the presence of an assignment is checked; whether it is the unlinked one or a new one
    // is left open.
    EXPECT_NE(link->mediaRelationAssignment(), nullptr);

    auto *bare = dynamic_cast<MediaRelationAssignmentPicture *>(insert(u"MediaRelationAssignmentPicture"_s));
    ASSERT_NE(bare, nullptr);
    ASSERT_TRUE(bare->setValueForKey(u"rectData"_s, QByteArray()).ok());
    // Empty and unreadable data both give -1 for all four numbers. No real region has a negative
    // width, so callers can tell this from one that was set.
    EXPECT_EQ(bare->rect(), QRectF(-1, -1, -1, -1));
    ASSERT_TRUE(bare->setValueForKey(u"rectData"_s, QByteArray("not an archive")).ok());
    EXPECT_EQ(bare->rect(), QRectF(-1, -1, -1, -1));
}

TEST_F(MediaContainerTest, OrderBytesAndRegionsSurviveSaveAndReopen)
{
    m_person->setFirstName(u"Anna"_s);
    const QByteArray jpeg = encoded(stripes(40, 30), "jpeg");
    const QByteArray pdf = smallPdf(m_files.filePath(u"letter.pdf"_s));
    MediaPicture *photo = m_person->createNewMediaPictureWithPath(file("photo.jpg", jpeg));
    m_person->orderMediaToBack(photo);
    MediaPicture *letter = m_person->createNewMediaPictureWithPath(file("letter.pdf", pdf));
    m_person->orderMediaToBack(letter);
    MediaURL *link = m_person->createNewMediaURLWithPath(u"example.org"_s);
    link->setTitle(u"site"_s);
    m_person->orderMediaToBack(link);
    m_person->orderMediaToBack(photo); // photo, letter, link → letter, link, photo
    ASSERT_TRUE(photo && letter && link);
    auto *region = dynamic_cast<MediaRelationAssignmentPicture *>(
        photo->findRelationToMediaContainer(m_person)->createMediaRelationAssignment());
    // Four different places and sizes would be ideal to spot a swap; here x and y differ and so do
    // width and height.
    region->setRect(QRectF(0.25, 0.5, 0.5, 0.25));
    // Both images are made before saving, to be compared with those drawn from the stored data.
    // The best image comes from the letter, the first picture in the order, and the other one from
    // the photo with its region.
    const QImage best = m_person->bestImageWithSize(QSizeF(30, 30));
    const QImage photoRegion = photo->thumbnailFittingInSizeForMediaContainer(QSizeF(30, 30), m_person);
    ASSERT_TRUE(context().save().ok());

    std::unique_ptr<ObjectContext> reopened = reopen();
    // The objects come from a new context, so the checks below see what was read from the store
    // and not the values still held in memory.
    const Result<QList<ManagedObject *>> persons = reopened->executeFetchRequest(FetchRequest(u"Person"_s));
    ASSERT_TRUE(persons.ok());
    ASSERT_EQ(persons->size(), 1);
    auto *person = dynamic_cast<Person *>(persons->first());
    ASSERT_NE(person, nullptr);
    QStringList titles;
    for (BaseMedia *media : person->allMedia())
        titles.append(media->title());
    // Titles identify the media here, because objects of the two contexts are different and cannot
    // be compared as pointers. The final orders are letter 1100, site 1200 and photo 1300.
    EXPECT_EQ(titles, (QStringList{u"letter"_s, u"site"_s, u"photo"_s}));
    auto *photoAgain = dynamic_cast<MediaPicture *>(person->allMedia().last());
    auto *letterAgain = dynamic_cast<MediaPicture *>(person->allMedia().first());
    ASSERT_TRUE(photoAgain && letterAgain);
    EXPECT_EQ(letterAgain->pictureData(), pdf);
    // Compared with what the first context stored and not with the file, since the resolution in a
    // JPEG may be rewritten when it is taken in. The PDF is compared with its file, as its bytes
    // are kept.
    EXPECT_EQ(photoAgain->pictureData(), photo->pictureData());
    auto *regionAgain = dynamic_cast<MediaRelationAssignmentPicture *>(
        photoAgain->findRelationToMediaContainer(person)->mediaRelationAssignment());
    ASSERT_NE(regionAgain, nullptr);
    EXPECT_EQ(regionAgain->rect(), QRectF(0.25, 0.5, 0.5, 0.25));
    // The region belongs to the link and not to the picture, so the container has to be passed
    // along. Equal images show that the region still takes part in the drawing after reopening.
    EXPECT_EQ(photoAgain->thumbnailFittingInSizeForMediaContainer(QSizeF(30, 30), person), photoRegion);
    EXPECT_EQ(person->bestImageWithSize(QSizeF(30, 30)), best);
    EXPECT_EQ(dynamic_cast<MediaURL *>(person->allMedia().at(1))->url(), u"example.org"_s);
}

} // namespace
