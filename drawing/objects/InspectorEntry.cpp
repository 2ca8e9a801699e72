/*
 * Builds entries for the inspector and names the keys an entry holds; both factories pass their
 * title key through drawplaneString, so callers give keys, not the text shown.
 */
#include "drawing/objects/InspectorEntry.h"

#include "platform/foundation/LocalizedString.h"

using namespace Qt::StringLiterals;

QString drawplaneString(const QString &key)
{
    return localizedString(key, u"Drawplane"_s);
}

InspectorEntry InspectorEntry::editor(const QString &editorClass, const QString &titleKey,
                                      std::optional<int> order)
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

// Comparing with a default-constructed entry keeps these tests in step with the defaults in the
// struct. An order counts once it is set, even to 0, while a minValue set to 0 equals its default
// and is not listed.
QStringList InspectorEntry::presentKeys() const
{
    QStringList keys{u"userEditableFromInspector"_s};
    const InspectorEntry blank;
    if (editorClass != blank.editorClass)
        keys << u"editorClass"_s;
    if (title != blank.title)
        keys << u"title"_s;
    if (editorTitle != blank.editorTitle)
        keys << u"editorTitle"_s;
    if (order)
        keys << u"order"_s;
    if (minValue != blank.minValue)
        keys << u"minValue"_s;
    if (maxValue != blank.maxValue)
        keys << u"maxValue"_s;
    if (numberOfTickMarks != blank.numberOfTickMarks)
        keys << u"numberOfTickMarks"_s;
    if (!options.isEmpty())
        keys << u"options"_s;
    if (checkBoxTitle != blank.checkBoxTitle)
        keys << u"checkBoxTitle"_s;
    if (circular)
        keys << u"circular"_s;
    return keys;
}
