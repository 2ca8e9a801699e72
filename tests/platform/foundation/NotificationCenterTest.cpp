/*
 * Registers handlers with a NotificationCenter, posts notifications and compares what ran with an
 * exact list. In most tests the handler comes from recorder(), which appends "label:name" to
 * m_calls, so one comparison checks which handlers ran, in what order and for which notification.
 * Later tests change the registrations while a post is under way, then tie them to the life of a
 * ScopedObserver. The last two do without the fixture: one lets the center die before its
 * observer, the other uses the shared default center.
 */
#include "platform/foundation/NotificationCenter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

class NotificationCenterTest : public testing::Test {
protected:
    // The handler owns a copy of label but reaches m_calls through this, so it must not be called
    // once the fixture is gone.
    NotificationCenter::Handler recorder(const QString &label)
    {
        return [this, label](const Notification &n) { m_calls << label + u':' + n.name; };
    }
    // The returned token matters just to tests that remove the observer; ignoring it leaves the
    // observer registered.
    NotificationCenter::Token observe(const QString &name, const void *sender, const QString &label)
    {
        return m_center.addObserver(name, sender, recorder(label));
    }

    NotificationCenter m_center;
    QStringList m_calls;
    // Senders are told apart by address, so two members with the same value still count as
    // different senders.
    const int m_senderA = 0;
    const int m_senderB = 0;
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderInOrderOfRegistration)
{
    // A null name matches every name and a null sender every sender. Exact and open registrations
    // are interleaved on purpose: "Changed" from m_senderA must yield changedFromA, everything,
    // changed, everythingFromA, which a center grouping its observers by name or sender would get
    // wrong.
    observe(QStringLiteral("Changed"), &m_senderA, QStringLiteral("changedFromA"));
    observe(QString(), nullptr, QStringLiteral("everything"));
    observe(QStringLiteral("Changed"), nullptr, QStringLiteral("changed"));
    observe(QStringLiteral("Other"), nullptr, QStringLiteral("other"));
    observe(QStringLiteral("Changed"), &m_senderB, QStringLiteral("changedFromB"));
    observe(QString(), &m_senderA, QStringLiteral("everythingFromA"));

    struct Case {
        const char *name;
        const void *sender;
        QStringList expected;
    };
    // A null sender in a post is no wildcard: "Changed" from nullptr skips changedFromA and
    // changedFromB.
    const Case cases[] = {
        {"Changed",
         &m_senderA,
         {u"changedFromA:Changed"_s, u"everything:Changed"_s, u"changed:Changed"_s,
          u"everythingFromA:Changed"_s}},
        {"Changed", &m_senderB, {u"everything:Changed"_s, u"changed:Changed"_s, u"changedFromB:Changed"_s}},
        {"Changed", nullptr, {u"everything:Changed"_s, u"changed:Changed"_s}},
        {"Other", &m_senderA, {u"everything:Other"_s, u"other:Other"_s, u"everythingFromA:Other"_s}},
        {"Unheard", nullptr, {u"everything:Unheard"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_calls.clear();
        m_center.post(QString::fromLatin1(c.name), c.sender);
        EXPECT_EQ(m_calls, c.expected);
    }
}

TEST_F(NotificationCenterTest, PassesObjectAndUserInfo)
{
    // Stays empty if the handler never runs, so the ASSERT below stops the test before the
    // dereferences.
    std::optional<Notification> received;
    m_center.addObserver(QStringLiteral("Saved"), nullptr, [&](const Notification &n) { received = n; });
    const QVariantMap info{{QStringLiteral("count"), 3}};
    m_center.post(QStringLiteral("Saved"), &m_senderA, info);
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->name, QStringLiteral("Saved"));
    EXPECT_EQ(received->object, &m_senderA);
    EXPECT_EQ(received->userInfo, info);
}

TEST_F(NotificationCenterTest, RemovedObserversAreNotCalled)
{
    const auto first = observe(QStringLiteral("N"), nullptr, QStringLiteral("first"));
    const auto any = observe(QString(), nullptr, QStringLiteral("any"));
    observe(QStringLiteral("N"), nullptr, QStringLiteral("last"));
    m_center.removeObserver(first);
    m_center.removeObserver(any);
    // Removing a token twice, or passing 0 or an arbitrary number, must do nothing: "last" still
    // has to be delivered.
    m_center.removeObserver(any);
    m_center.removeObserver(0);
    m_center.removeObserver(12345);
    m_center.post(QStringLiteral("N"));
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("last:N")});
}

