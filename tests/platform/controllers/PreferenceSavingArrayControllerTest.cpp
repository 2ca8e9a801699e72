/*
 * Follows sort descriptors on their way through the user defaults: a controller archives its whole
 * list under a key when it is destroyed or told to save, and another controller given the same key
 * takes up only the first descriptor. Stored data that yields no descriptor must leave the order
 * already set. The tests share one key in the standard defaults, so what a controller saves is
 * visible to the next one.
 */
#include "platform/controllers/PreferenceSavingArrayController.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/platform/controllers/ControllerTestSupport.h"

namespace {

// Removes the key before and after each test, because the standard defaults outlive a controller
// and a list left there would be loaded by the next one.
class PreferenceSavingArrayControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        UserDefaults::standard().removeValue(key);
    }
    void TearDown() override { UserDefaults::standard().removeValue(key); }

    const QString key = QStringLiteral("TestListSortDescriptors");
};

TEST_F(PreferenceSavingArrayControllerTest, TheStoredOrderComesBackAsItsFirstDescriptor)
{
    const QList<SortDescriptor> two = {
        SortDescriptor(str("lastName"), false, SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare),
        SortDescriptor(str("firstName"), true, SortDescriptor::Comparison::CaseInsensitiveCompare)};
    {
        // The inner block ends this controller's life before the defaults are read, since its
        // destructor does the saving.
        PreferenceSavingArrayController controller;
        controller.setKeyForSavingUserDefaults(key);
        EXPECT_TRUE(controller.sortDescriptors().isEmpty()) << "nothing stored: the order stays";
        controller.setSortDescriptors(two);
    } // destruction saves
    const Result<QList<SortDescriptor>> stored =
        PreferenceSavingArrayController::unarchivedSortDescriptors(UserDefaults::standard().data(key));
    ASSERT_TRUE(stored.ok()) << stored.error().toStdString();
    ASSERT_EQ(stored->size(), 2) << "the whole array is saved";
    EXPECT_EQ(stored->at(1).comparison(), SortDescriptor::Comparison::CaseInsensitiveCompare);

    person("Anna", "Adler");
    person("Bert", "Berg");
    context.processPendingChanges();
    PreferenceSavingArrayController restored;
    restored.setEntityContent(&context, str("Person"));
    restored.setKeyForSavingUserDefaults(key);
    // Two descriptors were stored and one comes back: lastName, descending. Among Adler and Berg
    // that puts Berg in row 0.
    ASSERT_EQ(restored.sortDescriptors().size(), 1);
    const SortDescriptor &first = restored.sortDescriptors().front();
    EXPECT_EQ(first.keyPath(), str("lastName"));
    EXPECT_FALSE(first.ascending());
    EXPECT_EQ(first.comparison(), SortDescriptor::Comparison::LocalizedCaseInsensitiveCompare);
    EXPECT_EQ(restored.objectAt(0)->stringForKey(str("lastName")), str("Berg")) << "and the rows follow it";

    // The next save stores what the controller has then.
    restored.saveToUserDefaults();
    EXPECT_EQ(PreferenceSavingArrayController::unarchivedSortDescriptors(UserDefaults::standard().data(key))
                  ->size(),
              1);
}

TEST_F(PreferenceSavingArrayControllerTest, UnreadableOrEmptyStoredDataLeavesTheOrder)
{
    // In turn: bytes that are no archive, an archived empty list, an archive whose root is a text,
    // and a list that holds a text instead of a descriptor.
    const QByteArray cases[] = {
        QByteArray("not an archive"),
        KeyedArchiver::archivedDataWithRootObject(QVariantList{}),
        KeyedArchiver::archivedDataWithRootObject(QStringLiteral("a text")),
        KeyedArchiver::archivedDataWithRootObject(QVariantList{QStringLiteral("lastName")}),
    };
    for (const QByteArray &data : cases) {
        // Written anew in each round, as the controller of the round before has saved its own list
        // under this key on destruction.
        UserDefaults::standard().setValue(key, data);
        PreferenceSavingArrayController controller;
        // The order is set before the key, because setting the key is what loads the stored data
        // and could replace it.
        controller.setSortDescriptors({SortDescriptor(str("firstName"))});
        controller.setKeyForSavingUserDefaults(key);
        ASSERT_EQ(controller.sortDescriptors().size(), 1);
        EXPECT_EQ(controller.sortDescriptors().front().keyPath(), str("firstName"));
    }
}

} // namespace
