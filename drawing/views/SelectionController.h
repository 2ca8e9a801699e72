#pragma once
// Hands a canvas view's selection to whoever shows it (the inspector): its content is the
// selected drawables in the order of selection, empty for none; contentChanged tells of every
// change.

#include "drawing/objects/GraphicsBaseObject.h"

#include <QObject>

#include <vector>

class SelectionController final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::vector<GraphicsObjectPtr> &content() const { return m_content; }
    void setContent(std::vector<GraphicsObjectPtr> content)
    {
        m_content = std::move(content);
        Q_EMIT contentChanged();
    }

Q_SIGNALS:
    void contentChanged();

private:
    std::vector<GraphicsObjectPtr> m_content;
};
