// Files handed to other programs live in the "Temp" folder of the program's data folder until quit;
// the working stores of new documents that a crash left behind are offered at launch.

#include "app/shell/MyDocumentController.h"

#include "app/shell/MyDocument.h"
#include "app/shell/WorkingStore.h"

#include "platform/foundation/Folders.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <limits>

Result<QString> MyDocumentController::createTemporaryFileForData(const QByteArray &data,
                                                                 const QString &suffix)
{
    if (suffix.contains(u'/') || suffix.contains(QChar(0)))
        return Error{QStringLiteral("“%1” is not a valid file-name suffix.").arg(suffix)};
    const Result<QString> folder = Folders::tempFolder();
    if (!folder)
        return folder;
    // Created exclusively: a random number another file already has is drawn again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int number = int(QRandomGenerator::global()->bounded(std::numeric_limits<int>::max()));
        QFile file(*folder + QStringLiteral("/Temp%1.%2").arg(number).arg(suffix));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists())
                continue;
            return Error{QStringLiteral("Could not create a temporary file: %1").arg(file.errorString())};
        }
        const Result<QString> written = Folders::writeNewFile(file, data);
        if (written)
            addPathToTemporaryFiles(*written);
        return written;
    }
    return Error{QStringLiteral("Could not find a free temporary file name.")};
}

void MyDocumentController::addPathToTemporaryFiles(const QString &path)
{
    m_temporaryFilePaths.append(path);
}

void MyDocumentController::purgeTemporaryFiles()
{
    if (const Result<QString> support = Folders::applicationSupportFolder())
        QDir(*support + QStringLiteral("/Temp")).removeRecursively();
    m_temporaryFilePaths.clear();
}

void MyDocumentController::offerAbandonedWorkingStores()
{
    std::vector<std::unique_ptr<WorkingStore>> stores = WorkingStore::claimAbandoned();
    if (stores.empty())
        return;
    QStringList found;
    for (const std::unique_ptr<WorkingStore> &store : stores) {
        const QFileInfo file(store->path());
        found.append(QStringLiteral("%1 (%2)").arg(
            file.fileName(), QLocale().toString(file.lastModified(), QLocale::ShortFormat)));
    }
    const int answer = runAlert({QStringLiteral("_MyDocument_RecoverWorkingStoresMessageText"),
                                 QStringLiteral("_MyDocument_RecoverWorkingStoresInformativeText"),
                                 {QStringLiteral("_MyDocument_RecoverWorkingStoresOpenButton"),
                                  QStringLiteral("_MyDocument_RecoverWorkingStoresLaterButton"),
                                  QStringLiteral("_MyDocument_RecoverWorkingStoresDiscardButton")},
                                 found.join(u'\n')});
    if (answer == 2) {
        for (const std::unique_ptr<WorkingStore> &store : stores)
            store->remove();
        return;
    }
    if (answer != 0)
        return; // the claims go: the next launch offers the stores again
    for (std::unique_ptr<WorkingStore> &store : stores) {
        const QString path = store->path();
        auto document = std::make_unique<MyDocument>(this);
        if (const Result<void> opened = document->initFromWorkingStore(std::move(store)); !opened) {
            // Kept for a later try or for the user to take out of the folder by hand.
            qWarning().noquote() << opened.error();
            continue;
        }
        addDocument(std::move(document), true);
    }
}
