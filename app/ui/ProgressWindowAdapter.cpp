/*
 * Forwards the calls of the Progress interface to a shared ProgressWindow and remembers whether
 * that window is open. Texts, value and icon may be set before open(), as openForFile does, so the
 * window first appears complete. Destroying the adapter closes the window, so whoever holds the
 * unique_ptr decides how long it stays; closeOnNextTurn hands that ownership to a keeper object on
 * the event queue. The history store gets a factory instead and makes an adapter when it needs
 * one.
 */
#include "app/ui/ProgressWindowAdapter.h"

#include "app/ui/ProgressWindow.h"
#include "model/HistoryDatabase.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/images/Images.h"

#include <QFileInfo>
#include <QObject>
#include <QUrl>

namespace {

// Owns a progress until its deferred deletion. A deletion still pending when the application
// object goes is dropped with its event, where a posted functor owning the progress would be
// destroyed while the event queue is locked.
class ProgressKeeper final : public QObject {
public:
    explicit ProgressKeeper(std::unique_ptr<ProgressWindowAdapter> progress) : m_progress(std::move(progress))
    {
    }

private:
    std::unique_ptr<ProgressWindowAdapter> m_progress;
};

} // namespace

ProgressWindowAdapter::ProgressWindowAdapter(QWidget *windowForSheet)
    : m_window(ProgressWindow::create(windowForSheet))
{
}

ProgressWindowAdapter::~ProgressWindowAdapter()
{
    // The open flag makes this a no-op after an explicit close(), and for a window that was not
    // opened.
    close();
}

void ProgressWindowAdapter::closeOnNextTurn(std::unique_ptr<ProgressWindowAdapter> progress)
{
    (new ProgressKeeper(std::move(progress)))->deleteLater();
}

std::unique_ptr<ProgressWindowAdapter> ProgressWindowAdapter::openForFile(QWidget *windowForSheet,
                                                                          const QString &headlineKey,
                                                                          const QString &filePath)
{
    auto progress = std::make_unique<ProgressWindowAdapter>(windowForSheet);
    // A negative value stands for the indeterminate state, set before open() so the bar does not
    // first appear empty.
    progress->setProgress(-1);
    progress->setIconName(QStringLiteral("DocIcon.icns"));
    progress->setHeadline(localizedString(headlineKey));
    // A name with escapes ("%20") shows them decoded, as a file URL would.
    progress->setInformativeText(QUrl::fromPercentEncoding(QFileInfo(filePath).completeBaseName().toUtf8()));
    progress->open();
    return progress;
}

void ProgressWindowAdapter::installHistoryDatabasePresenter()
{
    // The null parent gives a window of its own, since the store knows of no document window to
    // attach a sheet to.
    HistoryDatabase::setProgressPresenter(
        []() -> std::unique_ptr<Progress> { return std::make_unique<ProgressWindowAdapter>(nullptr); });
}

void ProgressWindowAdapter::removeHistoryDatabasePresenter()
{
    HistoryDatabase::setProgressPresenter(nullptr);
}

void ProgressWindowAdapter::setHeadline(const QString &text)
{
    m_window->setHeadlineTextString(text);
}

void ProgressWindowAdapter::setInformativeText(const QString &text)
{
    m_window->setInformativeTextString(text);
}

void ProgressWindowAdapter::setProgressText(const QString &text)
{
    m_window->setProgressTextUnderIndicator(text);
}

void ProgressWindowAdapter::setProgress(double value)
{
    m_window->setProgress(value);
}

void ProgressWindowAdapter::setIconName(const QString &imageName)
{
    m_window->setIcon(Images::imageNamed(imageName, QSize(64, 64)));
}

void ProgressWindowAdapter::open()
{
    if (m_open)
        return;
    m_open = true;
    m_window->open();
}

void ProgressWindowAdapter::close()
{
    if (!m_open)
        return;
    // Cleared before the window is told, so a close() arriving from inside that call returns at
    // once.
    m_open = false;
    m_window->close();
}
