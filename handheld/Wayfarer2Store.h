#pragma once
// The handheld store of the second generation: the companion application's object model
// (resources/models/Wayfarer_2.json, generic managed objects) and the private temporary folder its
// files live in while the desktop builds or reads one. These files hold the whole tree, living
// persons included: each sits in a folder only the user can read and goes with it.

#include "platform/foundation/Result.h"

#include <QString>

#include <memory>

class ObjectContext;
class ObjectModel;
class QTemporaryDir;

namespace Wayfarer2Store {

// The model, loaded once; nullptr (logged) when the resource is missing or broken.
std::shared_ptr<const ObjectModel> model();
// A new private folder (mode 0700) for one build or one sync; fails when none can be made.
Result<std::unique_ptr<QTemporaryDir>> privateFolder();
// The store metadata key of the formats of the date parser, and our key of the moment of export
// (the companion keeps metadata it does not know): a desktop edit after it is an edit the device
// did not see.
QString dateFormatsKey();
QString exportDateKey();
// A context without undo on the store file at path, which must exist and be a store of the model:
// a missing, empty or damaged file is an error, never a new empty store.
Result<std::unique_ptr<ObjectContext>> openExistingStore(const QString &path);

} // namespace Wayfarer2Store
