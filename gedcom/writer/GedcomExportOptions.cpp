/*
 * Holds the fixed tables of file formats and date treatments, with lookups by tag, and turns the
 * rows of a partial export into the list of persons to write. The tables are built on first use
 * and shared by reference afterwards. Persons pass through two steps: each row expands to its own
 * list, then the lists are joined without repeats.
 */
#include "gedcom/writer/GedcomExportOptions.h"

#include "model/Family.h"
#include "model/Person.h"

#include <QSet>

namespace GedcomExportFormats {

const QList<GedcomFileFormat> &fileFormats()
{
    // The order is that of the menu, so a tag is not an index: tag 0 is the third entry. Two
    // entries share the extension "ged", and only the tag tells their encodings apart.
    static const QList<GedcomFileFormat> formats = {
        {QStringLiteral("_GedcomSavePanel_UGEDMenuItem"), 1, GedcomFormat::extensionUged,
         GedcomFormat::TextEncoding::Utf8},
        {QStringLiteral("_GedcomSavePanel_UGED16MenuItem"), 2, GedcomFormat::extensionUged16,
         GedcomFormat::TextEncoding::Utf16},
        {QStringLiteral("_GedcomSavePanel_GEDMenuItem"), 0, GedcomFormat::extensionGed,
         GedcomFormat::TextEncoding::MacOSRoman},
        {QStringLiteral("_GedcomSavePanel_GEDUTF8MenuItem"), defaultFileFormatTag, GedcomFormat::extensionGed,
         GedcomFormat::TextEncoding::Utf8},
    };
    return formats;
}

const QList<GedcomDateTreatment> &dateTreatments()
{
    static const QList<GedcomDateTreatment> treatments = {
        {QStringLiteral("_GedcomSavePanel_DateFormat_UseSourceMenuItem"), 0},
        {QStringLiteral("_GedcomSavePanel_DateFormat_UseGEDCOMStandardMenuItem"), 1},
    };
    return treatments;
}

std::optional<QString> fileTypeForTag(int tag)
{
    for (const GedcomFileFormat &format : fileFormats()) {
        if (format.tag == tag)
            return format.fileType;
    }
    return std::nullopt;
}

std::optional<GedcomFormat::TextEncoding> encodingForTag(int tag)
{
    for (const GedcomFileFormat &format : fileFormats()) {
        if (format.tag == tag)
            return format.encoding;
    }
    return std::nullopt;
}

GedcomFormat::TextEncoding encodingForFileType(const QString &fileType)
{
    return GedcomFormat::encodingForExtension(fileType).value_or(GedcomFormat::TextEncoding::MacOSRoman);
}

QString characterSetName(GedcomFormat::TextEncoding encoding, bool pureAscii)
{
    // The pureAscii flag matters for Mac OS Roman alone; a single accented letter in the text is
    // enough to change the name.
    if (encoding == GedcomFormat::TextEncoding::MacOSRoman && !pureAscii)
        return GedcomFormat::charMacintosh;
    return GedcomFormat::charValueForEncoding(encoding);
}

} // namespace GedcomExportFormats

QList<Person *> PartialGedcomExportSelectedPerson::personsToExport() const
{
    // A null person or an unknown mode yields an empty list, so such a row adds nobody.
    if (!m_person || (m_exportMode != PersonAlone && m_exportMode != PersonAndFamiliesAsParent))
        return {};
    QList<Person *> persons{m_person};
    if (m_exportMode == PersonAlone)
        return persons;
    // Starts with the person, who is also a member of these families. If they list P, Q, A and P,
    // R, A, the result is P, Q, A, R.
    QSet<Person *> seen{m_person};
    for (Family *family : m_person->familiesWithPersonAsParent()) {
        for (Person *member : family->allPersonsInFamily()) {
            if (!seen.contains(member)) {
                seen.insert(member);
                persons.append(member);
            }
        }
    }
    return persons;
}

QList<Person *> PartialGedcomExportSelectedPerson::personsToExportForRows(
    const QList<PartialGedcomExportSelectedPerson> &rows)
{
    QList<Person *> persons;
    QSet<Person *> seen;
    // The list keeps the order while the set finds repeats. If the first row gives A, B, C and the
    // second B, D, the result is A, B, C, D. The order counts, as the exporter derives a person's
    // link identifier from its position.
    for (const PartialGedcomExportSelectedPerson &row : rows) {
        for (Person *person : row.personsToExport()) {
            if (!seen.contains(person)) {
                seen.insert(person);
                persons.append(person);
            }
        }
    }
    return persons;
}
