/*
 * Exercises pane controllers in two areas: reading, writing and caching preferences, and building
 * an interface, installing it in a container and taking it out again. The small subclasses
 * override little more than a name or the build step, so nearly all behaviour under test comes
 * from the base classes. Written preferences go to UserDefaults::standard(), which all controllers
 * here share, while each controller also remembers what it has read. The fixture therefore removes
 * the keys in use before each test.
 */
#include "PaneTestSupport.h"

#include "app/panes/PathPaneContainerController.h"
#include "model/FunctionPaneDescription.h"
#include "platform/foundation/UserDefaults.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>

namespace {

// A controller whose stored state is versioned.
class VersionedController final : public PreferenceSavingPaneController {
    Q_OBJECT
public:
    // This name is the part of the stored key before the underscore: the preference "split" is
    // kept as "EditPersonPaneV6_split". Changing the name makes the controller look under new
    // keys, so values stored under the old name are no longer read.
    QString nameForSavingPreferences() const override { return QStringLiteral("EditPersonPaneV6"); }
};

// A controller that names an interface it cannot build.
class MissingInterfaceController final : public NibLoadingPaneController {
    Q_OBJECT
public:
    // There is no buildInterface override here, so the inherited build step runs with this name
    // and fails. The logged message quotes the name.
    QString nibName() const override { return QStringLiteral("Missing.nib"); }
};

// A controller that counts how often its interface is built.
class CountingController final : public NibLoadingPaneController {
    Q_OBJECT
public:
    QString nibName() const override { return QStringLiteral("Counting.nib"); }
    int builds = 0;

protected:
    QWidget *buildInterface(const QString &) override
    {
        // Counted on each call, so a second build for the same controller would show up as 2.
        ++builds;
        return new QLabel(QStringLiteral("content"));
    }
};

class PreferenceSavingPaneControllerTest : public PaneFixture {
protected:
    void SetUp() override
    {
        PaneFixture::SetUp();
        // A value written by one test would otherwise be read by the next: a leftover 240 for
        // columnWidth would hide the default of 120. A test that writes a new key must add it to
        // this list.
        for (const char *key :
             {"RecordingPane_columnWidth", "RecordingPane_searchMode", "EditPersonPaneV6_split"})
            UserDefaults::standard().removeValue(QString::fromLatin1(key));
    }
    // Each call makes a separate controller with its own cache but the same stored settings, which
    // lets a test play an earlier and a later instance.
    std::unique_ptr<RecordingPane> pane()
    {
        return std::make_unique<RecordingPane>(description(QStringLiteral("P")));
    }
};

TEST_F(PreferenceSavingPaneControllerTest, UnwrittenPreferenceReadsTheClassDefaultWithoutStoringIt)
{
    auto controller = pane();
    EXPECT_EQ(controller->valueForKey(QStringLiteral("columnWidth")), 120);
    // Reading must not write the default back. A stored 120 would look like a user's choice and
    // would outlive a later change of the class default.
    EXPECT_FALSE(UserDefaults::standard().hasValue(QStringLiteral("RecordingPane_columnWidth")));
    EXPECT_FALSE(controller->valueForKey(QStringLiteral("searchMode")).isValid()) << "no default, nothing";
    EXPECT_FALSE(controller->valueForKey(QString()).isValid());
}

TEST_F(PreferenceSavingPaneControllerTest, WriteStoresUnderClassAndKeyAndTellsObserversThenTheController)
{
    auto controller = pane();
    QStringList order;
    QObject::connect(controller.get(), &PreferenceSavingPaneController::valueForKeyWillChange,
                     controller.get(), [&](const QString &key) { order << QStringLiteral("will ") + key; });
    QObject::connect(controller.get(), &PreferenceSavingPaneController::valueForKeyDidChange,
                     controller.get(), [&](const QString &key) {
                         order << QStringLiteral("did ") + key;
                         // changedPreferences is filled by the controller's own change hook. It is
                         // still empty here because that hook runs only after the did-change
                         // signal has been delivered.
                         EXPECT_TRUE(controller->changedPreferences.isEmpty()) << "observers hear first";
                     });
    controller->setValueForKey(240, QStringLiteral("columnWidth"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("will columnWidth"), QStringLiteral("did columnWidth")}));
    EXPECT_EQ(controller->changedPreferences, QStringList{QStringLiteral("columnWidth")});
    // Checks the store directly, so a value held only in the controller's cache would not pass.
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("RecordingPane_columnWidth")), 240);
    EXPECT_EQ(controller->valueForKey(QStringLiteral("columnWidth")), 240);

    // A later instance reads the stored value, not the default.
    EXPECT_EQ(pane()->valueForKey(QStringLiteral("columnWidth")), 240);

    VersionedController versioned;
    versioned.setValueForKey(QStringLiteral("0.4"), QStringLiteral("split"));
    EXPECT_EQ(UserDefaults::standard().value(QStringLiteral("EditPersonPaneV6_split")),
              QStringLiteral("0.4"));
}

