#pragma once
// The progress window behind the one progress interface of long work: lets the work below the
// shell that cannot reach a window (the GEDCOM reader and writer, the history store's rebuild)
// drive it. The window has no cancel button; cancel() on it is seen by the work as from any other
// caller. Main thread only.

#include "platform/foundation/Progress.h"

#include <QString>

#include <memory>

class ProgressWindow;
class QWidget;

class ProgressWindowAdapter final : public Progress {
public:
    // A window that is not shown yet, a sheet on windowForSheet or, with nullptr, on its own.
    explicit ProgressWindowAdapter(QWidget *windowForSheet);
    ~ProgressWindowAdapter() override;

    // The document window's indeterminate progress: the document icon, a headline key and the
    // file's name without its extension; opened at once.
    static std::unique_ptr<ProgressWindowAdapter>
    openForFile(QWidget *windowForSheet, const QString &headlineKey, const QString &filePath);

    // Closes and destroys the progress on the next turn of the event loop (after the window that
    // follows has shown itself). When the program ends first, the progress is left as it is: it
    // is never destroyed inside the event queue's own teardown, which would deadlock.
    static void closeOnNextTurn(std::unique_ptr<ProgressWindowAdapter> progress);

    // Shows the history store's rebuilds in a window of their own (replacing any earlier presenter).
    static void installHistoryDatabasePresenter();
    static void removeHistoryDatabasePresenter();

    ProgressWindow &window() const { return *m_window; }

    void setHeadline(const QString &text) override;
    void setInformativeText(const QString &text) override;
    void setProgressText(const QString &text) override;
    void setProgress(double value) override;
    void setIconName(const QString &imageName) override;
    void open() override;
    void close() override;

private:
    std::shared_ptr<ProgressWindow> m_window;
    bool m_open = false;
};
