#pragma once
// A lit mesh scene for trying the engine and its models: the sandbox program, the picture tests and
// the benchmarks draw it. One directional light (from the upper right front unless told), fixed to
// the camera, and the objects' colours as their material.

#include "gl/engine/GLEngineTypes.h"
#include "gl/engine/views/GLEngineMeshObject.h"
#include "gl/engine/views/GLEngineMeshView.h"

#include <QString>

#include <memory>

class SandboxView : public GLEngineMeshView {
    Q_OBJECT
public:
    explicit SandboxView(QWidget *parent = nullptr);

    // Towards the light, in eye coordinates (x right, y up, z towards the viewer).
    void setLightDirection(GLEngineVertex direction) { m_lightDirection = direction; }
    void setupLighting() override;
    // The Escape hint while full screen.
    void draw2DOverlay() override;

    // The camera on its targets at once.
    void settleCamera() { handle(1.0f); }
    // Lets a test place the camera freely.
    void setDistanceBounds(float minimum, float maximum)
    {
        m_minTargetDistance = minimum;
        m_maxTargetDistance = maximum;
    }

    // The shared mesh data of one of our models, read from the resources once per view.
    std::shared_ptr<GLEngineMeshData> model(const QString &name);
    // An object showing the model, its box computed, added to the scene.
    std::shared_ptr<GLEngineMeshObject> addModel(const QString &name, GLEngineVertex position,
                                                 GLEngineColor color, float scale = 1.0f);

private:
    GLEngineVertex m_lightDirection{1.0f, 1.0f, 1.0f};
};

// An object that turns about the y axis, for the sandbox program.
class SpinningObject final : public GLEngineMeshObject {
public:
    using GLEngineMeshObject::GLEngineMeshObject;
    void handle(float seconds) override;
};
