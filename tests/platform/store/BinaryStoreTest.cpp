/*
 * Checks the binary document store through real files in a temporary directory. The first test
 * saves a small object graph twice, closes it, reopens it and follows values, relationships and
 * metadata back out. The second builds files the store must refuse and checks that the error names
 * the file and the reason. Contexts are closed by leaving a scope before their file is read again,
 * so what is checked comes from disk and not from live objects.
 */
#include "platform/store/BinaryStore.h"

#include "platform/store/FetchRequest.h"
#include "tests/platform/store/GenealogyModel.h"

#include <QFile>

namespace {

class BinaryStoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(genealogyModel()); }

    QString path(const char *name = "old.arb") const
    {
        return m_dir.path() + u'/' + QString::fromLatin1(name);
    }

    // Expects rather than asserts, because a fatal gtest assertion cannot be used in a function
    // that returns a value. The caller gets the context even when opening failed, with the failure
    // already recorded.
    std::unique_ptr<ObjectContext> open(const QString &file)
    {
        auto context = std::make_unique<ObjectContext>(genealogyModel());
        const Result<void> opened = context->openStore(file, PersistentStore::Type::Binary);
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return context;
    }

    // Belongs to the fixture, so it outlives contexts local to a test body, and its files are
    // removed with it.
    QTemporaryDir m_dir;
};

