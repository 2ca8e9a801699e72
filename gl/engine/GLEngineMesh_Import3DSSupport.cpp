/*
 * Reads a whole .3ds file into memory and runs a new importer on it; the resource variant only
 * puts the resource directory in front, so both report failures alike.
 */
#include "gl/engine/GLEngineMesh.h"
#include "gl/engine/GLEngineMeshData.h"
#include "gl/engine/GLEngineMesh_3DSImporter.h"
#include "platform/foundation/Resources.h"

#include <QDebug>
#include <QFile>

std::unique_ptr<GLEngineMeshData> GLEngineMesh::meshDataFrom3DSFileInResources(const QString &relativePath)
{
    return meshDataFrom3DSFile(Resources::resourceDirectory() + u'/' + relativePath);
}

std::unique_ptr<GLEngineMeshData> GLEngineMesh::meshDataFrom3DSFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Could not read the model" << path << file.errorString();
        // Empty data, not null, so the caller can use the result unchecked.
        return std::make_unique<GLEngineMeshData>();
    }
    return GLEngineMesh_3DSImporter(file.readAll()).import();
}
