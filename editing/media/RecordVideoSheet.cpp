/*
 * Fills in the recording sheet for video: the closing true gives the base class a camera preview
 * and a recorder for pictures with sound, and createMedium() turns the finished file into the
 * video medium.
 */
#include "editing/media/RecordVideoSheet.h"

#include "model/MediaFiles.h"
#include "model/MediaVideo.h"

RecordVideoSheet::RecordVideoSheet()
    : RecordingSheet({"RecordVideoSheet.nib", "_RecordVideoSheet_Title",
                      "_RecordVideoSheet_NoCameraFoundMessage", "_RecordVideoSheet_NoCameraFoundInformative",
                      "_RecordVideoSheet_NewRecordingTitle", "_RecordVideoSheet_RecordingFailedMessage",
                      true})
{
}

BaseMedia *RecordVideoSheet::createMedium(MediaContainer &container, const QString &path, QString *why)
{
    return MediaFiles::createVideo(container, path, why);
}
