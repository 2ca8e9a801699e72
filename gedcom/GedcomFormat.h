#pragma once
// The GEDCOM dialect this program reads and writes, in one place for the reader and the writer:
// file types with their encodings and header CHAR values, the record kinds and tags, identifier
// forms, the fixed header, the place, coordinate, citation, media and label structures, the forms of
// change dates and the continuation-line chunk size. Event and fact tags live with their type tables
// in the model (PersonEvent, FamilyEvent, PersonFact).

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace GedcomFormat {

// ---- files and character sets ----

// How a file's text is encoded. The writer writes the first three; the reader also decodes the rest.
enum class TextEncoding {
    MacOSRoman,
    Utf8,
    Utf16,  // with byte-order mark when written
    Latin1, // ISO 8859-1
    Windows1252,
    Ansel,
};

inline constexpr QLatin1String extensionGed{"ged"};
inline constexpr QLatin1String extensionUged{"uged"};
inline constexpr QLatin1String extensionUged16{"uged16"};

// The encoding written for a file extension (case-sensitive); none for another extension.
std::optional<TextEncoding> encodingForExtension(QStringView extension);
// The header CHAR value the writer writes for an encoding; empty for one it writes without a CHAR line.
QString charValueForEncoding(TextEncoding encoding);

// Header CHAR values the reader's detection looks at.
inline constexpr QLatin1String charAscii{"ASCII"};
inline constexpr QLatin1String charUtf8{"UTF-8"};
inline constexpr QLatin1String charUnicode{"UNICODE"};
inline constexpr QLatin1String charAnsi{"ANSI"};
inline constexpr QLatin1String charAnsel{"ANSEL"};
inline constexpr QLatin1String charMacintosh{"MACINTOSH"};
inline constexpr QLatin1String charIbmPc{"IBMPC"};
inline constexpr QLatin1String versMacOSRoman{"MacOS Roman"};
// The search patterns of the detection: exactly one blank before and after the tag.
inline constexpr QLatin1String charLinePrefix{"1 CHAR "};
inline constexpr QLatin1String versLinePrefix{"2 VERS "};
// How far past the start of the CHAR line a VERS line is looked for.
inline constexpr qsizetype versSearchWindow = 100;

// The web site's downloadable file and the media folder beside every written file.
inline constexpr QLatin1String websiteFileName{"Tree.ged"};
inline constexpr QLatin1String mediaFolderName{"Media"};

// ---- lines ----

inline constexpr qsizetype maximumTagLength = 4;
// A continuation chunk (CONT or CONC content) holds at most this many characters.
inline constexpr qsizetype maximumContinuationChunk = 255;

// ---- record kinds (the content of a level-0 line) and the header and trailer tags ----

inline constexpr QLatin1String tagHead{"HEAD"};
inline constexpr QLatin1String tagTrailer{"TRLR"};
inline constexpr QLatin1String recordPerson{"INDI"};
inline constexpr QLatin1String recordPersonLong{"INDIVIDUAL"};
inline constexpr QLatin1String recordFamily{"FAM"};
inline constexpr QLatin1String recordFamilyLong{"FAMILY"};
inline constexpr QLatin1String recordSource{"SOUR"};
inline constexpr QLatin1String recordMedia{"OBJE"};
inline constexpr QLatin1String recordNote{"NOTE"};
inline constexpr QLatin1String recordLabel{"LABL"};

// ---- identifiers ----

// The letter after "@" of each record kind's identifiers ("@I%d@" and so on).
inline constexpr char16_t identifierPerson = u'I';
inline constexpr char16_t identifierFamily = u'F';
inline constexpr char16_t identifierSource = u'S';
inline constexpr char16_t identifierNote = u'N';
inline constexpr char16_t identifierMedia = u'O';
inline constexpr char16_t identifierLabel = u'L';
// "@" + letter + number + "@"; the writer numbers each kind from 0.
QString identifier(char16_t kind, qsizetype number);

// ---- the fixed header ----

inline constexpr QLatin1String programName{"Arborly"};
inline constexpr QLatin1String companyLine{"Arborly contributors"};
inline constexpr QLatin1String gedcomVersion{"5.5"};
inline constexpr QLatin1String gedcomForm{"LINEAGE-LINKED"};

// ---- tags ----

// Header.
inline constexpr QLatin1String tagSource{"SOUR"};
inline constexpr QLatin1String tagName{"NAME"};
inline constexpr QLatin1String tagVersion{"VERS"};
inline constexpr QLatin1String tagCorporation{"CORP"};
inline constexpr QLatin1String tagCharacterSet{"CHAR"};
inline constexpr QLatin1String tagGedcom{"GEDC"};
inline constexpr QLatin1String tagForm{"FORM"};

// Persons.
inline constexpr QLatin1String tagNameType{"TYPE"};
inline constexpr QLatin1String tagNameMiddle{"SPFX"};
inline constexpr QLatin1String tagNamePrefix{"NPFX"};
inline constexpr QLatin1String tagNameSuffix{"NSFX"};
inline constexpr QLatin1String tagAlias{"ALIA"};
inline constexpr QLatin1String tagTitle{"TITL"};
inline constexpr QLatin1String tagSex{"SEX"};
inline constexpr QLatin1String tagBookmark{"_BKM"};
inline constexpr QLatin1String tagFamilyAsSpouse{"FAMS"};
inline constexpr QLatin1String tagFamilyAsChild{"FAMC"};
inline constexpr QLatin1String tagUid{"_UID"};
inline constexpr QLatin1String tagReferenceNumber{"REFN"};

// Events.
inline constexpr QLatin1String tagDate{"DATE"};
inline constexpr QLatin1String tagTime{"TIME"};
inline constexpr QLatin1String tagType{"TYPE"};
inline constexpr QLatin1String tagAgency{"AGNC"};
inline constexpr QLatin1String tagAddress{"ADDR"};
inline constexpr QLatin1String tagCause{"CAUS"};
inline constexpr QLatin1String tagPlace{"PLAC"};
inline constexpr QLatin1String tagPlaceName{"_PLC"};
inline constexpr QLatin1String tagCountry{"_COU"};
inline constexpr QLatin1String tagCoordinate{"_COR"};

// The coordinate structure: the "_LA" tags carry the longitude and the "_LO" tags the latitude, in
// both directions (a quirk of the format that files depend on).
inline constexpr QLatin1String tagLongitudeDegrees{"_LAD"};
inline constexpr QLatin1String tagLongitudeMinutes{"_LAM"};
inline constexpr QLatin1String tagLongitudeSeconds{"_LAS"};
inline constexpr QLatin1String tagLongitudeIsWest{"_LAN"};
inline constexpr QLatin1String tagLatitudeDegrees{"_LOD"};
inline constexpr QLatin1String tagLatitudeMinutes{"_LOM"};
inline constexpr QLatin1String tagLatitudeSeconds{"_LOS"};
inline constexpr QLatin1String tagLatitudeIsSouth{"_LON"};
inline constexpr QLatin1String flagSet{"1"};

// Families.
inline constexpr QLatin1String tagHusband{"HUSB"};
inline constexpr QLatin1String tagWife{"WIFE"};
inline constexpr QLatin1String tagChild{"CHIL"};
inline constexpr QLatin1String tagPedigree{"PEDI"};
inline constexpr QLatin1String pedigreeAdopted{"Adopted"};
inline constexpr QLatin1String pedigreeStep{"Step"};
inline constexpr QLatin1String pedigreeBiological{"Biological"};
// The standard value for a child by birth, as other programs write it under FAMC.
inline constexpr QLatin1String pedigreeBirth{"birth"};
inline constexpr QLatin1String pedigreeAdoptedStandard{"adopted"};
inline constexpr QLatin1String pedigreeFoster{"foster"};
// The child relation type of a PEDI value as the reader sets it, in any letter case: 0 biological
// or birth, 1 adopted, 2 step; none for any other value (foster, sealing …), which the model
// cannot hold.
std::optional<int> relationTypeForPedigree(QStringView value);
// The PEDI value the writer writes for a relation type.
QLatin1String pedigreeForRelationType(int type);
// The value of the standard's list for INDI.FAMC.PEDI: "birth", "adopted" or, for a step child,
// "foster", the nearest the list has. The reader keeps the family's own CHIL pedigree first.
QLatin1String standardPedigreeForRelationType(int type);

// Citations, links and structures shared by every record.
inline constexpr QLatin1String tagCitation{"SOUR"};
inline constexpr QLatin1String tagCertainty{"QUAY"};
inline constexpr QLatin1String tagPage{"PAGE"};
inline constexpr QLatin1String tagNote{"NOTE"};
inline constexpr QLatin1String tagMedia{"OBJE"};
inline constexpr QLatin1String tagRegion{"RECT"};
inline constexpr QLatin1String tagLabel{"LABL"};
inline constexpr QLatin1String tagChanged{"CHAN"};
inline constexpr QLatin1String tagCreated{"CREA"};
inline constexpr QLatin1String tagContinued{"CONT"};
inline constexpr QLatin1String tagConcatenated{"CONC"};
inline constexpr int minimumCertainty = 0;
inline constexpr int maximumCertainty = 3;

// Sources.
inline constexpr QLatin1String tagAbbreviation{"ABBR"};
inline constexpr QLatin1String tagAuthor{"AUTH"};
inline constexpr QLatin1String tagPublication{"PUBL"};
inline constexpr QLatin1String tagText{"TEXT"};

// The standard place coordinates: PLAC, MAP, then LATI ("N50.0833") and LONG ("E19.9167").
inline constexpr QLatin1String tagMap{"MAP"};
inline constexpr QLatin1String tagLatitude{"LATI"};
inline constexpr QLatin1String tagLongitude{"LONG"};
// "N50.083333" or "S…", "E…" or "W…": the hemisphere letter and decimal degrees; nullopt for a
// text of another form or beyond the range (90 or 180 degrees).
std::optional<double> latitudeFromMapValue(QStringView value);
std::optional<double> longitudeFromMapValue(QStringView value);
// The other way round, with six decimals at most (trailing zeros dropped).
QString mapValueForLatitude(double degrees);
QString mapValueForLongitude(double degrees);

// Names.
inline constexpr QLatin1String tagGivenName{"GIVN"};
inline constexpr QLatin1String tagSurname{"SURN"};

// Addresses: the parts of an address structure below ADDR.
inline constexpr QLatin1String tagAddressLine1{"ADR1"};
inline constexpr QLatin1String tagAddressLine2{"ADR2"};
inline constexpr QLatin1String tagAddressLine3{"ADR3"};
inline constexpr QLatin1String tagCity{"CITY"};
inline constexpr QLatin1String tagState{"STAE"};
inline constexpr QLatin1String tagPostalCode{"POST"};
inline constexpr QLatin1String tagAddressCountry{"CTRY"};

// Dates: a calendar escape ("@#DJULIAN@") at the start of a date or of a range's end is written
// as it is, not doubled like other "@".
inline constexpr QLatin1String calendarEscapeStart{"@#D"};

// Media.
inline constexpr QLatin1String tagFile{"FILE"};

// Labels.
inline constexpr QLatin1String tagColor{"COLR"};
// Red, green and blue from 0 to 1 with a decimal point, separated by ";".
inline constexpr char colorFormat[] = "%.2f;%.2f;%.2f";
inline constexpr char16_t colorSeparator = u';';

// Change and creation dates: DATE as "dd MMM yyyy" in the user's locale, TIME on the clock.
inline constexpr QLatin1String changeDateFormat{"dd MMM yyyy"};
inline constexpr char changeTimeFormat[] = "%02d:%02d:%02d";
// Event dates with the export's date conversion: English month abbreviations.
inline constexpr QLatin1String convertedDateFormat{"dd MMM yyyy"};

// ---- media kinds ----

enum class MediaKind { Picture, Audio, Video, WebLink };

// The kind of a FORM value, compared upper-cased.
std::optional<MediaKind> mediaKindForForm(QStringView form);
// The kind of a FILE name's extension (compared upper-cased) when there is no FORM line: pictures
// and audio only, never PSD.
std::optional<MediaKind> mediaKindForFileExtension(QStringView extension);
// The entity of a kind: "MediaPicture", "MediaAudio", "MediaVideo", "MediaURL".
QString entityNameForMediaKind(MediaKind kind);

} // namespace GedcomFormat
