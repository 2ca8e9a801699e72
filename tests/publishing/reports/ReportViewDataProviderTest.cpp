// The image store of a report: its pictures, the gender icons, its archive and the report file
// with its pictures inlined.

#include "publishing/reports/ReportViewDataProvider.h"
#include "publishing/reports/DataAdditions.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A single flat colour makes it possible to recognise a picture after conversion by looking at one
// pixel.
QImage square(QColor colour, int side = 8)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Compares the eight-byte PNG signature. The hex escape ends before the P because that is not a
// hex digit, and the signature has no zero byte that would cut the literal short.
bool isPng(const QByteArray &data)
{
    return data.startsWith("\x89PNG\r\n\x1a\n");
}

TEST(ReportViewDataProviderTest, AddedPicturesGetUniqueAddressesOfTheSchemeAndComeBackAsPng)
{
    ReportViewDataProvider store;
    const QString red = store.addImage(square(Qt::red));
    const QString blue = store.addImage(square(Qt::blue));
    EXPECT_TRUE(red.startsWith(u"arbreportview://"_s)) << red.toStdString();
    EXPECT_NE(red, blue);
    // The address's host survives URL parsing unchanged (lower case), so the view finds it.
    EXPECT_EQ(red, red.toLower());
    const QByteArray data = store.dataForName(red);
    ASSERT_TRUE(isPng(data));
    // PNG is lossless, so the pixel must come back as exactly the same red.
    EXPECT_EQ(QImage::fromData(data).pixelColor(3, 3), QColor(Qt::red));
    // A null image gets no address and leaves no entry, which is why the count below stays at two.
    EXPECT_TRUE(store.addImage(QImage()).isEmpty());
    EXPECT_EQ(store.dataObjects().size(), 2);
}

TEST(ReportViewDataProviderTest, GenderIconsAreDrawnOnRequestAndNeverStored)
{
    ReportViewDataProvider store;
    EXPECT_EQ(store.genderIconURL(false), u"arbreportview://manGenderIcon"_s);
    EXPECT_EQ(store.genderIconURL(true), u"arbreportview://womanGenderIcon"_s);
    const QByteArray man = store.dataForName(u"arbreportview://manGenderIcon"_s);
    const QByteArray woman = store.dataForName(u"arbreportview://womanGenderIcon"_s);
    EXPECT_TRUE(isPng(man));
    EXPECT_TRUE(isPng(woman));
    EXPECT_NE(man, woman);
    // Checked after both icons were requested, so drawing them on demand has left nothing behind
    // in the store.
    EXPECT_TRUE(store.dataObjects().isEmpty());
    // The store compares the whole address exactly; only what the view serves also knows the
    // lower-cased host a parsed address has.
    EXPECT_TRUE(store.dataForName(u"ARBREPORTVIEW://manGenderIcon"_s).isEmpty());
    EXPECT_EQ(store.servedDataForName(u"arbreportview://mangendericon"_s), man);
    // An unknown address gives empty data, as does a missing person an empty link below.
    EXPECT_TRUE(store.dataForName(u"arbreportview://unknown"_s).isEmpty());
    EXPECT_TRUE(store.urlLinkForPerson(nullptr).isEmpty());
}

TEST(ReportViewDataProviderTest, StoredTiffIsServedAsPng)
{
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    // Saving fails when Qt has no TIFF writer. The assertion stops the test there, since the rest
    // would work on empty data.
    ASSERT_TRUE(square(Qt::green).save(&buffer, "TIFF")) << "the TIFF image plugin is missing";
    const ReportViewDataProvider store({{u"arbreportview://old"_s, tiff}});
    // The stored bytes come back untouched under dataForName. The conversion to PNG happens only
    // in servedDataForName, so the store keeps the original format.
    EXPECT_EQ(store.dataForName(u"arbreportview://old"_s), tiff);
    const QByteArray served = store.servedDataForName(u"arbreportview://old"_s);
    ASSERT_TRUE(isPng(served));
    EXPECT_EQ(QImage::fromData(served).pixelColor(1, 1), QColor(Qt::green));
}

TEST(ReportViewDataProviderTest, TheArchiveReadsBackTheSamePictures)
{
    ReportViewDataProvider store;
    const QString address = store.addImage(square(Qt::yellow));
    const QByteArray archive = store.providerAsData();
    ASSERT_FALSE(archive.isEmpty());
    // The archive is a binary property list, which begins with this marker.
    EXPECT_TRUE(archive.startsWith("bplist00"));
    const std::shared_ptr<ReportViewDataProvider> read = ReportViewDataProvider::providerFromData(archive);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->dataObjects(), store.dataObjects());
    EXPECT_EQ(read->dataForName(address), store.dataForName(address));

    // Empty and unreadable input both yield a null pointer instead of an empty store, so a caller
    // has to test the result.
    EXPECT_EQ(ReportViewDataProvider::providerFromData({}), nullptr);
    EXPECT_EQ(ReportViewDataProvider::providerFromData("not an archive"), nullptr);
    const std::shared_ptr<ReportViewDataProvider> copy = store.copy();
    EXPECT_EQ(copy->dataObjects(), store.dataObjects());
}

TEST(ReportViewDataProviderTest, TheSavedFileInlinesEveryPictureOnceAsData)
{
    ReportViewDataProvider store;
    const QString picture = store.addImage(square(Qt::magenta));
    // The page holds four image tags in the order picture, icon, icon, picture. The paragraph
    // between them mentions the bare scheme as text, which must not be taken for an image.
    const QString html = u"<html><body><img src=\""_s + picture +
                         u"\"><img src=\"arbreportview://manGenderIcon\">"
                         u"<p>arbreportview:// in text</p><img src=\"arbreportview://manGenderIcon\">"_s +
                         u"<img src=\""_s + picture + u"\"></body>"_s;
    const QString file = store.htmlFileText(html);
    EXPECT_TRUE(file.startsWith(
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE HTML PUBLIC "
        u"\"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\"><html>"_s))
        << file.left(200).toStdString();
    const QRegularExpression source(u"src=\"data:image/png;base64,([A-Za-z0-9+/=]*)\""_s);
    QStringList encodings;
    for (auto it = source.globalMatch(file); it.hasNext();)
        encodings.append(it.next().captured(1));
    // Must be an assertion that ends the test, because the lines below index the list up to 3.
    ASSERT_EQ(encodings.size(), 4);
    // Repeated addresses give the same data: the first and last tags show the added picture, the
    // middle two the icon.
    EXPECT_EQ(encodings[0], encodings[3]);
    EXPECT_EQ(encodings[1], encodings[2]);
    // Decoding leads back to the very bytes the store holds for the address.
    EXPECT_EQ(DataAdditions::dataWithBase64EncodedString(encodings[0]), store.dataForName(picture));
    EXPECT_TRUE(isPng(DataAdditions::dataWithBase64EncodedString(encodings[1])));
    EXPECT_FALSE(file.contains(u"src=\"arbreportview://manGenderIcon"_s));

    const QString plain = u"<html><body><p>No pictures</p></body>"_s;
    // A page without pictures follows the document type unchanged.
    EXPECT_TRUE(store.htmlFileText(plain).endsWith(u"loose.dtd\">"_s + plain));
}

} // namespace
