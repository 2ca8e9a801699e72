#include "gl/engine/views/GlViews.h"

#include "gl/engine/views/GLEngineView.h"

#include <QCoreApplication>

void registerGlViews()
{
    QSurfaceFormat::setDefaultFormat(GLEngineView::pixelFormat());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
