#include "app/panes/HelpBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

HelpBar::HelpBar(const QString &helpString, int height, QWidget *parent)
    : QWidget(parent), m_helpString(helpString)
{
    resize(200, height);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_fadeIn = new QVariantAnimation(this);
    m_fadeIn->setDuration(2000);
    m_fadeIn->setStartValue(0.0);
    m_fadeIn->setEndValue(1.0);
    connect(m_fadeIn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toDouble();
        update();
    });
    m_fadeIn->start();
}

void HelpBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(0.3 + 0.7 * m_opacity);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 0.88));
    gradient.setColorAt(1, QColor::fromRgbF(0.96, 0.94, 0.78));
    painter.fillRect(rect(), gradient);
    painter.setPen(QColor::fromRgbF(0, 0, 0, 0.25));
    painter.drawLine(0, height() - 1, width(), height() - 1);
    painter.setPen(QColor::fromRgbF(0.2, 0.2, 0.2));
    QFont font = painter.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    // Help texts come from the program's own tables; shown as plain text all the same.
    painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                     m_helpString);
}
