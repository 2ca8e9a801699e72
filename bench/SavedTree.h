#pragma once
// One saved document of ARBORLY_BENCH_N persons made by the tree generator, built on first use
// and shared by every benchmark of the executable; and a store of generated persons of one's own.

#include "model/ModelClasses.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <memory>

namespace bench {

// A context on the document store at path (created when missing), with the model's classes.
inline std::unique_ptr<ObjectContext> openDocument(const QString &path)
{
    registerModelClasses();
    static const Result<std::shared_ptr<ObjectModel>> model =
        ObjectModel::named(QStringLiteral("MyDocument"));
    if (!model)
        fail(model.error());
    auto context = std::make_unique<ObjectContext>(*model);
    if (const Result<void> opened = context->openStore(path); !opened)
        fail(opened.error());
    return context;
}

// A store of its own folder holding the persons the options generate, unsaved, its changes not yet
// processed.
struct GeneratedStore {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;

    explicit GeneratedStore(const TreeGenerator::Options &options)
    {
        context = openDocument(folder.filePath(QStringLiteral("Tree.arbsql")));
        if (const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, options); !tree)
            fail(tree.error());
    }
};

struct SavedTree {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;
    int persons = 0;

    SavedTree()
    {
        context = openDocument(path());
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {personCount(), 1});
        if (!tree)
            fail(tree.error());
        persons = int(tree->persons.size());
        if (const Result<void> saved = context->save(); !saved)
            fail(saved.error());
        context->processPendingChanges();
    }

    QString path() const { return folder.filePath(QStringLiteral("Tree.arbsql")); }

    static SavedTree &shared()
    {
        static SavedTree tree;
        return tree;
    }
};

} // namespace bench
