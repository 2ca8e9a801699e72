/*
 * Implements what the kinds of media share: the title, the links to the containers that show them,
 * the handling of their bytes and the helpers for descriptions and thumbnails. The bytes sit one
 * step away, in a separate data object that is created, refilled or deleted by replaceStoredBytes.
 * Descriptions are built from the related containers, which may be media themselves, so the walks
 * through them guard against cycles. Derived keys are answered by derivedValueForKey, and
 * registerMediaClasses declares which keys they depend on.
 */
#include "model/BaseMedia.h"

#include "drawing/GraphicsUtilities.h"
#include "model/BaseMediaRelationAssignment.h"
#include "model/BookmarkBadge.h"
#include "model/FunctionPaneDescription.h"
#include "model/MediaAudio.h"
#include "model/MediaNesting.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "platform/media/MediaPlayback.h"
#include "platform/store/ObjectContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QPainter>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

const QString titleKey = QStringLiteral("title");
const QString dataKey = QStringLiteral("data");

// Turns the plain character names into the strings that registerKeyDependencies takes: class,
// derived key, then the keys that affect it.
void depends(const char *className, const char *derivedKey, std::initializer_list<const char *> keys)
{
    QStringList affecting;
    for (const char *key : keys)
        affecting.append(QString::fromLatin1(key));
    ManagedObject::registerKeyDependencies(QString::fromLatin1(className), QString::fromLatin1(derivedKey),
                                           affecting);
}

} // namespace

void BaseMedia::registerMediaClasses()
{
    static std::once_flag once;
    // Threads that call at the same time wait until the first one has finished, so none goes on
    // with half of the classes registered.
    std::call_once(once, [] {
        ManagedObject::registerClass<BaseMedia>(QStringLiteral("BaseMedia"));
        ManagedObject::registerClass<MediaPicture>(QStringLiteral("MediaPicture"));
        ManagedObject::registerClass<MediaAudio>(QStringLiteral("MediaAudio"));
        ManagedObject::registerClass<MediaVideo>(QStringLiteral("MediaVideo"));
        ManagedObject::registerClass<MediaURL>(QStringLiteral("MediaURL"));
        ManagedObject::registerClass<MediaRelation>(QStringLiteral("MediaRelation"));
        ManagedObject::registerClass<BaseMediaRelationAssignment>(
            QStringLiteral("BaseMediaRelationAssignment"));
        ManagedObject::registerClass<MediaRelationAssignmentPicture>(
            QStringLiteral("MediaRelationAssignmentPicture"));

        // Each entry lists the keys a derived key is computed from. When a derived value starts to
        // read a further key, that key belongs in its list too.
        depends("MediaContainer", "hasMedia", {"mediaRelations"});
        depends("MediaContainer", "hasMediaIcon", {"mediaRelations"});
        depends("MediaContainer", "allMedia", {"mediaRelations"});
        depends("BaseMedia", "objectDescriptionsForAllRelatedMediaContainers", {"mediaContainerRelations"});
        depends("BaseMedia", "objectDescription", {"title", "mediaContainerRelations"});
        depends("BaseMedia", "isEmpty", {"title"});
        depends("MediaPicture", "pictureData", {"data"});
        depends("MediaPicture", "picture", {"data", "pictureData"});
        depends("MediaPicture", "icon", {"data", "pictureData"});
        depends("MediaPicture", "isEmpty", {"data"});
        depends("MediaAudio", "audioData", {"data"});
        depends("MediaAudio", "isEmpty", {"data", "audioData"});
        depends("MediaVideo", "videoData", {"data"});
        depends("MediaVideo", "posterFrame", {"data", "videoData"});
        depends("MediaVideo", "picture", {"data", "videoData"});
        depends("MediaVideo", "icon", {"data", "videoData"});
        depends("MediaVideo", "isEmpty", {"data", "videoData"});
        depends("MediaURL", "isEmpty", {"url"});
        depends("MediaRelation", "hasMediaRelationAssignment", {"mediaRelationAssignment"});
        depends("MediaRelation", "hasMediaRelationAssignmentIcon", {"mediaRelationAssignment"});
    });
}

QString BaseMedia::title() const
{
    return stringForKey(titleKey);
}

void BaseMedia::setTitle(const QString &title)
{
    setStoredValue(titleKey, title);
}

QList<MediaRelation *> BaseMedia::mediaContainerRelations() const
{
    return objectsOfClass<MediaRelation>(QStringLiteral("mediaContainerRelations"));
}

MediaRelation *BaseMedia::findRelationToMediaContainer(const MediaContainer *container) const
{
    // Without this test a null argument would match a relation that has no container.
    if (!container)
        return nullptr;
    // The first match in creation order wins if several relations link the same container.
    const QList<MediaRelation *> relations = mediaContainerRelations();
    for (MediaRelation *relation : relations) {
        if (relation->mediaContainer() == container)
            return relation;
    }
    return nullptr;
}

