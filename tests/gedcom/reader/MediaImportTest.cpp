/*
 * Puts small files on disk, imports GEDCOM text whose OBJE records name them, and checks which
 * media come out, with which bytes, links and reported lines. In a typical test place() writes a
 * file, importRecords() runs the import, mediaFor() looks up the medium and bytesOf() reads back
 * its content. Files have to be written and closed before the import, because the importer reads
 * them while it runs. Imports within one test share the folder and the stored objects, so some
 * checks compare the number of media before and after.
 */
#include "ImportFixture.h"

#include "model/BaseMedia.h"
#include "model/Event.h"
#include "model/MediaAudio.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "model/Note.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray pngBytes()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Files that begin like their format; the reader only looks at how they begin.
const QByteArray jpegBytes = QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10) + QByteArray(32, '\x01');
// The NUL byte is part of the signature. Without the explicit length 4 the constructor would stop
// at it and give three bytes; the MP3 signature passes 5 for the same reason, while the PSD one
// has no NUL and needs no length.
const QByteArray tiffBytes = QByteArray("II*\0", 4) + QByteArray(32, '\x02');
const QByteArray psdBytes = QByteArray("8BPS") + QByteArray(32, '\x03');
const QByteArray mp3Bytes = QByteArray("ID3\x03\0", 5) + QByteArray(32, '\x04');
// The literal is split because a hex escape takes in the hex digits that follow it: in one piece,
// \x20 would swallow the A of AIFF. The length 12 is three groups of four bytes.
const QByteArray aiffBytes = QByteArray("FORM\0\0\0\x20"
                                        "AIFF",
                                        12) +
                             QByteArray(32, '\x05');
// Split like the AIFF literal, here because f is a hex digit too. The length 12 is four bytes
// before the break and eight after it, counting the two spaces.
const QByteArray movBytes = QByteArray("\0\0\0\x14"
                                       "ftypqt  ",
                                       12) +
                            QByteArray(32, '\x06');

} // namespace

class MediaImportTest : public ImportFixture {
protected:
    void TearDown() override
    {
        for (const QString &path : std::as_const(m_homeFiles))
            QFile::remove(path);
        ImportFixture::TearDown();
    }

    // Writes the bytes at a path below the GEDCOM file's folder (or, with inHome, below the home
    // folder), making the folders on the way; answers the full path.
    QString place(const QString &relativePath, const QByteArray &bytes, bool inHome = false)
    {
        const QString root = inHome ? QDir::homePath() : m_folder.path();
        const QString path = root + u'/' + relativePath;
        // EXPECT and not ASSERT, because the fatal assertions of GoogleTest return without a value
        // and so do not compile in a function that returns a string. mkpath() also succeeds when
        // the folder exists, so several files may go into one folder.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        file.write(bytes);
        if (inHome)
            m_homeFiles.append(path);
        // The file is closed, and its buffer written out, as this scope ends; callers can import
        // or reopen the path right after the call.
        return path;
    }

    // Folds three cases into null: an identifier that is not mapped, an object that is no medium,
    // and a medium that was mapped but deleted again. A test that has to tell them apart asks
    // mediaMapping() itself.
    static BaseMedia *mediaFor(const GedcomImporter &importer, const QString &identifier)
    {
        auto *media = dynamic_cast<BaseMedia *>(importer.mediaMapping().value(identifier));
        return media && !media->isDeleted() ? media : nullptr;
    }

    // The bytes a medium holds, whatever its kind.
    static QByteArray bytesOf(const BaseMedia *media)
    {
        // The casts find the kind first, since the bytes lie behind a different getter for
        // pictures, sounds and videos. A web link or null falls through to the empty array, which
        // compares unequal to the content of a placed file.
        if (const auto *picture = dynamic_cast<const MediaPicture *>(media))
            return picture->pictureData();
        if (const auto *audio = dynamic_cast<const MediaAudio *>(media))
            return audio->audioData();
        if (const auto *video = dynamic_cast<const MediaVideo *>(media))
            return video->videoData();
        return {};
    }

    int mediaCount()
    {
        // Counts the stored objects and not the mapping, so it also catches inline media, which
        // have no identifier, and leftovers of a record that failed. A further kind of medium has
        // to be added to this list to be counted.
        int count = 0;
        for (const char *entity : {"MediaPicture", "MediaAudio", "MediaVideo", "MediaURL"})
            count += int(objectsOf<BaseMedia>(QString::fromLatin1(entity)).size());
        return count;
    }

