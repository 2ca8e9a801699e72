// Media that ordinary steps, imports or other files make hostile: pictures shown inside each other,
// files that are no regular files, and a PDF document whose page tree points to itself.

#include "model/MediaContainer.h"
#include "model/MediaFiles.h"
#include "model/MediaNesting.h"
#include "model/MediaPicture.h"
#include "model/Person.h"
#include "platform/media/PdfProbe.h"
#include "platform/store/FetchRequest.h"
#include "tests/model/ModelFixture.h"
#include "tests/support/HostileFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using HostileFiles::selfReferencingPdf;

class HostileMediaTest : public ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        ASSERT_TRUE(m_files.isValid());
        m_person = dynamic_cast<Person *>(insert(u"Person"_s));
        ASSERT_NE(m_person, nullptr);
    }
    MediaPicture *picture(const char *title)
    {
        auto *made = dynamic_cast<MediaPicture *>(insert(u"MediaPicture"_s));
        EXPECT_NE(made, nullptr);
        if (made)
            made->setTitle(QString::fromUtf8(title));
        return made;
    }
    QString file(const char *name, const QByteArray &bytes)
    {
        return writeFile(m_files.filePath(QString::fromUtf8(name)), bytes);
    }

    QTemporaryDir m_files;
    Person *m_person = nullptr;
};

TEST_F(HostileMediaTest, PicturesShownInsideEachOtherDescribeThemselvesOnce)
{
    MediaPicture *a = picture("Wedding");
    MediaPicture *b = picture("Album page");
    ASSERT_TRUE(a && b);
    b->addMedia(a); // the album page shows the wedding picture …
    a->addMedia(b); // … which shows the album page
    EXPECT_EQ(a->objectDescription(), u"Wedding - Album page"_s);
    EXPECT_EQ(b->objectDescription(), u"Album page - Wedding"_s);
    EXPECT_EQ(MediaNesting::mediaShownWithin(*a), QList<BaseMedia *>{b});
    EXPECT_EQ(MediaNesting::mediaShownWithin(*b), QList<BaseMedia *>{a});

    // A longer ring, and the person that shows one of its pictures, read back from the file.
    MediaPicture *c = picture("Scan");
    c->addMedia(b);
    a->addMedia(c);
    m_person->addMedia(c);
    ASSERT_TRUE(context().save().ok());
    context().refreshAllRegisteredObjects();
    const Result<QList<ManagedObject *>> pictures =
        context().executeFetchRequest(FetchRequest(u"MediaPicture"_s));
    ASSERT_TRUE(pictures.ok());
    for (ManagedObject *object : *pictures) {
        const auto *medium = static_cast<MediaPicture *>(object);
        const QString description = medium->objectDescription();
        EXPECT_TRUE(description.startsWith(medium->title())) << description.toStdString();
        EXPECT_EQ(MediaNesting::mediaShownWithin(*medium).size(), 2) << description.toStdString();
        EXPECT_EQ(medium->valueForKey(u"objectDescription"_s).toString(), description);
    }
}

TEST_F(HostileMediaTest, OnlyRegularFilesOfABoundedSizeAreReadAndARefusalSaysWhy)
{
    const QString pipe = m_files.filePath(u"photo.jpg"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = m_files.filePath(u"endless.jpg"_s);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    // Sparse: its size is stated, its blocks never written.
    const QString huge = file("huge.mov", {});
    ASSERT_EQ(::truncate(QFile::encodeName(huge).constData(), MediaFiles::largestFileSize + 1), 0);
    const struct {
        QString path;
        const char *reason;
    } rows[] = {
        {pipe, "not a regular file"},
        {zero, "not a regular file"},
        {huge, "larger than 1024 MB"},
        {file("notes.jpg", "Dear cousin"), "not a picture format"},
        {file("letter.doc", "Dear cousin"), "no files of the kind"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QString why;
        EXPECT_EQ(MediaFiles::createMedium(*m_person, row.path, &why), nullptr);
        EXPECT_TRUE(why.contains(QString::fromUtf8(row.reason))) << why.toStdString();
        EXPECT_TRUE(why.contains(row.path)) << why.toStdString();
    }
    EXPECT_TRUE(m_person->mediaRelations().isEmpty());
}

TEST_F(HostileMediaTest, APdfWhosePageTreePointsToItselfIsRefusedWithoutHangingTheCaller)
{
    PdfProbe::clearCache();
    const QByteArray pdf = selfReferencingPdf();
    QString why;
    EXPECT_EQ(MediaFiles::createPicture(*m_person, file("loop.pdf", pdf), &why), nullptr);
    EXPECT_FALSE(why.isEmpty());
    // Bytes already in a document (an import, another program) show nothing, and say why.
    MediaPicture *stored = picture("Loop");
    stored->setPictureData(pdf);
    EXPECT_TRUE(stored->isPDF());
    EXPECT_TRUE(stored->picture().isNull());
    const Result<void> checked = MediaPicture::checkPictureData(pdf);
    ASSERT_FALSE(checked.ok());
    EXPECT_EQ(checked.error(), PdfProbe::read(pdf).error()) << "read once, answered from then on";
}

TEST_F(HostileMediaTest, APdfReaderThatDoesNotAnswerInTimeIsStopped)
{
    // No probe starts up, reads and answers within a millisecond: the limit stops it every time.
    PdfProbe::clearCache();
    const int limit = PdfProbe::timeLimitMilliseconds();
    PdfProbe::setTimeLimitMilliseconds(1);
    const QByteArray pdf = selfReferencingPdf() + "% another document\n";
    const Result<PdfProbe::Document> read = PdfProbe::read(pdf);
    PdfProbe::setTimeLimitMilliseconds(limit);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(u"within"_s)) << read.error().toStdString();
    PdfProbe::clearCache();
}

} // namespace
