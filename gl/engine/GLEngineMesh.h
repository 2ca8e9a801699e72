#pragma once
// Shared mesh data with an optional texture (GL_TEXTURE_2D, coordinates 0 to 1), drawn as one list
// of independent triangles from client arrays, in the current colour. The texture is used only
// when the data holds a texture coordinate for every normal.

#include <QString>

#include <memory>

class GLEngineMeshData;
class GLEngineTexture;

class GLEngineMesh final {
public:
    // With a new, empty mesh data of its own.
    GLEngineMesh();
    explicit GLEngineMesh(std::shared_ptr<GLEngineMeshData> meshData);
    ~GLEngineMesh();

    void setTexture(std::shared_ptr<GLEngineTexture> texture);
    const std::shared_ptr<GLEngineTexture> &texture() const { return m_texture; }
    const std::shared_ptr<GLEngineMeshData> &meshData() const { return m_meshData; }

    // In the current context, inside the object's transform.
    void draw() const;

    // Import3DSSupport: a .3ds file of the resource folder ("3D Models/Family3DChart/Sphere.3ds"), or
    // any file. A file that cannot be read yields empty mesh data (logged), never an error that ends
    // the caller; the data has no name.
    static std::unique_ptr<GLEngineMeshData> meshDataFrom3DSFileInResources(const QString &relativePath);
    static std::unique_ptr<GLEngineMeshData> meshDataFrom3DSFile(const QString &path);

private:
    std::shared_ptr<GLEngineMeshData> m_meshData;
    std::shared_ptr<GLEngineTexture> m_texture;
};
