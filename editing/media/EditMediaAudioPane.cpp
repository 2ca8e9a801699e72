#include "editing/media/EditMediaAudioPane.h"

#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/MediaAudio.h"
#include "platform/images/Images.h"

namespace {

QString str(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

EditMediaAudioPane::EditMediaAudioPane(std::shared_ptr<FunctionPaneDescription> description)
    : EditMediaPane(std::move(description))
{
}

EditMediaAudioPane::~EditMediaAudioPane() = default;

QString EditMediaAudioPane::displayNameWithDescription(const FunctionPaneDescription &description)
{
    return displayNameWithKey(description, "_EditMediaAudioPaneName");
}

QImage EditMediaAudioPane::displayIconWithDescription(const FunctionPaneDescription &)
{
    return Images::imageNamed(str("MediaAddAudioIcon.png"));
}

QList<ObjectEditorPane::SubViewPlace> EditMediaAudioPane::subViewPlaces() const
{
    return {
        {str("EditMediaAudioPane_StandardInfo"), str("L;0.4;V")},
        {str("EditMediaAudioPane_Audio"), str("R")},
        {str("SharedSubView_Note"), str("L/R;0.5;H")},
        {str("SharedSubView_Label"), str("L/R")},
        {str("SharedSubView_Source"), str("L/R")},
        {str("SharedSubView_ChangeDate"), str("L/R/R;0.99;H")},
        {str("SharedSubView_MediaRelations"), str("R/R;0.0;H")},
    };
}

QString EditMediaAudioPane_StandardInfo::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaAudioPane_StandardInfoSubViewName");
}

QString EditMediaAudioPane_Audio::subViewDisplayName()
{
    return MediaEditing::string("_EditMediaAudioPane_AudioSubViewName");
}

QVariant EditMediaAudioPane_Audio::defaultValueForKey(const QString &key) const
{
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(270, 94);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(94);
    return EditMediaPlayer::defaultValueForKey(key);
}

QByteArray EditMediaAudioPane_Audio::storedBytes(BaseMedia *media) const
{
    const auto *audio = dynamic_cast<const MediaAudio *>(media);
    return audio ? audio->audioData() : QByteArray();
}

QString EditMediaAudioPane_Audio::storedSuffix(BaseMedia *media) const
{
    const auto *audio = dynamic_cast<const MediaAudio *>(media);
    return audio ? audio->suffix() : QString();
}
