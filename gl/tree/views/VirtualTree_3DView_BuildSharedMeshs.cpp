// The shared mesh data of boxes and tubes, by the settings.

#include "gl/engine/GLEngineMeshData.h"
#include "gl/tree/VirtualTree_SharedMeshData.h"
#include "gl/tree/views/VirtualTree_3DView.h"

// Rebuilds the box and tube meshes from the box model and thickness settings, and keeps the
// matching tube radius for drawing.
void VirtualTree_3DView::buildSharedMeshDatas()
{
    m_showPersonPictures = setting(QStringLiteral("showPersonPictures")).toBool();
    const float thickness = setting(QStringLiteral("connectionsThickness")).toFloat();
    m_tubeRadius = VirtualTree_SharedMeshData::tubeRadius(thickness);
    removeAllSharedMeshData();
    // Both caches refer to the mesh data just removed, so they start empty again.
    m_indexedMeshs.clear();
    m_meshGeometries.clear();
    for (auto &data : VirtualTree_SharedMeshData::build(intSetting(QStringLiteral("boxModel")), thickness))
        addSharedMeshData(std::move(data));
}
