// The sandbox: our seven models side by side, lit and turning, in a GL view; or, with
// "--tree <file.ged>", that GEDCOM file as the 3D family tree under the simple test placement, the
// hovered person named in the overlay. Not part of the program. "--screenshot <file>" writes one
// frame (after the camera has flown in) and quits. The tree mode keeps its settings and document in
// a temporary folder.

#include "app/main/Registration.h"
#include "app/shell/MyDocument.h"
#include "app/shell/MyDocumentController.h"
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineModels.h"
#include "gl/engine/views/GlViews.h"
#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "tests/gl/TreeTestScene.h"
#include "tests/gl/sandbox/SandboxScene.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

std::unique_ptr<GLEngineMeshView> modelsView()
{
    auto view = std::make_unique<SandboxView>();
    view->setTargetRotation({15.0f, 0.0f, 0.0f});
    view->setTargetDistance(5.0f);
    const QStringList names = GLEngineModels::names();
    const GLEngineColor colours[] = {{0.9f, 0.6f, 0.2f, 1.0f},  {0.3f, 0.6f, 0.9f, 1.0f},
                                     {0.3f, 0.5f, 1.0f, 1.0f},  {1.0f, 0.4f, 0.6f, 1.0f},
                                     {1.0f, 0.85f, 0.3f, 1.0f}, {0.3f, 0.5f, 1.0f, 1.0f},
                                     {1.0f, 0.4f, 0.6f, 1.0f}};
    for (int i = 0; i < names.size(); ++i) {
        auto object = std::make_shared<SpinningObject>(view.get());
        object->addMesh(std::make_unique<GLEngineMesh>(view->model(names[i])));
        object->setPosition({(float(i) - 3.0f) * 1.3f, 0.0f, 0.0f});
        object->setColorForMeshsWithUnassignedColors(colours[i]);
        object->invalidateTranslatedBoundingBox();
        view->addMeshObject(object);
    }
    view->resize(1000, 360);
    view->setWindowTitle(QStringLiteral("GL engine sandbox"));
    return view;
}

} // namespace

int main(int argc, char **argv)
{
    registerGlViews();
    // The tree mode's settings go to a folder of its own, not the user's.
    QTemporaryDir folder;
    bool tree = false;
    for (int i = 1; i + 1 < argc; ++i)
        tree = tree || QByteArray(argv[i]) == "--tree";
    if (tree) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + QStringLiteral("/config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path() + QStringLiteral("/data")));
    }
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();

    std::unique_ptr<GLEngineMeshView> view;
    std::unique_ptr<MyDocumentController> controller;
    TreeTestHost host;
    if (tree) {
        // The file imported as the program imports it, into a document of the temporary folder.
        Registration::registerSubsystems();
        controller = std::make_unique<MyDocumentController>();
        controller->setHistoryDatabaseFolder(folder.filePath(QStringLiteral("support")));
        controller->setConversionSettleDelay(0);
        controller->setAlertHandler([](const MyDocumentController::AlertRequest &) { return 0; });
        const QString store = folder.filePath(QStringLiteral("Sandbox.arbsql"));
        controller->setFileChooser([store](const MyDocumentController::FileRequest &) { return store; });
        controller->setImportWarningsPresenter([](const auto &) { return false; });
        controller->importGedcomFileAtPath(arguments.at(arguments.indexOf(QStringLiteral("--tree")) + 1));
        if (controller->documents().size() != 1) {
            std::fprintf(stderr, "The GEDCOM file could not be imported.\n");
            return 1;
        }
        ObjectContext *context = controller->documents().front()->managedObjectContext();
        host.context = context;
        auto treeView = std::make_unique<VirtualTree_3DView>();
        treeView->setHostSubViewController(&host);
        treeView->resize(1000, 700);
        treeView->setWindowTitle(QStringLiteral("3D tree sandbox"));
        treeView->setTargetRotation({20.0f, -30.0f, 0.0f});
        treeView->setTargetDistance(60.0f);
        view = std::move(treeView);
    } else {
        view = modelsView();
    }
    view->show();
    auto centre = std::make_shared<GLEngineMeshObject>(view.get());
    if (auto *treeView = dynamic_cast<VirtualTree_3DView *>(view.get())) {
        treeView->rebuild();
        TreeTestScene::placeAndShow(*treeView);
        // The camera on the middle of the largest tree, far enough to see it whole.
        GLEngineCube largest{};
        for (VirtualTree_Person *start : treeView->startBoxes()) {
            const GLEngineCube extent = treeView->measureSizeOfBoxAndAllSubBoxes(start);
            if (extent.end.y - extent.start.y > largest.end.y - largest.start.y)
                largest = extent;
        }
        centre->setPosition({(largest.start.x + largest.end.x) / 2, (largest.start.y + largest.end.y) / 2,
                             (largest.start.z + largest.end.z) / 2});
        treeView->focusOnMeshObject(centre);
        treeView->setTargetDistance(
            std::max(largest.end.y - largest.start.y, largest.end.x - largest.start.x));
    }

    const qsizetype at = arguments.indexOf(QStringLiteral("--screenshot"));
    if (at > 0 && at + 1 < arguments.size()) {
        const QString path = arguments.at(at + 1);
        QTimer::singleShot(0, view.get(), [&view, path] {
            view->handle(1.0f); // the camera on its targets
            view->handle(0.5f); // a part turn of every model; the boxes grown
            if (dynamic_cast<VirtualTree_3DView *>(view.get()))
                for (int i = 0; i < 30; ++i)
                    view->handle(0.1f);
            QApplication::exit(view->grabFramebuffer().save(path) ? 0 : 1);
        });
    }
    return QApplication::exec();
}
