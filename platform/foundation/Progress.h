#pragma once
// What a long operation tells whoever shows its progress, and how it learns that the user wants it
// to stop. Every layer's long work (reading and writing GEDCOM files, rebuilding the history store,
// generating reports and sites, exporting to a handheld) takes a Progress it does not own; the
// shell's progress window implements it, tests record the calls, and without one the work shows
// nothing. The display calls come from the thread that runs the operation and may repaint at once,
// so callers keep them sparse.
//
// Cancelling is a request: cancel() may come from any thread (a button, a key, a test), and the
// operation asks isCancelled() between its steps. Each operation's header says whether and how it
// stops early; one that cannot stop runs to its end.

#include <QString>

#include <atomic>

class Progress {
public:
    virtual ~Progress() = default;

    virtual void setHeadline(const QString &text) = 0;
    virtual void setInformativeText(const QString &text) = 0;
    // The text under the bar.
    virtual void setProgressText(const QString &text) = 0;
    // 0 to 100; -1 shows an indeterminate bar.
    virtual void setProgress(double value) = 0;
    virtual void setIconName(const QString &imageName) = 0;
    virtual void open() = 0;
    virtual void close() = 0;

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};

// Whether the operation showing on progress (which may be nullptr) was asked to stop.
inline bool isCancelled(const Progress *progress)
{
    return progress && progress->isCancelled();
}
