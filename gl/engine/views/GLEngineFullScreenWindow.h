#pragma once
// The frameless window a GL view fills while it is full screen. Closing it (by the window manager)
// returns the view to its old place instead of destroying it with the window.

#include <QWidget>

#include <functional>

class GLEngineFullScreenWindow final : public QWidget {
    Q_OBJECT
public:
    explicit GLEngineFullScreenWindow(std::function<void()> switchBack);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void()> m_switchBack;
};
