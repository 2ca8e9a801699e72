#pragma once
// A video medium: the bytes of a movie file and the extension (`suffix`) it came with. Its
// picture is the movie's poster frame, decoded by the playback service (MediaPlayback) once per
// content and kept with the object. Owned by the context.

#include "model/BaseMedia.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QObject;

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

    // The first frame of the stored movie; null when the bytes are no movie the service plays or
    // no frame arrives in time (logged). The service is asked the first time only, and again after
    // the bytes change; the first call waits for its answer (no event loop runs meanwhile).
    QImage posterFrame() const;
    // For painting, never waiting: the poster frame when it is known, else the placeholder
    // (objectIcon) while the service decodes the frame in the background. Once the frame is known
    // it is kept as posterFrame keeps it, the observers of "posterFrame" are told, and then ready
    // is called if its receiver still exists. A request made while one runs joins it; new bytes
    // drop the request (their change tells the observers anyway).
    QImage posterFrameOrPlaceholder(QObject *receiver = nullptr, std::function<void()> ready = {}) const;
    // Whether posterFrame answers without asking the service.
    bool isPosterFrameKnown() const { return m_posterFrame.has_value(); }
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
    void didChangeValueForKey(const QString &key) override;

private:
    struct PosterFrameRequest;
    // Keeps the service's answer (a null image when there is none, logged).
    void keepPosterFrame(const Playback &playback) const;

    mutable std::optional<QImage> m_posterFrame; // empty until probed
    // The background probe under way; its answer is dropped once this goes.
    mutable std::shared_ptr<PosterFrameRequest> m_posterFrameRequest;
};
