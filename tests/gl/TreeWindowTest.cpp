// The 3D tree of the sample document in its real main window: every person a box, placed, drawn,
// and a hovered person's overlay with the events of the sample.

#include "gl/tree/views/VirtualTree_3DView.h"
#include "gl/tree/views/VirtualTree_Person.h"
#include "model/Person.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/ObjectContext.h"
#include "tests/gl/GlTestScene.h"
#include "tests/gl/TreeTestScene.h"
#include "tests/support/SampleDocumentWindow.h"
#include "tests/support/WidgetTestHelpers.h"

#include "app/shell/MainWindow.h"

#include <QCursor>
#include <QVBoxLayout>

#include <cmath>

namespace {

class TreeWindow : public SampleDocumentWindow {};

struct LastHover final : VirtualTree_3DViewDelegate {
    void boxHovered(VirtualTree_Person *box, VirtualTree_Person *) override { hovered = box; }
    void boxClicked(VirtualTree_Person *) override {}
    void boxDoubleClicked(VirtualTree_Person *) override {}
    VirtualTree_Person *hovered = nullptr;
};

TEST_F(TreeWindow, TheSampleDocumentStandsAsBoxesAndAHoveredPersonShowsHisEvents)
{
    TreeTestHost host;
    host.context = &context();
    LastHover delegate;
    auto *panel = new QWidget(window());
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *view = new VirtualTree_3DView(panel);
    view->setHostSubViewController(&host);
    view->setDelegate(&delegate);
    layout->addWidget(view);
    panel->setGeometry(window()->rect().adjusted(220, 100, -20, -20));
    panel->show();
    window()->activateWindow();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->context() != nullptr && view->isActiveWindow(); }));
    view->stopRendering();

    view->rebuild();
    const auto persons = context().executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    ASSERT_TRUE(persons);
    int boxes = 0;
    for (const auto &object : view->meshObjects())
        boxes += dynamic_cast<VirtualTree_Person *>(object.get()) ? 1 : 0;
    EXPECT_EQ(boxes, int(persons->size()));
    ASSERT_GT(boxes, 10);
    TreeTestScene::placeAndShow(*view);

    // The person with the most events, in the middle of the view.
    VirtualTree_Person *chosen = nullptr;
    std::shared_ptr<GLEngineMeshObject> chosenObject;
    for (const auto &object : view->meshObjects())
        if (auto *box = dynamic_cast<VirtualTree_Person *>(object.get()))
            if (!chosen || box->person()->events().size() > chosen->person()->events().size()) {
                chosen = box;
                chosenObject = object;
            }
    ASSERT_GT(chosen->person()->events().size(), 0);
    view->focusOnMeshObject(chosenObject);
    view->setTargetRotation({20.0f, -30.0f, 0.0f});
    view->setTargetDistance(40.0f);
    TreeTestScene::settle(*view);
    view->grabFramebuffer();
    const GLEngineVertex at = view->screenCoordinatesForVertex(chosen->position());
    const QPoint local(int(std::lround(at.x)), view->height() - int(std::lround(at.y)));
    QCursor::setPos(view->mapToGlobal(local));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return view->mapFromGlobal(QCursor::pos()) == local; }));
    view->grabFramebuffer();
    // The chosen box, or one that stands nearer in front of it.
    ASSERT_NE(delegate.hovered, nullptr);
    EXPECT_LT(std::abs(view->screenCoordinatesForVertex(delegate.hovered->position()).x - at.x), 30.0f);
    TreeTestScene::settle(*view, 20);
    const QImage frame = view->grabFramebuffer();
    GlTestScene::savePicture(frame, QStringLiteral("gl-tree-sample"));
    screenshot(QStringLiteral("gl-tree-sample-window"));

    // The overlay lists a line per event and more: it is taller than the name alone.
    const QRectF overlay = view->lastNameOverlayFrame();
    EXPECT_GT(overlay.height(), 20.0 + 30.0 * double(delegate.hovered->person()->events().size()));
    EXPECT_GE(overlay.left(), 5.0);
    EXPECT_LE(overlay.bottom(), view->height() - 5.0);
}

} // namespace
