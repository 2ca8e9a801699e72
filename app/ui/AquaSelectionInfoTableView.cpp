/*
 * Paints a fading help text over a table without rows. Setting the text restarts a timer whose
 * ticks raise a shared opacity and request a repaint. Each paint asks afresh whether and where the
 * text belongs, so the timer decides only how opaque it is, not whether it shows.
 */
#include "app/ui/AquaSelectionInfoTableView.h"

#include "platform/foundation/UserDefaults.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

AquaSelectionInfoTableView::AquaSelectionInfoTableView(QWidget *parent) : AquaSelectionTableView(parent) {}

AquaSelectionInfoTableView::~AquaSelectionInfoTableView()
{
    stopTextFadeTimer();
}

void AquaSelectionInfoTableView::setEmptyListInformativeString(const QString &text)
{
    m_text = text;
    startTextFadeTimer();
}

void AquaSelectionInfoTableView::setEmptyListInformativeStringFontSize(int points)
{
    m_fontSize = points;
    viewport()->update();
}

void AquaSelectionInfoTableView::setShowEmptyListInformativeString(bool show)
{
    m_show = show;
    viewport()->update();
}

void AquaSelectionInfoTableView::startTextFadeTimer()
{
    stopTextFadeTimer();
    // Must follow the stop above, which sets the opacity to 1 when it ends a running fade.
    m_alpha = 0;
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, &AquaSelectionInfoTableView::textFadeTimer);
    m_fadeTimer = timer;
    timer->start();
    viewport()->update();
}

void AquaSelectionInfoTableView::textFadeTimer()
{
    // After 33 ticks the opacity is about 0.99; the 34th is capped at 1, so a full fade takes
    // about 0.68 seconds.
    m_alpha = std::min(1.0f, m_alpha + 0.03f);
    viewport()->update();
    if (m_alpha >= 1.0f || hasRows()) {
        if (m_fadeTimer) {
            m_fadeTimer->stop();
            // This runs inside the timer's own timeout signal, so deletion waits for the event
            // loop. Clearing the pointer below makes the fade count as ended at once.
            m_fadeTimer->deleteLater();
        }
        m_fadeTimer = nullptr;
    }
}

void AquaSelectionInfoTableView::stopTextFadeTimer()
{
    // With no fade running the opacity is left untouched, not raised to 1.
    if (!m_fadeTimer)
        return;
    m_fadeTimer->stop();
    m_fadeTimer->deleteLater();
    m_fadeTimer = nullptr;
    m_alpha = 1;
}

bool AquaSelectionInfoTableView::textFadeRunning() const
{
    return m_fadeTimer != nullptr;
}

bool AquaSelectionInfoTableView::hasRows() const
{
    // A table without a model counts as empty, so the help text can show there too.
    return model() && model()->rowCount(rootIndex()) > 0;
}

QFont AquaSelectionInfoTableView::helpFont() const
{
    QFont font = this->font();
    font.setBold(true);
    font.setPixelSize(m_fontSize);
    return font;
}

QRectF AquaSelectionInfoTableView::helpTextRect() const
{
    if (!m_show || !UserDefaults::standard().boolean(QStringLiteral("showHelpTextInEmptyList")) ||
        m_text.isEmpty() || hasRows())
        return {};
    const double w = width();
    const double h = height();
    // Wraps within 50 points of margin on either side; the height of 1e6 is there so that it never
    // limits the text.
    const QRectF bounds =
        QFontMetricsF(helpFont())
            .boundingRect(QRectF(0, 0, w - 100, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
    const double t = bounds.height();
    if (t >= h - 30)
        return {};
    // Placed by the table's own size, drawn in its viewport's coordinates.
    return {viewport()->mapFrom(this, QPointF(50, (h - t) / 2)), QSizeF(w - 100, t)};
}

void AquaSelectionInfoTableView::paintEvent(QPaintEvent *event)
{
    AquaSelectionTableView::paintEvent(event);
    const QRectF textRect = helpTextRect();
    // Also catches a table 100 wide or narrower, where the margins leave no positive width.
    if (textRect.isEmpty())
        return;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    // The fit check leaves more than 15 above and below the text, so this 10-point border stays
    // inside the table's height.
    const QRectF box = textRect.adjusted(-10, -10, 10, 10);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    QColor top = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    QColor bottom = Qt::black;
    // Box and shadow reach half opacity at most, while the text itself becomes fully opaque.
    top.setAlphaF(m_alpha / 2);
    bottom.setAlphaF(m_alpha / 2);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillPath(path, gradient);
    painter.setFont(helpFont());
    QColor shadow = Qt::black;
    shadow.setAlphaF(m_alpha / 2);
    painter.setPen(shadow);
    // The shadow lies 2 left and 2 down, and is drawn first so that the white text covers it.
    painter.drawText(textRect.translated(-2, 2), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
    QColor white = Qt::white;
    white.setAlphaF(m_alpha);
    painter.setPen(white);
    painter.drawText(textRect, Qt::AlignHCenter | Qt::TextWordWrap, m_text);
}
