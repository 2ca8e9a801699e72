#pragma once
// Media made from files the user picks, each telling why a file was not taken. Only a regular
// file of at most `largestFileSize` bytes is read (a named pipe would block the window, a device
// never end); a file that cannot be read, or whose bytes are not of the kind its extension names,
// answers nullptr, sets *why (when given) to a sentence naming the path and the reason, and
// leaves nothing inserted. MediaContainer's createNew…WithPath do the same without the reason.

#include <QString>
#include <QtGlobal>

class BaseMedia;
class MediaAudio;
class MediaContainer;
class MediaPicture;
class MediaVideo;

namespace MediaFiles {

// The largest file that becomes a medium: 1 GiB.
constexpr qint64 largestFileSize = qint64(1) << 30;

MediaPicture *createPicture(MediaContainer &container, const QString &path, QString *why = nullptr);
MediaAudio *createAudio(MediaContainer &container, const QString &path, QString *why = nullptr);
MediaVideo *createVideo(MediaContainer &container, const QString &path, QString *why = nullptr);
// A picture, sound or video by the file's extension; another extension is refused.
BaseMedia *createMedium(MediaContainer &container, const QString &path, QString *why = nullptr);

} // namespace MediaFiles
