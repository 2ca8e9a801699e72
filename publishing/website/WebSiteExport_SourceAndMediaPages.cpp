// The source list, a page per source and per picture with its JPEGs, and the blocks every page of
// a single object shares: its media gallery, its source citations and its notes. Notes and every
// other text of the document are escaped; a web link is a link only with an http or https
// address. Pictures of living persons (and of their events and families) stay off the site when
// the privacy switch is on.

#include "drawing/GraphicsUtilities.h"
#include "model/BaseMedia.h"
#include "model/Event.h"
#include "model/Family.h"
#include "model/FamilyEvent.h"
#include "model/MediaPicture.h"
#include "model/MediaRelation.h"
#include "model/MediaURL.h"
#include "model/Note.h"
#include "model/Person.h"
#include "model/PersonEvent.h"
#include "model/PersonFact.h"
#include "model/Source.h"
#include "model/SourceRelation.h"
#include "publishing/reports/ReportData.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/WebSitePageBlocks.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtDebug>

using namespace Qt::StringLiterals;
using namespace WebSitePageBlocks;

namespace {

// Writes the source list, the source pages and the picture pages, and supplies the gallery,
// citation and note blocks that pages of other objects append too. The blocks take a model object,
// find its role by dynamic_cast and add nothing when it has none. The gallery and
// createPageForMedia apply the same tests for privacy and for a page path, so that the gallery
// does not link to a page left out. The pages share one buffer, so each is begun, filled and
// written before the next.
constexpr qsizetype sourcesPerProgressLine = 20;
constexpr qsizetype mediaPerProgressLine = 100;
// On Qt's scale from 0 to 100; both sizes of a picture are saved with it.
constexpr int jpegQuality = 50;
const QSize pictureSize(512, 512);
const QSize thumbnailSize(192, 192);

// The stored picture with its EXIF orientation applied; what the model decodes (a PDF page, a
// Photoshop file, an archived image) when the image readers cannot.
QImage orientedPicture(const MediaPicture *media)
{
    // QBuffer works on these bytes without a copy, so they must outlive it and stay unchanged
    // while the reader decodes.
    QByteArray bytes = media->pictureData();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // Off by default in QImageReader; without it, photos taken in portrait could lie on their
    // side.
    reader.setAutoTransform(true);
    if (QImage image = reader.read(); !image.isNull())
        return image;
    return media->picture();
}

// The picture fitted into the size (up or down; the whole picture for an empty size) on white,
// as JPEG into the file. Nothing stays on failure.
bool writeJpeg(const QImage &picture, const QSize &size, const QString &path)
{
    if (picture.isNull())
        return false;
    QSize fitted = picture.size();
    // A zero in either side means full size. Otherwise 4000 x 3000 in a 512 box gives 512 x 384. A
    // strip of 5000 x 4 gives 512 x 0.41, which rounds to height 0, so expandedTo lifts it to 1;
    // an image without height could not be written.
    if (size.width() != 0 && size.height() != 0)
        fitted = GraphicsUtilities::proportionallyScaleSize(QSizeF(picture.size()), QSizeF(size))
                     .toSize()
                     .expandedTo(QSize(1, 1))
                     .boundedTo(size);
    // JPEG has no transparency, and a new QImage holds undefined pixels. The white fill gives
    // see-through parts of the picture a defined background.
    QImage image(fitted, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), fitted), picture);
    // Painting must end before the writer reads the image.
    painter.end();
    QImageWriter writer(path, "jpeg");
    writer.setQuality(jpegQuality);
    if (writer.write(image))
        return true;
    QFile::remove(path);
    return false;
}

// Null for a family event, for another kind of object and for null itself, so callers can try this
// and familyOfEvent in turn.
const Person *ownerOfEvent(const ManagedObject *event)
{
    const auto *personEvent = dynamic_cast<const PersonEvent *>(event);
    return personEvent ? personEvent->person() : nullptr;
}

const Family *familyOfEvent(const ManagedObject *event)
{
    const auto *familyEvent = dynamic_cast<const FamilyEvent *>(event);
    return familyEvent ? familyEvent->family() : nullptr;
}

// "<br>" for every carriage return, then for every line feed, in escaped text.
QString withLineBreaks(const QString &text)
{
    // Escaping comes first, or the inserted tags would be escaped as well. The result is finished
    // markup, and callers append it as such, not as text.
    QString html = WebSiteExport::htmlText(text);
    html.replace(u'\r', u"<br>"_s);
    html.replace(u'\n', u"<br>"_s);
    return html;
}

} // namespace