QString BaseMedia::objectDescriptionsForAllRelatedMediaContainers() const
{
    // Media show in media, so the containers may lead back here (a picture shown in a picture
    // that it shows, as a file or an import may hold): the walk names each medium once.
    thread_local std::vector<const BaseMedia *> walk;
    // The medium is already being described further up the call chain on this thread, so it
    // contributes nothing here.
    if (std::find(walk.begin(), walk.end(), this) != walk.end())
        return {};
    // Marks the medium for the nested objectDescription calls below. The matching pop_back must
    // run on the way out: a return added in between would leave the mark behind, and later calls
    // on this thread would get an empty text.
    walk.push_back(this);
    QStringList descriptions;
    const QList<MediaRelation *> relations = mediaContainerRelations();
    for (const MediaRelation *relation : relations) {
        const MediaContainer *container = relation->mediaContainer();
        const auto *medium = dynamic_cast<const BaseMedia *>(container);
        // A container that is itself being described is skipped whole, without an empty part in
        // the list. If A is shown in B and B in A, describing A can ask B, whose own walk then
        // leaves A out and ends.
        if (medium && std::find(walk.begin(), walk.end(), medium) != walk.end())
            continue;
        descriptions.append(container ? container->objectDescription() : QString());
    }
    walk.pop_back();
    return descriptions.join(QStringLiteral(", "));
}

QList<BaseMedia *> MediaNesting::mediaShownWithin(const BaseMedia &medium)
{
    // Downwards through the media each medium shows, every medium once.
    QList<BaseMedia *> shown;
    // Serves as the queue of a breadth-first walk; the starting medium is in it but not in the
    // result.
    std::vector<const BaseMedia *> walked{&medium};
    // Uses an index because push_back in the loop can move the vector's storage, which would
    // invalidate an iterator. The size is read again on each turn to take in media added
    // meanwhile.
    for (size_t next = 0; next < walked.size(); ++next) {
        for (BaseMedia *shownMedium : walked[next]->allMedia()) {
            // This ends cycles: if A shows B and B shows A, the result for A is just B.
            if (shownMedium == &medium || shown.contains(shownMedium))
                continue;
            shown.append(shownMedium);
            walked.push_back(shownMedium);
        }
    }
    return shown;
}

QImage BaseMedia::picture() const
{
    // The call is virtual, so a subclass that overrides icon() alone gets the same image as its
    // picture.
    return icon();
}

QImage BaseMedia::icon() const
{
    return {};
}

std::optional<QString> BaseMedia::fileNameForName(const QString &) const
{
    return std::nullopt;
}

Result<void> BaseMedia::saveToPath(const QString &path) const
{
    // Both texts go in through one arg call, so a title that contains "%2" is not taken for a
    // placeholder.
    return Error{QStringLiteral("The medium “%1” has no file to write to %2.").arg(title(), path)};
}

std::optional<QString> BaseMedia::entityNameForMediaRelationAssignment() const
{
    return std::nullopt;
}

QImage BaseMedia::labelImage() const
{
    const QImage image = SourceContainer::labelImage();
    return isBookmarked() ? addBookmarkedImageToLabelImage(image) : image;
}

bool BaseMedia::isEmpty() const
{
    if (!title().isEmpty())
        return false;
    return SourceContainer::isEmpty();
}

std::optional<QVariant> BaseMedia::derivedValueForKey(const QString &key) const
{
    // picture() and icon() are virtual, so the subclass's image is returned; a null image becomes
    // an invalid QVariant.
    if (key == u"picture")
        return variantOfImage(picture());
    if (key == u"icon")
        return variantOfImage(icon());
    if (key == u"objectDescriptionsForAllRelatedMediaContainers")
        return objectDescriptionsForAllRelatedMediaContainers();
    return SourceContainer::derivedValueForKey(key);
}

QByteArray BaseMedia::storedBytes() const
{
    // The key "data" is used twice: on the medium it names the data object, and on that object the
    // bytes.
    const ManagedObject *data = objectForKey(dataKey);
    return data ? data->dataForKey(dataKey) : QByteArray();
}

bool BaseMedia::hasStoredBytes() const
{
    const ManagedObject *data = objectForKey(dataKey);
    // The data object alone is not enough; its value must not be null either.
    return data && !data->valueForKey(dataKey).isNull();
}

