// OBJE structures: media records and media described in place, their files on disk and the
// picture regions of their links. A FILE line of a GEDCOM file is outside input: only a regular
// file of bounded size whose bytes are of the medium's kind is ever read.

#include "gedcom/reader/GedcomImporter.h"

#include "gedcom/GedcomFormat.h"
#include "model/BaseMedia.h"
#include "model/MediaAudio.h"
#include "model/MediaContainer.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaRelationAssignmentPicture.h"
#include "model/MediaURL.h"
#include "model/MediaVideo.h"
#include "platform/store/ObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

using namespace GedcomFormat;

namespace {

// Larger files are not taken into a document.
constexpr qint64 maximumMediaFileSize = qint64(256) * 1024 * 1024;
// Folder levels below a searched folder that the search descends.
constexpr int deepestSearchLevel = 3;

// Whether the path names a regular file (symbolic links followed); devices, FIFOs, sockets and
// folders are not.
bool isRegularFile(const QString &path)
{
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    return !native.isEmpty() && ::stat(native.constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// The whole file, read only when it is still a regular file once opened (so nothing can swap in
// a FIFO between the test and the read) and not above the cap.
std::optional<QByteArray> readRegularFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumMediaFileSize) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.resize(qsizetype(status.st_size));
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return bytes;
}

bool startsWith(const QByteArray &bytes, qsizetype offset, const char *signature)
{
    return bytes.size() >= offset && bytes.sliced(offset).startsWith(signature);
}

// Whether the bytes begin like a file of the kind: the signatures of the formats the FORM and
// extension tables name, and of the others the media classes read.
bool bytesMatchKind(const QByteArray &bytes, MediaKind kind)
{
    // The byte at i, or -1 past the end.
    const auto at = [&bytes](qsizetype i) { return i < bytes.size() ? int(quint8(bytes.at(i))) : -1; };
    switch (kind) {
    case MediaKind::Picture:
        return bytes.startsWith("\x89PNG\r\n\x1a\n") || (at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF) ||
               bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a") ||
               bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)) ||
               bytes.startsWith("BM") || bytes.startsWith("8BPS") || bytes.startsWith("%PDF-");
    case MediaKind::Audio:
        return (bytes.startsWith("FORM") && (startsWith(bytes, 8, "AIFF") || startsWith(bytes, 8, "AIFC"))) ||
               (bytes.startsWith("RIFF") && startsWith(bytes, 8, "WAVE")) || bytes.startsWith("ID3") ||
               (at(0) == 0xFF && at(1) >= 0 && (at(1) & 0xE0) == 0xE0) || startsWith(bytes, 4, "ftyp");
    case MediaKind::Video:
        for (const char *atom : {"ftyp", "moov", "mdat", "wide", "free", "skip", "pnot"}) {
            if (startsWith(bytes, 4, atom))
                return true;
        }
        return bytes.startsWith(QByteArray("\0\0\x01\xBA", 4)) ||
               bytes.startsWith(QByteArray("\0\0\x01\xB3", 4)) ||
               (bytes.startsWith("RIFF") && startsWith(bytes, 8, "AVI "));
    case MediaKind::WebLink:
        return false;
    }
    return false;
}

// FILE contents use ":" (old Mac), "\" (Windows) or "/" between folders.
QString slashSeparatedPath(const QString &content)
{
    QString path = content;
    path.replace(u':', u'/');
    path.replace(u'\\', u'/');
    return path;
}

QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString extensionOfFileName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// "{{x, y}, {width, height}}"; nullopt unless it holds four numbers.
std::optional<QRectF> rectFromString(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    double values[4] = {};
    int found = 0;
    for (QRegularExpressionMatchIterator it = number.globalMatch(text); it.hasNext() && found < 4;)
        values[found++] = it.next().captured().toDouble();
    if (found < 4)
        return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

BaseMedia *insertMedia(ObjectContext &context, MediaKind kind)
{
    const Result<ManagedObject *> inserted = context.insertNewObject(entityNameForMediaKind(kind));
    return inserted ? dynamic_cast<BaseMedia *>(*inserted) : nullptr;
}

} // namespace

void GedcomImporter::importMedia()
{
    forEachRecord(RecordKind::Media, [this](const GedcomImporterLine &record) {
        if (ManagedObject *media = findOrImportMediaWithLine(record, nullptr))
            m_mediaMapping.insert(record.tag(), media);
        else
            m_mediaMapping.remove(record.tag());
    });
}

