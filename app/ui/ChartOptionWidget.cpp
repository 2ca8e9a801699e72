#include "app/ui/ChartOptionWidget.h"

#include <QWidget>

ChartOptionWidget::ChartOptionWidget(QWidget *contentView, QObject *parent)
    : BaseFloatingWidget(parent), m_view(contentView),
      m_owner(contentView ? contentView->parentWidget() : nullptr)
{
    setContentView(contentView);
}

ChartOptionWidget::~ChartOptionWidget()
{
    // The window goes with the base; the view is not ours to delete.
    if (m_view && m_view->parentWidget() != m_owner) {
        m_view->hide();
        m_view->setParent(m_owner);
    }
}

QString ChartOptionWidget::title() const
{
    return m_customTitle.isNull() ? BaseFloatingWidget::title() : m_customTitle;
}
