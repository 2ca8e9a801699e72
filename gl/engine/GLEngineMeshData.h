#pragma once
// The geometry of one mesh as a non-indexed triangle list: vertex i, normal i and texture
// coordinate i belong together, vertices 3k..3k+2 make triangle k. Built once between
// beginChangingData and endChangingData, then only read; views share it by name.

#include "gl/engine/GLEngineTypes.h"

#include <QByteArray>
#include <QString>

class GLEngineMeshData final {
public:
    GLEngineMeshData() = default;
    explicit GLEngineMeshData(const QString &name);

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    void addVertex(const GLEngineVertex *vertex);
    void addVertexWithXAndYAndZ(float x, float y, float z);
    void addNormal(const GLEngineVertex *normal);
    void addNormalWithXAndYAndZ(float x, float y, float z);
    void addTextureCoordinate(const GLEngineTextureCoordinate *coordinate);
    // Stores (w, u) as the coordinate; the third value is ignored.
    void addTextureCoordinateWithWAndUAndZ(float w, float u, float z);

    const QByteArray &verticesData() const { return m_verticesData; }
    const QByteArray &normalData() const { return m_normalData; }
    const QByteArray &textureCoordinateData() const { return m_textureCoordinateData; }
    const QByteArray &colorData() const { return m_colorData; } // nothing fills it
    int vertexCount() const { return int(m_verticesData.size() / qsizetype(sizeof(GLEngineVertex))); }

    void beginChangingData() {}
    void endChangingData() { recalculateBoundingBox(); }
    // The smallest box around all vertices; unchanged when there are none.
    void recalculateBoundingBox();
    const GLEngineCube &boundingBox() const { return m_boundingBox; }

private:
    QByteArray m_verticesData;
    QByteArray m_colorData;
    QByteArray m_textureCoordinateData;
    QByteArray m_normalData;
    GLEngineCube m_boundingBox;
    QString m_name;
};