// A personal event follows its person; a family event is withheld as soon as one of the two
// partners is. An event with neither owner is shown, and with the switch off nothing is withheld.
bool WebSiteExport::isEventWithheld(const ManagedObject *event) const
{
    if (!m_privacy.hidesLivingPersonDetails())
        return false;
    if (const Person *person = ownerOfEvent(event))
        return isPersonWithheld(person);
    if (const Family *family = familyOfEvent(event))
        return isPersonWithheld(family->man()) || isPersonWithheld(family->woman());
    return false;
}

bool WebSiteExport::isMediaWithheld(const BaseMedia *media) const
{
    if (!media || !m_privacy.hidesLivingPersonDetails())
        return false;
    // One withheld relation is enough: a group photo of five persons stays off the site if one of
    // them is withheld. The loop may therefore return true early but must see all relations before
    // it says false.
    for (const MediaRelation *relation : media->mediaContainerRelations()) {
        const MediaContainer *container = relation->mediaContainer();
        if (const auto *person = dynamic_cast<const Person *>(container); person && isPersonWithheld(person))
            return true;
        if (const auto *family = dynamic_cast<const Family *>(container);
            family && (isPersonWithheld(family->man()) || isPersonWithheld(family->woman())))
            return true;
        // The cast only tests the kind; isEventWithheld finds the owner itself, for personal and
        // family events alike.
        if (dynamic_cast<const Event *>(container) && isEventWithheld(container))
            return true;
        if (const auto *fact = dynamic_cast<const PersonFact *>(container);
            fact && isPersonWithheld(fact->person()))
            return true;
    }
    return false;
}

// Writes the name of the object, linked when it has a page, and nothing at all for null or a kind
// not listed. The flag sources decides whether a source counts: media pages pass true, source
// pages false.
void WebSiteExport::appendObjectLink(const ManagedObject *object, const QString &pathToRoot, bool sources)
{
    QString page;
    QString text;
    bool markup = false;
    if (const auto *person = dynamic_cast<const Person *>(object)) {
        page = pathToPageForPerson(person);
        // The name comes with its symbol as markup, so it is appended as it stands further down;
        // the texts of the other kinds go through appendTextToPageString.
        text = htmlPersonNameWithGenderSymbol(person, pathToRoot);
        markup = true;
    } else if (const auto *family = dynamic_cast<const Family *>(object)) {
        page = pathToPageForFamily(family);
        text = family->familyName();
    } else if (const auto *event = dynamic_cast<const Event *>(object)) {
        page = pathToPageForEvent(event);
        // The description of a withheld event names its type and owner only, not when or where.
        if (isEventWithheld(event)) {
            // isEventWithheld is true only when one of these two owners was found, so one of them
            // is set here and the text ends in a name.
            const Person *person = ownerOfEvent(event);
            const Family *family = familyOfEvent(event);
            text = typeStringForEvent(event) + u": "_s +
                   (person   ? person->fullName()
                    : family ? family->familyName()
                             : QString());
        } else {
            text = event->objectDescription();
        }
    } else if (const auto *source = dynamic_cast<const Source *>(object); source && sources) {
        page = pathToPageForSource(source);
        text = source->objectDescription();
    } else {
        return;
    }
    if (!page.isEmpty())
        appendToPageString(u"<a href=^"_s + pathToRoot + page + u"^>"_s, true, 3);
    if (markup)
        appendToPageString(text, true, 4, false);
    else
        appendTextToPageString(text, true, 4);
    if (!page.isEmpty())
        appendToPageString(u"</a>"_s, true, 3);
}

void WebSiteExport::appendSourcesOfObject(const ManagedObject *object, const QString &pathToRoot)
{
    const auto *container = dynamic_cast<const SourceContainer *>(object);
    if (!container)
        return;
    for (const ManagedObject *entry : container->sourceRelations()) {
        const auto *relation = dynamic_cast<const SourceRelation *>(entry);
        // A relation of another kind or without a source is skipped and leaves no empty line.
        const Source *source = relation ? relation->source() : nullptr;
        if (!source)
            continue;
        const QString page = pathToPageForSource(source);
        // Without a page the title stands alone. The closing tags below repeat the test on page,
        // so the anchor is closed exactly when it was opened.
        appendToPageString(page.isEmpty() ? u"<div style=^margin-bottom:10px;^>"_s
                                          : u"<div style=^margin-bottom:10px;^><a href=^"_s + pathToRoot +
                                                page + u"^>"_s,
                           true, 2);
        appendTextToPageString(source->title(), true, 3);
        appendToPageString(page.isEmpty() ? u"</div>"_s : u"</a></div>"_s, true, 2);
    }
}