    QStringList m_homeFiles;
};

TEST_F(MediaImportTest, FileIsFoundAsAPathOrByNameInTheSearchedFolders)
{
    const QByteArray bytes = pngBytes();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString absolute = elsewhere.filePath(QStringLiteral("absolute.png"));
    {
        QFile file(absolute);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    struct Row {
        const char *placedAt; // below the GEDCOM file's folder; "~/" below the home folder
        QString fileLine;
        bool found;
    };
    // Files of earlier rows stay in place, so no file name occurs twice; otherwise a row could
    // find the file of another one. For Disk:Photos:a.jpg the search uses a.jpg and finds it in
    // Photos; the bytes there are PNG despite the name, and still make a picture.
    const Row rows[] = {
        {"beside.png", u"beside.png"_s, true},
        {"Media/1.png", u"1.png"_s, true},
        {"a/b/c/three.png", u"three.png"_s, true},
        // Only three folder levels below a searched folder, and no application bundle.
        {"a/b/c/d/four.png", u"four.png"_s, false},
        {"Viewer.app/bundled.png", u"bundled.png"_s, false},
        // Old Mac and Windows paths are searched by their last component.
        {"Photos/a.jpg", u"Disk:Photos:a.jpg"_s, true},
        {"Scans/win.png", u"C:\\Users\\Anna\\Pictures\\win.png"_s, true},
        // A relative path is taken from the GEDCOM file's folder, with either separator.
        {"Scans/2001/relative.png", u"Scans\\2001\\relative.png"_s, true},
        {"Other/relative2.png", u"Other/relative2.png"_s, true},
        {nullptr, absolute, true},
        {"~/Pictures/Holiday/pictures.png", u"/nowhere/pictures.png"_s, true},
        {"~/Documents/Media/documents.png", u"documents.png"_s, true},
        // "~" is a name like any other, so a picture in the home folder itself is not found.
        {"~/tilde.png", u"~/tilde.png"_s, false},
        {nullptr, u"nowhere.png"_s, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.fileLine.toStdString());
        if (row.placedAt) {
            const QString at = QString::fromUtf8(row.placedAt);
            if (at.startsWith(u"~/"))
                place(at.mid(2), bytes, true);
            else
                place(at, bytes);
        }
        const auto importer = importRecords(u"0 @O1@ OBJE\n1 FILE "_s + row.fileLine + u"\n1 TITL Seen"_s);
        BaseMedia *media = mediaFor(*importer, QStringLiteral("@O1@"));
        if (!row.found) {
            EXPECT_EQ(media, nullptr);
            // mediaFor() would give null for a deleted medium too. This second check shows that
            // the identifier is not in the mapping, unlike that of a removed person, which stays
            // mapped.
            EXPECT_FALSE(importer->mediaMapping().contains(QStringLiteral("@O1@")));
            continue;
        }
        ASSERT_NE(media, nullptr);
        ASSERT_NE(dynamic_cast<MediaPicture *>(media), nullptr);
        EXPECT_EQ(bytesOf(media), bytes);
        EXPECT_EQ(media->title(), u"Seen");
    }

    // The search answers the first regular file of that name as "folder/…/name".
    place(QStringLiteral("Media/Sub/found.png"), bytes);
    const auto importer = importRecords(QString());
    EXPECT_EQ(importer->searchSubFoldersAtPath(m_folder.path(), QStringLiteral("found.png"), 0),
              m_folder.path() + u"/Media/Sub/found.png");
    // The last argument counts folder levels already used. From 0, Media is level 1 and Sub level
    // 2, within the limit of three; from 2, Sub would be level 4 and is not entered.
    EXPECT_EQ(importer->searchSubFoldersAtPath(m_folder.path(), QStringLiteral("found.png"), 2),
              std::nullopt);
}

// The FORM line can decide where the extension does not: photo.dat with FORM jpeg becomes a
// picture, and layers.psd is accepted with FORM PSD, while the same bytes in layers2.psd without
// that line are refused.
TEST_F(MediaImportTest, KindComesFromTheFormLineOrTheFileExtension)
{
    struct Row {
        const char *records;
        const char *fileName;
        QByteArray bytes;
        const char *entity; // nullptr: nothing is made
        // Null where the suffix is not checked. The suffix follows the file name and not the FORM
        // line: FORM MOV with movie2.mov gives mov, while Song.MP3 keeps its capitals.
        const char *suffix;
        QStringList dropped; // a medium not made is reported whole, a FILE not found on its own
    };
    const QStringList wholeRecord{u"@O1@ OBJE"_s};
    const Row rows[] = {
        {"1 FORM jpeg\n1 FILE photo.dat", "photo.dat", jpegBytes, "MediaPicture", nullptr, {}},
        {"1 FILE scan.TIF", "scan.TIF", tiffBytes, "MediaPicture", nullptr, {}},
        // The first FORM line of the table decides; so does the first FILE line with a known extension.
        {"1 FORM XYZ\n1 FORM png\n1 FORM mp3\n1 FILE any.bin",
         "any.bin",
         pngBytes(),
         "MediaPicture",
         nullptr,
         {}},
        {"1 FILE readme.txt\n1 FILE tune.aiff",
         "tune.aiff",
         aiffBytes,
         "MediaAudio",
         "aiff",
         {u"FILE readme.txt"_s}},
        {"1 FORM MP3\n1 FILE Song.MP3", "Song.MP3", mp3Bytes, "MediaAudio", "MP3", {}},
        {"1 FORM PSD\n1 FILE layers.psd", "layers.psd", psdBytes, "MediaPicture", nullptr, {}},
        {"1 FILE layers2.psd", "layers2.psd", psdBytes, nullptr, nullptr, wholeRecord},
        // A video is known from its FORM line only, beside FILE or below it as the later standard has it.
        {"1 FILE movie.mov", "movie.mov", movBytes, nullptr, nullptr, wholeRecord},
        {"1 FORM MOV\n1 FILE movie2.mov", "movie2.mov", movBytes, "MediaVideo", "mov", {}},
        {"1 FILE movie3.mov\n2 FORM mov\n3 TYPE video\n2 TITL Wedding",
         "movie3.mov",
         movBytes,
         "MediaVideo",
         "mov",
         {u"TYPE video"_s}},
        {"1 FORM png\n1 FILE missing.png", nullptr, {}, nullptr, nullptr, wholeRecord},
        {"1 TITL No file at all", nullptr, {}, nullptr, nullptr, wholeRecord},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        if (row.fileName)
            place(QString::fromUtf8(row.fileName), row.bytes);
        // Media of earlier rows are still stored, so an absolute number would say nothing; a
        // refused row has to leave this number unchanged.
        const int before = mediaCount();
        const auto importer = importRecords(u"0 @O1@ OBJE\n"_s + QString::fromUtf8(row.records));
        BaseMedia *media = mediaFor(*importer, QStringLiteral("@O1@"));
        EXPECT_EQ(droppedLines(*importer), row.dropped);
        if (!row.entity) {
            EXPECT_EQ(media, nullptr);
            // A medium that could not be filled leaves nothing behind.
            EXPECT_EQ(mediaCount(), before);
            continue;
        }
        ASSERT_NE(media, nullptr);
        EXPECT_EQ(media->className(), QString::fromLatin1(row.entity));
        EXPECT_EQ(bytesOf(media), row.bytes);
        if (row.suffix) {
            EXPECT_EQ(media->stringForKey(QStringLiteral("suffix")), QString::fromUtf8(row.suffix));
        }
        EXPECT_FALSE(media->creationDate().isValid());
    }
}

// The FILE text of a link is taken as it stands, query part included. The second record has no
// address, so nothing is made of it and the count stays at one.
TEST_F(MediaImportTest, WebLinkTakesItsAddressFromTheFileLine)
{
    const auto importer = importRecords(u"0 @O1@ OBJE\n1 FORM URL\n1 FILE https://example.org/tree?id=1\n"
                                        u"0 @O2@ OBJE\n1 FORM url\n1 TITL No address"_s);
    auto *link = dynamic_cast<MediaURL *>(mediaFor(*importer, QStringLiteral("@O1@")));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->url(), u"https://example.org/tree?id=1");
    EXPECT_EQ(mediaFor(*importer, QStringLiteral("@O2@")), nullptr);
    EXPECT_EQ(mediaCount(), 1);
}

