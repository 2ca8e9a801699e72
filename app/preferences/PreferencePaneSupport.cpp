#include "app/preferences/PreferencePaneSupport.h"

#include "platform/foundation/LocalizedString.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *PreferencePaneSupport::newPaneView(const QString &objectName, int height,
                                            const QString &explanationKey, QVBoxLayout **layout)
{
    // Wide enough for the toolbar of all the window's panes.
    constexpr int paneWidth = 660;
    auto *view = new QWidget;
    view->setObjectName(objectName);
    if (height > 0)
        view->setFixedSize(paneWidth, height);
    else
        view->setFixedWidth(paneWidth);
    auto *rows = new QVBoxLayout(view);
    auto *explanation = new QLabel(localizedString(explanationKey), view);
    explanation->setWordWrap(true);
    rows->addWidget(explanation);
    *layout = rows;
    return view;
}