void WebSiteExport::appendNotesForObject(const ManagedObject *object)
{
    const auto *container = dynamic_cast<const NoteContainer *>(object);
    if (!container)
        return;
    for (const Note *note : container->notes()) {
        const QString text = note->text();
        if (text.isEmpty())
            continue;
        appendToPageString(u"<div>"_s, true, 2);
        appendToPageString(withLineBreaks(text), true, 3, false);
        appendToPageString(u"</div>"_s, true, 2);
    }
}

void WebSiteExport::addMediaContainer(const ManagedObject *object, const QString &pathToRoot)
{
    const auto *container = dynamic_cast<const MediaContainer *>(object);
    // With media export switched off neither pictures nor web links appear, whatever the object
    // holds.
    if (!container || !m_description.value(exportMediaKey()).toInt())
        return;
    const QList<BaseMedia *> media = container->allMedia();
    // Pictures and links go in two passes over the same list, so the thumbnails stand together
    // above the links even if the model mixes them.
    for (const BaseMedia *medium : media) {
        if (!dynamic_cast<const MediaPicture *>(medium) || isMediaWithheld(medium))
            continue;
        // An empty path means that the picture has no page, and createPageForMedia makes none by
        // the same test.
        const QString page = pathToPageForMedia(medium);
        if (page.isEmpty())
            continue;
        appendToPageString(u"<a href=^"_s + pathToRoot + page + u"^>"_s, true, 10);
        appendToPageString(
            u"<img border=^0^ src=^"_s + pathToRoot + pathToThumbnailForMedia(medium) + u"^>"_s, true, 11);
        appendToPageString(u"</a>"_s, true, 10);
    }
    for (const BaseMedia *medium : media) {
        const auto *link = dynamic_cast<const MediaURL *>(medium);
        if (!link || link->url().isEmpty() || isMediaWithheld(medium))
            continue;
        const QString address = webAddress(link->url());
        QString title = link->title();
        // The label falls back step by step: own title, host name, whole address. The host is
        // empty when the text has no scheme, because QUrl then reads it as a path.
        if (title.isEmpty())
            title = QUrl(link->url().trimmed()).host();
        if (title.isEmpty())
            title = link->url();
        if (address.isEmpty()) {
            // Not a web address: shown, never followed.
            appendToPageString(u"<p>"_s, true, 2);
            appendTextToPageString(title, true, 3);
            appendToPageString(u"</p>"_s, true, 2);
            continue;
        }
        appendToPageString(u"<p><a href=^"_s + address + u"^ target=^_blank^>"_s, true, 2);
        appendTextToPageString(title, true, 3);
        appendToPageString(u"</a></p>"_s, true, 2);
    }
}

Result<void> WebSiteExport::createSourcesPage()
{
    newPageString();
    const QString title = localizedStringForKey(u"_WebSiteExport_SourcesListLinkTitle"_s);
    addHeaderWithTitleToPageString(title, QString());
    appendToPageString(u"<div class=^headlinediv^>"_s, true, 2);
    appendTextToPageString(title, true, 3);
    appendToPageString(u"</div>"_s, true, 2);
    appendToPageString(
        u"<table cellspacing=^0^ cellpadding=^5^ class=^formattedtable^ style=^margin-top:25px^>"_s, true, 2);
    appendToPageString(u"<tr>"_s, true, 3);
    // Two empty headings for the icon columns, so that title and date stand over the third and
    // fourth cell of each row.
    for (int i = 0; i < 2; ++i) {
        appendToPageString(u"<th width=^20px^ valign=^top^>"_s, true, 4);
        appendToPageString(u"</th>"_s, true, 4);
    }
    for (const char *key : {"_Source_Title", "_Common_Date"}) {
        appendToPageString(u"<th valign=^top^>"_s, true, 4);
        appendTextToPageString(localizedStringForKey(QString::fromLatin1(key)), true, 5);
        appendToPageString(u"</th>"_s, true, 4);
    }
    appendToPageString(u"</tr>"_s, true, 3);
    // A typed copy: other objects drop out, and sorting it leaves m_sourcesToExport in its own
    // order.
    QList<const Source *> sources;
    for (const ManagedObject *object : m_sourcesToExport)
        if (const auto *source = dynamic_cast<const Source *>(object))
            sources.append(source);
    ReportData::sortByDate(sources);
    // Read once, like the two icon tags below, because it is the same for every row. Without media
    // export the media icon is left out, while the note icon does not depend on it.
    const bool media = m_description.value(exportMediaKey()).toInt() != 0;
    const QString mediaMark = u"<img border=^0^ src=^"_s + pathForImage(u"HasMediaIcon.png"_s, QString()) +
                              u"^ align=^absmiddle^ alt=^^>"_s;
    const QString noteMark = u"<img border=^0^ src=^"_s + pathForImage(u"HasNoteIcon.png"_s, QString()) +
                             u"^ align=^absmiddle^ alt=^^>"_s;
    for (const Source *source : sources) {
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(u"<td>"_s, true, 4);
        if (media && source->hasMedia())
            appendToPageString(mediaMark, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"<td>"_s, true, 4);
        if (source->hasNote())
            appendToPageString(noteMark, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"<td>"_s, true, 4);
        appendToPageString(u"<a href=^"_s + pathToPageForSource(source) + u"^>"_s, true, 5);
        appendTextToPageString(source->title(), true, 6);
        appendToPageString(u"</a>"_s, true, 5);
        appendToPageString(u"</td>"_s, true, 4);
        textCell(*this, source->date());
        appendToPageString(u"</tr>"_s, true, 3);
    }
    appendToPageString(u"</table>"_s, true, 2);
    addFooterToPageString();
    return writePageStringToFile(u"sources.html"_s);
}

