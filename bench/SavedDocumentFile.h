#pragma once
// A document file of generated persons, written through the document class as the program saves
// one, for the benchmarks that open it as a user does.

#include "app/shell/MyDocument.h"
#include "testsupport/treegen/TreeGenerator.h"

#include <QTemporaryDir>

#include "bench/BenchSupport.h"

namespace bench {

// The file, written on the first call with that call's options; every later call answers it.
inline const QString &savedDocumentFile(const TreeGenerator::Options &options)
{
    static QTemporaryDir folder;
    static const QString path = [&options] {
        const QString file = folder.filePath(QStringLiteral("Tree.arbsql"));
        MyDocument document(nullptr);
        if (const Result<void> read = document.readFromURL(file); !read)
            fail(read.error());
        if (const Result<TreeGenerator::Tree> tree =
                TreeGenerator::generate(*document.managedObjectContext(), options);
            !tree)
            fail(tree.error());
        if (const Result<void> written = document.writeToURL(file); !written)
            fail(written.error());
        return file;
    }();
    return path;
}

} // namespace bench
