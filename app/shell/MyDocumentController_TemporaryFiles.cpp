// Files handed to other programs live in the "Temp" folder of the program's data folder until quit.

#include "app/shell/MyDocumentController.h"

#include "platform/foundation/Folders.h"

#include <QDir>
#include <QFile>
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
