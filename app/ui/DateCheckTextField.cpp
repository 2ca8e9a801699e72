/*
 * Keeps a free-text date, its warning icon and a bound object's key in step. Each change of the
 * text is parsed, and the resulting flag decides whether the icon is painted and whether hovering
 * or clicking it explains anything. Binding copies the key into the field and observes it; a
 * committed picker date is written to the object rather than the field, so it comes back through
 * that observer. Text typed by hand is not written to the object here.
 */
#include "app/ui/DateCheckTextField.h"

#include "app/ui/DatePickerWidget.h"
#include "model/DateParser.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/images/Images.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"

#include <QAction>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

DateCheckTextField::DateCheckTextField(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("DateCheckTextField"));
    connect(this, &QLineEdit::textChanged, this, [this] { checkDate(); });
    if (parent) {
        QAction *calendar = addAction(
            QIcon(QPixmap::fromImage(Images::imageNamed(QStringLiteral("DatePickerIcon.png"), QSize(16, 16)))),
            QLineEdit::TrailingPosition);
        calendar->setObjectName(QStringLiteral("datePickerAction"));
        connect(calendar, &QAction::triggered, this, [this] { openDatePicker(); });
        // addAction() does not return the tool button QLineEdit makes for the action, so it is
        // looked up by its default action. The button is needed later for the icon's position and
        // as the picker's anchor.
        for (QToolButton *button : findChildren<QToolButton *>()) {
            if (button->defaultAction() == calendar)
                m_datePickerButton = button;
        }
    }
    // Room for the warning icon, so the text never runs under it.
    setTextMargins(0, 0, 18, 0);
    checkDate();
}

DateCheckTextField::~DateCheckTextField()
{
    // The observer's callback captures this field, so it has to be removed before the field is
    // gone.
    unbind();
}

void DateCheckTextField::checkDate()
{
    const QString current = text();
    if (current.isEmpty()) {
        // Empty text counts as valid without asking the parser, so clearing the field removes the
        // icon.
        m_dateIsValid = true;
        update();
        return;
    }
    const bool valid = DateParser::dateFromString(current).isValid();
    if (valid != m_dateIsValid) {
        m_dateIsValid = valid;
        update();
    }
}

QRect DateCheckTextField::warningIconRect() const
{
    const int trailing = m_datePickerButton ? m_datePickerButton->width() + 2 : 0;
    // With a width of 200, a height of 24 and a button 16 wide, trailing is 18 and the icon starts
    // at x 164, y 5; without a button it starts at x 182.
    return {width() - 18 - trailing, (height() - 14) / 2, 14, 14};
}

QString DateCheckTextField::warningToolTip() const
{
    if (m_dateIsValid)
        return {};
    const QVariantList formats = DateParser::dateFormats();
    const QString format = formats.isEmpty()
                               ? QString()
                               : formats.front().toMap().value(DateParser::formatStringKey()).toString();
    // Writes 12 March of the given year in the chosen format, or the bare year, such as "1850",
    // when formatting yields nothing.
    const auto example = [&format](int year) {
        const QString written =
            DateParser::stringFromDate(QDateTime(QDate(year, 3, 12), QTime(12, 0)), format);
        return written.isEmpty() ? QString::number(year) : written;
    };
    const QString date = example(1850);
    return formatString(localizedString(QStringLiteral("_DateCheckTextField_UnreadableDateToolTip")), text(),
                        date, date, date, date, date, example(1860));
}

bool DateCheckTextField::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (!m_dateIsValid && warningIconRect().contains(help->pos())) {
            // Passing the icon's rectangle makes the tip vanish once the mouse leaves the icon.
            QToolTip::showText(help->globalPos(), warningToolTip(), this, warningIconRect());
            return true;
        }
    }
    return QLineEdit::event(event);
}

void DateCheckTextField::mousePressEvent(QMouseEvent *event)
{
    // The icon answers a click with its explanation at once, without waiting for the tool tip.
    if (!m_dateIsValid && event->button() == Qt::LeftButton &&
        warningIconRect().contains(event->position().toPoint())) {
        QToolTip::showText(mapToGlobal(warningIconRect().bottomLeft()), warningToolTip(), this,
                           warningIconRect());
        // The click ends here, so it does not move the text cursor.
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void DateCheckTextField::paintEvent(QPaintEvent *event)
{
    // The base paints first; otherwise the field's background would cover the icon.
    QLineEdit::paintEvent(event);
    if (m_dateIsValid)
        return;
    QPainter painter(this);
    painter.drawImage(warningIconRect(), Images::imageNamed(QStringLiteral("AlertIcon.png"), QSize(14, 14)));
}

void DateCheckTextField::unbind()
{
    // The context may be gone before the field (a pane deleted after its document closed).
    if (m_bindingToken && m_boundContext)
        m_boundContext->removeObserver(m_bindingToken);
    // Zero means no observer, so unbinding again, as the destructor may after a bind(), does
    // nothing.
    m_bindingToken = 0;
    m_boundContext = nullptr;
    m_boundObject = nullptr;
    m_boundKey.clear();
}

void DateCheckTextField::bind(ManagedObject *object, const QString &key)
{
    unbind();
    m_boundObject = object;
    m_boundKey = key;
    if (!object)
        return;
    setText(object->valueForKey(key).toString());
    if (ObjectContext *context = object->context()) {
        m_boundContext = context;
        m_bindingToken = context->addObserver(object, key, [this](ManagedObject *changed, const QString &changedKey) {
            const QString value = changed->valueForKey(changedKey).toString();
            // setText() moves the cursor to the end and clears the undo history, so an equal value
            // is left alone.
            if (value != text())
                setText(value);
        });
    }
}

void DateCheckTextField::openDatePicker()
{
    if (!m_currentPicker) {
        m_currentPicker = new DatePickerWidget(this);
        m_currentPicker->setCommitAction([this] { datePickerCommitted(); });
    }
    // Text the parser cannot read leaves the reused picker on the day it showed before.
    m_currentPicker->setDateString(text());
    QWidget *anchor = m_datePickerButton ? static_cast<QWidget *>(m_datePickerButton) : this;
    // 170 by 220 matches the content the picker builds; the addition makes 186 by 256.
    m_currentPicker->showAttachedToView(anchor, QSize(170, 220) + QSize(16, 36), 0);
}

void DateCheckTextField::datePickerCommitted()
{
    if (!m_boundObject)
        return;
    const Result<void> written = m_boundObject->setValueForKey(m_boundKey, m_currentPicker->dateString());
    // A refused write is only logged, and the field keeps its text.
    if (!written)
        qWarning().noquote() << written.error();
    update();
}
