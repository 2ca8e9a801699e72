#pragma once
// One part of a GEDCOM file that an import did not turn into data: a line together with every line
// below it. The importer collects them in file order of the passes (GedcomImporter::droppedLines);
// each is a plain value that outlives the importer's line trees, so a warnings sheet can list them
// after the import and keep them as long as it likes.

#include <QList>
#include <QString>
#include <QStringList>

struct GedcomDroppedLine {
    enum class Reason : quint8 {
        // A tag that nothing reads where it stands ('1 _MILT' under a person, '2 DATA' under a
        // citation, a TYPE the model has no field for).
        NotUnderstood,
        // A known line whose value the model cannot hold ('2 TYPE professional' under a NAME, a
        // PEDI value other than birth, adopted or step).
        UnknownValue,
        // A media FILE line that names no readable file of its kind, or a medium dropped for want
        // of one (then the whole OBJE structure).
        FileNotFound,
        // A record that was imported and then removed for too little substance (a family with at
        // most one member, a person with nothing of its own); the whole record.
        RecordDiscarded,
        // A level-0 record of a kind that is not imported (REPO, SUBM …); the whole record.
        RecordNotImported,
    };

    // 1-based line number in the file; 0 when it is not known (a line not read from a file).
    qsizetype lineNumber = 0;
    int level = -1;
    QString tag;
    // As the reader saw it (a doubled "@" already single); null when the line has none.
    QString content;
    // The lines below it at every depth; they are part of this report and not reported apart.
    qsizetype sublineCount = 0;
    // Those lines in file order, each as "level tag content" (or "level tag").
    QStringList sublines;
    Reason reason = Reason::NotUnderstood;
    // The level-0 line of the record the line lies in ("@I12@ INDI"); empty for a record itself.
    QString record;

    // "TAG content", or "TAG" alone: the line as a list shows it.
    QString text() const { return content.isEmpty() ? tag : tag + u' ' + content; }
};
