// What the media box and the media editors decide without their widgets: which typed web links may
// load, the format hint made of a stored suffix, the time texts, the atomic copy, the order numbers
// of a container's links and the order a dropped row gets, and the "mediaRelationURIs" drag data.

#include "editing/media/MediaEditing.h"
#include "editing/subviews/SharedSubView_Media.h"
#include "model/ContextOperations.h"
#include "model/MediaContainer.h"
#include "model/MediaRelation.h"
#include "model/MediaURL.h"
#include "model/Person.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentFixture.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

} // namespace

// Each row goes through browsableAddress() as typed text, and the result is compared as text, so
// an upper-case scheme is expected back in lower case, the form QUrl gives it. A null expected
// value means the returned optional has to be empty, not that it holds an empty QUrl.
TEST(MediaEditingAddress, OnlyHttpAndHttpsAddressesAreBrowsable)
{
    struct Row {
        const char *typed;
        const char *expected; // nullptr: nothing loads
    };
    const Row rows[] = {
        {"http://example.org/a", "http://example.org/a"},
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        // An existing scheme is kept in any case; nothing is put in front of it.
        {"HTTPS://example.org/x", "https://example.org/x"},
        {"Http://example.org", "http://example.org"},
        // No scheme: "http://" goes in front.
        {"example.org/family/tree.html", "http://example.org/family/tree.html"},
        {"  example.org  ", "http://example.org"},
        {"example.org:8080/page", "http://example.org:8080/page"},
        {"127.0.0.1:41234/page.html", "http://127.0.0.1:41234/page.html"},
        // Other schemes load nothing.
        {"file:///etc/passwd", nullptr},
        {"FILE:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"data:text/html,<b>x</b>", nullptr},
        {"ftp://example.org/file", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"http://", nullptr},
    };
    for (const Row &row : rows) {
        const std::optional<QUrl> url = MediaEditing::browsableAddress(QString::fromUtf8(row.typed));
        if (!row.expected) {
            EXPECT_FALSE(url.has_value())
                << row.typed << " gave " << (url ? url->toString().toStdString() : "");
            continue;
        }
        // This has to be an assertion that ends the test, since the next line dereferences the
        // optional.
        ASSERT_TRUE(url.has_value()) << row.typed;
        EXPECT_EQ(url->toString(), QString::fromUtf8(row.expected)) << row.typed;
    }
}

TEST(MediaEditingAddress, TheBrowserOpensOnlyBrowsableAddresses)
{
    // The opener below captures this list by reference, so it must be replaced before the test
    // returns. The checks in between are EXPECTs for that reason: a failing one still reaches the
    // reset.
    QList<QUrl> opened;
    MediaEditing::setUrlOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    EXPECT_FALSE(MediaEditing::openInBrowser(u"file:///etc/passwd"_s));
    EXPECT_FALSE(MediaEditing::openInBrowser(u"javascript:alert(1)"_s));
    EXPECT_FALSE(MediaEditing::openInBrowser(QString()));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(MediaEditing::openInBrowser(u"example.org"_s));
    MediaEditing::setUrlOpener({});
    // The size is asserted after the opener is reset, because a failure leaves the test here and
    // front() needs an element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(u"http://example.org"_s));
}

// The hint keeps ASCII letters and digits, in lower case, and at most eight of them.
// "../../etc/passwd" loses its dots and slashes, which leaves "etcpasswd", and the cut to eight
// gives "etcpassw". When nothing is left, as with "/..", the hint is "bin".
TEST(MediaEditingFiles, AStoredSuffixBecomesAHarmlessFormatHint)
{
    const std::pair<const char *, const char *> rows[] = {
        {"mp3", "mp3"},
        {"MOV", "mov"},
        {"../../etc/passwd", "etcpassw"},
        {"a/b\\c d", "abcd"},
        {"", "bin"},
        {"/..", "bin"},
        {"wäv", "wv"},
        {"averyverylongsuffix", "averyver"},
    };
    for (const auto &[suffix, hint] : rows)
        EXPECT_EQ(MediaEditing::formatHint(QString::fromUtf8(suffix)), QString::fromUtf8(hint)) << suffix;
}

// Minutes run on past 59 instead of turning into hours: 6005'000 ms is 6005 s, or 100 minutes and
// 5 seconds. Parts of a second are cut off, so 999 ms is still "00:00", and a negative time counts
// as zero.
TEST(MediaEditingFiles, TimesShowMinutesWithoutHours)
{
    const std::pair<qint64, const char *> rows[] = {
        {0, "00:00"}, {999, "00:00"}, {61'000, "01:01"}, {6005'000, "100:05"}, {-5, "00:00"},
    };
    for (const auto &[milliseconds, text] : rows)
        EXPECT_EQ(MediaEditing::timeText(milliseconds), QString::fromUtf8(text)) << milliseconds;
}

TEST(MediaEditingFiles, ACopyIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"copy.png"_s);
    ASSERT_TRUE(MediaEditing::writeFileAtomically(path, QByteArray("first")));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("first"));
    // Closed here because the same QFile object is opened again after the second write.
    written.close();

    // A folder that cannot be written keeps the file as it was and names the path.
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    const Result<void> refused = MediaEditing::writeFileAtomically(path, QByteArray("second"));
    // The write permission comes back before any check, so an assertion that ends the test early
    // still leaves a folder that QTemporaryDir can remove.
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!refused) {
        EXPECT_TRUE(refused.error().contains(path)) << refused.error().toStdString();
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), QByteArray("first"));
        written.close();
    } // as root the folder stays writable; the missing folder below fails for everyone

    // The parent folders do not exist either, so this also shows that the writer reports an error
    // instead of creating the file.
    const QString missing = folder.filePath(u"no/such/folder/copy.png"_s);
    const Result<void> failed = MediaEditing::writeFileAtomically(missing, QByteArray("x"));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(failed.error().contains(missing));
    EXPECT_FALSE(QFile::exists(missing));
}

