#pragma once
// The progress of a long operation that runs on the main thread: headline, informative text, icon,
// bar and a line under the bar, shown as a sheet on the document's window or, without one, centred
// on the screen. Every setter repaints its part at once, so a loop that never returns to the event
// loop still shows its progress; an indeterminate bar shows moved stripes at every repaint.
//
// Made through create(); open() keeps the object alive until close(), so the caller may drop its
// reference after opening. Main thread only.

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;
class ProgressIndicator;

class ProgressWindow final : public std::enable_shared_from_this<ProgressWindow> {
    struct Token {};

public:
    // A window that is not shown yet; `windowForSheet` (not owned) may be nullptr.
    static std::shared_ptr<ProgressWindow> create(QWidget *windowForSheet);
    ProgressWindow(Token, QWidget *windowForSheet);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    void setHeadlineTextString(const QString &text);
    void setInformativeTextString(const QString &text);
    void setProgressTextUnderIndicator(const QString &text);
    void setIcon(const QImage &image);
    // Below 0 makes the bar indeterminate; 0 to 100 sets a determinate bar to that percentage.
    void setProgress(double progress);
    // The bar's value; an indeterminate bar keeps the last value set.
    double progress() const;
    // With an action, a Cancel button (and Escape) runs it: for a wait the user may give up, such
    // as a device that does not answer. Without one (the default) only the operation closes the
    // window.
    void setCancelAction(std::function<void()> action);
    QPushButton *cancelButton() const { return m_cancelButton; }

    // Shows the window (a sheet with a parent, else centred) and starts the bar's animation.
    void open();
    // Takes the window off the screen and gives up the reference taken by open().
    void close();

    QWidget *windowForSheet() const;
    QDialog *progressWindow() const;
    ProgressIndicator *indicator() const { return m_indicator; }

private:
    void loadNib();
    // Sets the field's text and paints it before returning.
    void showText(QLabel *field, const QString &text);
    void fitHeightToTexts();
    void cancel();

    QPointer<QWidget> m_windowForSheet;
    QPointer<QDialog> m_progressWindow;
    ProgressIndicator *m_indicator = nullptr; // children of m_progressWindow
    QLabel *m_headlineText = nullptr;
    QLabel *m_informativeText = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_iconView = nullptr;
    QPushButton *m_cancelButton = nullptr;
    std::function<void()> m_cancelAction;
    double m_progress = 0;
    std::shared_ptr<ProgressWindow> m_self; // while open
};
