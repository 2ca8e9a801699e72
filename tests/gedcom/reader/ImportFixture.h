#pragma once
// The record importers' tests: a GEDCOM text between a header and a trailer imported into a fresh
// document, with lookups of what came out (the person of an identifier, the tags of the lines
// reported as dropped).

#include "GedcomReaderFixture.h"

#include "gedcom/reader/GedcomImporter.h"
#include "gedcom/reader/GedcomImporterLine.h"
#include "model/ChangeDateManager.h"
#include "model/Family.h"
#include "model/Person.h"
#include "platform/store/ObjectContext.h"

#include <QFile>
#include <QHash>
#include <QStringList>

// One record of a GEDCOM text, read with plain splitting so the checks do not lean on the reader:
// the level-1 lines with the DATE and PLAC texts below them.
struct RecordLine {
    QString tag;
    QString content;
    QString date;
    QString place;
};
using RawRecords = QHash<QString, QList<RecordLine>>;

inline RawRecords rawRecordsOfKind(const QString &path, const QString &kind)
{
    RawRecords records;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString current;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QStringList parts = line.split(u' ');
        if (parts.size() < 2)
            continue;
        const QString content = parts.size() > 2 ? line.section(u' ', 2) : QString();
        if (parts[0] == u"0") {
            current = content == kind ? parts[1] : QString();
            if (!current.isEmpty())
                records[current];
        } else if (!current.isEmpty() && parts[0] == u"1") {
            records[current].append({parts[1], content, {}, {}});
        } else if (!current.isEmpty() && parts[0] == u"2" && !records[current].isEmpty()) {
            if (parts[1] == u"DATE")
                records[current].last().date = content;
            else if (parts[1] == u"PLAC")
                records[current].last().place = content;
        }
    }
    return records;
}

class ImportFixture : public GedcomReaderFixture {
protected:
    // The lines (LF-separated) between "0 HEAD" and "0 TRLR", imported from "Import.ged".
    std::unique_ptr<GedcomImporter> importRecords(const QString &records)
    {
        QByteArray text = "0 HEAD\n1 CHAR UTF-8\n" + records.toUtf8();
        if (!text.endsWith('\n'))
            text += '\n';
        text += "0 TRLR\n";
        return importBytes(text);
    }

    // The person made for a record identifier; nullptr when there is none or it was removed again.
    static Person *personFor(const GedcomImporter &importer, const QString &identifier)
    {
        auto *person = dynamic_cast<Person *>(importer.personsMapping().value(identifier));
        return person && !person->isDeleted() ? person : nullptr;
    }

    // "TAG" or "TAG content" of each dropped line, in the order reported.
    static QStringList droppedLines(const GedcomImporter &importer)
    {
        QStringList dropped;
        for (const GedcomDroppedLine &line : importer.droppedLines())
            dropped.append(line.text());
        return dropped;
    }

    template <typename T> QList<T *> objectsOf(const QString &entityName)
    {
        QList<T *> typed;
        for (ManagedObject *object : fetchAll(entityName)) {
            if (auto *cast = dynamic_cast<T *>(object); cast && !cast->isDeleted())
                typed.append(cast);
        }
        return typed;
    }
};
