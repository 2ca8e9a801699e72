#pragma once
// The five pieces of mesh data that every box and tube of the 3D tree shares, by name: the man's
// and the woman's box (one of our models, by the "boxModel" setting), the picture box (a unit cube
// with the picture on every face) and the straight and the bent tube (hexagonal, of the radius the
// "connectionsThickness" setting gives in hundredths). Widget-free: the view registers what this
// builds.

#include "gl/engine/GLEngineTypes.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class GLEngineMeshData;

namespace VirtualTree_SharedMeshData {

inline const QString manBoxName = QStringLiteral("ManBoxMeshData");
inline const QString womanBoxName = QStringLiteral("WomanBoxMeshData");
inline const QString boxForPictureName = QStringLiteral("BoxForPicture");
inline const QString connectionName = QStringLiteral("ConnectionMeshData");
inline const QString bendConnectionName = QStringLiteral("BendConnectionMeshData");

// The model files of the man's and the woman's box below the resource folder; empty for a
// "boxModel" outside 0 to 5.
std::optional<std::pair<QString, QString>> modelFilesForBoxModel(int boxModel);

// The cube from −0.5 to 0.5, 12 triangles, outward normals, the picture upright on every side face.
std::unique_ptr<GLEngineMeshData> boxForPicture();
// Along x from −1 to 1 in three segments, six sides of ring radius connectionsThickness / 100, open
// at both ends: 108 vertices.
std::unique_ptr<GLEngineMeshData> connection(float connectionsThickness);
// The same in two segments whose middle ring lies 40 units towards +z (whatever the radius): 72
// vertices.
std::unique_ptr<GLEngineMeshData> bendConnection(float connectionsThickness);

// The ring radius of both tubes, and the polylines their rings are strung on (mesh units).
inline float tubeRadius(float connectionsThickness)
{
    return connectionsThickness / 100.0f;
}
std::span<const GLEngineVertex> connectionAxis();
std::span<const GLEngineVertex> bendConnectionAxis();

// Everything, named: the two model boxes (left out for a "boxModel" without models; a model file
// that cannot be read gives empty data, as the reader does), then the three generated ones.
std::vector<std::shared_ptr<GLEngineMeshData>> build(int boxModel, float connectionsThickness);

} // namespace VirtualTree_SharedMeshData