TEST_F(NotificationCenterTest, RemovalAndAdditionDuringDeliveryAreSafe)
{
    // The handler captures these by reference because their values arrive after it is registered;
    // all three are set before the first post.
    NotificationCenter::Token self = 0;
    NotificationCenter::Token later = 0;
    NotificationCenter::Token laterAny = 0;
    // The first post runs self, which removes itself and two observers not yet reached. Those must
    // be skipped in this same delivery, while "added" has to wait for the next post. Hence self,
    // kept:N first and kept:N, added:N after.
    self = m_center.addObserver(QStringLiteral("N"), nullptr, [&](const Notification &) {
        m_calls << QStringLiteral("self");
        m_center.removeObserver(self);
        m_center.removeObserver(later);
        m_center.removeObserver(laterAny);
        observe(QStringLiteral("N"), nullptr, QStringLiteral("added"));
    });
    observe(QStringLiteral("N"), nullptr, QStringLiteral("kept"));
    later = observe(QStringLiteral("N"), nullptr, QStringLiteral("later"));
    laterAny = observe(QString(), nullptr, QStringLiteral("laterAny"));

    m_center.post(QStringLiteral("N"));
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("self"), QStringLiteral("kept:N")}));

    m_calls.clear();
    m_center.post(QStringLiteral("N"));
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("kept:N"), QStringLiteral("added:N")}));
}

TEST_F(NotificationCenterTest, AHandlerMayDestroyItsOwnObservationAndPostAgain)
{
    // Counts the handler's runs, and its use count shows whether the handler's captured copy still
    // exists.
    auto alive = std::make_shared<int>(0);
    std::optional<ScopedObserver> observer;
    // The nested post finishes inside the handler, so nested:Nested is recorded before after:N.
    // The second post finds just "after", which leaves *alive at 1.
    observer.emplace(m_center, QStringLiteral("N"), nullptr, [&, alive](const Notification &n) {
        observer.reset(); // destroys this very observation while it runs
        ++*alive;         // the handler's own captures are still there
        m_center.post(QStringLiteral("Nested"), n.object);
    });
    observe(QStringLiteral("Nested"), nullptr, QStringLiteral("nested"));
    observe(QStringLiteral("N"), nullptr, QStringLiteral("after"));

    m_center.post(QStringLiteral("N"));
    m_center.post(QStringLiteral("N"));
    EXPECT_EQ(*alive, 1);
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("nested:Nested"), QStringLiteral("after:N"),
                                    QStringLiteral("after:N")}));
    EXPECT_EQ(alive.use_count(), 1) << "the handler was destroyed once it finished";
}

TEST_F(NotificationCenterTest, ScopedObserverRemovesItsObservationWhenDestroyedOrReset)
{
    {
        ScopedObserver scoped(m_center, QStringLiteral("N"), nullptr, recorder(QStringLiteral("scoped")));
        EXPECT_TRUE(scoped.isActive());
        m_center.post(QStringLiteral("N"));
    }
    m_center.post(QStringLiteral("N"));
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("scoped:N")});

    m_calls.clear();
    ScopedObserver moved;
    EXPECT_FALSE(moved.isActive());
    {
        ScopedObserver original(m_center, QStringLiteral("N"), nullptr, recorder(QStringLiteral("moved")));
        // The registration moves along with the object, so original's destructor at the closing
        // brace must not remove it; the next post still records moved:N.
        moved = std::move(original);
        EXPECT_FALSE(original.isActive());
    }
    m_center.post(QStringLiteral("N"));
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("moved:N")});
    moved.reset();
    EXPECT_FALSE(moved.isActive());
    m_center.post(QStringLiteral("N"));
    // Unchanged since the check above, because the post after reset() reached nobody.
    EXPECT_EQ(m_calls, QStringList{QStringLiteral("moved:N")});
}

TEST(NotificationCenterLifetimeTest, AScopedObserverMayOutliveItsCenter)
{
    ScopedObserver observer;
    {
        NotificationCenter center;
        observer = ScopedObserver(center, QStringLiteral("N"), nullptr, [](const Notification &) {});
        EXPECT_TRUE(observer.isActive());
    }
    // The observer notices by itself that its center is gone, and the reset() that follows must
    // cope with having nothing to unregister from.
    EXPECT_FALSE(observer.isActive());
    observer.reset();
}

TEST(NotificationCenterLifetimeTest, TheDefaultCenterIsOneInstance)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
    int calls = 0;
    // Scoped because the default center outlives this test while the handler refers to the local
    // calls. Declared after calls, the observer is destroyed first.
    ScopedObserver observer(NotificationCenter::defaultCenter(), QStringLiteral("DefaultCenterTest"), nullptr,
                            [&](const Notification &) { ++calls; });
    NotificationCenter::defaultCenter().post(QStringLiteral("DefaultCenterTest"));
    EXPECT_EQ(calls, 1);
}

} // namespace