// Covers files that have a fitting name but cannot be taken: special files, a folder, one that is
// too large, and ones whose first bytes do not match the kind. fine.png is the control, an
// ordinary file in the same folder that has to be accepted.
TEST_F(MediaImportTest, RefusesWhatIsNoRegularFileOfTheKindBelowTheCap)
{
    const QByteArray png = pngBytes();
    place(QStringLiteral("fine.png"), png);
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. An importer that opened it so would hang the test instead of failing it.
    const auto makeFifo = [this](const QString &relativePath) {
        const QString path = m_folder.filePath(relativePath);
        return QDir().mkpath(QFileInfo(path).absolutePath()) &&
               ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    ASSERT_TRUE(makeFifo(QStringLiteral("fifo.png")));
    ASSERT_TRUE(makeFifo(QStringLiteral("Media/fifo2.png")));
    ASSERT_EQ(::symlink(QFile::encodeName(m_folder.filePath(QStringLiteral("fifo.png"))).constData(),
                        QFile::encodeName(m_folder.filePath(QStringLiteral("link.png"))).constData()),
              0);
    ASSERT_TRUE(QDir().mkpath(m_folder.filePath(QStringLiteral("folder.png"))));
    {
        // Sparse, so the test writes only the signature.
        QFile huge(place(QStringLiteral("huge.png"), png));
        // ReadWrite keeps the PNG bytes written by place(); WriteOnly alone would truncate the
        // file in Qt. After growing to 300 MiB, which is 314,572,800 bytes, the file still begins
        // like a PNG, so its size is what the refusal rests on.
        ASSERT_TRUE(huge.open(QIODevice::ReadWrite));
        ASSERT_TRUE(huge.resize(qint64(300) * 1024 * 1024));
    }
    place(QStringLiteral("text.png"), "just some text, no picture");
    place(QStringLiteral("picture.mp3"), png);

    struct Row {
        const char *records;
        bool accepted;
    };
    // /dev/zero comes with a FORM line because its name has no extension. With a known kind, the
    // refusal comes from the file itself and not from an unknown kind.
    const Row rows[] = {
        {"1 FILE fine.png", true},
        {"1 FILE fifo.png", false},
        {"1 FILE fifo2.png", false},
        {"1 FILE link.png", false},
        {"1 FILE folder.png", false},
        {"1 FORM png\n1 FILE /dev/zero", false},
        {"1 FILE huge.png", false},
        {"1 FILE text.png", false},
        {"1 FORM MP3\n1 FILE picture.mp3", false},
        // A later FILE line that can be read still makes the medium.
        {"1 FILE text.png\n1 FILE fine.png", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.records);
        const auto importer = importRecords(u"0 @O1@ OBJE\n"_s + QString::fromUtf8(row.records));
        BaseMedia *media = mediaFor(*importer, QStringLiteral("@O1@"));
        EXPECT_EQ(media != nullptr, row.accepted);
        if (media) {
            EXPECT_EQ(bytesOf(media), png);
        }
    }
}

TEST_F(MediaImportTest, LinksGoToEveryKindOfContainerOncePerMedium)
{
    place(QStringLiteral("Media/face.png"), pngBytes());
    place(QStringLiteral("Media/voice.mp3"), mp3Bytes);
    // Karl's own OBJE lines are a pointer, the same pointer again, an inline sound, a pointer to
    // no record and an inline medium whose file is nowhere. Two links are left: the repetition
    // merges with the first, and the last two give nothing.
    const auto importer = importRecords(u"0 @O1@ OBJE\n1 FILE face.png\n"
                                        u"0 @S1@ SOUR\n1 TITL Book\n1 OBJE @O1@\n"
                                        u"0 @I1@ INDI\n1 NAME Karl /Meyer/\n"
                                        u"1 OBJE @O1@\n1 OBJE @O1@\n1 OBJE\n2 FORM mp3\n2 FILE voice.mp3\n"
                                        u"1 OBJE @O9@\n1 OBJE\n2 FILE nowhere.png\n"
                                        u"1 BIRT\n2 OBJE @O1@\n1 EYES blue\n2 OBJE @O1@\n"
                                        u"0 @I2@ INDI\n1 NAME Anna /Meyer/\n"
                                        u"1 OBJE @O1@\n1 OBJE\n2 FORM mp3\n2 FILE voice.mp3\n1 OBJE @O1@\n"
                                        u"0 @F1@ FAM\n1 HUSB @I1@\n1 OBJE @O1@\n"_s);
    auto *face = dynamic_cast<MediaPicture *>(mediaFor(*importer, QStringLiteral("@O1@")));
    ASSERT_NE(face, nullptr);
    Person *karl = personFor(*importer, QStringLiteral("@I1@"));
    Person *anna = personFor(*importer, QStringLiteral("@I2@"));
    ASSERT_NE(karl, nullptr);
    ASSERT_NE(anna, nullptr);

    // The record linked twice gives one link; each medium linked goes behind the others.
    const QList<BaseMedia *> karlsMedia = karl->allMedia();
    ASSERT_EQ(karlsMedia.size(), 2);
    EXPECT_EQ(karlsMedia.at(0), face);
    EXPECT_NE(dynamic_cast<MediaAudio *>(karlsMedia.at(1)), nullptr);
    // The first link of a container gets order 1000 and the next medium 100 more than the highest.
    // Repeating @O1@ while it is Karl's sole medium leaves it at 1000, so the sound follows with
    // 1100.
    EXPECT_EQ(face->findRelationToMediaContainer(karl)->order(), 1000.0);
    EXPECT_EQ(karlsMedia.at(1)->findRelationToMediaContainer(karl)->order(), 1100.0);
    const QList<BaseMedia *> annasMedia = anna->allMedia();
    ASSERT_EQ(annasMedia.size(), 2);
    // Anna's lines are picture, sound, picture. They first give 1000 and 1100; the repeated
    // picture then moves behind the sound to 1200, so it comes second in the list.
    EXPECT_EQ(annasMedia.at(1), face);
    EXPECT_EQ(face->findRelationToMediaContainer(anna)->order(), 1200.0);

    const auto *birth = dynamic_cast<const MediaContainer *>(karl->events().value(0));
    const auto *fact = dynamic_cast<const MediaContainer *>(karl->facts().value(0));
    ASSERT_NE(birth, nullptr);
    ASSERT_NE(fact, nullptr);
    EXPECT_EQ(birth->allMedia(), QList<BaseMedia *>{face});
    EXPECT_EQ(fact->allMedia(), QList<BaseMedia *>{face});
    const auto *source =
        dynamic_cast<const MediaContainer *>(importer->sourceMapping().value(QStringLiteral("@S1@")));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->allMedia(), QList<BaseMedia *>{face});
    // A family kept by its medium alone.
    const QList<Family *> families = objectsOf<Family>(QStringLiteral("Family"));
    ASSERT_EQ(families.size(), 1);
    EXPECT_EQ(families.first()->allMedia(), QList<BaseMedia *>{face});
    // The inline medium without a file is gone again; each inline sound is a medium of its own.
    EXPECT_EQ(mediaCount(), 3);
    // The six are the source, Karl, his birth, his eye colour, Anna and the family. Repeated
    // pointers add none.
    EXPECT_EQ(face->mediaContainerRelations().size(), 6);
    // The medium whose file is nowhere is reported whole; the pointer to no record is not.
    EXPECT_EQ(droppedLines(*importer), QStringList{u"OBJE"_s});
    EXPECT_EQ(importer->droppedLines().first().reason, GedcomDroppedLine::Reason::FileNotFound);
    EXPECT_EQ(importer->droppedLines().first().sublines, QStringList{u"2 FILE nowhere.png"_s});
}

