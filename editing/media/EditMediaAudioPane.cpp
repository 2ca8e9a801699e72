/*
 * Supplies the parts of the sound editor that differ from the other media editors: its titles, its
 * icon, the arrangement of its sub views and the sound that the player plays. The pane names its
 * sub views by class name, and the text lookups all go through MediaEditing::string. The player
 * sub view reads the sound from the medium each time it is asked and keeps no copy here.
 */
#include "editing/media/EditMediaAudioPane.h"

#include "editing/media/MediaEditing.h"
#include "editing/persons/EditPersonSubViews.h"
#include "model/MediaAudio.h"
#include "platform/images/Images.h"

using namespace Qt::StringLiterals;

namespace {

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
    return Images::imageNamed(u"MediaAddAudioIcon.png"_s);
}

QList<ObjectEditorPane::SubViewPlace> EditMediaAudioPane::subViewPlaces() const
{
    // The first two entries are the classes declared in this pane's header, the others are the
    // shared ones. No entry passes the third value, unlike the change date in
    // EditMediaPane::pictureLikePlaces.
    return {
        {u"EditMediaAudioPane_StandardInfo"_s, u"L;0.4;V"_s},
        {u"EditMediaAudioPane_Audio"_s, u"R"_s},
        {u"SharedSubView_Note"_s, u"L/R;0.5;H"_s},
        {u"SharedSubView_Label"_s, u"L/R"_s},
        {u"SharedSubView_Source"_s, u"L/R"_s},
        {u"SharedSubView_ChangeDate"_s, u"L/R/R;0.99;H"_s},
        {u"SharedSubView_MediaRelations"_s, u"R/R;0.0;H"_s},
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
    // Minimum and maximum share the height 94, so the player can grow in width only. Other keys
    // fall through to the base class.
    if (key == u"minFrameSize")
        return EditPersonSubViews::sizeString(270, 94);
    if (key == u"maxFrameSize")
        return EditPersonSubViews::unlimitedWidthSizeString(94);
    return EditMediaPlayer::defaultValueForKey(key);
}

QByteArray EditMediaAudioPane_Audio::storedBytes(BaseMedia *media) const
{
    // The cast gives null for a null medium as well as for one of another kind, and both end in an
    // empty byte array.
    const auto *audio = dynamic_cast<const MediaAudio *>(media);
    return audio ? audio->audioData() : QByteArray();
}

QString EditMediaAudioPane_Audio::storedSuffix(BaseMedia *media) const
{
    const auto *audio = dynamic_cast<const MediaAudio *>(media);
    return audio ? audio->suffix() : QString();
}
