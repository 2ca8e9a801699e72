// The downloadable copy of the tree: a GEDCOM file with its media, zipped into "GedcomFile.zip".

#include "gedcom/writer/GedcomExporter.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/StringFormat.h"
#include "publishing/website/WebSiteExport.h"
#include "publishing/website/ZipWriter.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

Result<void> WebSiteExport::exportGedcomFile()
{
    // A scratch folder of this run alone, inside the program's private temporary folder: nobody
    // else can place files or links in it, and removing it touches nothing of anyone else's.
    Result<QString> privateFolder = Folders::privateTemporaryFolder();
    if (!privateFolder)
        return Error{privateFolder.error()};
    QTemporaryDir scratch(QDir(*privateFolder).filePath(u"GedcomFile-XXXXXX"_s));
    if (!scratch.isValid())
        return Error{formatString(localizedString(u"_WebSiteExport_FolderNotCreated"_s), *privateFolder)};
    GedcomExportOptions options;
    options.hideLivingPersonDetails = m_description.value(hideLivingPersonDetailsKey()).toInt() != 0;
    options.useAllSources = true;
    if (Result<void> written =
            GedcomExporter::exportDocument(m_context, scratch.filePath(u"Tree.ged"_s), options);
        !written)
        return written;
    return ZipWriter::zipFolderContents(scratch.path(), completePathForLocalWebSitePath(u"GedcomFile.zip"_s));
}
