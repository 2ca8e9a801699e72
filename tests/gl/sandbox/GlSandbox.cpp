// The sandbox: our seven models side by side, lit and turning, in a GL view. Not part of the
// program. "--screenshot <file>" writes one frame (after the camera has flown in) and quits.

#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineModels.h"
#include "gl/engine/views/GlViews.h"
#include "tests/gl/sandbox/SandboxScene.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    registerGlViews();
    QApplication application(argc, argv);
    SandboxView view;
    view.setTargetRotation({15.0f, 0.0f, 0.0f});
    view.setTargetDistance(5.0f);
    const QStringList names = GLEngineModels::names();
    const GLEngineColor colours[] = {{0.9f, 0.6f, 0.2f, 1.0f},  {0.3f, 0.6f, 0.9f, 1.0f},
                                     {0.3f, 0.5f, 1.0f, 1.0f},  {1.0f, 0.4f, 0.6f, 1.0f},
                                     {1.0f, 0.85f, 0.3f, 1.0f}, {0.3f, 0.5f, 1.0f, 1.0f},
                                     {1.0f, 0.4f, 0.6f, 1.0f}};
    for (int i = 0; i < names.size(); ++i) {
        auto object = std::make_shared<SpinningObject>(&view);
        object->addMesh(std::make_unique<GLEngineMesh>(view.model(names[i])));
        object->setPosition({(float(i) - 3.0f) * 1.3f, 0.0f, 0.0f});
        object->setColorForMeshsWithUnassignedColors(colours[i]);
        object->invalidateTranslatedBoundingBox();
        view.addMeshObject(object);
    }
    view.resize(1000, 360);
    view.setWindowTitle(QStringLiteral("GL engine sandbox"));
    view.show();

    const QStringList arguments = QApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at > 0 && at + 1 < arguments.size()) {
        const QString path = arguments.at(at + 1);
        QTimer::singleShot(0, &view, [&view, path] {
            view.settleCamera();
            view.handle(0.5f); // a part turn of every model
            QApplication::exit(view.grabFramebuffer().save(path) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
