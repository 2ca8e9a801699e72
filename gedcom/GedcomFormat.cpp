/*
 * Translates between the texts of a GEDCOM file and the values the program works with: encodings,
 * identifiers, child relation types, map coordinates and media kinds. The functions share only
 * constants, so they can be called in any order. Those that interpret text answer nullopt for text
 * they do not recognise, which leaves the decision to the caller; those that produce text return a
 * string. Latitude and longitude share one helper for each direction, and the two media lookups
 * share one search over separate tables.
 */
#include "gedcom/GedcomFormat.h"

#include <array>
#include <cmath>

namespace GedcomFormat {

namespace {

struct MediaName {
    QLatin1String name;
    MediaKind kind;
};

// Names must be in upper case, because lookUp upper-cases the value but not the entry.
constexpr std::array formKinds{
    MediaName{QLatin1String("PNG"), MediaKind::Picture},
    MediaName{QLatin1String("JPG"), MediaKind::Picture},
    MediaName{QLatin1String("JPEG"), MediaKind::Picture},
    MediaName{QLatin1String("TIFF"), MediaKind::Picture},
    MediaName{QLatin1String("TIF"), MediaKind::Picture},
    MediaName{QLatin1String("GIF"), MediaKind::Picture},
    MediaName{QLatin1String("PDF"), MediaKind::Picture},
    MediaName{QLatin1String("PSD"), MediaKind::Picture},
    MediaName{QLatin1String("AIFF"), MediaKind::Audio},
    MediaName{QLatin1String("MP3"), MediaKind::Audio},
    MediaName{QLatin1String("MP4"), MediaKind::Audio},
    MediaName{QLatin1String("MOV"), MediaKind::Video},
    MediaName{QLatin1String("M4V"), MediaKind::Video},
    MediaName{QLatin1String("MPG"), MediaKind::Video},
    MediaName{QLatin1String("MPEG"), MediaKind::Video},
    MediaName{QLatin1String("URL"), MediaKind::WebLink},
};

constexpr std::array extensionKinds{
    MediaName{QLatin1String("PNG"), MediaKind::Picture},
    MediaName{QLatin1String("JPG"), MediaKind::Picture},
    MediaName{QLatin1String("JPEG"), MediaKind::Picture},
    MediaName{QLatin1String("TIFF"), MediaKind::Picture},
    MediaName{QLatin1String("TIF"), MediaKind::Picture},
    MediaName{QLatin1String("GIF"), MediaKind::Picture},
    MediaName{QLatin1String("PDF"), MediaKind::Picture},
    MediaName{QLatin1String("AIFF"), MediaKind::Audio},
    MediaName{QLatin1String("MP3"), MediaKind::Audio},
    MediaName{QLatin1String("MP4"), MediaKind::Audio},
};

template <std::size_t N>
std::optional<MediaKind> lookUp(const std::array<MediaName, N> &table, QStringView value)
{
    // Neither blanks nor a leading dot are removed: "jpg" is found, ".jpg" is not.
    const QString upper = value.toString().toUpper();
    for (const MediaName &entry : table) {
        if (upper == entry.name)
            return entry.kind;
    }
    return std::nullopt;
}

} // namespace

std::optional<TextEncoding> encodingForExtension(QStringView extension)
{
    if (extension == extensionGed)
        return TextEncoding::MacOSRoman;
    if (extension == extensionUged)
        return TextEncoding::Utf8;
    if (extension == extensionUged16)
        return TextEncoding::Utf16;
    return std::nullopt;
}

QString charValueForEncoding(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::MacOSRoman:
        return charAscii;
    case TextEncoding::Utf8:
        return charUtf8;
    case TextEncoding::Utf16:
        return charUnicode;
    // Listed instead of a default, so a compiler that checks enum switches can point out a new
    // encoding.
    case TextEncoding::Latin1:
    case TextEncoding::Windows1252:
    case TextEncoding::Ansel:
        break;
    }
    return {};
}

QString identifier(char16_t kind, qsizetype number)
{
    // The QChar is needed: u'@' + kind would add two integers. Kind u'I' and number 12 give
    // "@I12@".
    return u'@' + QChar(kind) + QString::number(number) + u'@';
}