// Gives the order tests owners whose links start from a known state. The relations come back in
// creation order, so index i belongs to the title "Link i", and orders() keeps that sequence
// instead of sorting by value.
class MediaOrderTest : public DocumentFixture {
protected:
    // A person with `count` web links, whose relations all have order 0.
    QList<MediaRelation *> linksWithoutOrder(Person *owner, int count)
    {
        QList<MediaRelation *> relations;
        for (int i = 0; i < count; ++i) {
            MediaURL *url = owner->createNewMediaURL();
            url->setTitle(u"Link %1"_s.arg(i));
            MediaRelation *relation = url->findRelationToMediaContainer(owner);
            // Set explicitly, so that the tests do not depend on the order a new link gets when it
            // is created.
            relation->setOrder(0.0);
            relations.append(relation);
        }
        context().processPendingChanges();
        return relations;
    }
    static QList<double> orders(const QList<MediaRelation *> &relations)
    {
        QList<double> values;
        for (const MediaRelation *relation : relations)
            values.append(relation->order());
        return values;
    }
    static QStringList titlesInOrder(const MediaContainer *container)
    {
        QStringList titles;
        for (const BaseMedia *media : container->allMedia())
            titles.append(media->title());
        return titles;
    }
};

// Numbering starts at 500 and rises by 200, which leaves room for later drops between two rows.
// The first part reads the values through the container's own relations, so it checks that they
// ascend in that sequence.
TEST_F(MediaOrderTest, LinksWithoutOrderAreNumberedOnceFrom500)
{
    Person *anna = person(u"Anna"_s);
    const QList<MediaRelation *> relations = linksWithoutOrder(anna, 3);
    SharedSubView_Media::checkForOrderSetInMediaRelations(anna);
    QList<double> numbered;
    for (ManagedObject *object : anna->mediaRelations())
        numbered.append(static_cast<MediaRelation *>(object)->order());
    EXPECT_EQ(numbered, (QList<double>{500, 700, 900}));

    // One positive order: nothing changes.
    Person *bert = person(u"Bert"_s);
    const QList<MediaRelation *> others = linksWithoutOrder(bert, 3);
    others.at(2)->setOrder(3.5);
    SharedSubView_Media::checkForOrderSetInMediaRelations(bert);
    EXPECT_EQ(orders(others), (QList<double>{0, 0, 3.5}));
}

// A drop between two rows gives their mean, (500 + 700) / 2 = 600. Past either end the order lies
// 50 beyond the outer row: 500 - 50 = 450 and 900 + 50 = 950. The drop row counts positions while
// the dragged row is still in the list, so "just above itself" has 500 and its own 700 as
// neighbours and gives 600.
TEST_F(MediaOrderTest, ADroppedRowTakesTheMiddleOfItsNeighbours)
{
    struct Row {
        const char *name;
        int draggedIndex; // in the sorted list 500, 700, 900
        int dropRow;
        double expected;
    };
    const Row rows[] = {
        {"above the first", 2, 0, 450},
        {"between the first two", 2, 1, 600},
        {"below the last", 0, 3, 950},
        {"just above itself", 1, 1, 600},
    };
    for (const Row &row : rows) {
        // A new owner for each row, so that every drop starts from 500, 700, 900 and not from the
        // result of the one before.
        Person *owner = person(QString::fromUtf8(row.name));
        const QList<MediaRelation *> relations = linksWithoutOrder(owner, 3);
        SharedSubView_Media::checkForOrderSetInMediaRelations(owner);
        SharedSubView_Media::reorderRelations(owner, {relations.at(row.draggedIndex)}, row.dropRow);
        EXPECT_DOUBLE_EQ(relations.at(row.draggedIndex)->order(), row.expected) << row.name;
    }
}