ManagedObject *GedcomImporter::findOrImportMediaWithLine(const GedcomImporterLine &line,
                                                         ManagedObject *mediaContainer)
{
    auto *container = dynamic_cast<MediaContainer *>(mediaContainer);
    BaseMedia *media = nullptr;
    MediaRelation *relation = nullptr;
    bool linked = false;
    bool accepted = false;

    // A pointer to a record read in the media pass.
    if (line.content().startsWith(u'@')) {
        auto *found = dynamic_cast<BaseMedia *>(m_mediaMapping.value(line.content()));
        if (found && !found->isDeleted()) {
            media = found;
            linked = true;
            if (container) {
                relation = container->addMedia(media);
                container->orderMediaToBack(media);
            }
        }
    }

    if (!linked && line.content().startsWith(u'@')) {
        // A pointer to a record that gave no medium: that record has been reported.
        return nullptr;
    }
    if (!linked) {
        std::optional<MediaKind> kind;
        // FORM beside FILE, or below it as the later standard has it.
        for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
            if (subline->tag() == tagForm && (kind = mediaKindForForm(subline->content())))
                break;
            if (subline->tag() != tagFile)
                continue;
            for (const std::unique_ptr<GedcomImporterLine> &form : subline->sublines()) {
                if (form->tag() == tagForm && (kind = mediaKindForForm(form->content())))
                    break;
            }
            if (kind)
                break;
        }
        if (!kind) {
            for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
                if (subline->tag() != tagFile)
                    continue;
                const QString name = lastPathComponent(slashSeparatedPath(subline->content()));
                if ((kind = mediaKindForFileExtension(extensionOfFileName(name))))
                    break;
            }
        }
        if (!kind) {
            addDroppedLine(&line);
            return nullptr;
        }

        media = insertMedia(m_context, *kind);
        if (!media)
            return nullptr;
        if (container) {
            relation = container->addMedia(media);
            container->orderMediaToBack(media);
        }
        media->setChangeAndCreationDateToNull();

        std::vector<const GedcomImporterLine *> missingFiles;
        for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
            const QString &tag = subline->tag();
            const QString &content = subline->content();
            if (tag == tagTitle && !content.isEmpty()) {
                media->setTitle(content);
            } else if (tag == tagFile && !content.isEmpty()) {
                if (*kind == MediaKind::WebLink) {
                    static_cast<MediaURL *>(media)->setUrl(content);
                    accepted = true;
                    continue;
                }
                QString suffix;
                const std::optional<QByteArray> bytes = readMediaFileForContent(content, int(*kind), &suffix);
                if (!bytes) {
                    missingFiles.push_back(subline.get());
                    continue;
                }
                // A later FILE line that is found replaces the bytes.
                if (auto *picture = dynamic_cast<MediaPicture *>(media)) {
                    picture->setPictureData(*bytes);
                } else if (auto *audio = dynamic_cast<MediaAudio *>(media)) {
                    audio->setAudioData(*bytes);
                    audio->setSuffix(suffix);
                } else if (auto *video = dynamic_cast<MediaVideo *>(media)) {
                    video->setVideoData(*bytes);
                    video->setSuffix(suffix);
                }
                accepted = true;
            }
        }

        if (accepted) {
            for (const GedcomImporterLine *missing : missingFiles)
                addDroppedLine(missing, GedcomDroppedLine::Reason::FileNotFound);
            // A medium of a citation inside may be read meanwhile, with its own missing files.
            std::vector<const GedcomImporterLine *> outer = std::exchange(m_missingMediaFiles, missingFiles);
            importContentInMedia(media, line);
            m_missingMediaFiles = std::move(outer);
        } else {
            if (container)
                container->removeMedia(media);
            if (!media->isDeleted()) {
                // Nothing refuses the deletion: no entity of the model has a deny rule.
                (void)m_context.deleteObject(media);
            }
            // Nothing of the structure arrived: it is reported whole, once.
            addDroppedLine(&line, GedcomDroppedLine::Reason::FileNotFound);
            return nullptr;
        }
    } else {
        // A link's own lines are its region; the medium's lines are in its record.
        for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
            if (subline->tag() != tagRegion)
                addDroppedLine(subline.get());
        }
    }

    if (relation)
        importContentInMediaRelation(relation, line);
    // Saving at once lets a large medium's bytes leave memory early.
    if (m_saveWhileImporting)
        m_saveFailure = m_context.save().error();
    return media;
}

