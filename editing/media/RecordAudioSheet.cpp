/*
 * Fills in the recording sheet for sound alone: the base class runs the recording and hands the
 * finished file to createMedium(), which makes the audio medium from it; the closing false leaves
 * out the camera preview.
 */
#include "editing/media/RecordAudioSheet.h"

#include "model/MediaAudio.h"
#include "model/MediaFiles.h"

RecordAudioSheet::RecordAudioSheet()
    : RecordingSheet({"RecordAudioSheet.nib", "_RecordAudioSheet_Title",
                      "_RecordAudioSheet_NoMicrophonFoundMessage",
                      "_RecordAudioSheet_NoMicrophonFoundInformative", "_RecordAudioSheet_NewRecordingTitle",
                      "_RecordAudioSheet_RecordingFailedMessage", false})
{
}

BaseMedia *RecordAudioSheet::createMedium(MediaContainer &container, const QString &path, QString *why)
{
    return MediaFiles::createAudio(container, path, why);
}
