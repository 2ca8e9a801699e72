/*
 * Makes the outer view and the push buttons for preference panes. The caller of newPaneView adds
 * its own rows to the column handed back through layout, below the explanation, and passes the
 * view on to newButton.
 */
#include "app/preferences/PreferencePaneSupport.h"

#include "platform/foundation/LocalizedString.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

// The layout pointer is written without a check, so it must not be null.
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

QPushButton *PreferencePaneSupport::newButton(QWidget *view, const QString &titleKey,
                                              const QString &objectName, std::function<void()> clicked)
{
    auto *button = new QPushButton(localizedString(titleKey), view);
    button->setObjectName(objectName);
    // The view is the connection's context object, so destroying it also drops the handler.
    QObject::connect(button, &QPushButton::clicked, view, std::move(clicked));
    return button;
}
