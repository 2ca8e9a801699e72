// Writing a folder into a disc image with xorriso and reading it back; what the burner reads of
// xorriso's reports and listings.

#include "publishing/website/DiscBurner.h"
#include "tests/publishing/website/DiscImageTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Creates missing parent folders, so tests can write nested paths directly. It returns void
// because ASSERT needs that, and a failure leaves only this helper. The file is closed, and so
// flushed, on return.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Runs one burn to its end; the result and the percentages it reported.
struct BurnRun {
    // Empty until the finished handler runs, which keeps "never finished" apart from "finished
    // with an error".
    std::optional<Result<void>> result;
    QList<double> progress;
};

// Turns the burner's callbacks into a blocking call. Both handlers are set before start, so that
// nothing reported during start is lost.
BurnRun burn(const QString &folder, const QString &volume, const DiscBurner::Target &target)
{
    BurnRun run;
    DiscBurner burner;
    QEventLoop loop;
    burner.setProgressHandler([&](double percent) { run.progress.append(percent); });
    burner.setFinishedHandler([&](const Result<void> &result) {
        run.result = result;
        loop.quit();
    });
    burner.start(folder, u"HTML"_s, volume, target);
    // A burn can fail within start itself. The handler's quit would then come before exec and have
    // no effect, and the loop would wait for ever.
    if (!run.result)
        loop.exec();
    return run;
}

} // namespace

// The site covers the awkward cases: an empty file, subfolders, and a long name with umlauts that
// plain ISO 9660 names could not hold.
TEST(DiscBurnerTest, TheImageHoldsTheFolderUnderItsNameWithTheVolumeName)
{
    ASSERT_FALSE(DiscBurner::program().isEmpty()) << "xorriso is installed by scripts/install-deps";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString site = scratch.filePath(u"site"_s);
    writeFile(site + u"/index.html"_s, "<html>start</html>");
    writeFile(site + u"/persons/Jürgen Ölmüller with a very long name of many letters.html"_s, "j");
    writeFile(site + u"/images/empty.png"_s, QByteArray());
    const QString image = scratch.filePath(u"disc.iso"_s);

    const BurnRun run = burn(site, u"Müller Family"_s, {DiscBurner::Target::Kind::ImageFile, image});
    // This check has to come first, since the next line looks into the optional.
    ASSERT_TRUE(run.result.has_value());
    ASSERT_TRUE(*run.result) << run.result->error().toStdString();
    ASSERT_FALSE(run.progress.isEmpty());
    EXPECT_EQ(run.progress.last(), 100);

    const QMap<QString, QByteArray> entries = DiscImageTest::entries(image);
    // QMap hands out its keys sorted, so the expected list must be in that order too; folders are
    // listed with a closing slash.
    EXPECT_EQ(entries.keys(),
              (QStringList{u"HTML/"_s, u"HTML/images/"_s, u"HTML/images/empty.png"_s, u"HTML/index.html"_s,
                           u"HTML/persons/"_s,
                           u"HTML/persons/Jürgen Ölmüller with a very long name of many letters.html"_s}));
    EXPECT_EQ(entries.value(u"HTML/index.html"_s), "<html>start</html>");
    EXPECT_EQ(DiscImageTest::volumeName(image), u"Müller Family"_s);
    // The site is a folder and is left out by the filter, so the image must be the only file.
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{u"disc.iso"_s})
        << "no partial file stays";
}

// Two failures: a source folder that does not exist, with an image already at the target, and a
// target whose own folder does not exist.
TEST(DiscBurnerTest, AFailedWriteKeepsTheEarlierImageAndSaysWhy)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString image = scratch.filePath(u"disc.iso"_s);
    // Plain text is enough, as only the bytes are compared afterwards.
    writeFile(image, "the earlier image");

    const BurnRun missingFolder =
        burn(scratch.filePath(u"no such site"_s), u"X"_s, {DiscBurner::Target::Kind::ImageFile, image});
    ASSERT_TRUE(missingFolder.result.has_value());
    EXPECT_FALSE(*missingFolder.result);
    EXPECT_FALSE(missingFolder.result->error().isEmpty());
    QFile kept(image);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "the earlier image");
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), QStringList{u"disc.iso"_s});

    const BurnRun noFolderForImage = burn(
        scratch.path(), u"X"_s, {DiscBurner::Target::Kind::ImageFile, scratch.filePath(u"gone/disc.iso"_s)});
    ASSERT_TRUE(noFolderForImage.result.has_value());
    EXPECT_FALSE(*noFolderForImage.result);
    // The message has to name the path that could not be written.
    EXPECT_TRUE(noFolderForImage.result->error().contains(u"gone/disc.iso"_s));
}

