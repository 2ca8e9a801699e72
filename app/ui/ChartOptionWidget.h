#pragma once
// A floating widget around a view that belongs to someone else (the options panel of a pane),
// with an optional title of its own. The view is shown inside the widget's window while the widget
// lives and is handed back to its owner (its previous parent, hidden) when the widget goes.

#include "app/ui/BaseFloatingWidget.h"

#include <QPointer>

class ChartOptionWidget final : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit ChartOptionWidget(QWidget *contentView, QObject *parent = nullptr);
    ~ChartOptionWidget() override;

    // A null title restores the standard widget title.
    void setCustomTitle(const QString &title) { m_customTitle = title; }
    QString title() const override;

private:
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_owner; // the view's parent before the widget took it
    QString m_customTitle;
};
