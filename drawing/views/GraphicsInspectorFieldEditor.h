#pragma once
// The field editors of the inspector: each edits one property of the selected drawables, shows
// the first object's value and follows it while the editor exists, and writes every change to
// the first object and then to the others, through their write paths. Editors are found by the
// name "GraphicsInspectorFieldEditor" + the entry's editorClass in a registry the program can
// extend or override.

#include "drawing/objects/GraphicsBaseObject.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class GraphicsInspectorView;
class QLabel;

class GraphicsInspectorBaseFieldEditor : public QWidget {
    Q_OBJECT

public:
    // The editor of the property key of object (and the others); builds and binds its controls.
    GraphicsInspectorBaseFieldEditor(GraphicsObjectPtr object, std::vector<GraphicsObjectPtr> otherObjects,
                                     QString key, GraphicsInspectorView *inspector);
    ~GraphicsInspectorBaseFieldEditor() override;

    using Factory = std::function<GraphicsInspectorBaseFieldEditor *(
        GraphicsObjectPtr object, std::vector<GraphicsObjectPtr> otherObjects, QString key,
        GraphicsInspectorView *inspector)>;
    // Replaces an editor of the same name; the library registers its seven on first use.
    static void registerEditorClass(const QString &className, Factory factory);
    // Null when no editor has the name.
    static GraphicsInspectorBaseFieldEditor *create(const QString &className, GraphicsObjectPtr object,
                                                    std::vector<GraphicsObjectPtr> otherObjects, QString key,
                                                    GraphicsInspectorView *inspector);

    // How the colour editor asks for a colour (the colour dialog by default); tests put their
    // own in. An invalid answer changes nothing.
    using ColorChooser = std::function<QColor(const QColor &initial, QWidget *parent)>;
    static void setColorChooser(ColorChooser chooser);
    static QColor chooseColor(const QColor &initial, QWidget *parent);

    const QString &key() const { return m_key; }
    // Writes the value to the first object and then to every other one.
    void applyValue(const QVariant &value);
    InspectorEntry userInterfacePropertyForKey() const;
    // Stops following the first object.
    virtual void unbindControls();
    // The height the editor takes in the inspector's column.
    int editorHeight() const { return m_height; }

protected:
    // Builds the controls below an optional title; called once, after construction.
    virtual void buildControls() = 0;
    // Shows the first object's current value.
    virtual void valueChanged() {}
    void bindControls();
    // Adds the title label; answers its height (16).
    int addTitleForEditor(const QString &title, int titleLeftOffset = 0);
    // Places the control at the inspector's left margin below the title, height h.
    void placeControl(QWidget *control, int height);
    void resizeEvent(QResizeEvent *event) override;
    QVariant currentValue() const;

    GraphicsObjectPtr m_object;
    std::vector<GraphicsObjectPtr> m_otherObjects;
    QString m_key;
    GraphicsInspectorView *m_inspector;
    int m_height = 20;

private:
    friend class GraphicsInspectorView;
    void finishConstruction();

    QLabel *m_title = nullptr;
    QWidget *m_control = nullptr;
    int m_controlTop = 0;
    GraphicsBaseObject::Token m_observer = 0;
    bool m_ignoringEcho = false;

protected:
    // While set, the echo of the editor's own write is not shown again (text being typed).
    void setIgnoringEcho(bool ignoring) { m_ignoringEcho = ignoring; }
};