TEST_F(BinaryStoreTest, SavesAndReopensValuesRelationshipsAndMetadata)
{
    const QDateTime moment(QDate(1901, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
    // Kept outside the block because the object pointers are not used beyond their context; the
    // string is what finds John again after reopening.
    QString johnUri;
    {
        auto context = open(path());
        ManagedObject *john = insert(*context, str("Person"));
        ManagedObject *mary = insert(*context, str("Person"));
        set(john, str("firstName"), str("John"));
        set(mary, str("firstName"), str("Mary"));
        ManagedObject *family = insert(*context, str("Family"));
        set(family, str("man"), obj(john));
        set(family, str("woman"), obj(mary));
        ManagedObject *source = insert(*context, str("Source"));
        ASSERT_TRUE(source->addObject(str("objects"), family).ok());
        // Exists to be deleted before the second save, so the reopened family must show no notes.
        ManagedObject *note = insert(*context, str("Note"));
        set(note, str("object"), obj(family));
        ManagedObject *kinds = insert(*context, str("Kinds"));
        set(kinds, str("name"), str("k"));
        set(kinds, str("moment"), moment);
        set(kinds, str("bytes"), QByteArray("\0z", 2));
        set(kinds, str("large"), qint64(1) << 50);
        context->store()->setMetadata({{str("DataVersion"), 7}});
        // Read before the first save and used after reopening, so the identifier has to stay the
        // same across saving.
        johnUri = john->objectIDString();
        ASSERT_TRUE(context->save().ok());
        // A second save with an update and a deletion.
        set(mary, str("lastName"), str("Smith"));
        ASSERT_TRUE(context->deleteObject(note).ok());
        ASSERT_TRUE(context->save().ok());
    }
    EXPECT_EQ(PersistentStore::typeOfFileAtPath(path()), PersistentStore::Type::Binary);
    EXPECT_EQ(PersistentStore::metadataForStoreAtPath(path())->value(str("DataVersion")).toInt(), 7);

    auto context = open(path());
    // Persons and families share one table and its keys: John's key named as a family is no family,
    // and asking for it must not hide John.
    QString asFamily = johnUri;
    asFamily.replace(str("/Person/"), str("/Family/"));
    EXPECT_EQ(context->objectForURIString(asFamily), nullptr);
    ManagedObject *john = context->objectForURIString(johnUri);
    ASSERT_TRUE(john);
    EXPECT_EQ(john->stringForKey(str("firstName")), str("John"));
    // Only the family's "man" was set above, so finding the family from John shows that the
    // opposite side of the relationship is filled in too. On an empty list value(0) gives a null
    // pointer, which the assertion below catches.
    ManagedObject *family = john->objectsForKey(str("familiesAsMan")).value(0);
    ASSERT_TRUE(family);
    // The last name was set after the first save, so it shows that the second save reached the
    // file.
    EXPECT_EQ(family->valueForKeyPath(str("woman.lastName")), QVariant(str("Smith")));
    EXPECT_TRUE(family->objectsForKey(str("notes")).isEmpty());
    // Goes from the family to its source and back, and must arrive at this same pointer: one
    // context holds a single object per stored row.
    EXPECT_EQ(family->objectsForKey(str("sources")).value(0)->objectsForKey(str("objects")),
              QList<ManagedObject *>{family});
    ManagedObject *kinds = context->executeFetchRequest(FetchRequest(str("Kinds")))->value(0);
    ASSERT_TRUE(kinds);
    EXPECT_EQ(kinds->dateForKey(str("moment")), moment);
    EXPECT_EQ(kinds->dataForKey(str("bytes")), QByteArray("\0z", 2));
    EXPECT_EQ(kinds->integerForKey(str("large")), qint64(1) << 50);
    EXPECT_EQ(*context->countForFetchRequest(FetchRequest(str("Person"))), 2);
    // Two persons are stored and one is called Mary, so the fetch and the count must both give 1
    // where the unfiltered count gives 2.
    FetchRequest named(str("Person"), *Predicate::parse(str("firstName == %@"), {str("Mary")}));
    EXPECT_EQ(context->executeFetchRequest(named)->size(), 1) << "predicates run in memory on this store";
    EXPECT_EQ(*context->countForFetchRequest(named), 1);

    // Changes metadata in the file directly, without going through a context; a newly opened one
    // then has to see 9 in place of 7.
    ASSERT_TRUE(PersistentStore::setMetadataForStoreAtPath(path(), {{str("DataVersion"), 9}}).ok());
    auto reread = open(path());
    EXPECT_EQ(reread->store()->metadata().value(str("DataVersion")).toInt(), 9);
    EXPECT_EQ(*reread->countForFetchRequest(FetchRequest(str("Person"))), 2)
        << "rows survive a metadata write";
}

TEST_F(BinaryStoreTest, DamagedForeignAndOtherModelFilesAreRefused)
{
    {
        auto context = open(path("good.arb"));
        for (int i = 0; i < 20; ++i)
            set(insert(*context, str("Person")), str("firstName"), QString::number(i));
        ASSERT_TRUE(context->save().ok());
    }
    QFile good(path("good.arb"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The bytes of a valid file, from which the damaged variants are made, so each differs from a
    // readable store in one known way.
    const QByteArray bytes = good.readAll();
    const auto write = [&](const char *name, const QByteArray &content) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path(name);
    };
    // QByteArray shares its data until written to, so changing a byte here leaves the original
    // intact for the shortened case below.
    QByteArray wrongVersion = bytes;
    wrongVersion[11] = '\x7f';
    const QString otherModel = path("other.arb");
    {
        // Declared before the context that refers to it, so it is destroyed after it.
        auto model =
            ObjectModel::fromJson(R"({"name": "Other", "entities": [{"name": "Thing"}]})", str("inline"));
        ObjectContext context(*model);
        ASSERT_TRUE(context.openStore(otherModel, PersistentStore::Type::Binary).ok());
        ASSERT_TRUE(context.save().ok());
    }
    struct Case {
        QString file;
        const char *messagePart;
    };
    // Each file must fail for its own reason. The shortened one loses its last 30 bytes but keeps
    // its beginning, so it is still recognised as a store and reported as damaged; the last one is
    // a valid store saved with a different model.
    const Case cases[] = {
        {write("text.arb", "0 HEAD\n1 SOUR x\n"), "not a binary document store"},
        {write("cut.arb", bytes.left(bytes.size() - 30)), "damaged"},
        {write("version.arb", wrongVersion), "format version"},
        {otherModel, "another object model"},
    };
    for (const Case &c : cases) {
        // A new context for each file, so one refused opening cannot affect the next.
        ObjectContext context(genealogyModel());
        const Result<void> opened = context.openStore(c.file, PersistentStore::Type::Binary);
        ASSERT_FALSE(opened.ok()) << c.file.toStdString();
        EXPECT_TRUE(opened.error().contains(c.file)) << opened.error().toStdString();
        EXPECT_TRUE(opened.error().contains(QString::fromUtf8(c.messagePart)))
            << opened.error().toStdString();
    }
}

} // namespace