TEST_F(MediaOrderTest, DropsMoveOnlyTheOwnersLinksAndNeverRenumber)
{
    Person *anna = person(u"Anna"_s);
    const QList<MediaRelation *> relations = linksWithoutOrder(anna, 3);
    SharedSubView_Media::checkForOrderSetInMediaRelations(anna);

    // Several dragged rows land together with one order.
    SharedSubView_Media::reorderRelations(anna, {relations.at(1), relations.at(2)}, 0);
    EXPECT_EQ(orders(relations), (QList<double>{500, 450, 450}));
    // Only the last title is checked, because the two moved links share the order 450 and their
    // sequence is not fixed here.
    EXPECT_EQ(titlesInOrder(anna).last(), u"Link 0"_s);

    // Repeated drops between the same rows halve the gap each time.
    Person *cora = person(u"Cora"_s);
    const QList<MediaRelation *> coras = linksWithoutOrder(cora, 3);
    SharedSubView_Media::checkForOrderSetInMediaRelations(cora);
    SharedSubView_Media::reorderRelations(cora, {coras.at(2)}, 1); // 600, between 500 and 700
    // The row refers to the list as sorted after the first drop: 500, 600, 700. Row 1 therefore
    // lies between 500 and 600, and the link that had 700 gets 550.
    SharedSubView_Media::reorderRelations(cora, {coras.at(1)}, 1); // between 500 and 600
    EXPECT_EQ(orders(coras), (QList<double>{500, 550, 600}));

    // Another owner's relation among the dragged ones stays where it is.
    SharedSubView_Media::reorderRelations(anna, {coras.at(0)}, 0);
    EXPECT_EQ(coras.at(0)->order(), 500);

    // With one link a drop changes nothing.
    Person *dora = person(u"Dora"_s);
    const QList<MediaRelation *> single = linksWithoutOrder(dora, 1);
    // The orders were not numbered beforehand, so the 0 expected below also shows that the drop
    // itself does not start the numbering.
    SharedSubView_Media::reorderRelations(dora, single, 0);
    EXPECT_EQ(single.front()->order(), 0);
}

// Relations come back in the sequence they were dragged, not in the container's, and a null entry
// is left out. Whatever does not resolve to a relation of the given context is dropped without an
// error.
TEST_F(MediaOrderTest, DragDataResolvesOnlyThisDocumentsRelations)
{
    Person *anna = person(u"Anna"_s);
    const QList<MediaRelation *> relations = linksWithoutOrder(anna, 3);
    std::unique_ptr<QMimeData> data(
        MediaEditing::mimeDataForRelations(context(), {relations.at(2), nullptr, relations.at(0)}));
    EXPECT_EQ(MediaEditing::relationsFromMimeData(context(), data.get()),
              (QList<MediaRelation *>{relations.at(2), relations.at(0)}));

    // Both documents are open at once, so the empty result comes from asking the wrong context and
    // not from a closed document.
    std::unique_ptr<ObjectContext> other = openDocument(u"Other.arbsql"_s);
    EXPECT_TRUE(MediaEditing::relationsFromMimeData(*other, data.get()).isEmpty())
        << "another document's links";

    (void)context().deleteObject(relations.at(2));
    // The deletion is processed before the same drag data is read again. The entry for the deleted
    // relation is then skipped, while the other one still resolves.
    context().processPendingChanges();
    EXPECT_EQ(MediaEditing::relationsFromMimeData(context(), data.get()),
              (QList<MediaRelation *>{relations.at(0)}));

    // The type is right and the property list is well formed, but its item is a number where an
    // object's URI is expected.
    QMimeData wrong;
    wrong.setData(MediaEditing::relationURIsType(), PropertyList::toData(QVariantList{QVariant(5)}));
    EXPECT_TRUE(MediaEditing::relationsFromMimeData(context(), &wrong).isEmpty());
    // This local hides the fixture's person() helper for the rest of the test. The id in it does
    // exist in this document, so only the kind of object can rule it out.
    QMimeData person;
    person.setData(MediaEditing::relationURIsType(),
                   PropertyList::toData(QVariantList{ContextOperations::idForObject(context(), anna)}));
    EXPECT_TRUE(MediaEditing::relationsFromMimeData(context(), &person).isEmpty())
        << "a person is no relation";
}
