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

using namespace Qt::StringLiterals;

namespace {

} // namespace

class EditMenuTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        setDefault(u"EditPersonPaneV6_openFunctionPaneNames"_s, QVariant());
        setDefault(u"editInsertedObjects"_s, QVariant());
    }

    QMenu *editMenu() const
    {
        for (QAction *action : window()->menuBar()->actions()) {
            if (action->menu() && action->text() == localizedString(u"_MainWindowMenu_Edit"_s))
                return action->menu();
        }
        return nullptr;
    }
    QAction *item(const char *key) const
    {
        QMenu *menu = editMenu();
        for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
            if (action->text() == localizedString(QString::fromUtf8(key)))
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
        Result<qint64> counted = context().countForFetchRequest(FetchRequest(u"Person"_s));
        EXPECT_TRUE(counted);
        return counted ? int(*counted) : -1;
    }
    // Clicks the toolbar's Add Person and answers the new person's name view.
    EditPersonPane_PersonName *addPerson()
    {
        QToolBar *toolbar = window()->toolbar();
        for (QAction *action : toolbar->actions()) {
            if (action->text() == u"Add Person"_s)
                QTest::mouseClick(toolbar->widgetForAction(action), Qt::LeftButton);
        }
        editor = dynamic_cast<EditPersonPane *>(currentPane());
        if (!editor)
            return nullptr;
        auto *container = dynamic_cast<FunctionPaneContainerView *>(editor->contentView());
        return container
                   ? dynamic_cast<EditPersonPane_PersonName *>(
                         container->functionPaneSubViewControllerWithName(u"EditPersonPane_PersonName"_s))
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
    QLineEdit *first = qobject_cast<QLineEdit *>(names->fieldForKey(u"firstName"_s));
    ASSERT_NE(first, nullptr);
    typeInto(first, u"Zelda"_s);
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(person->firstName(), u"Zelda"_s);
    // Each of the user's actions is a turn of the event loop, and so a step of its own.
    QApplication::processEvents();

    // Typing not yet committed is the field's own: undo takes it back and leaves the person alone.
    QLineEdit *last = qobject_cast<QLineEdit *>(names->fieldForKey(u"nameMiddle"_s));
    ASSERT_NE(last, nullptr);
    typeInto(last, u"Quist"_s);
    ASSERT_TRUE(last->isUndoAvailable());
    EXPECT_TRUE(enabledWhenShown("_MainWindowMenu_Undo"));
    choose("_MainWindowMenu_Undo");
    EXPECT_EQ(last->text(), QString());
    EXPECT_EQ(person->firstName(), u"Zelda"_s);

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
    screenshotWithSheet(menu, u"edit-menu"_s);
    menu->close();
    QApplication::processEvents();
    choose("_MainWindowMenu_Redo");
    EXPECT_EQ(personCount(), before + 1);
    choose("_MainWindowMenu_Redo");
    Result<Predicate> named = Predicate::parse(u"firstName == %@"_s, {u"Zelda"_s});
    ASSERT_TRUE(named);
    Result<QList<ManagedObject *>> zeldas = context().executeFetchRequest(FetchRequest(u"Person"_s, *named));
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
    QLineEdit *first = qobject_cast<QLineEdit *>(names->fieldForKey(u"firstName"_s));
    QLineEdit *middle = qobject_cast<QLineEdit *>(names->fieldForKey(u"nameMiddle"_s));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(middle, nullptr);
    typeInto(first, u"Ingrid"_s);
    choose("_MainWindowMenu_SelectAll");
    EXPECT_EQ(first->selectedText(), u"Ingrid"_s);
    choose("_MainWindowMenu_Copy");
    EXPECT_EQ(QApplication::clipboard()->text(), u"Ingrid"_s);
    choose("_MainWindowMenu_Cut");
    EXPECT_EQ(first->text(), QString());

    middle->setFocus();
    QApplication::processEvents();
    choose("_MainWindowMenu_Paste");
    EXPECT_EQ(middle->text(), u"Ingrid"_s);

    // Without a text field in focus the text items do not apply, and their keys are not taken from
    // the focused widget.
    window()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(enabledWhenShown("_MainWindowMenu_Copy"));
    EXPECT_EQ(item("_MainWindowMenu_Copy")->shortcutContext(), Qt::WidgetShortcut);
}
