#pragma once
// What the preference panes with a class of their own share: their registration by class and
// interface-file name, and the frame of their view.

#include "auxiliary/NibRegistry.h"
#include "auxiliary/VexPreferencePane.h"

#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace PreferencePaneSupport {

// Registers Pane under its className() and the builder of its nibFileName(), which asks the
// owning pane to build its interface (buildInterface()).
template <typename Pane> void registerPane()
{
    VexPreferencePane::registerPaneClass(Pane::className(), [] { return std::make_unique<Pane>(); });
    NibRegistry::registerNib(Pane::nibFileName(), [](QObject *owner) -> QWidget * {
        auto *pane = qobject_cast<Pane *>(owner);
        return pane ? pane->buildInterface() : nullptr;
    });
}

// A pane's view of the window's pane width, `height` high (0: as high as its rows need), with the
// explanation of the key on top; `layout` receives its column of rows.
QWidget *newPaneView(const QString &objectName, int height, const QString &explanationKey,
                     QVBoxLayout **layout);

// A push button of the view titled with the key's text, named for tests and key views, that runs
// `clicked`.
QPushButton *newButton(QWidget *view, const QString &titleKey, const QString &objectName,
                       std::function<void()> clicked);

} // namespace PreferencePaneSupport
