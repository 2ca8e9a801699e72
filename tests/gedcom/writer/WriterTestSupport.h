#pragma once
// Shared by the GEDCOM writer tests: the document fixture with quick builders of the
// objects the writer exports, a run of the writer that answers the written text, helpers that cut a
// file into lines and records, and a canonical dump of a document (every person, family, event,
// fact, note, source, citation, label and medium as sorted text) for comparing two documents.

#include "gedcom/writer/GedcomExportOptions.h"
#include "platform/foundation/Result.h"
#include "platform/store/ObjectContext.h"
#include "tests/support/DocumentTestFixture.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Family;
class Label;
class ManagedObject;
class Note;
class NoteContainer;
class ObjectModel;
class Person;
class PersonEvent;
class SourceContainer;

class GedcomWriterFixture : public DocumentTestFixture {
protected:
    void SetUp() override;

    QString folderPath() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    Person *person(const QString &firstName, const QString &lastName = {}, bool female = false);
    Family *family(Person *man, Person *woman, const QList<Person *> &children = {});
    PersonEvent *personEvent(Person *person, int type, const QString &date = {}, const QString &place = {});
    ManagedObject *source(const QString &title);
    // A citation of the source by the object.
    void cite(SourceContainer *object, ManagedObject *source, const QString &page = {}, int certainty = 0);
    Note *note(NoteContainer *owner, const QString &text);
    Label *label(const QString &title, const QColor &color);

    // Runs the writer on the document into the file and answers its result.
    Result<void> exportTo(const QString &path, const GedcomExportOptions &options = {});
    // Runs it into "Tree.uged" (UTF-8) and answers the text; fails the test when the export fails.
    QString exportText(const GedcomExportOptions &options = {});
};

namespace GedcomTestText {

// A PNG picture of one pixel.
QByteArray pngBytes();
QByteArray readFile(const QString &path);
// The lines of a written text, split at the carriage returns that end them (the last one empty
// part is dropped).
QStringList lines(const QString &text);
// The lines of the record whose level-0 line is "0 <identifier> …", the level-0 line included.
QStringList record(const QStringList &lines, const QString &identifier);
// The identifiers of every record of the kind ("INDI", "SOUR" …) in file order.
QStringList recordIdentifiers(const QStringList &lines, const QString &kind);
// Pointers ("@S3@" as a whole content) that name no record of the file.
QStringList danglingPointers(const QStringList &lines);

} // namespace GedcomTestText

// Every person, family, event, fact, note, source, citation, label and medium of the document as
// text lines, sorted, with links written as the linked object's own text instead of identifiers, so
// that two documents with the same content give the same dump.
QStringList canonicalDump(ObjectContext &context);
