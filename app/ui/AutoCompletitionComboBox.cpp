/*
 * Turns each edit of the text field into a fresh suggestion list and, if allowed, an inline
 * completion. A key press passes the event filter first, which notes whether it deletes; the line
 * edit then reports the edit, the list is rebuilt around the unchanged field text, and the first
 * fitting suggestion is added as a selected tail. That selection is what later separates typed
 * text from completed text.
 */
#include "app/ui/AutoCompletitionComboBox.h"

#include "app/ui/AutoCompletition.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/store/ObjectContext.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

QString AutoCompletitionComboBox::enabledKey()
{
    return QStringLiteral("AutoCompletitionEnabled");
}

AutoCompletitionComboBox::AutoCompletitionComboBox(QWidget *parent) : QComboBox(parent)
{
    // Comes first because it creates the line edit that the rest of the constructor uses.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The box's own completion is ours, from the document's values.
    setCompleter(nullptr);
    setMaxVisibleItems(12);
    m_completes = UserDefaults::standard().boolean(enabledKey());
    // The callback captures this, so the destructor has to remove it.
    m_observer = UserDefaults::standard().observe(enabledKey(), [this](const QString &) {
        m_completes = UserDefaults::standard().boolean(enabledKey());
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, &AutoCompletitionComboBox::textEdited);
    lineEdit()->installEventFilter(this);
    // Choosing a suggestion from the list puts it into the field as it stands.
    connect(this, &QComboBox::textActivated, this,
            [this](const QString &text) { lineEdit()->setText(text); });
}

AutoCompletitionComboBox::~AutoCompletitionComboBox()
{
    UserDefaults::standard().removeObserver(m_observer);
}

// Only stores the source; the list is not recomputed until the next edit or an explicit
// controlTextDidChange().
void AutoCompletitionComboBox::setName(const QString &name, const QString &andKey, ObjectContext *andContext)
{
    m_name = name;
    m_key = andKey;
    m_context = andContext;
}

// Any selected text counts as completion: "müller" with "ller" selected gives "mü".
QString AutoCompletitionComboBox::typedText() const
{
    const QLineEdit *edit = lineEdit();
    QString text = edit->text();
    if (edit->hasSelectedText())
        text.remove(edit->selectionStart(), int(edit->selectedText().size()));
    return text;
}

void AutoCompletitionComboBox::controlTextDidChange()
{
    const QString typed = typedText();
    m_currentAutoCompletitions.clear();
    // The context is held weakly, so after its destruction the list simply becomes empty.
    if (!m_name.isEmpty() && !m_key.isEmpty() && m_context)
        m_currentAutoCompletitions = AutoCompletition::autoCompletitionStringsForObjectName(
            m_name, m_key, *m_context, typed, QStringList{typed});
    // Reloading the list must leave the field as the user has it.
    QLineEdit *edit = lineEdit();
    // Text, cursor and selection are saved because clear(), the first added item and
    // setCurrentIndex(-1) can each overwrite the field.
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    {
        // Keeps the box from announcing these passing index and text changes as if the user had
        // made them.
        const QSignalBlocker blocker(this);
        clear();
        addItems(m_currentAutoCompletitions);
        setCurrentIndex(-1);
        edit->setText(text);
        if (selectionLength > 0)
            edit->setSelection(selectionStart, selectionLength);
        else
            edit->setCursorPosition(cursor);
    }
}

// Runs before the line edit handles the key, so the flag is ready when textEdited() arrives. The
// event is only observed and goes on as usual.
bool AutoCompletitionComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    }
    return QComboBox::eventFilter(watched, event);
}

void AutoCompletitionComboBox::textEdited(const QString &text)
{
    // A deletion leaves the text as it is: completing it again would undo the key press.
    const bool deleting = m_deleting;
    // Reset at once, so that a later edit without a key press, such as a paste from the menu, is
    // not taken for a deletion.
    m_deleting = false;
    controlTextDidChange();
    // Completes only with the cursor at the end; in the middle of the text, the added tail would
    // not continue what is being typed.
    if (m_completes && !deleting && lineEdit()->cursorPosition() == text.size())
        completeInline(text);
}

void AutoCompletitionComboBox::completeInline(const QString &typed)
{
    if (typed.isEmpty())
        return;
    for (const QString &suggestion : m_currentAutoCompletitions) {
        // The list ignores accents but this test does not: "Mu" lists "Müller" without completing
        // it, since the typed letters would not match the tail.
        if (suggestion.size() > typed.size() && suggestion.startsWith(typed, Qt::CaseInsensitive)) {
            QLineEdit *edit = lineEdit();
            const QSignalBlocker blocker(edit);
            // Keeps the letters as typed: "mü" with "Müller" becomes "müller", with "ller"
            // selected so that the next key replaces it.
            edit->setText(typed + suggestion.mid(typed.size()));
            edit->setSelection(int(typed.size()), int(suggestion.size() - typed.size()));
            return;
        }
    }
}
