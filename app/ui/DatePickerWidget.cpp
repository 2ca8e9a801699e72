/*
 * Builds a small calendar panel and converts between free text and a selected day. Text comes in
 * through the date parser, the calendar and the year buttons move the selection, and dateString()
 * formats it when the opener asks. The calendar's selection is the one place where the day is
 * kept.
 */
#include "app/ui/DatePickerWidget.h"

#include "model/DateParser.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/images/Images.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QToolButton>

DatePickerWidget::DatePickerWidget(QObject *parent) : BaseFloatingWidget(parent)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("DatePickerWidgetContent"));
    content->resize(170, 220);

    m_picker = new QCalendarWidget(content);
    m_picker->setObjectName(QStringLiteral("picker"));
    m_picker->setFont(systemFont(9));
    m_picker->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_picker->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    m_picker->setGridVisible(false);
    m_picker->setMinimumDate(QDate(1, 1, 1)); // genealogy reaches far back
    m_picker->setMaximumDate(QDate(9999, 12, 31));
    // Positions are fixed by hand, without a layout: the year row ends at 18, the calendar spans
    // 20 to 198 and the commit button 201 to 219, inside a height of 220. Changing one height
    // means moving what lies below it.
    m_picker->setGeometry(0, 20, 170, 178);

    // The year steps sit in a row above the calendar, whose own header steps the months.
    m_back10 = yearButton("DatePickerFastBack.png", content);
    m_forward10 = yearButton("DatePickerFastForward.png", content);
    m_back1 = yearButton("DatePickerBack.png", content);
    m_forward1 = yearButton("DatePickerForward.png", content);
    m_back10->setGeometry(40, 2, 16, 16);
    m_back1->setGeometry(58, 2, 16, 16);
    m_forward1->setGeometry(96, 2, 16, 16);
    m_forward10->setGeometry(114, 2, 16, 16);

    m_commitButton = new QPushButton(localizedString(QStringLiteral("_DatePickerWidget_Commit")), content);
    m_commitButton->setObjectName(QStringLiteral("commitButton"));
    m_commitButton->setFont(systemFont(9));
    m_commitButton->setGeometry(10, 201, 150, 18);
    connect(m_commitButton, &QPushButton::clicked, this, [this] { commit(); });
    setContentView(content);
}

QToolButton *DatePickerWidget::yearButton(const char *image, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    // Cuts off ".png", so "DatePickerBack.png" gives the object name "DatePickerBack"; the image
    // name needs a three-letter extension.
    button->setObjectName(QString::fromLatin1(image).chopped(4));
    button->setIcon(QIcon(QPixmap::fromImage(Images::imageNamed(QString::fromLatin1(image), QSize(16, 16)))));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRepeat(true); // holding it keeps stepping
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(button, &QToolButton::clicked, this, [this, button] { changeYear(button); });
    return button;
}

void DatePickerWidget::setDateString(const QString &text)
{
    const QDateTime date = DateParser::dateFromString(text);
    if (date.isValid())
        m_picker->setSelectedDate(date.date());
}

QDate DatePickerWidget::date() const
{
    return m_picker->selectedDate();
}

QString DatePickerWidget::dateString() const
{
    // Noon keeps the time clear of midnight, which a clock change can skip in some time zones.
    return DateParser::stringFromDate(
        QDateTime(date(), QTime(12, 0)),
        UserDefaults::standard().string(QStringLiteral("dateFormatForDatePicker")));
}

void DatePickerWidget::changeYear(QObject *sender)
{
    int step = 0;
    if (sender == m_back10)
        step = -10;
    else if (sender == m_forward10)
        step = 10;
    else if (sender == m_back1)
        step = -1;
    else if (sender == m_forward1)
        step = 1;
    // Steps from the selected day, not from the month being browsed: with 12 March 1850 selected
    // and July on show, one year forward gives 12 March 1851. From 29 February 1852 it gives 28
    // February 1853, and stepping back then stays on the 28th.
    const QDate stepped = date().addYears(step);
    m_picker->setSelectedDate(stepped);
    // Turns the page too, so the stepped day is in view even if the user had browsed elsewhere.
    m_picker->setCurrentPage(stepped.year(), stepped.month());
}

QString DatePickerWidget::title() const
{
    return localizedString(QStringLiteral("_DatePickerWidget_Title"));
}
