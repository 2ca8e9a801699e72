#pragma once
// A video medium: the bytes of a movie file and the extension (`suffix`) it came with. Its
// picture is the movie's poster frame, decoded with Qt Multimedia. Owned by the context.

#include "model/BaseMedia.h"

#include <QSizeF>

class MediaVideo final : public BaseMedia {
public:
    // The stored bytes; null while the video has none.
    QByteArray videoData() const;
    // A null array removes the bytes (and their data object).
    void setVideoData(const QByteArray &data);
    // Whether the bytes are a movie Qt Multimedia can play (an error naming the problem otherwise);
    // the suffix names the format. Waits at most a few seconds for the decoder.
    static Result<void> checkVideoData(const QByteArray &bytes, const QString &suffix);
    QString suffix() const;
    void setSuffix(const QString &suffix);

    // The first frame of the stored movie; null when the bytes are no movie Qt Multimedia plays
    // or no frame arrives in time (logged). Frames are remembered per content.
    QImage posterFrame() const;
    QImage icon() const override;
    // The poster frame scaled proportionally to touch the size; null without a poster frame.
    QImage thumbnailFittingInSize(const QSizeF &size) const;

    QImage objectIcon() const override;
    QString objectDescription() const override;
    std::shared_ptr<FunctionPaneDescription> objectEditFunctionPaneDescription() const override;
    bool isEmpty() const override;
    std::optional<QString> fileNameForName(const QString &name) const override;
    // The stored bytes as they are; an error without bytes or when the write fails.
    Result<void> saveToPath(const QString &path) const override;

    // Writes "videoData" by name (a QByteArray; an invalid variant removes the bytes).
    Result<void> setValueForUndefinedKey(const QString &key, const QVariant &value) override;

protected:
    std::optional<QVariant> derivedValueForKey(const QString &key) const override;
};
