#pragma once
// What a GEDCOM export is asked to do: the file type with its encoding, the date treatment, the
// living-person option and the persons to write. The export commands and the web-site generator
// fill one GedcomExportOptions and hand it to GedcomExporter; the partial export builds its person
// list from rows of PartialGedcomExportSelectedPerson. Plain values; persons belong to their context.

#include "gedcom/GedcomFormat.h"
#include "model/PrivacyFilter.h"

#include <QList>
#include <QString>

#include <optional>

class Person;

// One entry of the save panel's file-format pop-up.
struct GedcomFileFormat {
    QString titleKey; // key of the item title in "GedcomStrings"
    int tag = 0;
    QString fileType; // the required file extension
    GedcomFormat::TextEncoding encoding = GedcomFormat::TextEncoding::Utf8;
};

// One entry of the save panel's date pop-up; the tag is the value of convertDatesToGEDCOMStandard.
struct GedcomDateTreatment {
    QString titleKey;
    int tag = 0;
};

namespace GedcomExportFormats {

// The format the save panel starts with: ".ged" in UTF-8, which other programs read without loss.
inline constexpr int defaultFileFormatTag = 3;
// The file formats in the pop-up's order: "uged" (tag 1), "uged16" (2), "ged" in Mac OS Roman (0),
// "ged" in UTF-8 (3).
const QList<GedcomFileFormat> &fileFormats();
// The date treatments in the pop-up's order: stored dates (0), GEDCOM standard (1).
const QList<GedcomDateTreatment> &dateTreatments();
// The file type of a format tag; nullopt for a tag no format has.
std::optional<QString> fileTypeForTag(int tag);
// The encoding of a format tag; nullopt for a tag no format has.
std::optional<GedcomFormat::TextEncoding> encodingForTag(int tag);
// "uged" gives UTF-8, "uged16" UTF-16, anything else Mac OS Roman (the panel's rule).
GedcomFormat::TextEncoding encodingForFileType(const QString &fileType);
// The header CHAR value for a written encoding: Mac OS Roman announces "ASCII" only while the bytes
// are pure ASCII, else "MACINTOSH", so that readers do not take its 8-bit letters for ASCII.
QString characterSetName(GedcomFormat::TextEncoding encoding, bool pureAscii);

} // namespace GedcomExportFormats

struct GedcomExportOptions {
    GedcomFormat::TextEncoding encoding = GedcomFormat::TextEncoding::Utf8;
    bool convertDatesToGEDCOMStandard = false;
    bool hideLivingPersonDetails = false;
    PrivacyFilter privacyFilter() const { return PrivacyFilter(hideLivingPersonDetails); }
    // The persons to write in this order; nullopt writes every person of the context.
    std::optional<QList<Person *>> persons;
    // Every source of the document gets a record (the full export); otherwise only those reached.
    bool useAllSources = false;
};

// One row of the partial export's list: a chosen person and how much of its family goes along.
class PartialGedcomExportSelectedPerson final {
public:
    enum ExportMode { PersonAlone = 0, PersonAndFamiliesAsParent = 1 };

    explicit PartialGedcomExportSelectedPerson(Person *person) : m_person(person) {}

    Person *person() const { return m_person; }
    int exportMode() const { return m_exportMode; }
    void setExportMode(int mode) { m_exportMode = mode; }

    // Mode 0: the person alone. Mode 1: the person, then every member (partners and children) of
    // each family where the person is a parent, each once. Any other mode: nobody.
    QList<Person *> personsToExport() const;

    // The persons of all rows in row order, each person once (its first occurrence), as the
    // partial export hands them to the writer.
    static QList<Person *> personsToExportForRows(const QList<PartialGedcomExportSelectedPerson> &rows);

private:
    Person *m_person = nullptr;
    int m_exportMode = PersonAlone;
};
