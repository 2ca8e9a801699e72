#pragma once
// A floating list of wide buttons, each with an icon, a title and its own action, stacked from the
// top 30 points apart and all as wide as the widest title needs (at least 50 points); spaces may
// be inserted between them. Chart boxes, media adding and the family wizard offer their choices
// with it.

#include "app/ui/BaseFloatingWidget.h"

#include <QImage>

#include <functional>

class QPushButton;

class ButtonsOptionsWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit ButtonsOptionsWidget(QObject *parent = nullptr);

    // Its own title when set (a null string restores the default widget title).
    void setTitle(const QString &title) { m_title = title; }
    QString title() const override;

    // Appends a button 2 points below the content; it runs the action when clicked.
    QPushButton *addButtonWithTitle(const QString &title, const QImage &icon, std::function<void()> action);
    // Makes the content that many points taller, so the next button starts lower.
    void insertSpacing(int points);
    // Removes every button; the content keeps its size.
    void removeAllButtons();

private:
    class ContentView;
    ContentView *m_content;
    QString m_title;
};
