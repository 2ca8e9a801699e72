#pragma once
// How the inspector edits one property of a drawable: the editor class and its settings. The
// vocabulary between the drawables and the inspector; entries compare equal when every field
// does, which is how the inspector finds the properties that all selected objects share.

#include <QString>
#include <QStringList>

#include <optional>

struct InspectorEntry {
    bool userEditableFromInspector = true;
    // "Slider", "Topic", "ColorPicker", "CheckBox", "PopUp", "TextView" or "NumberField".
    QString editorClass;
    QString title;       // Topic: the heading
    QString editorTitle; // the other editors: the label in front
    std::optional<int> order;
    double minValue = 0;
    double maxValue = 0;
    int numberOfTickMarks = 0;
    // Operations of the edited object sent when a slider drag starts and ends (see
    // GraphicsBaseObject::performSelector), empty for none.
    QString beginSelector;
    QString endSelector;
    QStringList options;   // PopUp: item titles; the value is the chosen index
    QString checkBoxTitle; // CheckBox: the text beside the box
    bool circular = false;

    bool operator==(const InspectorEntry &) const = default;

    // An editor entry labelled with the text of the key in the drawing library's string table.
    static InspectorEntry editor(const QString &editorClass, const QString &titleKey,
                                 std::optional<int> order = std::nullopt);
    // A section heading.
    static InspectorEntry topic(const QString &titleKey, int order);
    // The names of the entry keys this entry has (a field away from its default counts as a key);
    // the begin and end messages are left out.
    QStringList presentKeys() const;
};

// The text of a key in the drawing library's string table.
QString drawplaneString(const QString &key);