void GedcomImporter::importContentInMedia(ManagedObject *mediaObject, const GedcomImporterLine &line)
{
    auto *media = dynamic_cast<BaseMedia *>(mediaObject);
    if (!media)
        return;
    for (const std::unique_ptr<GedcomImporterLine> &owned : line.sublines()) {
        const GedcomImporterLine &subline = *owned;
        const QString &tag = subline.tag();
        if (tag == tagTitle && !subline.content().isEmpty()) {
            media->setTitle(subline.content());
            dropSublinesExcept(subline);
        } else if (tag == tagFile) {
            // Its file has been read (or reported whole); below it the later standard puts the
            // form and the title.
            if (std::find(m_missingMediaFiles.begin(), m_missingMediaFiles.end(), &subline) !=
                m_missingMediaFiles.end())
                continue;
            for (const std::unique_ptr<GedcomImporterLine> &part : subline.sublines()) {
                if (part->tag() == tagTitle && !part->content().isEmpty())
                    media->setTitle(part->content());
                else if (part->tag() != tagForm)
                    addDroppedLine(part.get());
                if (part->tag() == tagTitle || part->tag() == tagForm)
                    dropSublinesExcept(*part);
            }
        } else if (tag == tagForm) {
            dropSublinesExcept(subline);
        } else if (tag == tagChanged || tag == tagCreated) {
            importChangeDateForObject(media, subline);
        } else if (tag == tagLabel && !subline.content().isEmpty()) {
            media->setLabel(findLabelWithLine(subline));
            dropSublinesExcept(subline);
        } else if (tag == tagNote) {
            if (!m_mediaNotesResolvable && subline.content().startsWith(u'@'))
                m_pendingMediaNotes.push_back(
                    {media->entity(), media->primaryKey(), &subline, m_currentRecord, m_currentRecordLine});
            else
                linkNoteWithLine(subline, media);
        } else if (tag == tagCitation) {
            addSourceWithLine(subline, media);
        } else if (tag != tagRegion) {
            addDroppedLine(&subline);
        }
    }
}

void GedcomImporter::linkPendingMediaNotes()
{
    m_mediaNotesResolvable = true;
    std::vector<PendingMediaNote> pending;
    pending.swap(m_pendingMediaNotes);
    for (const PendingMediaNote &entry : pending) {
        ManagedObject *media = m_context.objectWithPrimaryKey(entry.entity, entry.key);
        m_currentRecord = entry.record;
        m_currentRecordLine = entry.recordLine;
        if (media && !media->isDeleted())
            linkNoteWithLine(*entry.line, media);
    }
    m_currentRecord = nullptr;
    m_currentRecordLine = 0;
}

void GedcomImporter::importContentInMediaRelation(ManagedObject *relationObject,
                                                  const GedcomImporterLine &line)
{
    auto *relation = dynamic_cast<MediaRelation *>(relationObject);
    if (!relation)
        return;
    for (const std::unique_ptr<GedcomImporterLine> &subline : line.sublines()) {
        if (subline->tag() != tagRegion)
            continue;
        const std::optional<QRectF> rect = rectFromString(subline->content());
        if (!rect) {
            addDroppedLine(subline.get(), GedcomDroppedLine::Reason::UnknownValue);
            continue;
        }
        // Only pictures have regions: other media give no assignment.
        if (auto *region =
                dynamic_cast<MediaRelationAssignmentPicture *>(relation->createMediaRelationAssignment()))
            region->setRect(*rect);
    }
}

std::optional<QString> GedcomImporter::searchSubFoldersAtPath(const QString &folder, const QString &fileName,
                                                              int level) const
{
    if (level > deepestSearchLevel || fileName.isEmpty())
        return std::nullopt;
    const QString candidate = folder + u'/' + fileName;
    if (isRegularFile(candidate))
        return candidate;
    const QStringList entries =
        QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &entry : entries) {
        // Application bundles are not searched.
        if (extensionOfFileName(entry) == u"app")
            continue;
        if (std::optional<QString> found = searchSubFoldersAtPath(folder + u'/' + entry, fileName, level + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<QByteArray> GedcomImporter::readMediaFileForContent(const QString &content, int kind,
                                                                  QString *suffix) const
{
    const QString path = slashSeparatedPath(content);
    // Without a file being imported there is no folder of its own, and never the working directory.
    const QString gedcomFolder = m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).absolutePath();
    // A relative path is taken from the GEDCOM file's folder; "~" is an ordinary name.
    const QString direct = QDir::isAbsolutePath(path) ? path
                           : gedcomFolder.isEmpty()   ? QString()
                                                      : gedcomFolder + u'/' + path;
    std::optional<QString> found;
    if (!direct.isEmpty() && isRegularFile(direct)) {
        found = direct;
    } else {
        const QString name = lastPathComponent(path);
        const QString home = QDir::homePath();
        // The application's folder is known only inside a running application.
        const QString applicationFolder =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QString folders[] = {gedcomFolder, home + QStringLiteral("/Documents/Media"), applicationFolder,
                                   home + QStringLiteral("/Pictures")};
        for (const QString &folder : folders) {
            if (!folder.isEmpty() && (found = searchSubFoldersAtPath(folder, name, 0)))
                break;
        }
    }
    if (!found)
        return std::nullopt;
    std::optional<QByteArray> bytes = readRegularFile(*found);
    if (!bytes || !bytesMatchKind(*bytes, MediaKind(kind)))
        return std::nullopt;
    if (suffix)
        *suffix = QFileInfo(*found).suffix();
    return bytes;
}
