#include "gedcom/GedcomFormat.h"

#include <array>

namespace GedcomFormat {

namespace {

struct MediaName {
    QLatin1String name;
    MediaKind kind;
};

constexpr std::array formKinds{
    MediaName{QLatin1String("PNG"), MediaKind::Picture},   MediaName{QLatin1String("JPG"), MediaKind::Picture},
    MediaName{QLatin1String("JPEG"), MediaKind::Picture},  MediaName{QLatin1String("TIFF"), MediaKind::Picture},
    MediaName{QLatin1String("TIF"), MediaKind::Picture},   MediaName{QLatin1String("GIF"), MediaKind::Picture},
    MediaName{QLatin1String("PDF"), MediaKind::Picture},   MediaName{QLatin1String("PSD"), MediaKind::Picture},
    MediaName{QLatin1String("AIFF"), MediaKind::Audio},    MediaName{QLatin1String("MP3"), MediaKind::Audio},
    MediaName{QLatin1String("MP4"), MediaKind::Audio},     MediaName{QLatin1String("MOV"), MediaKind::Video},
    MediaName{QLatin1String("M4V"), MediaKind::Video},     MediaName{QLatin1String("MPG"), MediaKind::Video},
    MediaName{QLatin1String("MPEG"), MediaKind::Video},    MediaName{QLatin1String("URL"), MediaKind::WebLink},
};

constexpr std::array extensionKinds{
    MediaName{QLatin1String("PNG"), MediaKind::Picture},  MediaName{QLatin1String("JPG"), MediaKind::Picture},
    MediaName{QLatin1String("JPEG"), MediaKind::Picture}, MediaName{QLatin1String("TIFF"), MediaKind::Picture},
    MediaName{QLatin1String("TIF"), MediaKind::Picture},  MediaName{QLatin1String("GIF"), MediaKind::Picture},
    MediaName{QLatin1String("PDF"), MediaKind::Picture},  MediaName{QLatin1String("AIFF"), MediaKind::Audio},
    MediaName{QLatin1String("MP3"), MediaKind::Audio},    MediaName{QLatin1String("MP4"), MediaKind::Audio},
};

template <std::size_t N>
std::optional<MediaKind> lookUp(const std::array<MediaName, N> &table, QStringView value)
{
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
    case TextEncoding::Latin1:
    case TextEncoding::Windows1252:
    case TextEncoding::Ansel:
        break;
    }
    return {};
}

QString identifier(char16_t kind, qsizetype number)
{
    return u'@' + QChar(kind) + QString::number(number) + u'@';
}

std::optional<int> relationTypeForPedigree(QStringView value)
{
    if (value == pedigreeAdopted)
        return 1;
    if (value == pedigreeStep)
        return 2;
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