TEST_F(PreferenceSavingPaneControllerTest, EachInstanceKeepsWhatItHasRead)
{
    auto first = pane();
    auto second = pane();
    // This read is what puts 120 into the second controller's cache. Without it the check after
    // the write would find 300 in the settings.
    EXPECT_EQ(second->valueForKey(QStringLiteral("columnWidth")), 120);
    first->setValueForKey(300, QStringLiteral("columnWidth"));
    EXPECT_EQ(second->valueForKey(QStringLiteral("columnWidth")), 120) << "the cache is not refreshed";
    // A key the second has not read yet comes from the settings.
    first->setValueForKey(QStringLiteral("fuzzy"), QStringLiteral("searchMode"));
    EXPECT_EQ(second->valueForKey(QStringLiteral("searchMode")), QStringLiteral("fuzzy"));
}

TEST_F(PreferenceSavingPaneControllerTest, MissingInterfaceLogsAndInstallsNothing)
{
    // The capture has to exist before the install attempt, since the message is logged during that
    // call.
    LogCapture log;
    MissingInterfaceController controller;
    QWidget container;
    // A failed build is reported through the return value. The controller is left without content
    // and with its bindings off, as the checks below confirm.
    EXPECT_FALSE(controller.addAsSubViewToContainerView(&container));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Nib named 'Missing.nib' failed loading from Class MissingInterfaceController")));
    EXPECT_EQ(controller.contentView(), nullptr);
    EXPECT_FALSE(controller.uiBindingsEnabled());
}

TEST_F(PreferenceSavingPaneControllerTest, InterfaceIsBuiltOnceAndNotInstalledTwice)
{
    CountingController controller;
    QWidget first;
    QWidget second;
    EXPECT_TRUE(controller.addAsSubViewToContainerView(&first));
    EXPECT_EQ(controller.contentView()->parentWidget(), &first);
    EXPECT_TRUE(controller.uiBindingsEnabled());
    // The second container is refused while the first still holds the content, so the widget is
    // not silently moved from one parent to another.
    EXPECT_FALSE(controller.addAsSubViewToContainerView(&second)) << "the content is shown elsewhere";

    // Removal detaches the content and turns the bindings off but keeps the widget, so it can be
    // installed again without another build.
    controller.removeFromSuperView();
    EXPECT_EQ(controller.contentView()->parentWidget(), nullptr);
    EXPECT_FALSE(controller.uiBindingsEnabled());
    QScrollArea scroll;
    EXPECT_TRUE(controller.addAsSubViewToScrollView(&scroll));
    EXPECT_EQ(scroll.widget(), controller.contentView());
    // Still 1 after two installs, one refusal and a removal.
    EXPECT_EQ(controller.builds, 1);
}

TEST_F(PreferenceSavingPaneControllerTest, ClearingTheContainerDoesNotAnnounceIt)
{
    auto controller = pane();
    PathPaneContainerController container(m_document.get());
    controller->setPathPaneContainerController(&container);
    EXPECT_EQ(paneJournal().count(QStringLiteral("didAssignPathPaneContainerController")), 1);
    // The container is declared after the controller and so is destroyed first; clearing the
    // pointer here means the controller does not outlive a container it still refers to.
    controller->setPathPaneContainerController(nullptr);
    EXPECT_EQ(controller->pathPaneContainerController(), nullptr);
    // The count stays at 1 because only the assignment of a real container is journalled, not the
    // reset to null.
    EXPECT_EQ(paneJournal().count(QStringLiteral("didAssignPathPaneContainerController")), 1);
}

} // namespace

#include "PreferenceSavingPaneControllerTest.moc"
