#include "handheld/Wayfarer2DatabaseCreator.h"

#include "handheld/Wayfarer2Store.h"
#include "model/DateParser.h"
#include "model/MediaPicture.h"
#include "platform/foundation/Progress.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObject.h"
#include "platform/store/ObjectContext.h"
#include "platform/store/ObjectModel.h"
#include "platform/store/UndoManager.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

namespace {

const QStringList sourceKeys = {QStringLiteral("abbreviation"),
                                QStringLiteral("agency"),
                                QStringLiteral("author"),
                                QStringLiteral("date"),
                                QStringLiteral("place"),
                                QStringLiteral("publication"),
                                QStringLiteral("referenceNumber"),
                                QStringLiteral("referenceType"),
                                QStringLiteral("title")};
const QStringList personKeys = {QStringLiteral("firstName"),   QStringLiteral("lastName"),
                                QStringLiteral("nameMiddle"),  QStringLiteral("namePrefix"),
                                QStringLiteral("nameSuffix"),  QStringLiteral("isFemale"),
                                QStringLiteral("isBookmarked")};
const QStringList personEventKeys = {
    QStringLiteral("address"),         QStringLiteral("agency"), QStringLiteral("cause"),
    QStringLiteral("country"),         QStringLiteral("date"),   QStringLiteral("place"),
    QStringLiteral("userDescription"), QStringLiteral("type")};
const QStringList familyEventKeys = {QStringLiteral("address"), QStringLiteral("cause"),
                                     QStringLiteral("country"), QStringLiteral("date"),
                                     QStringLiteral("place"),   QStringLiteral("type")};
const QStringList coordinateKeys = {QStringLiteral("latitudeDegrees"),  QStringLiteral("latitudeIsSouth"),
                                    QStringLiteral("latitudeMinutes"),  QStringLiteral("latitudeSeconds"),
                                    QStringLiteral("longitudeDegrees"), QStringLiteral("longitudeIsWest"),
                                    QStringLiteral("longitudeMinutes"), QStringLiteral("longitudeSeconds")};

const QString objectIDKey = QStringLiteral("objectIDinARBDatabase");
constexpr QSizeF thumbnailSize(128, 128);
constexpr QSizeF pictureSize(512, 512);

// A to-many of the document as a list.
QList<ManagedObject *> members(const ManagedObject *object, const QString &key)
{
    const std::vector<ManagedObject *> *list = object->membersForKey(key);
    return list ? QList<ManagedObject *>(list->begin(), list->end()) : QList<ManagedObject *>();
}

} // namespace

Wayfarer2DatabaseCreator::Wayfarer2DatabaseCreator(ObjectContext &arborlyContext)
    : m_arborlyContext(arborlyContext)
{
}

Wayfarer2DatabaseCreator::~Wayfarer2DatabaseCreator() = default;

void Wayfarer2DatabaseCreator::parseVersion(const QString &version)
{
    m_wayfarerVersion = version;
    const qsizetype dot = version.indexOf(QLatin1Char('.'));
    m_wayfarerVersionMajor = version.left(dot < 0 ? version.size() : dot).toInt();
    m_wayfarerVersionMinor = dot < 0 ? 0 : version.mid(dot + 1).toInt();
}

Result<QByteArray> Wayfarer2DatabaseCreator::generateSQLiteDatabaseForWayfarerVersion(const QString &version,
                                                                                      Progress *progress)
{
    parseVersion(version);
    m_personReferences.clear();
    m_baseMediaReferences.clear();
    m_sourceReferences.clear();
    const std::shared_ptr<const ObjectModel> model = Wayfarer2Store::model();
    if (!model)
        return Error{QStringLiteral("The handheld object model is missing.")};
    Result<std::unique_ptr<QTemporaryDir>> folder = Wayfarer2Store::privateFolder();
    if (!folder)
        return Error{folder.error()};
    const QString path = (*folder)->filePath(QStringLiteral("Wyf2"));

    m_wayfarerContext = std::make_unique<ObjectContext>(model);
    m_wayfarerContext->setUndoManager(nullptr);
    Result<void> built = m_wayfarerContext->openStore(path);
    if (built)
        built = m_wayfarerContext->save();
    if (built)
        built = setDateFormatsToStore();
    // Everything the copies walk is read in one go per entity, lists included.
    const QStringList entities = {QStringLiteral("Source"),        QStringLiteral("Person"),
                                  QStringLiteral("PersonEvent"),   QStringLiteral("Family"),
                                  QStringLiteral("FamilyEvent"),   QStringLiteral("ChildRelation"),
                                  QStringLiteral("MediaRelation"), QStringLiteral("SourceRelation"),
                                  QStringLiteral("Note"),          QStringLiteral("Coordinate")};
    QList<FetchRequest> requests;
    for (const QString &entity : entities)
        requests.append(FetchRequest(entity));
    if (built) {
        Result<QList<QList<ManagedObject *>>> read = m_arborlyContext.executeFetchRequests(requests);
        if (!read)
            built = Error{read.error()};
        else {
            m_sources = read->at(0);
            m_persons = read->at(1);
            m_families = read->at(3);
            m_steps = int(m_persons.size() + m_families.size());
        }
    }
    m_stepsDone = 0;
    if (built)
        built = generateSources();
    if (built)
        built = generatePersons(progress);
    if (built)
        built = generateFamilies(progress);
    if (built)
        built = m_wayfarerContext->save();
    m_wayfarerContext.reset(); // closes the store: the file is whole on disk
    m_personReferences.clear();
    m_baseMediaReferences.clear();
    m_sourceReferences.clear();
    m_sources.clear();
    m_persons.clear();
    m_families.clear();
    if (!built)
        return Error{built.error()};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{file.errorString()};
    return file.readAll();
}