std::optional<int> relationTypeForPedigree(QStringView value)
{
    const QStringView trimmed = value.trimmed();
    // Read for every child of a large file: the length rules out most names before any compare.
    const auto is = [trimmed](QLatin1String name) {
        // "Foster" has 6 characters and the names have 7, 4, 10 and 5, so it fails on length
        // alone; "ADOPTED" passes the length and matches in the second compare.
        return trimmed.size() == name.size() &&
               (trimmed == name || trimmed.compare(name, Qt::CaseInsensitive) == 0);
    };
    if (is(pedigreeAdopted))
        return 1;
    if (is(pedigreeStep))
        return 2;
    if (is(pedigreeBiological) || is(pedigreeBirth))
        return 0;
    return std::nullopt;
}

QLatin1String pedigreeForRelationType(int type)
{
    switch (type) {
    case 1:
        return pedigreeAdopted;
    case 2:
        return pedigreeStep;
    default:
        return pedigreeBiological;
    }
}

// A step child does not survive a round trip through this value: relationTypeForPedigree answers
// nullopt for "foster".
QLatin1String standardPedigreeForRelationType(int type)
{
    switch (type) {
    case 1:
        return pedigreeAdoptedStandard;
    case 2:
        return pedigreeFoster;
    default:
        return pedigreeBirth;
    }
}

namespace {

// The hemisphere letter (positive or negative) and decimal degrees up to the limit.
std::optional<double> degreesFromMapValue(QStringView value, char16_t positive, char16_t negative,
                                          double limit)
{
    const QStringView text = value.trimmed();
    // Also keeps front() below from being called on an empty view.
    if (text.size() < 2)
        return std::nullopt;
    const char16_t hemisphere = QChar(text.front()).toUpper().unicode();
    if (hemisphere != positive && hemisphere != negative)
        return std::nullopt;
    const QStringView number = text.sliced(1).trimmed();
    // Digits and at most one decimal point, nothing else: no sign, no exponent.
    bool point = false;
    bool digits = false;
    for (const QChar c : number) {
        if (c == u'.' && !point)
            point = true;
        else if (c >= u'0' && c <= u'9')
            digits = true;
        else
            return std::nullopt;
    }
    bool ok = false;
    const double degrees = digits ? number.toDouble(&ok) : 0;
    if (!ok || degrees > limit)
        return std::nullopt;
    return hemisphere == negative ? -degrees : degrees;
}

QString mapValue(double degrees, char16_t positive, char16_t negative)
{
    // The letter carries the sign, hence the absolute value; 'f' avoids an exponent, which
    // degreesFromMapValue would refuse.
    QString number = QString::number(std::abs(degrees), 'f', 6);
    // The point stops this loop, so zeros of the whole part stay: 50 goes from "50.000000" to
    // "50." and then "50".
    while (number.endsWith(u'0'))
        number.chop(1);
    if (number.endsWith(u'.'))
        number.chop(1);
    return QChar(degrees < 0 ? negative : positive) + number;
}

} // namespace

std::optional<double> latitudeFromMapValue(QStringView value)
{
    return degreesFromMapValue(value, u'N', u'S', 90);
}

std::optional<double> longitudeFromMapValue(QStringView value)
{
    return degreesFromMapValue(value, u'E', u'W', 180);
}

QString mapValueForLatitude(double degrees)
{
    return mapValue(degrees, u'N', u'S');
}

QString mapValueForLongitude(double degrees)
{
    return mapValue(degrees, u'E', u'W');
}

std::optional<MediaKind> mediaKindForForm(QStringView form)
{
    return lookUp(formKinds, form);
}

std::optional<MediaKind> mediaKindForFileExtension(QStringView extension)
{
    return lookUp(extensionKinds, extension);
}

QString entityNameForMediaKind(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Picture:
        return QStringLiteral("MediaPicture");
    case MediaKind::Audio:
        return QStringLiteral("MediaAudio");
    case MediaKind::Video:
        return QStringLiteral("MediaVideo");
    case MediaKind::WebLink:
        return QStringLiteral("MediaURL");
    }
    return {};
}

} // namespace GedcomFormat
