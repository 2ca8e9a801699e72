#pragma once
// The field of a free-text date. Dates stay text; while the user types (and whenever the text is
// set) the field asks the date parser whether it reads the text and, when it does not, draws a
// warning icon at its right end, whose tool tip (also shown by a click on it) says so and how a date
// is written. A field made inside a view gets a calendar button that opens the
// date picker; the picked date goes to the bound object's key as text in the picker's format.

#include "platform/store/ObjectContext.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

class DatePickerWidget;
class ManagedObject;

class DateCheckTextField final : public QLineEdit {
    Q_OBJECT
public:
    // With a parent the field gets its calendar button; a field made without one (to be placed
    // later) gets none.
    explicit DateCheckTextField(QWidget *parent = nullptr);
    ~DateCheckTextField() override;

    // Whether the text is empty or a date the parser reads.
    bool dateIsValid() const { return m_dateIsValid; }
    void checkDate();

    // Shows the key of the object in the field and writes committed picker dates to it; the field
    // follows later changes of the key. The last binding made is the one kept.
    void bind(ManagedObject *object, const QString &key);
    ManagedObject *controllerForBinding() const { return m_boundObject; }
    QString keyPathForBinding() const { return m_boundKey; }

    void openDatePicker();
    void datePickerCommitted();

    QToolButton *datePickerButton() const { return m_datePickerButton; }
    // nullptr until the picker was first opened.
    DatePickerWidget *currentPicker() const { return m_currentPicker; }
    // Where the warning icon is drawn, in the field's coordinates.
    QRect warningIconRect() const;
    // The warning icon's tool tip: the text could not be read, with an example in the user's first
    // date format, plain and with the qualifiers the parser reads. Empty while the date is valid.
    QString warningToolTip() const;

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void unbind();

    QPointer<QToolButton> m_datePickerButton;
    DatePickerWidget *m_currentPicker = nullptr; // owned through the Qt parent
    ManagedObject *m_boundObject = nullptr;     // not owned
    QString m_boundKey;
    QPointer<ObjectContext> m_boundContext;
    quint64 m_bindingToken = 0;
    bool m_dateIsValid = true;
};