Result<void> WebSiteExport::createAllSourcePages()
{
    if (Result<void> made = makeSubfolder(u"sources"_s); !made)
        return made;
    const qsizetype count = m_sourcesToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        // An object that is no source becomes null here, which createPageForSource takes as done.
        // It still counts in the progress.
        if (Result<void> page = createPageForSource(dynamic_cast<const Source *>(m_sourcesToExport.at(i)));
            !page)
            return page;
        showProgressText("_WebSiteExport_ProgressText_Sources", i, count, sourcesPerProgressLine);
    }
    return success();
}

Result<void> WebSiteExport::createPageForSource(const Source *source)
{
    if (!source)
        return success();
    newPageString();
    addHeaderWithTitleToPageString(source->objectDescription(), subfolderRoot());
    appendToPageString(u"<h1>"_s, true, 1);
    appendTextToPageString(source->objectDescription(), true, 2);
    appendToPageString(u"</h1>"_s, true, 1);

    openSection(*this);
    appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 2);
    // The array fixes the order of the rows. Empty values are not skipped, so each source page
    // shows the same eight rows.
    const std::pair<const char *, QString> rows[] = {
        {"_Source_Title", source->title()},
        {"_Source_Abbreviation", source->abbreviation()},
        {"_Source_Agency", source->agency()},
        {"_Source_Author", source->author()},
        {"_Source_Place", source->place()},
        {"_Source_Publication", source->publication()},
        {"_Source_ReferenceNumber", source->referenceNumber()},
        {"_Source_ReferenceType", source->referenceType()},
    };
    bool first = true;
    for (const auto &[key, value] : rows) {
        appendToPageString(u"<tr>"_s, true, 3);
        // The width in the first row is enough, as it holds for the whole column of the table.
        appendToPageString(first ? u"<th style=^width:200px;^>"_s : u"<th>"_s, true, 4);
        appendTextToPageString(localizedStringForKey(QString::fromLatin1(key)), true, 5);
        appendToPageString(u"</th>"_s, true, 4);
        textCell(*this, value);
        appendToPageString(u"</tr>"_s, true, 3);
        first = false;
    }
    closeTable(*this);
    closeSection(*this);

    heading(*this, u"_WebSiteExport_ObjectsWithThisSource"_s);
    sectionUnlessEmpty(*this, [&] {
        for (const SourceRelation *relation : source->sourceRelations()) {
            appendToPageString(u"<div style=^margin-bottom:10px;^>"_s, true, 2);
            // Passing false leaves out sources, so only persons, families and events are named in
            // this list.
            appendObjectLink(relation->sourceContainer(), subfolderRoot(), false);
            appendToPageString(u"</div>"_s, true, 2);
        }
    });

    heading(*this, u"_WebSiteExport_TextHeadline"_s);
    sectionUnlessEmpty(*this, [&] {
        // Nothing is appended for an empty text, which lets sectionUnlessEmpty drop the section.
        if (!source->text().isEmpty())
            appendToPageString(withLineBreaks(source->text()), true, 2, false);
    });

    heading(*this, u"_WebSiteExport_MediaHeadline"_s);
    sectionUnlessEmpty(*this, [&] { addMediaContainer(source, subfolderRoot()); });
    heading(*this, u"_WebSiteExport_NoteHeadline"_s);
    sectionUnlessEmpty(*this, [&] { appendNotesForObject(source); });

    addFooterToPageString();
    return writePageStringToFile(pathToPageForSource(source));
}

