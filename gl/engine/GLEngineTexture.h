#pragma once
// An image (a resource by name, or one in memory) uploaded as a texture of the current OpenGL
// context. Rectangle textures (coordinates in pixels) where the context offers them, else a square
// GL_TEXTURE_2D (coordinates 0 to 1) to which the picture is stretched. Images larger than the
// context's largest texture are scaled down. Rows go up in the image's order: the first row is the
// top. The texture's name is deleted by deleteTexture or with the object, in the context current
// at that moment: its owner (a view's texture cache) makes its own context current first.

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>

class GLEngineTexture final {
public:
    // The texture of a resource image ("Person.png", Images::imageNamed); nullptr, logged as
    // "Could not load Texture <name>", when there is no such image.
    static std::unique_ptr<GLEngineTexture> fromFileName(const QString &fileName, unsigned textureMode);
    // The texture of an image in memory; nullptr ("Could not load custom Texture") for a null image.
    static std::unique_ptr<GLEngineTexture> fromImage(const QImage &image, unsigned textureMode);
    ~GLEngineTexture();
    GLEngineTexture(const GLEngineTexture &) = delete;
    GLEngineTexture &operator=(const GLEngineTexture &) = delete;

    // Deletes the OpenGL name in the current context, once; the file name goes with it.
    void deleteTexture();
    // Binds to the texture's target; does not enable it.
    void setTexture() const;

    unsigned textureMode() const { return m_textureMode; }
    unsigned glTextureID() const { return m_glTextureID; }
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &fileName) { m_fileName = fileName; }
    QSizeF size() const { return m_size; }
    bool hasBeenDeleted() const { return m_hasBeenDeleted; }
    // Set by a drawer that gave the texture nearest-neighbour filters (a text texture sets them on
    // the texture bound before its own), so that one that skips a draw can leave the same state.
    bool filtersAreNearest() const { return m_filtersAreNearest; }
    void markFiltersNearest() const { m_filtersAreNearest = true; }

    struct Upload {
        unsigned textureMode;
        QSizeF size;
        bool scaledDown; // beyond the largest texture size
    };
    // The target and size an image of `imageSize` is uploaded with, given the largest texture size
    // and whether rectangle textures exist.
    static Upload uploadFor(QSizeF imageSize, int maxTextureSize, unsigned requestedMode,
                            bool hasRectangleTextures);

private:
    GLEngineTexture(unsigned textureMode, const QString &fileName);
    bool generateWithImage(const QImage &image);

    unsigned m_glTextureID = 0;
    QString m_fileName;
    QSizeF m_size;
    unsigned m_textureMode;
    bool m_hasBeenDeleted = false;
    mutable bool m_filtersAreNearest = false;
};