TEST_F(MediaImportTest, RegionsGoToPictureLinksOnly)
{
    place(QStringLiteral("Media/group.png"), pngBytes());
    place(QStringLiteral("Media/voice.mp3"), mp3Bytes);
    // The four numbers of a RECT are x, y, width and height: {{10, 20}, {100, 50}} becomes
    // QRectF(10, 20, 100, 50). One picture is linked to both Karl and Anna, so the region has to
    // belong to the link and not to the medium.
    const auto importer =
        importRecords(u"0 @O1@ OBJE\n1 FILE group.png\n"
                      u"0 @O2@ OBJE\n1 FORM mp3\n1 FILE voice.mp3\n"
                      u"0 @I1@ INDI\n1 NAME Karl /Meyer/\n"
                      u"1 OBJE @O1@\n2 RECT {{10, 20}, {100, 50}}\n1 OBJE @O2@\n2 RECT {{1, 2}, {3, 4}}\n"
                      u"0 @I2@ INDI\n1 NAME Anna /Meyer/\n1 OBJE @O1@\n2 RECT {{0.5, 0.25}}\n"
                      u"0 @I3@ INDI\n1 NAME Paul /Meyer/\n1 OBJE\n2 FILE group.png\n"
                      u"2 RECT {{0.1, 0.2}, {0.3, 0.4}}\n2 RECT {{0.5, 0.5}, {0.25, 0.25}}"_s);
    auto *picture = mediaFor(*importer, QStringLiteral("@O1@"));
    auto *audio = mediaFor(*importer, QStringLiteral("@O2@"));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(audio, nullptr);
    // Gives no value in three cases: the medium is not linked to the person, the link carries no
    // assignment, or the assignment is not one for pictures.
    const auto regionOf = [](const BaseMedia *media, const Person *person) -> std::optional<QRectF> {
        const MediaRelation *relation = media->findRelationToMediaContainer(person);
        if (!relation || !relation->mediaRelationAssignment())
            return std::nullopt;
        auto *region =
            dynamic_cast<const MediaRelationAssignmentPicture *>(relation->mediaRelationAssignment());
        return region ? std::optional<QRectF>(region->rect()) : std::nullopt;
    };
    Person *karl = personFor(*importer, QStringLiteral("@I1@"));
    Person *anna = personFor(*importer, QStringLiteral("@I2@"));
    Person *paul = personFor(*importer, QStringLiteral("@I3@"));
    ASSERT_TRUE(karl && anna && paul);
    EXPECT_EQ(regionOf(picture, karl), QRectF(10, 20, 100, 50));
    // The RECT under a sound is passed over without a report; the last check of this test lists
    // Anna's line alone.
    EXPECT_EQ(regionOf(audio, karl), std::nullopt);
    // A RECT without four numbers makes no region.
    EXPECT_EQ(regionOf(picture, anna), std::nullopt);
    // Each RECT makes a fresh region: the last one stays.
    ASSERT_EQ(paul->allMedia().size(), 1);
    EXPECT_EQ(regionOf(paul->allMedia().first(), paul), QRectF(0.5, 0.5, 0.25, 0.25));
    EXPECT_EQ(droppedLines(*importer), QStringList{u"RECT {{0.5, 0.25}}"_s});
}

