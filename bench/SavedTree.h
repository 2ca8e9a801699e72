#pragma once
// One saved document of ARBORLY_BENCH_N persons made by the tree generator, built on first use
// and shared by every benchmark of the executable.

#include "model/ModelClasses.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QTemporaryDir>

#include "bench/BenchSupport.h"

#include <memory>

namespace bench {

struct SavedTree {
    QTemporaryDir folder;
    std::unique_ptr<ObjectContext> context;
    int persons = 0;

    SavedTree()
    {
        registerModelClasses();
        const Result<std::shared_ptr<ObjectModel>> model = ObjectModel::named(QStringLiteral("MyDocument"));
        if (!model)
            fail(model.error());
        context = std::make_unique<ObjectContext>(*model);
        if (const Result<void> opened = context->openStore(folder.filePath(QStringLiteral("Tree.arbsql")));
            !opened)
            fail(opened.error());
        const Result<TreeGenerator::Tree> tree = TreeGenerator::generate(*context, {personCount(), 1});
        if (!tree)
            fail(tree.error());
        persons = int(tree->persons.size());
        if (const Result<void> saved = context->save(); !saved)
            fail(saved.error());
        context->processPendingChanges();
    }

    static SavedTree &shared()
    {
        static SavedTree tree;
        return tree;
    }
};

} // namespace bench