Result<void> WebSiteExport::createAllMediaPages()
{
    if (!m_description.value(exportMediaKey()).toInt())
        return success();
    // createPageForMedia writes its JPEGs into this folder but makes only the media folder itself.
    if (Result<void> made = makeSubfolder(u"images"_s); !made)
        return made;
    const qsizetype count = m_mediasToExport.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (Result<void> page = createPageForMedia(m_mediasToExport.at(i)); !page)
            return page;
        showProgressText("_WebSiteExport_ProgressText_Medias", i, count, mediaPerProgressLine);
    }
    return success();
}

// Makes a single JPEG at a chosen path, apart from the media pages, and sees to the images folder
// itself. A failure is logged and returned as false, so the caller decides what it means.
bool WebSiteExport::generateImageForMediaPicture(const MediaPicture *media, const QSize &size,
                                                 const QString &relativePath)
{
    if (!media || !makeSubfolder(u"images"_s))
        return false;
    if (writeJpeg(orientedPicture(media), size, completePathForLocalWebSitePath(relativePath)))
        return true;
    qWarning().noquote() << u"Failed with image %1"_s.arg(media->objectDescription());
    return false;
}

Result<void> WebSiteExport::createPageForMedia(const BaseMedia *media)
{
    const auto *picture = dynamic_cast<const MediaPicture *>(media);
    // Other media, withheld pictures and pictures without a page path are passed over as success,
    // before the folder is made or the buffer touched.
    if (!picture || isMediaWithheld(media) || pathToPageForMedia(media).isEmpty())
        return success();
    if (Result<void> made = makeSubfolder(u"media"_s); !made)
        return made;
    newPageString();
    addHeaderWithTitleToPageString(media->objectDescription(), subfolderRoot());
    appendToPageString(u"<h1>"_s, true, 1);
    appendTextToPageString(media->objectDescription(), true, 2);
    appendToPageString(u"</h1>"_s, true, 1);

    // Decoded once for both sizes.
    const QImage decoded = orientedPicture(picture);
    bool written = true;
    // 512 x 512 for the page and 192 x 192 for the gallery. writeJpeg stands left of && so that it
    // runs in both rounds; the other way round, a failed large picture would skip the thumbnail.
    for (const auto &[size, path] : {std::pair{pictureSize, pathToImageForMedia(media)},
                                     std::pair{thumbnailSize, pathToThumbnailForMedia(media)}})
        written = writeJpeg(decoded, size, completePathForLocalWebSitePath(path)) && written;
    // A failed picture is only logged. The page is still written with its relations and notes,
    // unlike the saved charts, where a failed file ends the export.
    if (!written)
        qWarning().noquote() << u"Failed with image %1"_s.arg(media->objectDescription());
    openSection(*this);
    appendToPageString(u"<img src=^../"_s + pathToImageForMedia(media) + u"^>"_s, true, 2);
    closeSection(*this);

    heading(*this, u"_WebSiteExport_MediaRelationsHeadline"_s);
    openSection(*this);
    appendToPageString(u"<table class=^formattedtable^ cellpadding=^5^ cellspacing=^0^>"_s, true, 2);
    appendToPageString(u"<tr>"_s, true, 3);
    appendToPageString(u"<th>"_s, true, 4);
    // The label is escaped by itself and then joined with the tags, so the whole goes in as
    // finished markup.
    appendToPageString(u"<b>"_s + htmlText(localizedStringForKey(u"_Common_Description"_s)) + u"</b>"_s, true,
                       5, false);
    appendToPageString(u"</th>"_s, true, 4);
    appendToPageString(u"</tr>"_s, true, 3);
    for (const MediaRelation *relation : media->mediaContainerRelations()) {
        appendToPageString(u"<tr>"_s, true, 3);
        appendToPageString(u"<td style=^padding-right:10px;^>"_s, true, 4);
        // Passing true lets sources appear as well. A related object of a kind that
        // appendObjectLink does not list leaves its cell empty.
        appendObjectLink(relation->mediaContainer(), subfolderRoot(), true);
        appendToPageString(u"</td>"_s, true, 4);
        appendToPageString(u"</tr>"_s, true, 3);
    }
    closeTable(*this);
    closeSection(*this);

    heading(*this, u"_WebSiteExport_NoteHeadline"_s);
    sectionUnlessEmpty(*this, [&] { appendNotesForObject(media); });

    addFooterToPageString();
    return writePageStringToFile(pathToPageForMedia(media));
}
