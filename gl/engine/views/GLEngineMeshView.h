#pragma once
// The engine's 3D scene view: objects drawn in order, mesh data shared by name, and a camera that
// eases on every tick towards a target focus (the focused object's position, else the origin),
// rotation and distance, never past them. Each frame draws a vertical background gradient, sets a
// 60° perspective and the camera, culls the objects by their boxes against the view frustum and
// calls the hooks for subclasses: a 3D underlay, a 3D overlay and a 2D overlay in a top-down pixel
// projection. Into an off-screen image only the scene is drawn (no background, no overlays).

#include "gl/engine/GLEngineTypes.h"
#include "gl/engine/views/GLEngineView.h"

#include <QColor>

#include <memory>
#include <vector>

class GLEngineMeshData;
class GLEngineMeshObject;

class GLEngineMeshView : public GLEngineView {
    Q_OBJECT
public:
    explicit GLEngineMeshView(QWidget *parent = nullptr, const QSurfaceFormat &format = pixelFormat());
    ~GLEngineMeshView() override;

    void calculateFrustum();
    // false when the box lies wholly behind one of the six planes (touching from behind is outside).
    bool checkCubeInFrustum(const GLEngineCube *cube) const;
    // The six planes (right, left, bottom, top, far, near; normalised, facing inwards) of the
    // current projection and model-view matrices, and the test of a box against such planes.
    using FrustumPlanes = float[6][4];
    static void currentFrustumPlanes(FrustumPlanes &planes);
    static bool isCubeInPlanes(const GLEngineCube *cube, const FrustumPlanes &planes);

    void focusOnMeshObject(std::shared_ptr<GLEngineMeshObject> object);
    const std::shared_ptr<GLEngineMeshObject> &focusedObject() const { return m_focusedObject; }
    GLEngineVertex targetRotation() const { return m_targetRotation; }
    void setTargetRotation(GLEngineVertex rotation) { m_targetRotation = rotation; }
    float targetDistance() const { return m_targetDistance; }
    // Clamped to minTargetDistance..maxTargetDistance.
    void setTargetDistance(float distance);

    GLEngineVertex currentFocusedPoint() const { return m_currentFocusedPoint; }
    GLEngineVertex currentRotation() const { return m_currentRotation; }
    float currentDistance() const { return m_currentDistance; }

    void addMeshObject(std::shared_ptr<GLEngineMeshObject> object);
    void removeMeshObject(const std::shared_ptr<GLEngineMeshObject> &object);
    const std::vector<std::shared_ptr<GLEngineMeshObject>> &meshObjects() const { return m_meshObjects; }
    void addSharedMeshData(std::shared_ptr<GLEngineMeshData> meshData);
    std::shared_ptr<GLEngineMeshData> meshDataForName(const QString &name) const;
    void removeAllSharedMeshData() { m_sharedMeshDataObjects.clear(); }
    const std::vector<std::shared_ptr<GLEngineMeshData>> &sharedMeshData() const
    {
        return m_sharedMeshDataObjects;
    }

    // Hooks with their defaults.
    virtual void setupLighting() {} // no lighting
    void handle(float seconds) override;
    virtual QColor backgroundStartColor() const; // the title-bar colour × 0.1, at the top
    virtual QColor backgroundEndColor() const;   // × 0.5, at the bottom
    void drawBackground();
    // The visible objects inside the frustum, in order, with blending.
    virtual void drawMeshObjects();
    virtual void draw2DOverlay() {}
    virtual void draw3DOverlay() {}
    virtual void draw3DUnderlay() {}
    virtual float perspectiveFarDistance() const { return 400.0f; }
    void setupPerspective();
    void draw() override;

protected:
    std::vector<std::shared_ptr<GLEngineMeshObject>> m_meshObjects;
    float m_minTargetDistance = 3.0f;
    float m_maxTargetDistance = 100.0f;
    float m_animationSpeed = 1.0f;

private:
    void setupOverlayProjection();

    std::vector<std::shared_ptr<GLEngineMeshData>> m_sharedMeshDataObjects;
    GLEngineVertex m_currentFocusedPoint;
    GLEngineVertex m_targetFocusedPoint;
    std::shared_ptr<GLEngineMeshObject> m_focusedObject;
    GLEngineVertex m_currentRotation;
    GLEngineVertex m_targetRotation{35.0f, -45.0f, 0.0f};
    float m_currentDistance = 500.0f;
    float m_targetDistance = 20.0f;
    FrustumPlanes m_frustum = {};
};
