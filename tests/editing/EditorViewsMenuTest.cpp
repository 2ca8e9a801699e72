// The views menu at the bottom right of the person and family editors, clicked through as a user
// does in the main window: ticking and unticking boxes and resetting them (each choice rebuilds the
// menu the click came from), and a box closed with its tab's close button coming back through it.
// scripts/sanitize runs these under AddressSanitizer.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/panes/SubViewControllerRegistry.h"
#include "app/shell/MainWindow.h"
#include "app/ui/MyImagePopUpButton.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/persons/EditPersonPane.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolTip>

using EditorTest::str;

namespace {

// The text of the views menu's item for a sub view or the reset, as the menu shows it.
QString resetText()
{
    return localizedString(str("_FunctionPaneContainerView_AvailablePanesPopUpMenuReset"));
}

} // namespace

class EditorViewsMenuTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *key :
             {"EditPersonPaneV6_openFunctionPaneNames", "EditFamilyPaneV3_openFunctionPaneNames"})
            setDefault(str(key), QVariant());
    }

    BaseFunctionPaneController *addFromToolbar(const char *objectName)
    {
        EditorTest::clickToolbarItem(window(), objectName);
        return currentPane();
    }

    // The items of the views menu that can be ticked, by text, with whether each is ticked.
    static QMap<QString, bool> ticks(FunctionPaneContainerView *container)
    {
        QMap<QString, bool> result;
        for (QAction *action : container->availableSubViewsPopUp()->popUpMenu()->actions()) {
            if (action->isCheckable())
                result.insert(action->text(), action->isChecked());
        }
        return result;
    }

    // Opens the views menu with a click on its button and clicks the item of that text.
    static void choose(FunctionPaneContainerView *container, const QString &text)
    {
        MyImagePopUpButton *button = container->availableSubViewsPopUp();
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu *menu = button->popUpMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(WidgetTest::waitUntil([menu] { return menu->isVisible(); }));
        QAction *item = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                item = action;
        }
        ASSERT_NE(item, nullptr) << text.toStdString();
        const QPoint centre = menu->actionGeometry(item).center();
        QTest::mouseMove(menu, centre);
        const QPointer<QMenu> clicked = menu;
        QTest::mouseClick(menu, Qt::LeftButton, {}, centre);
        // The menu is still delivering the click when the choice rebuilds the views menu: deleted
        // then, it would be used after its deletion (the heap corruption users met). It goes once
        // the event loop comes back to it.
        ASSERT_FALSE(clicked.isNull()) << "the menu was deleted while its click was delivered";
        EXPECT_FALSE(clicked->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(clicked.isNull() || clicked == button->popUpMenu());
    }

    static QStringList openClasses(FunctionPaneContainerView *container)
    {
        QStringList names;
        for (BaseFunctionPaneContainerSubViewController *subView : container->subViewControllers())
            names.append(subView->className());
        names.sort();
        return names;
    }

    // The name the views menu gives the sub view class.
    static QString displayName(BaseFunctionPaneController *, const char *className)
    {
        const SubViewControllerClass *subViewClass = SubViewControllerRegistry::classNamed(str(className));
        return subViewClass ? subViewClass->subViewDisplayName() : QString();
    }
};

TEST_F(EditorViewsMenuTest, TickingUntickingAndResettingTheViewsOfThePersonEditor)
{
    auto *editor = dynamic_cast<EditPersonPane *>(addFromToolbar("AddPerson"));
    ASSERT_NE(editor, nullptr);
    FunctionPaneContainerView *container = EditorTest::containerOf(editor);
    ASSERT_NE(container, nullptr);
    const QString facts = displayName(editor, "EditPersonPane_Facts");
    const QString events = displayName(editor, "EditPersonPane_Events");
    ASSERT_FALSE(facts.isEmpty());
    ASSERT_FALSE(events.isEmpty());
    const QString changeDate = str("Change Date");
    ASSERT_TRUE(ticks(container).contains(changeDate));
    EXPECT_FALSE(ticks(container).value(changeDate));
    const QStringList standard = openClasses(container);

    choose(container, changeDate);
    EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("SharedSubView_ChangeDate")));
    EXPECT_TRUE(ticks(container).value(changeDate)) << "the rebuilt menu shows the new state";
    choose(container, facts);
    EXPECT_FALSE(container->isFunctionPaneWithNameOpen(str("EditPersonPane_Facts")));
    choose(container, events);
    EXPECT_FALSE(container->isFunctionPaneWithNameOpen(str("EditPersonPane_Events")));
    choose(container, events);
    EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("EditPersonPane_Events")));
    EXPECT_NE(
        EditorTest::containerOf(editor)->functionPaneSubViewControllerWithName(str("EditPersonPane_Events")),
        nullptr);

    choose(container, resetText());
    EXPECT_EQ(openClasses(container), standard);
    EXPECT_FALSE(ticks(container).value(changeDate));
    EXPECT_TRUE(ticks(container).value(facts));
}

