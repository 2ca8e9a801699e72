#include "app/shell/MainWindow.h"

#include "app/shell/MyDocument.h"
#include "app/ui/FieldBinding.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/UndoManager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The text widget of this window that has the keyboard: text commands act on it.
QWidget *focusedTextWidget(const QWidget *window)
{
    // The window's own focus child: the window may not be the active one while its menu acts.
    QWidget *focus = window->focusWidget();
    if (!focus)
        return nullptr;
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->lineEdit();
    if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus) ||
        qobject_cast<QPlainTextEdit *>(focus))
        return focus;
    return nullptr;
}

bool isReadOnly(const QWidget *text)
{
    if (auto *line = qobject_cast<const QLineEdit *>(text))
        return line->isReadOnly();
    if (auto *rich = qobject_cast<const QTextEdit *>(text))
        return rich->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(text))
        return plain->isReadOnly();
    return true;
}

bool hasOwnStep(const QWidget *text, bool redo)
{
    if (!text || isReadOnly(text))
        return false;
    if (auto *line = qobject_cast<const QLineEdit *>(text))
        return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    const QTextDocument *document = nullptr;
    if (auto *rich = qobject_cast<const QTextEdit *>(text))
        document = rich->document();
    else if (auto *plain = qobject_cast<const QPlainTextEdit *>(text))
        document = plain->document();
    return document && (redo ? document->isRedoAvailable() : document->isUndoAvailable());
}

} // namespace

UndoManager *MainWindow::documentUndoManager() const
{
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    return context ? context->undoManager() : nullptr;
}

void MainWindow::undoOrRedo(bool redo)
{
    // A field's own typing is undone first, as a text field does everywhere; then the document's steps.
    QWidget *text = focusedTextWidget(this);
    if (hasOwnStep(text, redo)) {
        QMetaObject::invokeMethod(text, redo ? "redo" : "undo");
        return;
    }
    UndoManager *undo = documentUndoManager();
    ObjectContext *context = m_document ? m_document->managedObjectContext() : nullptr;
    if (!undo || !context)
        return;
    // A value typed but not yet committed is a step of its own, undone by this same command next.
    FieldBinding::commitEditingInWindow(this);
    context->processPendingChanges();
    if (redo ? !undo->canRedo() : !undo->canUndo())
        return;
    redo ? undo->redo() : undo->undo();
    context->processPendingChanges();
}

void MainWindow::buildEditMenu()
{
    QMenu *edit = menuBar()->addMenu(localizedString(QStringLiteral("_MainWindowMenu_Edit")));
    auto item = [&](const char *key, QKeySequence shortcut, auto action) {
        QAction *made = edit->addAction(localizedString(QString::fromLatin1(key)));
        made->setShortcut(shortcut);
        connect(made, &QAction::triggered, this, action);
        return made;
    };
    QAction *undo = item("_MainWindowMenu_Undo", QKeySequence::Undo, [this] { undoOrRedo(false); });
    QAction *redo = item("_MainWindowMenu_Redo", QKeySequence::Redo, [this] { undoOrRedo(true); });
    edit->addSeparator();
    auto textItem = [&](const char *key, QKeySequence shortcut, const char *slot, bool changesText) {
        QAction *made = item(key, shortcut, [this, slot] {
            if (QWidget *text = focusedTextWidget(this))
                QMetaObject::invokeMethod(text, slot);
        });
        made->setProperty("changesText", changesText);
        // The key is shown but left to the focused widget, so tables keep their own copy and select all.
        made->setShortcutContext(Qt::WidgetShortcut);
        return made;
    };
    const QList<QAction *> textItems = {
        textItem("_MainWindowMenu_Cut", QKeySequence::Cut, "cut", true),
        textItem("_MainWindowMenu_Copy", QKeySequence::Copy, "copy", false),
        textItem("_MainWindowMenu_Paste", QKeySequence::Paste, "paste", true),
        textItem("_MainWindowMenu_SelectAll", QKeySequence::SelectAll, "selectAll", false),
    };
    // The items say what they would do while the menu is open; undo and redo stay live otherwise (text
    // fields take those keys themselves before the window sees them).
    connect(edit, &QMenu::aboutToShow, this, [this, undo, redo, textItems] {
        QWidget *text = focusedTextWidget(this);
        UndoManager *manager = documentUndoManager();
        undo->setEnabled(hasOwnStep(text, false) || (manager && manager->canUndo()));
        redo->setEnabled(hasOwnStep(text, true) || (manager && manager->canRedo()));
        for (QAction *action : textItems)
            action->setEnabled(text && !(action->property("changesText").toBool() && isReadOnly(text)));
    });
    connect(edit, &QMenu::aboutToHide, this, [undo, redo, textItems] {
        undo->setEnabled(true);
        redo->setEnabled(true);
        for (QAction *action : textItems)
            action->setEnabled(true);
    });
}
