// The Edit menu of the main window over the sample document: undo and redo take back what the user
// did to the tree, a field's own typing first; the text commands act on the focused field only.

#include "app/panes/FunctionPaneContainerView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MyDocument.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/persons/EditPersonPane_PersonName.h"
#include "model/Person.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/Predicate.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace {

QString str(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class EditMenuTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        setDefault(str("EditPersonPaneV6_openFunctionPaneNames"), QVariant());
        setDefault(str("editInsertedObjects"), QVariant());
    }

    QMenu *editMenu() const
    {
        for (QAction *action : window()->menuBar()->actions()) {
            if (action->menu() && action->text() == localizedString(str("_MainWindowMenu_Edit")))
                return action->menu();
        }
        return nullptr;
    }
    QAction *item(const char *key) const
    {
        QMenu *menu = editMenu();
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->text() == localizedString(str(key)))
                return action;
        }
        return nullptr;
    }
    // Opens the menu as a user does (its items then say whether they apply) and closes it again.
    bool enabledWhenShown(const char *key) const
    {
        QMenu *menu = editMenu();
        Q_EMIT menu->aboutToShow();
        const bool enabled = item(key)->isEnabled();
        Q_EMIT menu->aboutToHide();
        return enabled;
    }
    void choose(const char *key) const
    {
        QAction *action = item(key);
        ASSERT_NE(action, nullptr) << key;
        action->trigger();
    }
    int personCount()
    {
        Result<qint64> counted = context().countForFetchRequest(FetchRequest(str("Person")));
        EXPECT_TRUE(counted);
        return counted ? int(*counted) : -1;
    }
    // Clicks the toolbar's Add Person and answers the new person's name view.
    EditPersonPane_PersonName *addPerson()
    {
        QToolBar *toolbar = window()->toolbar();
        for (QAction *action : toolbar->actions()) {
            if (action->text() == str("Add Person"))
                QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
        }
        editor = dynamic_cast<EditPersonPane *>(currentPane());
        if (!editor)
            return nullptr;
        auto *container = dynamic_cast<FunctionPaneContainerView *>(editor->contentView());
        return container
                   ? dynamic_cast<EditPersonPane_PersonName *>(
                         container->functionPaneSubViewControllerWithName(str("EditPersonPane_PersonName")))
                   : nullptr;
    }

    EditPersonPane *editor = nullptr;
};

TEST_F(EditMenuTest, UndoTakesBackAFieldsTypingFirstThenTheTreesStepsAndRedoPutsThemBack)
{
    ASSERT_NE(editMenu(), nullptr);
    EXPECT_EQ(item("_MainWindowMenu_Undo")->shortcut(), QKeySequence(QKeySequence::Undo));
    const int before = personCount();
    EditPersonPane_PersonName *names = addPerson();
    ASSERT_NE(names, nullptr);
    Person *person = editor->personObject();
    ASSERT_EQ(personCount(), before + 1);

    // A name typed and committed with Tab: focus is on the next field, which has nothing to undo.
    QLineEdit *first = qobject_cast<QLineEdit *>(names->fieldForKey(str("firstName")));
    ASSERT_NE(first, nullptr);
    typeInto(first, str("Zelda"));
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(person->firstName(), str("Zelda"));
    // Each of the user's actions is a turn of the event loop, and so a step of its own.
    QApplication::processEvents();

    // Typing not yet committed is the field's own: undo takes it back and leaves the person alone.
    QLineEdit *last = qobject_cast<QLineEdit *>(names->fieldForKey(str("nameMiddle")));
    ASSERT_NE(last, nullptr);
    typeInto(last, str("Quist"));
    ASSERT_TRUE(last->isUndoAvailable());
    EXPECT_TRUE(enabledWhenShown("_MainWindowMenu_Undo"));
    choose("_MainWindowMenu_Undo");
    EXPECT_EQ(last->text(), QString());
    EXPECT_EQ(person->firstName(), str("Zelda"));

    // Now the tree's steps: the name, then the new person itself; redo brings both back.
    window()->setFocus();
    QApplication::processEvents();
    choose("_MainWindowMenu_Undo");
    EXPECT_EQ(person->firstName(), QString());
    EXPECT_EQ(first->text(), QString());
    choose("_MainWindowMenu_Undo");
    EXPECT_EQ(personCount(), before);
    QApplication::processEvents();
    EXPECT_NE(dynamic_cast<EditPersonPane *>(currentPane()), editor)
        << "the removed person's editor stays shown";

    EXPECT_TRUE(enabledWhenShown("_MainWindowMenu_Redo"));
    // The open menu as a user sees it now: both steps can be redone, no text field has the keyboard.
    QMenu *menu = editMenu();
    menu->popup(window()->mapToGlobal(QPoint(40, 20)));
    QApplication::processEvents();
    EXPECT_TRUE(item("_MainWindowMenu_Redo")->isEnabled());
    EXPECT_FALSE(item("_MainWindowMenu_Paste")->isEnabled());
    screenshotWithSheet(menu, str("edit-menu"));
    menu->close();
    QApplication::processEvents();
    choose("_MainWindowMenu_Redo");
    EXPECT_EQ(personCount(), before + 1);
    choose("_MainWindowMenu_Redo");
    Result<Predicate> named = Predicate::parse(str("firstName == %@"), {str("Zelda")});
    ASSERT_TRUE(named);
    Result<QList<ManagedObject *>> zeldas =
        context().executeFetchRequest(FetchRequest(str("Person"), *named));
    ASSERT_TRUE(zeldas);
    EXPECT_EQ(zeldas->size(), 1);

    // Nothing left to redo: the item says so, and choosing it changes nothing.
    EXPECT_FALSE(enabledWhenShown("_MainWindowMenu_Redo"));
    choose("_MainWindowMenu_Redo");
    EXPECT_EQ(personCount(), before + 1);
}

TEST_F(EditMenuTest, TextCommandsActOnTheFocusedFieldAndLeaveTablesTheirKeys)
{
    EditPersonPane_PersonName *names = addPerson();
    ASSERT_NE(names, nullptr);
    QLineEdit *first = qobject_cast<QLineEdit *>(names->fieldForKey(str("firstName")));
    QLineEdit *middle = qobject_cast<QLineEdit *>(names->fieldForKey(str("nameMiddle")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(middle, nullptr);
    typeInto(first, str("Ingrid"));
    choose("_MainWindowMenu_SelectAll");
    EXPECT_EQ(first->selectedText(), str("Ingrid"));
    choose("_MainWindowMenu_Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), str("Ingrid"));
    choose("_MainWindowMenu_Cut");
    EXPECT_EQ(first->text(), QString());

    middle->setFocus();
    QApplication::processEvents();
    choose("_MainWindowMenu_Paste");
    EXPECT_EQ(middle->text(), str("Ingrid"));

    // Without a text field in focus the text items do not apply, and their keys are not taken from
    // the focused widget.
    window()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(enabledWhenShown("_MainWindowMenu_Copy"));
    EXPECT_EQ(item("_MainWindowMenu_Copy")->shortcutContext(), Qt::WidgetShortcut);
}
