/*
 * Joins one widget to one ValueBinding: show() copies value, state and placeholder into the
 * widget, and commitEditing() carries an edit back. An edit stays pending until it is committed,
 * and meanwhile changes from elsewhere are not shown. Finishing a line, leaving a text area,
 * clicking a check box or closing the watched window commits, as does a caller through
 * commitEditingInWindow(). The binding is found again through a dynamic property on the widget,
 * which holds one at a time.
 */
#include "app/ui/FieldBinding.h"

#include "platform/controllers/ValueBinding.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

const char *bindingProperty = "arborlyFieldBinding";

} // namespace

FieldBinding *FieldBinding::bind(QWidget *widget, ValueBinding *value)
{
    // A refused value is not reparented, so it stays with the caller; an accepted one becomes a
    // child of the binding.
    if (!widget || !value ||
        !(qobject_cast<QLineEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget) ||
          qobject_cast<QCheckBox *>(widget) || qobject_cast<QLabel *>(widget)))
        return nullptr;
    if (FieldBinding *earlier = bindingOf(widget))
        delete earlier;
    return new FieldBinding(widget, value);
}

FieldBinding *FieldBinding::bindingOf(const QWidget *widget)
{
    return widget ? qobject_cast<FieldBinding *>(widget->property(bindingProperty).value<QObject *>())
                  : nullptr;
}

bool FieldBinding::commitEditingInWindow(QWidget *window)
{
    if (!window)
        return true;
    bool ok = true;
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren() leaves out the window itself, which may carry a binding too.
    widgets.prepend(window);
    for (QWidget *widget : std::as_const(widgets)) {
        // commitEditing() stands left of the && so that one failed write does not keep the
        // remaining fields from being committed.
        if (FieldBinding *binding = bindingOf(widget))
            ok = binding->commitEditing() && ok;
    }
    return ok;
}

FieldBinding::FieldBinding(QWidget *widget, ValueBinding *value)
    : QObject(widget), m_widget(widget), m_value(value)
{
    value->setParent(this);
    widget->setProperty(bindingProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    connect(value, &ValueBinding::valueChanged, this, [this] {
        // A change from elsewhere replaces what is shown, unless the user is typing.
        if (!m_pending)
            show();
    });
    if (auto *line = qobject_cast<QLineEdit *>(widget)) {
        // textEdited comes only from the user, not from setText(), so show() cannot mark the line
        // as pending.
        connect(line, &QLineEdit::textEdited, this, [this] { m_pending = true; });
        // This signal comes on Return and again when focus leaves; the second finds nothing
        // pending.
        connect(line, &QLineEdit::editingFinished, this, [this] { commitEditing(); });
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(widget)) {
        // Unlike textEdited, this signal also fires when show() sets the text, hence the m_showing
        // test.
        connect(text, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_showing)
                m_pending = true;
        });
        text->installEventFilter(this); // leaving the field ends the edit
    } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
        connect(box, &QCheckBox::clicked, this, [this] {
            m_pending = true;
            commitEditing();
        });
    } else if (auto *label = qobject_cast<QLabel *>(widget)) {
        label->setTextFormat(Qt::PlainText);
    }
    widget->installEventFilter(this);
    watchWindow();
    show();
}

void FieldBinding::setPlaceholders(const QString &noSelection, const QString &multipleValues)
{
    m_noSelection = noSelection;
    m_multipleValues = multipleValues;
    // The constructor has already shown the field with empty placeholders, so it is shown again.
    show();
}

void FieldBinding::show()
{
    if (!m_widget)
        return;
    m_showing = true;
    const ValueBinding::State state = m_value->state();
    const QString value = m_value->value().toString();
    const QString placeholder =
        state == ValueBinding::State::NoSelection
            ? m_noSelection
            : (state == ValueBinding::State::MultipleValues ? m_multipleValues : QString());
    // Several differing values still leave the field editable; only a missing selection disables
    // it.
    const bool editable = state != ValueBinding::State::NoSelection;
    if (auto *line = qobject_cast<QLineEdit *>(m_widget)) {
        line->setText(value);
        line->setPlaceholderText(placeholder);
        line->setEnabled(editable);
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(m_widget)) {
        text->setPlainText(value);
        text->setPlaceholderText(placeholder);
        text->setEnabled(editable);
    } else if (auto *box = qobject_cast<QCheckBox *>(m_widget)) {
        // The third state is allowed only while values differ; otherwise a click could cycle the
        // box into it.
        box->setTristate(state == ValueBinding::State::MultipleValues);
        box->setCheckState(state == ValueBinding::State::MultipleValues
                               ? Qt::PartiallyChecked
                               : (m_value->value().toBool() ? Qt::Checked : Qt::Unchecked));
        box->setEnabled(editable);
    } else if (auto *label = qobject_cast<QLabel *>(m_widget)) {
        label->setText(state == ValueBinding::State::Single ? value : placeholder);
    }
    m_showing = false;
}

bool FieldBinding::commitEditing()
{
    // Nothing to write counts as success.
    if (!m_pending || !m_widget)
        return true;
    // Cleared before the write, so that a valueChanged raised by it may refresh the widget and a
    // nested commit does nothing.
    m_pending = false;
    QVariant value;
    if (auto *line = qobject_cast<QLineEdit *>(m_widget))
        value = line->text();
    else if (auto *text = qobject_cast<QPlainTextEdit *>(m_widget))
        value = text->toPlainText();
    else if (auto *box = qobject_cast<QCheckBox *>(m_widget))
        value = box->checkState() == Qt::Checked;
    // Typing undone, or the same text typed again, is no change: writing it would still make an undo
    // step and mark the document edited (an absent value would become an empty text).
    if (value.typeId() == QMetaType::QString && m_value->state() == ValueBinding::State::Single &&
        value.toString() == m_value->value().toString())
        return true;
    // A check box's bool skips the comparison above. With multiple values, even text equal to the
    // binding's value is written. After a refused write the widget returns to the binding's value
    // and the typed text is gone.
    const Result<void> written = m_value->setValue(value);
    m_lastError = written.error();
    show(); // what the object took, which a setter may have changed
    return written.ok();
}

void FieldBinding::watchWindow()
{
    QWidget *window = m_widget ? m_widget->window() : nullptr;
    if (window == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // A widget that is its own window already got this filter in the constructor.
    if (window && window != m_widget)
        window->installEventFilter(this);
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::ParentChange)
        watchWindow();
    // QPlainTextEdit has no editingFinished signal, so losing focus takes its place.
    if (watched == m_widget && event->type() == QEvent::FocusOut && qobject_cast<QPlainTextEdit *>(m_widget))
        commitEditing();
    // The filter runs before the window handles the event, so the edit is written first; a failed
    // write does not stop the close.
    if (watched == m_window && event->type() == QEvent::Close)
        commitEditing();
    return QObject::eventFilter(watched, event);
}
