#pragma once
// Records a video with sound from the camera and the microphone (without a microphone, video
// alone) and adds it to a container as a new video medium; see RecordingSheet. The delegate learns
// of the new video. Made through BaseSheet::create<RecordVideoSheet>(); main thread only.

#include "editing/media/RecordingSheet.h"

class RecordVideoSheet final : public RecordingSheet {
    Q_OBJECT
public:
    RecordVideoSheet();
    int headerStyle() const override { return 1; }

protected:
    BaseMedia *createMedium(MediaContainer &container, const QString &path, QString *why) override;
};