void BaseMedia::replaceStoredBytes(const QByteArray &bytes, const QString &dataEntity, const QString &backKey,
                                   const QString &bytesKey)
{
    // Refused before the change is announced, so observers hear nothing of it.
    if (isDeleted()) {
        qWarning().noquote() << "Media: a deleted medium cannot take new bytes";
        return;
    }
    ManagedObject *data = objectForKey(dataKey);
    // There is no return between this call and didChangeValueForKey, so the pair stays balanced
    // even when a step below fails and is merely logged. Observers are then told of a change
    // although the old bytes may remain.
    willChangeValueForKey(bytesKey);
    // Tests isNull, not isEmpty: a default QByteArray() removes the data object, while an empty
    // but non-null array is stored like other bytes.
    if (bytes.isNull()) {
        if (data) {
            if (const Result<void> deleted = context()->deleteObject(data); !deleted)
                qWarning().noquote() << "Media:" << deleted.error();
        }
    } else {
        // An existing data object is reused. insertOwnedObject logs its own failure and returns
        // nullptr, in which case no bytes are stored.
        if (!data)
            data = insertOwnedObject(dataEntity, backKey);
        if (data) {
            if (const Result<void> set = data->setValueForKey(dataKey, bytes); !set)
                qWarning().noquote() << "Media:" << set.error();
        }
    }
    didChangeValueForKey(bytesKey);
}

Result<void> BaseMedia::writeBytesToPath(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    // Opening with Truncate discards the old content at once, so a write that fails later does not
    // leave the previous file intact.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Error{QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString())};
    // The flush hands QFile's buffer to the system, so a failure such as a full disk shows here
    // and not after success was reported.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is read before close(), which can reset the error text.
        const QString reason = file.errorString();
        file.close();
        return Error{QStringLiteral("The file %1 could not be written completely: %2").arg(path, reason)};
    }
    file.close();
    // Closing can fail as well, so the error state is checked once more.
    if (file.error() != QFileDevice::NoError)
        return Error{
            QStringLiteral("The file %1 could not be written completely: %2").arg(path, file.errorString())};
    return success();
}

QString BaseMedia::localizedDescription(const QString &formatKey) const
{
    return descriptionWithFormat(localizedString(formatKey));
}

QString BaseMedia::descriptionWithFormat(const QString &format) const
{
    const QString containers = objectDescriptionsForAllRelatedMediaContainers();
    QString used = format;
    // Cuts from the end of the first placeholder through the end of the second. In "%@ - %@" they
    // start at 0 and 5, so five characters are removed from position 2 and "%@" remains; text
    // behind the second placeholder would stay.
    if (containers.isEmpty()) {
        const QString placeholder = QStringLiteral("%@");
        const qsizetype first = used.indexOf(placeholder);
        // With fewer than two placeholders this is -1 and the format is used unchanged.
        const qsizetype second = first < 0 ? -1 : used.indexOf(placeholder, first + placeholder.size());
        if (second >= 0)
            used.remove(first + placeholder.size(), second - first);
    }
    return formatString(used, title(), containers);
}

std::shared_ptr<FunctionPaneDescription> BaseMedia::editPaneDescription(const QString &paneName) const
{
    auto description = FunctionPaneDescription::create(paneName, context());
    description->localFunctionPaneAttributes().insert(QStringLiteral("mediaObject"),
                                                      KeyValueCoding::toVariant(this));
    return description;
}

BaseMedia::Playback BaseMedia::probePlayback(const QByteArray &bytes, const QString &suffix,
                                             bool wantFirstFrame)
{
    return MediaPlayback::service().probe(bytes, suffix, wantFirstFrame);
}

void BaseMedia::backgroundPlayback(const QByteArray &bytes, const QString &suffix, bool wantFirstFrame,
                                   MediaPlayback::Answer answer)
{
    // The answer is bound to the application object and not to a medium, so a callback that
    // captures a medium must itself allow for its deletion in the meantime.
    MediaPlayback::service().probeLater(bytes, suffix, wantFirstFrame, QCoreApplication::instance(),
                                        std::move(answer));
}

QImage BaseMedia::thumbnailOfImage(const QImage &image, const QRectF &sourceRect, const QSizeF &size)
{
    // Written as a negated comparison so that a NaN width or height is refused too.
    if (image.isNull() || !(sourceRect.width() > 0) || !(sourceRect.height() > 0))
        return {};
    const QSizeF fitted = GraphicsUtilities::proportionallyScaleSize(sourceRect.size(), size);
    // A source of 400 x 300 fitted into 100 x 100 gives 100 x 75.
    const int width = int(std::round(fitted.width()));
    const int height = int(std::round(fitted.height()));
    // A very flat source can round to nothing: 1000 x 2 fitted into 100 x 100 gives a height of
    // 0.2, thus 0.
    if (width <= 0 || height <= 0)
        return {};
    QImage thumbnail(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it is cleared before painting.
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    // Source mode replaces the pixels, alpha included, instead of blending them with the
    // background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, width, height), image, sourceRect);
    // Ends painting before the image is handed out, so no painter is still active on it.
    painter.end();
    return thumbnail;
}
