/*
 * Helpers shared by the media editing code: choosing files, opening addresses and files in other
 * programs, writing files, carrying media links through drag and drop, and forming texts. The file
 * dialog and the opening of URLs each pass through a replaceable function; once one is set, it is
 * called instead of the Qt dialog or desktop service. Dragged links travel as a list of object
 * ids, written by one function and looked up again in a context by its counterpart.
 */
#include "editing/media/MediaEditing.h"

#include "editing/EditingAlert.h"

#include "model/ContextOperations.h"
#include "model/MediaRelation.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/PropertyList.h"
#include "platform/store/ObjectContext.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QImageReader>
#include <QMimeData>
#include <QSaveFile>
#include <QVariantList>

namespace {

// Empty until setFileChooser() fills it, and an empty one means the real dialog. As a local static
// it is made at first use, so it does not depend on the order in which other statics are set up.
MediaEditing::FileChooser &fileChooser()
{
    static MediaEditing::FileChooser instance;
    return instance;
}

MediaEditing::UrlOpener &urlOpener()
{
    static MediaEditing::UrlOpener instance;
    return instance;
}

// The suffixes png and jpg give "*.png *.jpg"; no suffixes give an empty text, which nameFilters()
// takes as no filter.
QString nameFilter(const QStringList &suffixes)
{
    if (suffixes.isEmpty())
        return {};
    QStringList patterns;
    for (const QString &suffix : suffixes)
        patterns.append(QStringLiteral("*.") + suffix);
    return patterns.join(u' ');
}

} // namespace

// The media table is asked first. Getting the key itself back counts as not found, and the lookup
// is repeated in the default table.
QString MediaEditing::string(const char *key)
{
    const QString name = QString::fromLatin1(key);
    const QString text = localizedString(name, QStringLiteral("MediaStrings"));
    return text == name ? localizedString(name) : text;
}

// Without alsoAnyFile the result is the bare pattern. With it there are two entries, the labelled
// pattern first, so that the dialog opens on it and any file is the second choice.
QStringList MediaEditing::nameFilters(const FileRequest &request)
{
    const QString filter = nameFilter(request.suffixes);
    if (filter.isEmpty())
        return {};
    if (!request.alsoAnyFile)
        return {filter};
    return {string("_MediaEditing_PictureFilesFilter") + QStringLiteral(" (") + filter + u')',
            string("_MediaEditing_AllFilesFilter") + QStringLiteral(" (*)")};
}

QStringList MediaEditing::pictureSuffixes()
{
    QStringList suffixes;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        suffixes.append(QString::fromLatin1(format).toLower());
    // Added by hand because Qt lists it only where an image plugin reads it; removing duplicates
    // afterwards covers that case.
    suffixes.append(QStringLiteral("pdf"));
    suffixes.removeDuplicates();
    return suffixes;
}

