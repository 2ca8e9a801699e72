/*
 * Loads the handheld model and opens an existing store file in a context of its own. Opening takes
 * the model first, then tests the file from the outside, and hands it to the context only when
 * both pass. A refused file thus gives a readable error before the store layer sees it. The
 * private folder and the two metadata keys are independent helpers.
 */
#include "handheld/Wayfarer2Store.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>

namespace Wayfarer2Store {

std::shared_ptr<const ObjectModel> model()
{
    // A failed load is remembered like a good one: later calls answer the same nullptr without
    // trying or logging again.
    static const std::shared_ptr<const ObjectModel> loaded = [] {
        Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("Wayfarer_2"));
        if (!model) {
            qWarning().noquote() << "Handheld:" << model.error();
            return std::shared_ptr<const ObjectModel>();
        }
        return std::shared_ptr<const ObjectModel>(*model);
    }();
    return loaded;
}

Result<std::unique_ptr<QTemporaryDir>> privateFolder()
{
    // The folder is deleted with this object, so the caller must hold it as long as it uses the
    // files inside.
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        return Error{folder->errorString()};
    QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString dateFormatsKey()
{
    return QStringLiteral("dateFormats");
}

QString exportDateKey()
{
    return QStringLiteral("arborlyExportDate");
}

Result<std::unique_ptr<ObjectContext>> openExistingStore(const QString &path)
{
    const std::shared_ptr<const ObjectModel> wayfarerModel = model();
    if (!wayfarerModel)
        return Error{QStringLiteral("The handheld object model is missing.")};
    const QFileInfo info(path);
    if (!info.isFile() || info.size() == 0)
        return Error{localizedString(QStringLiteral("_Wayfarer2DatabaseSync_EmptyStoreError"))};
    QFile file(path);
    // The first 16 bytes of an SQLite file are this text and a NUL; a shorter file fails the
    // comparison too.
    if (!file.open(QIODevice::ReadOnly) || !file.read(16).startsWith("SQLite format 3"))
        return Error{localizedString(QStringLiteral("_Wayfarer2DatabaseSync_DamagedStoreError"))};
    file.close();
    auto context = std::make_unique<ObjectContext>(wayfarerModel);
    context->setUndoManager(nullptr);
    Result<void> opened = context->openStore(path);
    if (!opened)
        return Error{localizedString(QStringLiteral("_Wayfarer2DatabaseSync_DamagedStoreError")) +
                     QStringLiteral(" ") + opened.error()};
    return context;
}

} // namespace Wayfarer2Store
