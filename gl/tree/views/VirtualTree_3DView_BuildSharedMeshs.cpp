// The shared mesh data of boxes and tubes, by the settings.

#include "gl/engine/GLEngineMeshData.h"
#include "gl/tree/VirtualTree_SharedMeshData.h"
#include "gl/tree/views/VirtualTree_3DView.h"

void VirtualTree_3DView::buildSharedMeshDatas()
{
    m_showPersonPictures = setting(QStringLiteral("showPersonPictures")).toBool();
    removeAllSharedMeshData();
    for (auto &data :
         VirtualTree_SharedMeshData::build(intSetting(QStringLiteral("boxModel")),
                                           setting(QStringLiteral("connectionsThickness")).toFloat()))
        addSharedMeshData(std::move(data));
}
