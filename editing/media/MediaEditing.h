#pragma once
// What the media box, the add-media controller and the media editors share: their texts, the file
// choosers and the browser opener (seams that tests answer), the rule that turns a typed web address
// into one that may be shown, the file-name hint made from a stored suffix, the atomic writing of a
// saved copy, and the "mediaRelationURIs" drag data of the media list.

#include "app/ui/ColumnDescription.h"
#include "platform/foundation/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class MediaRelation;
class ObjectContext;
class QMimeData;
class QWidget;

namespace MediaEditing {

// The text of a key of the media string table, else of the main table.
QString string(const char *key);

// A column of the media lists: its marker image centred, under a header image at its own size.
constexpr ColumnDescription markerColumn(const char *identifier, const char *keyPath, const char *headerImage)
{
    return {.identifier = identifier,
            .keyPath = keyPath,
            .headerImage = headerImage,
            .alignment = Qt::AlignCenter,
            .headerImageSize = 0};
}
// Whether the link shows a region of the medium, in both media lists.
inline constexpr ColumnDescription assignmentColumn =
    markerColumn("assignment", "hasMediaRelationAssignmentIcon", "HasMediaRelationAssignmentTableHeader.png");

// A file chooser request: to open (one or several files, optionally only of some suffixes) or to
// save (one suffix).
struct FileRequest {
    enum Kind { Open, Save };
    Kind kind = Open;
    bool multiple = false;
    QStringList suffixes;     // empty: any file
    bool alsoAnyFile = false; // the suffixes first, any file as a second choice
};
// The filters the file dialog offers for a request, the first one chosen: the suffixes, then any
// file when the request allows it. Empty for any file alone.
QStringList nameFilters(const FileRequest &request);
// The suffixes of the files a picture can be made of: the image formats the program reads, and PDF.
QStringList pictureSuffixes();
// Answers the chosen paths in the order chosen; empty when cancelled.
using FileChooser = std::function<QStringList(const FileRequest &request)>;
// An empty chooser puts the desktop's file dialogs back.
void setFileChooser(FileChooser chooser);
QStringList chooseFiles(QWidget *window, const FileRequest &request);

// What opens an address in the user's browser (QDesktopServices unless set).
using UrlOpener = std::function<bool(const QUrl &url)>;
void setUrlOpener(UrlOpener opener);

// The address a typed web link stands for: an http or https address (the scheme in any case) as it
// is, text without any scheme with "http://" in front; nullopt for no text, another scheme
// (file:, javascript:, data: …) or text that forms no address.
std::optional<QUrl> browsableAddress(const QString &typed);
// Opens the typed address in the browser; nothing (false) when it is not browsable.
bool openInBrowser(const QString &typed);
// Opens a local file with the desktop's program for it (through the same opener).
bool openFile(const QString &path);

// A stored suffix reduced to a harmless format hint: letters and digits only, at most 8 of them,
// lower case; "bin" when nothing is left.
QString formatHint(const QString &suffix);

// Writes the bytes to the file at once or not at all (a temporary file renamed into place); the
// error names the path and the reason.
Result<void> writeFileAtomically(const QString &path, const QByteArray &bytes);

// The drag data of relations: a property list array of their object-ID URI strings.
inline const QString &relationURIsType()
{
    static const QString name = QStringLiteral("mediaRelationURIs");
    return name;
}
QMimeData *mimeDataForRelations(ObjectContext &context, const QList<MediaRelation *> &relations);
// The relations the data names that live in the context, in the data's order; strings of another
// document, deleted objects, other entities and anything that is no array of strings are dropped.
QList<MediaRelation *> relationsFromMimeData(ObjectContext &context, const QMimeData *data);

// The local files of a file drop, in the drop's order; only file URLs count.
QStringList droppedFilePaths(const QMimeData *data);

// Tells the user which files were not added as media and why (one reason a line); nothing for none.
void tellRefusedFiles(QWidget *window, const QStringList &reasons);

// Minutes and seconds of a time in milliseconds: "%02d:%02d", the minutes not limited (100:05).
QString timeText(qint64 milliseconds);

} // namespace MediaEditing
