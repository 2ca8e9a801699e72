// A window for a person to try the canvas and the inspector on the gallery of drawables; not a
// test and not part of the program. Run it under Xvfb or on a desktop:
//   build/tests/drawing/views/drawing_sandbox
#include "drawing/views/GraphicsInspectorView.h"
#include "drawing/views/GraphicsView.h"
#include "drawing/views/SelectionController.h"
#include "tests/drawing/DrawingTestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The layer and the selection are declared before the window, so they are destroyed after it
    // and the views never outlive the objects they were given.
    Drawplane layer;
    DrawingTestSupport::fillGallery(layer);
    SelectionController selection;

    QWidget window;
    window.setWindowTitle(u"Drawing sandbox"_s);
    auto *column = new QVBoxLayout(&window);
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    auto *splitter = new QSplitter;
    column->addWidget(splitter);

    auto *canvasArea = new QScrollArea;
    auto *view = new GraphicsView(&layer);
    canvasArea->setWidget(view);
    splitter->addWidget(canvasArea);
    auto *inspectorArea = new QScrollArea;
    // The inspector is fitted to the width of its pane, whereas the canvas keeps its own size and
    // is scrolled.
    inspectorArea->setWidgetResizable(true);
    auto *inspector = new GraphicsInspectorView;
    inspectorArea->setWidget(inspector);
    splitter->addWidget(inspectorArea);
    splitter->setSizes({800, 260});
    // Both views share one controller, which is how a selection made on the canvas reaches the
    // inspector.
    view->setInspectorArrayController(&selection);
    inspector->setSelectionArrayController(&selection);

    // The button needs no parent here, since the layout already belongs to the window and hands
    // the button over to it. The window is also the context of the connection, which ends with it.
    const auto button = [&](const QString &title, auto action) {
        auto *b = new QPushButton(title);
        QObject::connect(b, &QPushButton::clicked, &window, action);
        buttons->addWidget(b);
    };
    button(u"Zoom In"_s, [view] { view->setScalingFactor(view->scalingFactor() * 1.25); });
    button(u"Zoom Out"_s, [view] { view->setScalingFactor(view->scalingFactor() / 1.25); });
    button(u"Bring to Front"_s, [view] { view->sendSelectedObjectsToFront(); });
    button(u"Send to Back"_s, [view] { view->sendSelectedObjectsToBack(); });
    button(u"Undo"_s, [view] { view->undo(); });
    button(u"Page Frames"_s, [view] {
        if (!view->printInfo())
            view->setPrintInfo(PrintInfo());
        // Both calls negate the same showPageFrames() value, so the frames must be switched last.
        // Switched first, they would give the other setting the opposite value.
        view->setPrintsToMultiplePages(!view->showPageFrames());
        view->setShowPageFrames(!view->showPageFrames());
    });
    button(u"Print…"_s, [view] { view->print(); });
    buttons->addStretch();

    window.resize(1100, 750);
    window.show();
    return app.exec();
}
