// Tab through the editors as a user does, in the main window of the sample document: every stop is
// a field that shows its focus, the fields of a box come top to bottom, and what is typed after a
// Tab lands in the field the stop shows.

#include "app/panes/BaseFunctionPaneContainerSubViewController.h"
#include "app/panes/FunctionPaneContainerView.h"
#include "app/panes/FunctionPaneSubViewContainerView.h"
#include "app/shell/MainWindow.h"
#include "app/ui/AquaSelectionContextualTableView.h"
#include "editing/families/EditFamilyPane.h"
#include "editing/persons/EditPersonPane.h"
#include "editing/sources/EditSourcePane.h"
#include "editing/sources/SourcesListPane.h"
#include "model/Person.h"
#include "model/Source.h"
#include "platform/controllers/PreferenceSavingArrayController.h"
#include "tests/editing/EditorTestHelpers.h"
#include "tests/support/SampleDocumentWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

using EditorTest::str;

class EditorTabOrderTest : public SampleDocumentWindow {
protected:
    void SetUp() override
    {
        SampleDocumentWindow::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *key :
             {"EditPersonPaneV6_openFunctionPaneNames", "EditFamilyPaneV3_openFunctionPaneNames",
              "EditSourcePaneV3_openFunctionPaneNames", "editInsertedObjects"})
            setDefault(str(key), QVariant());
    }

    BaseFunctionPaneController *addFromToolbar(const char *objectName)
    {
        EditorTest::clickToolbarItem(window(), objectName);
        return currentPane();
    }

    // The widget that holds the focus as the user sees it: a combo box's line edit stands for its box.
    static QWidget *focusedField()
    {
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused->parentWidget() && qobject_cast<QComboBox *>(focused->parentWidget()) &&
            focused->focusProxy() == focused->parentWidget())
            return focused->parentWidget();
        return focused;
    }

    // Presses Tab from the first field of the editor until the focus comes back to it; answers the
    // stops in order. Fails when a stop is not a field of the editor that shows its focus.
    QList<QWidget *> tabThrough(BaseFunctionPaneController *editor, QWidget *first)
    {
        QList<QWidget *> stops;
        FunctionPaneContainerView *container = EditorTest::containerOf(editor);
        EXPECT_NE(container, nullptr);
        if (!container)
            return stops;
        first->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(focusedField(), first);
        stops.append(first);
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *stop = focusedField();
            if (stop == first)
                return stops;
            EXPECT_NE(stop, nullptr) << "after " << stops.size() << " stops the focus is gone";
            if (!stop)
                return stops;
            const std::string name =
                stop->metaObject()->className() + std::string(" ") + stop->objectName().toStdString();
            EXPECT_TRUE(container->isAncestorOf(stop)) << name << " lies outside the editor";
            EXPECT_TRUE(stop->isVisible() && stop->isEnabled()) << name;
            EXPECT_TRUE(showsFocus(stop)) << name << " shows no focus";
            EXPECT_FALSE(stops.contains(stop)) << name << " is met twice";
            stops.append(stop);
        }
        ADD_FAILURE() << "Tab never came back to the first field";
        return stops;
    }

    // A kind of widget that draws its focus: text fields with the caret, boxes, buttons and lists
    // with their focus frame or current row.
    static bool showsFocus(const QWidget *widget)
    {
        return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QComboBox *>(widget) ||
               qobject_cast<const QAbstractButton *>(widget) ||
               qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
               qobject_cast<const QPlainTextEdit *>(widget);
    }

    static QStringList names(const QList<QWidget *> &widgets)
    {
        QStringList result;
        for (const QWidget *widget : widgets)
            result.append(widget->objectName());
        return result;
    }

    // Within one box the stops run top to bottom, then left to right.
    static void expectReadingOrder(const QList<QWidget *> &stops, FunctionPaneContainerView *container)
    {
        for (qsizetype i = 1; i < stops.size(); ++i) {
            auto *before = container->subViewControllerForView(stops.at(i - 1));
            auto *after = container->subViewControllerForView(stops.at(i));
            if (!before || before != after)
                continue;
            const QRect a(stops.at(i - 1)->mapTo(container, QPoint(0, 0)), stops.at(i - 1)->size());
            const QRect b(stops.at(i)->mapTo(container, QPoint(0, 0)), stops.at(i)->size());
            EXPECT_TRUE(b.center().y() > a.bottom() || (b.center().y() >= a.top() && b.left() > a.left()))
                << stops.at(i - 1)->objectName().toStdString() << " then "
                << stops.at(i)->objectName().toStdString();
        }
    }
};

TEST_F(EditorTabOrderTest, ThePersonEditorGoesThroughTheNameFieldsThenTheOtherBoxes)
{
    auto *editor = dynamic_cast<EditPersonPane *>(addFromToolbar("AddPerson"));
    ASSERT_NE(editor, nullptr);
    QWidget *prefix = EditorTest::containerOf(editor)->findChild<QLineEdit *>(str("namePrefix"));
    ASSERT_NE(prefix, nullptr);
    const QList<QWidget *> stops = tabThrough(editor, prefix);
    ASSERT_GE(stops.size(), 6);
    EXPECT_EQ(names(stops.mid(0, 6)), (QStringList{str("namePrefix"), str("firstName"), str("nameMiddle"),
                                                   str("lastName"), str("nameSuffix"), str("gender")}));
    expectReadingOrder(stops, EditorTest::containerOf(editor));

    // Typed after the Tabs, a name lands in the field the focus shows.
    prefix->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), str("Ada"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(editor->personObject()->firstName(), str("Ada"));
    screenshot(str("person-editor-tab-order"));
}

TEST_F(EditorTabOrderTest, TheSourceEditorGoesFromTitleToAbbreviationAndKeepsWhatIsTyped)
{
    clickSidebarItem(str("Sources"));
    auto *list = dynamic_cast<SourcesListPane *>(currentPane());
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->sourcesArrayController()->count(), 0);
    doubleClickRow(list->sourcesListTableView(), 0, 3);
    auto *editor = dynamic_cast<EditSourcePane *>(currentPane());
    ASSERT_NE(editor, nullptr);
    QWidget *title = EditorTest::containerOf(editor)->findChild<QLineEdit *>(str("title"));
    ASSERT_NE(title, nullptr);
    const QList<QWidget *> stops = tabThrough(editor, title);
    ASSERT_GE(stops.size(), 9);
    EXPECT_EQ(
        names(stops.mid(0, 9)),
        (QStringList{str("title"), str("abbreviation"), str("author"), str("agency"), str("publication"),
                     str("date"), str("place"), str("referenceNumber"), str("referenceType")}));
    expectReadingOrder(stops, EditorTest::containerOf(editor));

    title->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), str("PR"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(editor->sourceObject()->valueForKey(str("abbreviation")).toString(), str("PR"));
}

TEST_F(EditorTabOrderTest, TheFamilyEditorGoesThroughBothPartnersInReadingOrder)
{
    auto *editor = dynamic_cast<EditFamilyPane *>(addFromToolbar("AddFamily"));
    ASSERT_NE(editor, nullptr);
    FunctionPaneContainerView *container = EditorTest::containerOf(editor);
    const QList<QWidget *> loop = container->keyViewLoop();
    ASSERT_FALSE(loop.isEmpty());
    const QList<QWidget *> stops = tabThrough(editor, loop.front());
    EXPECT_EQ(stops, loop);
    expectReadingOrder(stops, container);

    // Shift+Tab walks the same stops backwards.
    loop.front()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedField(), loop.back());
}
