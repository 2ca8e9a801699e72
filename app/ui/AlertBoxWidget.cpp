/*
 * Builds a small alert whose parts are created on demand: a label comes into being when its text
 * is first set, and a button when it is added. These parts are children of one content view, which
 * repositions them after each addition and each resize. Buttons keep their distance from the right
 * edge, so they follow the window's width. A click records the button's tag and then commits, and
 * the window's height is derived from the wrapped text.
 */
#include "app/ui/AlertBoxWidget.h"

#include "app/ui/FloatingWidgetWindow.h"
#include "platform/foundation/LocalizedString.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include <climits>

// Keeps the headline at the top, the buttons at their distance from the bottom-right corner and
// gives the text what lies between, as the content is resized with the window.
class AlertBoxWidget::ContentView final : public QWidget {
public:
    // Runs while the owner is still being constructed, so it stores the pointer and reads none of
    // the owner's fields yet.
    explicit ContentView(AlertBoxWidget *owner) : m_owner(owner) {}

    struct Placed {
        QPushButton *button;
        int rightOffset; // from the right edge to the button's right edge
    };
    QList<Placed> placed;

    void layoutChildren()
    {
        const int w = width();
        const int h = height();
        if (QLabel *headline = m_owner->m_headline)
            headline->setGeometry(0, 0, w, 20);
        // The headline and the button row take 20 each, so a content 200 high leaves the text 160,
        // from y = 20 to 180. Below a height of 40 the clamp keeps the label's height from going
        // negative.
        if (QLabel *text = m_owner->m_text)
            text->setGeometry(0, 20, w, std::max(0, h - 40));
        for (const Placed &p : std::as_const(placed))
            p.button->move(w - p.rightOffset - p.button->width(), h - 20);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        layoutChildren();
    }

private:
    AlertBoxWidget *m_owner;
};

AlertBoxWidget::AlertBoxWidget(int width, QObject *parent)
    : BaseFloatingWidget(parent), m_content(new ContentView(this))
{
    m_content->setObjectName(QStringLiteral("AlertBoxWidgetContent"));
    m_content->resize(width, 200);
    setContentView(m_content); // the window takes it over at the first show
}

namespace {

QLabel *plainLabel(QWidget *parent, const QFont &font, bool wrap)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFont(font);
    label->setWordWrap(wrap);
    // QLabel centres vertically by default; top alignment starts the text right under the headline
    // however tall the label gets.
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace

void AlertBoxWidget::setAlertTextHeadline(const QString &text)
{
    if (!m_headline) {
        m_headline = plainLabel(m_content, systemFont(11, true), false);
        m_headline->setObjectName(QStringLiteral("headlineTextField"));
        m_content->layoutChildren();
        // A child added to a parent that is already visible stays hidden until shown, so the label
        // is placed first and then shown.
        m_headline->show();
    }
    m_headline->setText(text);
}

void AlertBoxWidget::setAlertTextString(const QString &text)
{
    if (!m_text) {
        m_text = plainLabel(m_content, systemFont(10), true);
        m_text->setObjectName(QStringLiteral("textField"));
        m_content->layoutChildren();
        m_text->show();
    }
    m_text->setText(text);
}

QPushButton *AlertBoxWidget::addButtonWithTitle(const QString &title, int tag)
{
    auto *button = new QPushButton(title, m_content);
    button->setFont(systemFont(10));
    button->setProperty("tag", tag);
    button->setFocusPolicy(Qt::StrongFocus);
    const int b = button->sizeHint().width();
    button->resize(b, 20);
    // The running offset is measured from the right edge and includes the gaps. With buttons 80
    // and then 60 wide in a content 300 wide, the offsets are 0 and 85, so they land at x = 220
    // and x = 155, the second ending 5 left of the first.
    m_content->placed.append({button, m_lastButtonLeftPosition});
    m_lastButtonLeftPosition += b + 5;
    connect(button, &QPushButton::clicked, this, [this, button] { buttonClicked(button); });
    m_buttons.append(button);
    m_content->layoutChildren();
    button->show();
    return button;
}

void AlertBoxWidget::buttonClicked(QPushButton *button)
{
    // Stored before the commit, because the commit action reads it.
    m_lastButtonClickedTag = button->property("tag").toInt();
    commit();
}

int AlertBoxWidget::alertTextHeight() const
{
    if (!m_text || m_text->text().isEmpty())
        return 0;
    // Must use the same font and wrapping as the text label, or the window's height would not
    // match what is drawn. The width is the content's current one, and the huge rectangle height
    // leaves the wrapped text unbounded.
    const QFontMetrics metrics(systemFont(10));
    return metrics
        .boundingRect(QRect(0, 0, m_content->width(), INT_MAX / 2), Qt::TextWordWrap, m_text->text())
        .height();
}

void AlertBoxWidget::showAttachedToView(QWidget *view, QSize size, int alignment)
{
    // Only the requested width is passed on; a text 30 high gives a window height of 105.
    BaseFloatingWidget::showAttachedToView(view, QSize(size.width(), alertTextHeight() + 75), alignment);
}

void AlertBoxWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    if (auto *window = widgetWindow())
        window->resize(window->width(), alertTextHeight() + 75);
}

QString AlertBoxWidget::title() const
{
    return localizedString(QStringLiteral("_AlertBoxWidget_Title"));
}
