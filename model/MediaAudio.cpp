/*
 * Keeps a sound's bytes in the storage of BaseMedia and its extension as a stored value, and
 * supplies the pictures and texts shown for it. Bytes arrive through setAudioData, directly or by
 * key, and leave through audioData, derivedValueForKey or saveToPath. The setter does not call
 * checkAudioData, so a caller that needs playable bytes tests them first, as
 * MediaFiles::createAudio does.
 */
#include "model/MediaAudio.h"

#include "platform/images/Images.h"

namespace {

const QString audioDataKey = QStringLiteral("audioData");
const QString suffixKey = QStringLiteral("suffix");

} // namespace

QByteArray MediaAudio::audioData() const
{
    return storedBytes();
}

void MediaAudio::setAudioData(const QByteArray &data)
{
    replaceStoredBytes(data, QStringLiteral("MediaAudioData"), QStringLiteral("audio"), audioDataKey);
}

Result<void> MediaAudio::checkAudioData(const QByteArray &bytes, const QString &suffix)
{
    const Playback playback = probePlayback(bytes, suffix, false);
    if (!playback.loaded)
        return Error{QStringLiteral("not a sound Qt Multimedia plays: %1").arg(playback.error)};
    // A file can load and still have no sound in it, so loading alone does not pass the check.
    if (!playback.hasAudio)
        return Error{QStringLiteral("the file holds no sound")};
    return success();
}

QString MediaAudio::suffix() const
{
    return stringForKey(suffixKey);
}

void MediaAudio::setSuffix(const QString &suffix)
{
    setStoredValue(suffixKey, suffix);
}

QImage MediaAudio::picture() const
{
    return Images::imageNamed(QStringLiteral("MediaAudioLargeIcon.png"));
}

QImage MediaAudio::icon() const
{
    return Images::imageNamed(QStringLiteral("MediaAddAudioIcon.png"));
}

QImage MediaAudio::objectIcon() const
{
    return Images::imageNamed(QStringLiteral("MediaAddAudioIcon.png"));
}

QString MediaAudio::objectDescription() const
{
    return localizedDescription(QStringLiteral("_ObjectDescription_MediaAudio"));
}

std::shared_ptr<FunctionPaneDescription> MediaAudio::objectEditFunctionPaneDescription() const
{
    return editPaneDescription(QStringLiteral("EditMediaAudioPane"));
}

bool MediaAudio::isEmpty() const
{
    // Bytes alone make the medium count as filled; the base class decides only when there are
    // none.
    if (hasStoredBytes())
        return false;
    return BaseMedia::isEmpty();
}

std::optional<QString> MediaAudio::fileNameForName(const QString &name) const
{
    return name + u'.' + suffix();
}

Result<void> MediaAudio::saveToPath(const QString &path) const
{
    if (!hasStoredBytes())
        return Error{QStringLiteral("The sound “%1” has no bytes to write.").arg(title())};
    return writeBytesToPath(audioData(), path);
}

Result<void> MediaAudio::setValueForUndefinedKey(const QString &key, const QVariant &value)
{
    // A value of another type, a text for instance, is left to the base class instead of being
    // converted to bytes.
    if (key == audioDataKey && (!value.isValid() || value.typeId() == QMetaType::QByteArray)) {
        setAudioData(value.isValid() ? value.toByteArray() : QByteArray());
        return success();
    }
    return BaseMedia::setValueForUndefinedKey(key, value);
}

std::optional<QVariant> MediaAudio::derivedValueForKey(const QString &key) const
{
    if (key == audioDataKey) {
        const QByteArray bytes = audioData();
        // Null bytes become an invalid variant, which setValueForUndefinedKey reads as "no bytes",
        // so a value read by key can be written back with the same meaning.
        return bytes.isNull() ? QVariant() : QVariant(bytes);
    }
    return BaseMedia::derivedValueForKey(key);
}
