#pragma once
// The inspector column: for the drawables a canvas view has selected, one field editor per
// property that every selected object describes alike, in the order of the first object's
// inspector entries; every edit goes to all of them. With nothing to edit it shows a text saying
// so. It sizes its height to its editors and tells of every rebuild (frameChanged).

#include "drawing/objects/GraphicsBaseObject.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <vector>

class GraphicsInspectorBaseFieldEditor;
class QLabel;
class SelectionController;

class GraphicsInspectorView : public QWidget {
    Q_OBJECT

public:
    explicit GraphicsInspectorView(QWidget *parent = nullptr);
    ~GraphicsInspectorView() override;

    // Follows the controller's content (not owned).
    void setSelectionArrayController(SelectionController *controller);
    void updateFieldEditors();
    const std::vector<GraphicsInspectorBaseFieldEditor *> &fieldEditors() const { return m_fieldEditors; }

    QColor textColor() const { return m_textColor; }
    // An invalid colour is ignored.
    void setTextColor(const QColor &colour);
    void setLeftRightMarginForNonTopicFieldEditors(int margin) { m_leftRightMargin = margin; }
    void setTopBottomMarginForNonTopicFieldEditors(int margin) { m_topBottomMargin = margin; }
    int leftMarginForMainControls() const { return 20; }
    QLabel *noObjectSelectedText() const { return m_noObjectSelectedText; }

    // Whether every other object's entry for the key matches the first object's entry: each of
    // its keys (apart from the begin and end messages) is also one of the first entry's.
    static bool shouldShowFieldEditorForProperty(const QString &key, const InspectorEntries &firstEntries,
                                                 const std::vector<InspectorEntries> &otherEntries);

Q_SIGNALS:
    void frameChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<SelectionController> m_controller;
    std::vector<GraphicsInspectorBaseFieldEditor *> m_fieldEditors;
    QLabel *m_noObjectSelectedText = nullptr;
    QColor m_textColor = Qt::black;
    int m_leftRightMargin = 10;
    int m_topBottomMargin = 5;
};
