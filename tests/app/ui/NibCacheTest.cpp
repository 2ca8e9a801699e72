/*
 * Checks that a nib is loaded once by name and then shared, while every instantiation still builds
 * a fresh widget. Builders go into NibRegistry, NibCache turns a name into a Nib, and
 * instantiate() runs the builder for an owner. Registry and cache are reached through static
 * calls, so each test uses a nib name of its own to stay independent of the others.
 */
#include "app/ui/NibCache.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

NibRegistry::Builder namedBuilder(const QString &name, QObject **owner = nullptr)
{
    // The owner pointer is copied into the builder, so the variable it points to must still exist
    // whenever the builder runs.
    return [name, owner](QObject *o) {
        if (owner)
            *owner = o;
        auto *widget = new QWidget;
        widget->setObjectName(name);
        return widget;
    };
}

TEST(NibCache, AnswersTheSameInterfaceTwiceAndKeepsTheFirstBuilder)
{
    NibRegistry::registerNib(QStringLiteral("CacheTestView.nib"), namedBuilder(QStringLiteral("first")));
    const Nib *nib = NibCache::nibNamed(QStringLiteral("CacheTestView.nib"));
    ASSERT_NE(nib, nullptr);
    EXPECT_EQ(nib->name(), QStringLiteral("CacheTestView.nib"));

    // Loaded once: a builder registered later does not replace what the cache holds.
    NibRegistry::registerNib(QStringLiteral("CacheTestView.nib"), namedBuilder(QStringLiteral("second")));
    EXPECT_EQ(NibCache::nibNamed(QStringLiteral("CacheTestView.nib")), nib);
    // The widget is built without a parent, so the test has to own it.
    const std::unique_ptr<QWidget> built(nib->instantiate(nullptr));
    EXPECT_EQ(built->objectName(), QStringLiteral("first"));
}

TEST(NibCache, EachInstantiationBuildsNewWidgetsForItsOwner)
{
    QObject *seenOwner = nullptr;
    NibRegistry::registerNib(QStringLiteral("CacheTestOwner.nib"),
                             namedBuilder(QStringLiteral("view"), &seenOwner));
    const Nib *nib = NibCache::nibNamed(QStringLiteral("CacheTestOwner.nib"));
    ASSERT_NE(nib, nullptr);
    QObject owner;
    const std::unique_ptr<QWidget> first(nib->instantiate(&owner));
    EXPECT_EQ(seenOwner, &owner);
    const std::unique_ptr<QWidget> second(nib->instantiate(&owner));
    EXPECT_NE(first.get(), second.get());
}

TEST(NibCache, AnUnknownNameIsNotCachedSoALaterRequestTriesAgain)
{
    // This failed request comes before the registration on purpose: if the miss were remembered,
    // the second request would return null too.
    EXPECT_EQ(NibCache::nibNamed(QStringLiteral("CacheTestLate.nib")), nullptr);
    NibRegistry::registerNib(QStringLiteral("CacheTestLate.nib"), namedBuilder(QStringLiteral("late")));
    const Nib *nib = NibCache::nibNamed(QStringLiteral("CacheTestLate.nib"));
    ASSERT_NE(nib, nullptr);
    EXPECT_EQ(NibCache::nibNamed(QStringLiteral("CacheTestLate.nib")), nib);
}

} // namespace
