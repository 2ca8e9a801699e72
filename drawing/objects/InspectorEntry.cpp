#include "drawing/objects/InspectorEntry.h"

#include "platform/foundation/LocalizedString.h"

using namespace Qt::StringLiterals;

QString drawplaneString(const QString &key)
{
    return localizedString(key, u"Drawplane"_s);
}

InspectorEntry InspectorEntry::editor(const QString &editorClass, const QString &titleKey, std::optional<int> order)
{
    InspectorEntry entry;
    entry.editorClass = editorClass;
    entry.editorTitle = drawplaneString(titleKey);
    entry.order = order;
    return entry;
}

InspectorEntry InspectorEntry::topic(const QString &titleKey, int order)
{
    InspectorEntry entry;
    entry.editorClass = u"Topic"_s;
    entry.title = drawplaneString(titleKey);
    entry.order = order;
    return entry;
}