void Wayfarer2DatabaseCreator::report(Progress *progress, double share) const
{
    if (progress && m_steps > 0)
        progress->setProgress(100.0 * share);
}

Result<ManagedObject *> Wayfarer2DatabaseCreator::insert(const QString &entityName)
{
    return m_wayfarerContext->insertNewObject(entityName);
}

Result<void> Wayfarer2DatabaseCreator::copyKeys(const ManagedObject *from, ManagedObject *to,
                                                const QStringList &keys)
{
    for (const QString &key : keys) {
        const QVariant value = from->valueForKey(key);
        if (!value.isValid())
            continue;
        Result<void> set = to->setValueForKey(key, value);
        if (!set)
            return set;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::setDateFormatsToStore()
{
    QStringList formats;
    for (const QVariant &format : DateParser::dateFormats())
        formats.append(format.toMap().value(QStringLiteral("formatString")).toString());
    QVariantMap metadata = m_wayfarerContext->store()->metadata();
    metadata.insert(Wayfarer2Store::dateFormatsKey(), formats);
    metadata.insert(Wayfarer2Store::exportDateKey(), QDateTime::currentDateTimeUtc());
    m_wayfarerContext->store()->setMetadata(metadata);
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addInformationFromBaseObject(const ManagedObject *object,
                                                                    ManagedObject *wyfObject)
{
    return wyfObject->setValueForKey(objectIDKey, object->objectIDString());
}

Result<void> Wayfarer2DatabaseCreator::generateSources()
{
    for (ManagedObject *source : m_sources) {
        Result<ManagedObject *> wyfSource = insert(QStringLiteral("Source"));
        if (!wyfSource)
            return Error{wyfSource.error()};
        Result<void> done = copyKeys(source, *wyfSource, sourceKeys);
        if (done)
            done = addInformationFromBaseObject(source, *wyfSource);
        m_sourceReferences.insert(source->objectIDString(), *wyfSource);
        if (done)
            done = addInformationFromMediaContainer(source, *wyfSource);
        if (done)
            done = addInformationFromNoteContainer(source, *wyfSource);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::generatePersons(Progress *progress)
{
    for (ManagedObject *person : m_persons) {
        Result<ManagedObject *> wyfPerson = insert(QStringLiteral("Person"));
        if (!wyfPerson)
            return Error{wyfPerson.error()};
        Result<void> done = addInformationFromBaseObject(person, *wyfPerson);
        if (done)
            done = copyKeys(person, *wyfPerson, personKeys);
        m_personReferences.insert(person->objectIDString(), *wyfPerson);
        if (done)
            done = addInformationFromMediaContainer(person, *wyfPerson);
        if (done)
            done = addInformationFromNoteContainer(person, *wyfPerson);
        if (done)
            done = addInformationFromSourceContainer(person, *wyfPerson);
        if (done)
            done = generatePersonEventsForARBPerson(person, *wyfPerson);
        if (!done)
            return done;
        if (++m_stepsDone % 2000 == 0)
            report(progress, double(m_stepsDone) / m_steps);
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::copyEvent(const ManagedObject *event, ManagedObject *wyfEvent,
                                                 bool personEvent)
{
    Result<void> done = addInformationFromBaseObject(event, wyfEvent);
    if (done)
        done = copyKeys(event, wyfEvent, personEvent ? personEventKeys : familyEventKeys);
    if (done)
        done = addInformationFromMediaContainer(event, wyfEvent);
    if (done)
        done = addInformationFromNoteContainer(event, wyfEvent);
    if (done)
        done = addInformationFromSourceContainer(event, wyfEvent);
    if (done)
        done = addCoordinateInformationFromEvent(event, wyfEvent);
    return done;
}

Result<void> Wayfarer2DatabaseCreator::generatePersonEventsForARBPerson(ManagedObject *person,
                                                                        ManagedObject *wyfPerson)
{
    for (ManagedObject *event : members(person, QStringLiteral("events"))) {
        Result<ManagedObject *> wyfEvent = insert(QStringLiteral("PersonEvent"));
        if (!wyfEvent)
            return Error{wyfEvent.error()};
        Result<void> done =
            (*wyfEvent)->setValueForKey(QStringLiteral("person"), KeyValueCoding::toVariant(wyfPerson));
        if (done)
            done = copyEvent(event, *wyfEvent, true);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::generateFamilies(Progress *progress)
{
    for (ManagedObject *family : m_families) {
        Result<ManagedObject *> wyfFamily = insert(QStringLiteral("Family"));
        if (!wyfFamily)
            return Error{wyfFamily.error()};
        Result<void> done = addInformationFromBaseObject(family, *wyfFamily);
        for (const QString &partner : {QStringLiteral("man"), QStringLiteral("woman")}) {
            const ManagedObject *desktopPartner = family->objectForKey(partner);
            ManagedObject *wyfPartner =
                desktopPartner ? m_personReferences.value(desktopPartner->objectIDString()) : nullptr;
            if (done && wyfPartner)
                done = (*wyfFamily)->setValueForKey(partner, KeyValueCoding::toVariant(wyfPartner));
        }
        if (done)
            done = copyKeys(family, *wyfFamily, {QStringLiteral("isBookmarked")});
        for (ManagedObject *relation : members(family, QStringLiteral("childRelations"))) {
            if (!done)
                break;
            Result<ManagedObject *> wyfRelation = insert(QStringLiteral("ChildRelation"));
            if (!wyfRelation)
                return Error{wyfRelation.error()};
            done = (*wyfRelation)
                       ->setValueForKey(QStringLiteral("family"), KeyValueCoding::toVariant(*wyfFamily));
            const ManagedObject *child = relation->objectForKey(QStringLiteral("child"));
            ManagedObject *wyfChild = child ? m_personReferences.value(child->objectIDString()) : nullptr;
            if (done && wyfChild)
                done = (*wyfRelation)
                           ->setValueForKey(QStringLiteral("child"), KeyValueCoding::toVariant(wyfChild));
            if (done)
                done = addInformationFromBaseObject(relation, *wyfRelation);
        }
        if (done)
            done = addInformationFromMediaContainer(family, *wyfFamily);
        if (done)
            done = addInformationFromNoteContainer(family, *wyfFamily);
        if (done)
            done = addInformationFromSourceContainer(family, *wyfFamily);
        if (done)
            done = generateFamilyEventsForARBFamily(family, *wyfFamily);
        if (!done)
            return done;
        if (++m_stepsDone % 2000 == 0)
            report(progress, double(m_stepsDone) / m_steps);
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::generateFamilyEventsForARBFamily(ManagedObject *family,
                                                                        ManagedObject *wyfFamily)
{
    for (ManagedObject *event : members(family, QStringLiteral("events"))) {
        Result<ManagedObject *> wyfEvent = insert(QStringLiteral("FamilyEvent"));
        if (!wyfEvent)
            return Error{wyfEvent.error()};
        Result<void> done =
            (*wyfEvent)->setValueForKey(QStringLiteral("family"), KeyValueCoding::toVariant(wyfFamily));
        if (done)
            done = copyEvent(event, *wyfEvent, false);
        if (!done)
            return done;
    }
    return success();
}

QByteArray Wayfarer2DatabaseCreator::imageDataFromMediaPicture(const ManagedObject *picture,
                                                               const QSizeF &size)
{
    const auto *mediaPicture = dynamic_cast<const MediaPicture *>(picture);
    if (!mediaPicture)
        return {};
    const QImage image = mediaPicture->thumbnailFittingInSize(size);
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

Result<void> Wayfarer2DatabaseCreator::addInformationFromMediaContainer(const ManagedObject *container,
                                                                        ManagedObject *wyfContainer)
{
    // In the media order: the relations' set has none.
    QList<ManagedObject *> relations = members(container, QStringLiteral("mediaRelations"));
    std::stable_sort(relations.begin(), relations.end(), [](const ManagedObject *a, const ManagedObject *b) {
        return a->doubleForKey(QStringLiteral("order")) < b->doubleForKey(QStringLiteral("order"));
    });
    for (ManagedObject *relation : relations) {
        ManagedObject *picture = relation->objectForKey(QStringLiteral("baseMedia"));
        if (!dynamic_cast<MediaPicture *>(picture))
            continue; // sounds, films and links stay on the desktop
        Result<ManagedObject *> wyfRelation = insert(QStringLiteral("MediaRelation"));
        if (!wyfRelation)
            return Error{wyfRelation.error()};
        const QString pictureAddress = picture->objectIDString();
        ManagedObject *wyfPicture = m_baseMediaReferences.value(pictureAddress);
        Result<void> done = success();
        if (!wyfPicture) {
            Result<ManagedObject *> inserted = insert(QStringLiteral("MediaPicture"));
            Result<ManagedObject *> data = insert(QStringLiteral("MediaPictureData"));
            if (!inserted || !data)
                return Error{inserted ? data.error() : inserted.error()};
            wyfPicture = *inserted;
            m_baseMediaReferences.insert(pictureAddress, wyfPicture);
            done = copyKeys(picture, wyfPicture, {QStringLiteral("title"), QStringLiteral("isBookmarked")});
            if (done)
                done = wyfPicture->setValueForKey(QStringLiteral("data"), KeyValueCoding::toVariant(*data));
            if (done)
                done = addInformationFromNoteContainer(picture, wyfPicture);
            if (done)
                done = addInformationFromSourceContainer(picture, wyfPicture);
            if (done)
                done = addInformationFromBaseObject(picture, wyfPicture);
            // A picture without an image gets no bytes; the export goes on.
            const QByteArray thumbnail = imageDataFromMediaPicture(picture, thumbnailSize);
            const QByteArray large = imageDataFromMediaPicture(picture, pictureSize);
            if (done && !thumbnail.isEmpty())
                done = (*data)->setValueForKey(QStringLiteral("thumbnailData"), thumbnail);
            if (done && !large.isEmpty())
                done = (*data)->setValueForKey(QStringLiteral("data"), large);
        }
        if (done)
            done = (*wyfRelation)
                       ->setValueForKey(QStringLiteral("baseMedia"), KeyValueCoding::toVariant(wyfPicture));
        if (done)
            done = (*wyfRelation)
                       ->setValueForKey(QStringLiteral("mediaContainer"),
                                        KeyValueCoding::toVariant(wyfContainer));
        if (done)
            done = copyKeys(relation, *wyfRelation, {QStringLiteral("order")});
        if (done)
            done = addInformationFromBaseObject(relation, *wyfRelation);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addInformationFromNoteContainer(const ManagedObject *container,
                                                                       ManagedObject *wyfContainer)
{
    for (ManagedObject *note : members(container, QStringLiteral("notes"))) {
        Result<ManagedObject *> wyfNote = insert(QStringLiteral("Note"));
        if (!wyfNote)
            return Error{wyfNote.error()};
        Result<void> done =
            (*wyfNote)->setValueForKey(QStringLiteral("object"), KeyValueCoding::toVariant(wyfContainer));
        if (done)
            done = copyKeys(note, *wyfNote, {QStringLiteral("text")});
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addInformationFromSourceContainer(const ManagedObject *container,
                                                                         ManagedObject *wyfContainer)
{
    for (ManagedObject *relation : members(container, QStringLiteral("sourceRelations"))) {
        const ManagedObject *source = relation->objectForKey(QStringLiteral("source"));
        ManagedObject *wyfSource = source ? m_sourceReferences.value(source->objectIDString()) : nullptr;
        if (!wyfSource)
            continue;
        Result<ManagedObject *> wyfRelation = insert(QStringLiteral("SourceRelation"));
        if (!wyfRelation)
            return Error{wyfRelation.error()};
        Result<void> done =
            (*wyfRelation)->setValueForKey(QStringLiteral("source"), KeyValueCoding::toVariant(wyfSource));
        if (done)
            done = (*wyfRelation)
                       ->setValueForKey(QStringLiteral("sourceContainer"),
                                        KeyValueCoding::toVariant(wyfContainer));
        if (done)
            done = addInformationFromBaseObject(relation, *wyfRelation);
        if (!done)
            return done;
    }
    return success();
}

Result<void> Wayfarer2DatabaseCreator::addCoordinateInformationFromEvent(const ManagedObject *event,
                                                                         ManagedObject *wyfEvent)
{
    const ManagedObject *coordinate = event->objectForKey(QStringLiteral("coordinate"));
    if (!coordinate)
        return success();
    Result<ManagedObject *> wyfCoordinate = insert(QStringLiteral("Coordinate"));
    if (!wyfCoordinate)
        return Error{wyfCoordinate.error()};
    Result<void> done = copyKeys(coordinate, *wyfCoordinate, coordinateKeys);
    if (done)
        done =
            (*wyfCoordinate)->setValueForKey(QStringLiteral("object"), KeyValueCoding::toVariant(wyfEvent));
    return done;
}