TEST_F(MediaImportTest, MediaGetNotesCitationsLabelsAndDates)
{
    place(QStringLiteral("Media/face.png"), pngBytes());
    // Tries both ways to give a medium its data: as a record of its own and inline under a person.
    // The record points to @N1@ before that note is read, so the link can be made only later; the
    // person comes after the note, so its pointer can be resolved on the spot.
    const auto importer =
        importRecords(u"0 @L1@ LABL\n1 TITL Family\n"
                      u"0 @S1@ SOUR\n1 TITL Album\n"
                      // The media record points to a note that is read after it.
                      u"0 @O1@ OBJE\n1 FILE face.png\n1 TITL Grandfather\n1 NOTE @N1@\n"
                      u"1 NOTE @N9@\n1 LABL @L1@\n1 SOUR @S1@\n2 PAGE 3\n"
                      u"1 CHAN\n2 DATE 5 MAY 2005\n1 XYZ odd\n1 FORM png\n1 RECT {{1, 1}, {1, 1}}\n"
                      u"0 @N1@ NOTE Taken in 1931\n"
                      u"0 @I1@ INDI\n1 NAME Karl /Meyer/\n"
                      u"1 OBJE\n2 FILE face.png\n2 NOTE Cropped copy\n2 NOTE @N1@\n"_s);
    BaseMedia *record = mediaFor(*importer, QStringLiteral("@O1@"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->title(), u"Grandfather");
    // There are two NOTE lines, but @N9@ names no record. Such a pointer adds no note and is not
    // reported.
    ASSERT_EQ(record->notes().size(), 1);
    EXPECT_EQ(record->notes().first()->text(), u"Taken in 1931");
    EXPECT_EQ(record->label(), importer->labelMapping().value(QStringLiteral("@L1@")));
    ASSERT_EQ(record->allSources().size(), 1);
    EXPECT_EQ(record->allSources().first(), importer->sourceMapping().value(QStringLiteral("@S1@")));
    EXPECT_EQ(record->changeDate().date(), QDate(2005, 5, 5));
    EXPECT_FALSE(record->creationDate().isValid());

    // Inline, a NOTE pointer resolves at once: the medium gets its inline note and a copy.
    Person *person = personFor(*importer, QStringLiteral("@I1@"));
    ASSERT_NE(person, nullptr);
    ASSERT_EQ(person->allMedia().size(), 1);
    QStringList texts;
    for (const Note *note : person->allMedia().first()->notes())
        texts.append(note->text());
    texts.sort();
    EXPECT_EQ(texts, (QStringList{u"Cropped copy"_s, u"Taken in 1931"_s}));

    EXPECT_EQ(droppedLines(*importer), QStringList{u"XYZ odd"_s});
}
