#pragma once
// A sound medium: the bytes of a sound file and the extension (`suffix`) it came with, used again
// when the sound is written out. Owned by the context.

#include "model/BaseMedia.h"

class MediaAudio final : public BaseMedia {
public:
    // The stored bytes; null while the sound has none.
    QByteArray audioData() const;
    // A null array removes the bytes (and their data object).
    void setAudioData(const QByteArray &data);
    // Whether the bytes are a sound Qt Multimedia can play (an error naming the problem otherwise);
    // the suffix names the format. Waits at most a few seconds for the decoder.
    static Result<void> checkAudioData(const QByteArray &bytes, const QString &suffix);
    QString suffix() const;
    void setSuffix(const QString &suffix);

    // "MediaAudioLargeIcon.png".
    QImage picture() const override;
    // "MediaAddAudioIcon.png".
    QImage icon() const override;

    QImage objectIcon() const override;
    QString objectDescription() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    bool isEmpty() const override;
    // "<name>.<suffix>".
    std::optional<QString> fileNameForName(const QString &name) const override;
    // The stored bytes as they are; an error without bytes or when the write fails.
    Result<void> saveToPath(const QString &path) const override;

    // Writes "audioData" by name (a QByteArray; an invalid variant removes the bytes).
    Result<void> setValueForUndefinedKey(const QString &key, const QVariant &value) override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
