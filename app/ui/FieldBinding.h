#pragma once
// Binds an editing widget (a line edit, a plain-text edit, a check box or a label) to a ValueBinding:
// the widget shows the bound value as plain text, a placeholder for no or several differing values,
// and writes the user's edit back when editing ends (Return, leaving the field), when
// commitEditing is called, or when its window closes. Call commitEditingInWindow before a save or
// before the shown pane changes, so that no typed text is lost.
//
// The binding belongs to the widget (a Qt child of it) and holds the ValueBinding.

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class ValueBinding;

class FieldBinding final : public QObject {
    Q_OBJECT
public:
    // The binding owns `value` from now on; nullptr for a widget of another kind.
    static FieldBinding *bind(QWidget *widget, ValueBinding *value);
    // The binding of the widget, if any.
    static FieldBinding *bindingOf(const QWidget *widget);
    // Commits every binding of widgets inside the window (or the widget); answers false with the
    // first refusal's message left in lastError() of that binding.
    static bool commitEditingInWindow(QWidget *window);

    ValueBinding *valueBinding() const { return m_value; }
    // Writes a pending edit; true when there was none or it was written.
    bool commitEditing();
    bool hasPendingEdit() const { return m_pending; }
    const QString &lastError() const { return m_lastError; }
    // The texts shown when nothing is selected or the selection's values differ.
    void setPlaceholders(const QString &noSelection, const QString &multipleValues);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FieldBinding(QWidget *widget, ValueBinding *value);
    void show();
    void watchWindow();

    QPointer<QWidget> m_widget;
    ValueBinding *m_value;
    QPointer<QWidget> m_window;
    bool m_pending = false;
    bool m_showing = false;
    QString m_lastError;
    QString m_noSelection;
    QString m_multipleValues;
};
