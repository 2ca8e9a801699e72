#pragma once
// An object of a mesh scene: meshes drawn under its position, rotation (x, then y, then z) and
// scale in one colour, and the box in scene coordinates by which the view culls and picks it. The
// owner recomputes that box (invalidateTranslatedBoundingBox) after it moved or changed the object.

#include "gl/engine/GLEngineTypes.h"

#include <memory>
#include <vector>

class GLEngineMesh;
class GLEngineMeshView;

class GLEngineMeshObject {
public:
    explicit GLEngineMeshObject(GLEngineMeshView *view);
    virtual ~GLEngineMeshObject();
    GLEngineMeshObject(const GLEngineMeshObject &) = delete;
    GLEngineMeshObject &operator=(const GLEngineMeshObject &) = delete;

    GLEngineCube *translatedBoundingBox() { return &m_translatedBoundingBox; }
    // The union of the meshes' boxes and the object's origin, scaled, turned (two corners only, so
    // exact for quarter turns), ordered and moved to the position.
    void invalidateTranslatedBoundingBox();

    void setColorForMeshsWithUnassignedColors(GLEngineColor color)
    {
        m_colorForMeshsWithUnassignedColors = color;
    }
    const GLEngineColor *colorForMeshsWithUnassignedColors() const
    {
        return &m_colorForMeshsWithUnassignedColors;
    }

    // Hook: advances the object by the elapsed seconds; every tick, visible or not.
    virtual void handle(float seconds);
    void addMesh(std::unique_ptr<GLEngineMesh> mesh);
    const std::vector<std::unique_ptr<GLEngineMesh>> &meshs() const { return m_meshs; }
    virtual void draw();

    void setVisible(bool visible) { m_visible = visible; }
    bool visible() const { return m_visible; }
    GLEngineMeshView *view() const { return m_view; }
    // Stores the position only: the box follows at invalidateTranslatedBoundingBox.
    void setPosition(GLEngineVertex position) { m_position = position; }
    GLEngineVertex position() const { return m_position; }
    void setRotation(GLEngineVertex rotation) { m_rotation = rotation; }
    GLEngineVertex rotation() const { return m_rotation; }
    void setScale(GLEngineVertex scale) { m_scale = scale; }
    GLEngineVertex scale() const { return m_scale; }

private:
    GLEngineMeshView *m_view;
    bool m_visible = true;
    GLEngineVertex m_position;
    GLEngineVertex m_rotation;
    GLEngineVertex m_scale{1.0f, 1.0f, 1.0f};
    GLEngineCube m_boundingBox; // kept at zero
    GLEngineCube m_translatedBoundingBox;
    std::vector<std::unique_ptr<GLEngineMesh>> m_meshs;
    GLEngineColor m_colorForMeshsWithUnassignedColors{1.0f, 1.0f, 1.0f, 1.0f};
};
