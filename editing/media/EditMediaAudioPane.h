/*
 * Declares the sound editor as three final classes: the pane, its title form and its player. The
 * pane only arranges the sub views, while the player gets its data through the protected
 * overrides, so nothing in the pane passes the sound along.
 */
#pragma once
// The editor of one sound medium: its standard information, the player of the stored sound, and
// the shared sub views, all open.

#include "editing/media/EditMediaPane.h"
#include "editing/media/EditMediaPlayer.h"

class EditMediaAudioPane final : public EditMediaPane {
    Q_OBJECT
public:
    explicit EditMediaAudioPane(std::shared_ptr<FunctionPaneDescription> description);
    ~EditMediaAudioPane() override;

    static QString displayNameWithDescription(const FunctionPaneDescription &description);
    static QImage displayIconWithDescription(const FunctionPaneDescription &description);
    QString nibName() const override { return QStringLiteral("EditMediaAudioPane.nib"); }
    QString nameForSavingPreferences() const override { return QStringLiteral("EditMediaAudioPaneV3"); }

protected:
    QList<SubViewPlace> subViewPlaces() const override;
};

class EditMediaAudioPane_StandardInfo final : public EditMediaStandardInfo {
    Q_OBJECT
public:
    // The same height as the minimum and maximum of the player sub view. The base class uses it
    // for both limits, which fixes the height of the form.
    EditMediaAudioPane_StandardInfo() : EditMediaStandardInfo(94) {}
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditMediaAudioPane_StandardInfo.nib"); }
};

class EditMediaAudioPane_Audio final : public EditMediaPlayer {
    Q_OBJECT
public:
    EditMediaAudioPane_Audio() = default;
    static QString subViewDisplayName();
    QString nibName() const override { return QStringLiteral("EditMediaAudioPane_Audio.nib"); }
    QVariant defaultValueForKey(const QString &key) const override;

protected:
    // These two belong together: the bytes are the stored sound and the suffix is the one stored
    // with it. Both come back empty when the medium is not a MediaAudio.
    QByteArray storedBytes(BaseMedia *media) const override;
    QString storedSuffix(BaseMedia *media) const override;
    QString hintBaseName() const override { return QStringLiteral("audio"); }
};
