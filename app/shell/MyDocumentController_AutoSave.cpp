// Saves every document that has a file at the interval the user chose, while auto-save is on; a
// document without one has its working store written instead.

#include "app/shell/MyDocumentController.h"

#include "app/shell/MyDocument.h"
#include "platform/foundation/UserDefaults.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {

const QString activeKey = QStringLiteral("AutoSaveActive");
const QString intervalKey = QStringLiteral("AutoSaveInterval");

} // namespace

void MyDocumentController::initAutoSave()
{
    for (const QString &key : {activeKey, intervalKey})
        m_autoSaveObservers.push_back(
            UserDefaults::standard().observe(key, [this](const QString &) { updateAutoSave(); }));
    updateAutoSave();
}

void MyDocumentController::updateAutoSave()
{
    m_autoSaveTimer.reset();
    if (UserDefaults::standard().integer(activeKey) == 0)
        return;
    // An interval below one minute would fire without pause; it counts as one minute.
    const qint64 minutes = std::max<qint64>(1, UserDefaults::standard().integer(intervalKey));
    m_autoSaveTimer = std::make_unique<QTimer>();
    m_autoSaveTimer->setInterval(std::chrono::minutes(minutes));
    connect(m_autoSaveTimer.get(), &QTimer::timeout, this, &MyDocumentController::autoSaveTimerFired);
    m_autoSaveTimer->start();
}

void MyDocumentController::autoSaveTimerFired()
{
    // A save shows its progress, and a document may go while it is on screen.
    for (const QPointer<MyDocument> &document : guardedDocuments()) {
        if (!document)
            continue;
        if (!document->fileURL().isEmpty()) {
            document->saveDocument(this);
        } else if (const Result<void> kept = document->saveWorkingStore(); !kept) {
            // A document without a file keeps its work in its working store, for after a crash.
            qWarning().noquote() << kept.error();
        }
    }
}

void MyDocumentController::terminateAutoSave()
{
    m_autoSaveTimer.reset();
    for (const quint64 token : m_autoSaveObservers)
        UserDefaults::standard().removeObserver(token);
    m_autoSaveObservers.clear();
}
