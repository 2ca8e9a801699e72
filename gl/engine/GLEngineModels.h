#pragma once
// Our own models of the 3D tree ("3D Models/Family3DChart/<name>.3ds"), made in code: each centred
// on the origin and scaled to fit ±0.5, with at most 200 triangles (software rendering is bound by
// lit triangles). Smooth surfaces share their vertices; an edge that stays sharp (a box's, a cap's
// rim) has its vertices duplicated, so the reader's smoothed normals keep it sharp. The resource
// files are written by gl/tools/MakeModels and compared with these by a test.

#include "gl/engine/GLEngine3DSWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace GLEngineModels {

// "Rounded Cube", "Sphere", "Figure Man", "Figure Woman", "Rings", "Symbol Man", "Symbol Woman".
QStringList names();
// The mesh of that name; empty for another name.
GLEngine3DSMesh mesh(const QString &name);
// Its .3ds file.
QByteArray file(const QString &name);
// The folder of the models below the resource folder.
QString folder();

} // namespace GLEngineModels
