/*
 * Switches on OpenGL context sharing for the whole program.
 */
#include "gl/engine/views/GlViews.h"

#include <QCoreApplication>

void registerGlViews()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
