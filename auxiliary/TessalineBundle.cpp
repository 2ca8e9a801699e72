#include "auxiliary/TessalineBundle.h"

#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/Resources.h"

#include <QFileInfo>

namespace TessalineBundle {

QString frameworkBundle()
{
    const QString base = Resources::resourceDirectory();
    for (const QString &folder : {QStringLiteral("Tessaline"), QStringLiteral("Tessaline GC")}) {
        if (QFileInfo(base + u'/' + folder).isDir())
            return folder;
    }
    return {};
}

QString localizedString(const QString &key)
{
    const QString folder = frameworkBundle();
    if (folder.isEmpty())
        return key;
    return ::localizedString(key, QStringLiteral("Localizable"), folder);
}

} // namespace TessalineBundle
