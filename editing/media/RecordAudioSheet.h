#pragma once
// Records sound from the microphone and adds it to a container as a new sound medium; see
// RecordingSheet. The delegate learns of the new sound. Made through
// BaseSheet::create<RecordAudioSheet>(); main thread only.

#include "editing/media/RecordingSheet.h"

class RecordAudioSheet final : public RecordingSheet {
    Q_OBJECT
public:
    RecordAudioSheet();

protected:
    BaseMedia *createMedium(MediaContainer &container, const QString &path, QString *why) override;
};
