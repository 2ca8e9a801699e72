/*
 * Exercises KeyPathObserver and ValueBinding on paths such as man.lastName, where a change at
 * either step must reach the watcher. The tests build persons and families in the fixture's
 * context, then change them by setting keys, by moving an ArrayController's selection or by
 * writing through the binding itself. What comes back is read from callback counts, a signal spy,
 * the binding's state and its value. Counters and spies are set back between steps, so that an
 * expectation covers only the changes made since.
 */
#include "platform/controllers/ArrayController.h"
#include "platform/controllers/KeyPathObserver.h"
#include "platform/controllers/ValueBinding.h"

#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "tests/platform/controllers/ControllerTestSupport.h"

#include <QSignalSpy>

namespace {

using BindingTest = ControllerTest;

TEST_F(BindingTest, AKeyPathObserverFollowsEveryStepOfThePath)
{
    ManagedObject *adam = person("Adam", "Adler");
    ManagedObject *bert = person("Bert", "Berg");
    ManagedObject *family = insert(context, str("Family"));
    set(family, str("man"), obj(adam));

    int calls = 0;
    KeyPathObserver observer;
    observer.observe(family, str("man.fullName"), [&calls] { ++calls; });
    EXPECT_EQ(observer.value().toString(), str("Adam Adler"));

    set(adam, str("firstName"), str("Abel")); // the derived last key
    // One change of firstName may be reported more than once for the derived fullName, so only a
    // lower bound is asked for here; replacing the man below must give exactly one call.
    EXPECT_GE(calls, 1);
    EXPECT_EQ(observer.value().toString(), str("Abel Adler"));

    calls = 0;
    set(family, str("man"), obj(bert)); // a new object at the first step
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(observer.value().toString(), str("Bert Berg"));

    calls = 0;
    set(adam, str("lastName"), str("Other"));
    EXPECT_EQ(calls, 0) << "the old partner is no longer watched";
    set(bert, str("lastName"), str("Brand"));
    EXPECT_GE(calls, 1);

    // The inverse side changes the path too.
    calls = 0;
    // Adding the family on adam's side makes him its man again. His last name became Other while
    // nobody watched him, so the path must now read "Abel Other" rather than an earlier value.
    ASSERT_TRUE(adam->addObject(str("familiesAsMan"), family).ok());
    EXPECT_GE(calls, 1);
    EXPECT_EQ(observer.value().toString(), str("Abel Other"));

    calls = 0;
    set(family, str("man"), QVariant());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(observer.value().isValid());
    set(adam, str("firstName"), str("Adam"));
    // The counter is not set back here: still 1 means that adam is no longer watched once the path
    // ends at the empty man.
    EXPECT_EQ(calls, 1);

    observer.stop();
    set(family, str("man"), obj(adam));
    EXPECT_EQ(calls, 1) << "stopped";
}

TEST_F(BindingTest, ASelectionBindingShowsAndWritesTheSelectedObjectsPath)
{
    ManagedObject *adam = person("Adam", "Adler");
    ManagedObject *bert = person("Bert", "Berg");
    ManagedObject *first = insert(context, str("Family"));
    ManagedObject *second = insert(context, str("Family"));
    set(first, str("man"), obj(adam));
    set(second, str("man"), obj(bert));
    context.processPendingChanges();

    ArrayController families;
    families.setEntityContent(&context, str("Family"));
    ValueBinding binding;
    QSignalSpy changes(&binding, &ValueBinding::valueChanged);
    binding.bindToSelection(&families, str("man.lastName"));
    // No selection has been set so far, so Single and "Adler" show that the controller selected
    // the first family by itself.
    EXPECT_EQ(binding.state(), ValueBinding::State::Single);
    EXPECT_EQ(binding.value().toString(), str("Adler"));

    changes.clear();
    families.setSelectedObjects({second});
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(binding.value().toString(), str("Berg"));

    changes.clear();
    set(bert, str("lastName"), str("Brand"));
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(binding.value().toString(), str("Brand"));

    // Writing goes through the path to the selected family's man.
    ASSERT_TRUE(binding.setValue(str("Baum")).ok());
    EXPECT_EQ(bert->stringForKey(str("lastName")), str("Baum"));
    EXPECT_EQ(bert->stringForKey(str("fullName")), str("Bert Baum"));

    families.setSelectedObjects({first, second});
    EXPECT_EQ(binding.state(), ValueBinding::State::MultipleValues);
    EXPECT_FALSE(binding.value().isValid());
    // With two families selected the write goes to both men. Afterwards both last names are
    // "Same", so the state falls back from MultipleValues to Single.
    ASSERT_TRUE(binding.setValue(str("Same")).ok());
    EXPECT_EQ(binding.state(), ValueBinding::State::Single) << "both written";
    EXPECT_EQ(adam->stringForKey(str("lastName")), str("Same"));

    // Needed so that the empty list in the next call can really leave nothing selected.
    families.setAvoidsEmptySelection(false);
    families.setSelectedObjects({});
    EXPECT_EQ(binding.state(), ValueBinding::State::NoSelection);
    EXPECT_TRUE(binding.setValue(str("x")).ok()) << "nothing bound, nothing done";

    // A refused value reports the setter's message.
    families.setSelectedObjects({first});
    ValueBinding refused;
    refused.bindToSelection(&families, str("man.isFemale"));
    EXPECT_FALSE(refused.setValue(QVariant::fromValue(QStringList{str("a")})).ok());
}

TEST_F(BindingTest, AnObjectBindingGoesQuietWhenItsObjectIsDeleted)
{
    ManagedObject *adam = person("Adam", "Adler");
    ValueBinding binding;
    binding.bindToObject(adam, str("firstName"));
    EXPECT_EQ(binding.value().toString(), str("Adam"));
    ASSERT_TRUE(context.deleteObject(adam).ok());
    context.processPendingChanges();
    EXPECT_FALSE(binding.value().isValid());
    EXPECT_TRUE(binding.setValue(str("x")).ok()) << "a deleted object is skipped";
}

} // namespace
