#pragma once
// Adds the secondary indexes that older systems' object stores lack to a document file before it is
// opened: over the events of a person and of a family, the notes, media, coordinate and sources of an
// object, and the family events of a man and of a woman. On 10.5 and later systems (the answer on
// this platform) nothing is done and the file is not even opened.
//
// The work is best effort: a file that cannot be opened, or a statement that fails (a column the file
// does not have, a locked or read-only file), is passed over and the remaining statements are still
// tried; "IF NOT EXISTS" makes it harmless to repeat on every open. Nothing is reported.

#include <QString>
#include <QStringList>

#include <functional>

class SQLiteDatabasePrepare final {
public:
    // The operating-system generation check; the default answers "10.5 or later".
    using SystemGenerationCheck = std::function<bool()>;

    explicit SQLiteDatabasePrepare(SystemGenerationCheck runningOnLeopardOrLater = {});

    // The eight index statements, in the order they run.
    static const QStringList &indexStatements();

    // An existing file is never created, only opened.
    void createIndexesForSQLiteStoreAtPath(const QString &path) const;

private:
    SystemGenerationCheck m_runningOnLeopardOrLater;
};