TEST(DiscBurnerTest, VolumeNamesAreCutToThirtyTwoBytesAtAWholeCharacter)
{
    // The limit counts UTF-8 bytes, not letters. The euro sign takes three bytes, so 32 + 3 is too
    // many and it is dropped whole. The emoji takes four: 31 + 4 is 35, so the result stops at 31
    // bytes instead of filling the 32 with part of a character. Outer spaces go, inner runs shrink
    // to one, and an empty name stays empty.
    const struct {
        QString name;
        QString volume;
    } cases[] = {
        {u"Family Tree"_s, u"Family Tree"_s},
        {u"  Family   Tree  "_s, u"Family Tree"_s},
        {u"0123456789012345678901234567890123456789"_s, u"01234567890123456789012345678901"_s},
        // 16 two-byte letters fill the 32 bytes; the euro sign would pass them.
        {u"ääääääääääääääää€"_s, u"ääääääääääääääää"_s},
        {u"abcdefghijklmnopqrstuvwxyz12345😀"_s, u"abcdefghijklmnopqrstuvwxyz12345"_s},
        {QString(), QString()},
    };
    for (const auto &one : cases) {
        const QString volume = DiscBurner::volumeNameForName(one.name);
        EXPECT_EQ(volume, one.volume) << one.name.toStdString();
        EXPECT_LE(volume.toUtf8().size(), 32);
    }
}

TEST(DiscBurnerTest, ReadsTheDrivesAndTheWritingProgressOfXorriso)
{
    // Only the numbered lines are drives; the scan messages and the dashes must yield none. The
    // description joins the two quoted names with a space, without the quotes.
    const QList<DiscBurner::Drive> drives = DiscBurner::drivesFromListing(
        "Beginning to scan for devices ...\n"
        "Full drive scan done.\n"
        "-----------------------------------------------------------------------------\n"
        "0  -dev '/dev/sr0' rwrw-- :  'HL-DT-ST' 'DVDRAM GH24NSD1' \n"
        "1  -dev '/dev/sr1' rwrw-- :  'ASUS    ' 'BW-16D1HT'\n"
        "-----------------------------------------------------------------------------\n");
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0].device, u"/dev/sr0"_s);
    EXPECT_EQ(drives[0].description, u"HL-DT-ST DVDRAM GH24NSD1"_s);
    EXPECT_EQ(drives[1].device, u"/dev/sr1"_s);
    EXPECT_TRUE(DiscBurner::drivesFromListing("xorriso : SORRY : No drives found\n").isEmpty());

    // The line holds three percentages, and the wanted one is that of the writing, not of the fifo
    // or the buffer. The next case has no decimals.
    EXPECT_EQ(
        DiscBurner::progressInLine("xorriso : UPDATE : Writing:       8192s   10.6%   fifo 100%  buf  50%"),
        10.6);
    EXPECT_EQ(DiscBurner::progressInLine("xorriso : UPDATE : Writing:      81920s  100%   fifo  0%"), 100);
    // A negative value means that the line holds no such figure. Zero could not say that, being a
    // possible figure itself. Each of the two readers is given the other's kind of line to turn
    // down.
    EXPECT_LT(DiscBurner::progressInLine("xorriso : UPDATE :       4 files added in 1 seconds"), 0);
    EXPECT_EQ(DiscBurner::filesAddedInLine("xorriso : UPDATE :   31877 files added in 12 seconds"), 31877);
    EXPECT_LT(DiscBurner::filesAddedInLine("xorriso : UPDATE : Writing:       8192s   10.6%   fifo 100%"), 0);
}