void MediaEditing::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// An empty list means that the user cancelled. For saving, a name that does not exist yet is
// accepted, the first suffix is added to a name typed without one, and request.multiple has no
// effect.
QStringList MediaEditing::chooseFiles(QWidget *window, const FileRequest &request)
{
    if (fileChooser())
        return fileChooser()(request);
    QFileDialog dialog(window);
    dialog.setWindowModality(Qt::WindowModal);
    if (request.kind == FileRequest::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.suffixes.isEmpty())
            dialog.setDefaultSuffix(request.suffixes.front());
    } else {
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    const QStringList filters = nameFilters(request);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void MediaEditing::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

std::optional<QUrl> MediaEditing::browsableAddress(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // A scheme is letters, digits, "+", "-", "." before the first ":" that starts with a letter; a
    // host with a port ("example.org:8080") is no scheme because it goes on with digits only.
    QString candidate = text;
    const qsizetype colon = text.indexOf(u':');
    bool hasScheme = false;
    // A colon in first place leaves no scheme, and front() must not be called on an empty text.
    if (colon > 0) {
        const QString scheme = text.left(colon);
        bool schemeChars = scheme.front().isLetter();
        for (QChar c : scheme)
            schemeChars = schemeChars && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        const QString rest = text.mid(colon + 1);
        bool portOnly = !rest.isEmpty();
        for (QChar c : rest.section(u'/', 0, 0))
            portOnly = portOnly && c.isDigit();
        hasScheme = schemeChars && !(portOnly && scheme.contains(u'.'));
    }
    if (!hasScheme)
        candidate = QStringLiteral("http://") + text;
    // Strict parsing refuses characters such as spaces, which tolerant parsing would quietly
    // encode.
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

// False means either that the address was refused, in which case nothing is opened, or that the
// opener reported failure.
bool MediaEditing::openInBrowser(const QString &typed)
{
    const std::optional<QUrl> url = browsableAddress(typed);
    if (!url)
        return false;
    if (urlOpener())
        return urlOpener()(*url);
    return QDesktopServices::openUrl(*url);
}

// A file URL would fail the scheme test of browsableAddress(), so the path goes straight to the
// opener.
bool MediaEditing::openFile(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    if (urlOpener())
        return urlOpener()(url);
    return QDesktopServices::openUrl(url);
}

// Keeps ASCII letters and digits in lower case, at most 8 of them: ".JPG" gives "jpg". Dropped
// characters do not count towards the 8. If nothing is left the hint is "bin", so the result is
// never empty.
QString MediaEditing::formatHint(const QString &suffix)
{
    QString hint;
    for (QChar c : suffix) {
        if (hint.size() == 8)
            break;
        if (c.unicode() < 128 && c.isLetterOrNumber())
            hint.append(c.toLower());
    }
    return hint.isEmpty() ? QStringLiteral("bin") : hint;
}

// QSaveFile writes to a temporary file and replaces the target only at commit(), so after a
// failure an existing file keeps its old content.
Result<void> MediaEditing::writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error{path + QStringLiteral(": ") + file.errorString()};
    if (file.write(bytes) != bytes.size()) {
        // Read before cancelWriting(), which puts its own message in place of the cause.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Error{path + QStringLiteral(": ") + reason};
    }
    if (!file.commit())
        return Error{path + QStringLiteral(": ") + file.errorString()};
    return {};
}

// Null entries are skipped and the order is kept. The caller owns the returned object.
QMimeData *MediaEditing::mimeDataForRelations(ObjectContext &context, const QList<MediaRelation *> &relations)
{
    QVariantList strings;
    for (MediaRelation *relation : relations) {
        if (relation)
            strings.append(ContextOperations::idForObject(context, relation));
    }
    auto *data = new QMimeData;
    data->setData(relationURIsType(), PropertyList::toData(strings, PropertyList::Format::Xml));
    return data;
}

// An element that is not a string shows foreign data and empties the whole result. An id that
// leads to no link, or to a deleted one, is only left out, so fewer links may come back than were
// dragged.
QList<MediaRelation *> MediaEditing::relationsFromMimeData(ObjectContext &context, const QMimeData *data)
{
    if (!data || !data->hasFormat(relationURIsType()))
        return {};
    const Result<QVariant> value = PropertyList::fromData(data->data(relationURIsType()));
    if (!value || value->userType() != QMetaType::QVariantList)
        return {};
    QList<MediaRelation *> relations;
    for (const QVariant &element : value->toList()) {
        if (element.userType() != QMetaType::QString)
            return {};
        auto *relation =
            dynamic_cast<MediaRelation *>(ContextOperations::objectForID(context, element.toString()));
        if (relation && !relation->isDeleted())
            relations.append(relation);
    }
    return relations;
}

// Web addresses among the dropped URLs are passed over; the local paths keep their order.
QStringList MediaEditing::droppedFilePaths(const QMimeData *data)
{
    QStringList paths;
    if (!data)
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// 125,000 ms gives "02:05". There is no hour field, so 3,725,000 ms gives "62:05". Fractions of a
// second are cut off, and negative times show as "00:00".
QString MediaEditing::timeText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds > 0 ? milliseconds / 1000 : 0;
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

// All reasons go into a single alert, one to a line, so that dropping many files does not bring up
// a row of dialogs.
void MediaEditing::tellRefusedFiles(QWidget *window, const QStringList &reasons)
{
    if (reasons.isEmpty())
        return;
    EditingAlert::Request alert;
    alert.message = string("_SharedSubViews_Media_FilesRefusedMessage");
    alert.informative = reasons.join(u'\n');
    alert.buttons = {string("_Common_OKButton")};
    EditingAlert::run(window, alert);
}