TEST_F(EditorViewsMenuTest, TheFamilyEditorsViewsMenuClosesAndReopensItsBoxes)
{
    auto *editor = dynamic_cast<EditFamilyPane *>(addFromToolbar("AddFamily"));
    ASSERT_NE(editor, nullptr);
    FunctionPaneContainerView *container = EditorTest::containerOf(editor);
    ASSERT_NE(container, nullptr);
    // The children always show: their item is listed, ticked, and cannot be chosen.
    const QString children = displayName(editor, "EditFamilyPane_Childs");
    ASSERT_FALSE(children.isEmpty());
    bool childrenListed = false;
    for (QAction *action : container->availableSubViewsPopUp()->popUpMenu()->actions()) {
        if (action->text() != children)
            continue;
        childrenListed = true;
        EXPECT_TRUE(action->isChecked());
        EXPECT_FALSE(action->isEnabled());
    }
    EXPECT_TRUE(childrenListed);

    const QString events = displayName(editor, "EditFamilyPane_FamilyEvents");
    ASSERT_FALSE(events.isEmpty());
    for (int round = 0; round < 3; ++round) {
        choose(container, events);
        EXPECT_FALSE(container->isFunctionPaneWithNameOpen(str("EditFamilyPane_FamilyEvents")));
        EXPECT_FALSE(ticks(container).value(events));
        choose(container, events);
        EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("EditFamilyPane_FamilyEvents")));
        EXPECT_TRUE(ticks(container).value(events));
    }
    EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("EditFamilyPane_Childs")));
    choose(container, str("Change Date"));
    EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("SharedSubView_ChangeDate")));
    choose(container, events);
    choose(container, resetText());
    EXPECT_FALSE(container->isFunctionPaneWithNameOpen(str("SharedSubView_ChangeDate")));
    EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("EditFamilyPane_FamilyEvents")));
    EXPECT_TRUE(container->isFunctionPaneWithNameOpen(str("EditFamilyPane_Childs")));
    screenshot(str("family-editor-views-reset"));
}

TEST_F(EditorViewsMenuTest, ABoxClosedByItsTabSaysHowItComesBackAndTheViewsMenuReopensIt)
{
    auto *editor = dynamic_cast<EditPersonPane *>(addFromToolbar("AddPerson"));
    ASSERT_NE(editor, nullptr);
    FunctionPaneContainerView *container = EditorTest::containerOf(editor);
    BaseFunctionPaneContainerSubViewController *facts =
        container->functionPaneSubViewControllerWithName(str("EditPersonPane_Facts"));
    ASSERT_NE(facts, nullptr);
    EditorTest::bringToFront(facts);
    const QString factsName = displayName(editor, "EditPersonPane_Facts");
    ASSERT_FALSE(factsName.isEmpty());
    FunctionPaneSubViewContainerView *frame = facts->view();
    ASSERT_NE(frame, nullptr);

    // The pointer over the tab shows the close button; resting on it shows what it does.
    window()->activateWindow();
    ASSERT_TRUE(WidgetTest::waitUntil([this] { return window()->isActiveWindow(); }));
    const QPoint button = frame->rectForCloseButton().center().toPoint();
    QTest::mouseMove(frame, button);
    // The offscreen platform moves no pointer: the move the frame would get.
    QMouseEvent hover(QEvent::MouseMove, QPointF(button), QPointF(frame->mapToGlobal(button)), Qt::NoButton,
                      Qt::NoButton, {});
    QCoreApplication::sendEvent(frame, &hover);
    ASSERT_TRUE(frame->closeButtonShown());
    QHelpEvent help(QEvent::ToolTip, button, frame->mapToGlobal(button));
    QCoreApplication::sendEvent(frame, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(),
              formatString(localizedString(str("_FunctionPaneSubViewContainerView_CloseButtonToolTip")),
                           factsName));
    EXPECT_TRUE(QToolTip::text().contains(factsName)) << QToolTip::text().toStdString();
    QToolTip::hideText();
    // Elsewhere on the tab there is no such tip: the frame lets the event go.
    const QPoint title = frame->rectForTopBar().center().toPoint() + QPoint(30, 0);
    QHelpEvent away(QEvent::ToolTip, title, frame->mapToGlobal(title));
    QCoreApplication::sendEvent(frame, &away);
    EXPECT_FALSE(away.isAccepted());

    QTest::mouseClick(frame, Qt::LeftButton, {}, button);
    ASSERT_TRUE(WidgetTest::waitUntil(
        [&] { return !container->isFunctionPaneWithNameOpen(str("EditPersonPane_Facts")); }));
    EXPECT_EQ(container->functionPaneSubViewControllerWithName(str("EditPersonPane_Facts")), nullptr);
    EXPECT_FALSE(ticks(container).value(factsName));

    choose(container, factsName);
    BaseFunctionPaneContainerSubViewController *back =
        container->functionPaneSubViewControllerWithName(str("EditPersonPane_Facts"));
    ASSERT_NE(back, nullptr);
    EditorTest::bringToFront(back);
    EXPECT_TRUE(back->view()->isVisible());
    EXPECT_TRUE(ticks(container).value(factsName));
    screenshot(str("person-editor-box-reopened"));
}
