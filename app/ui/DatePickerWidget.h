#pragma once
// A floating calendar with buttons that step the shown date ten years or one year back and
// forward, and a button that takes the date. It is handed a free-text date, shows what the date
// parser reads from it, and answers the picked day as text in the format of the setting
// "dateFormatForDatePicker".

#include "app/ui/BaseFloatingWidget.h"

#include <QDate>

class QCalendarWidget;
class QPushButton;
class QToolButton;

class DatePickerWidget final : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit DatePickerWidget(QObject *parent = nullptr);

    // Shows the date the parser reads from the text; a text it cannot read leaves the calendar as it is.
    void setDateString(const QString &text);
    // The picked day formatted with the picker's date format.
    QString dateString() const;
    QDate date() const;
    // Steps the shown date by the step of the sender: ±10 or ±1 years, 0 for anything else.
    void changeYear(QObject *sender);
    QString title() const override;

    QCalendarWidget *picker() const { return m_picker; }
    QToolButton *back10YearsButton() const { return m_back10; }
    QToolButton *back1YearsButton() const { return m_back1; }
    QToolButton *forward1YearsButton() const { return m_forward1; }
    QToolButton *forward10YearsButton() const { return m_forward10; }
    QPushButton *commitButton() const { return m_commitButton; }

private:
    QToolButton *yearButton(const char *image, QWidget *parent);

    QCalendarWidget *m_picker;
    QToolButton *m_back10;
    QToolButton *m_forward10;
    QToolButton *m_back1;
    QToolButton *m_forward1;
    QPushButton *m_commitButton;
};
