/*
 * Turns an image into an OpenGL texture: a factory creates the object, generateWithImage settles
 * target and size through uploadFor, converts the pixels and uploads them, and setTexture binds
 * the result for drawing. All of this except uploadFor acts on the current context, as does
 * destruction. The requested mode is only a wish; the one chosen at upload replaces it for later
 * binds. A null image makes the factory return null, while GL errors are only logged.
 */
#include "gl/engine/GLEngineTexture.h"

#include "gl/engine/GLEngineGL.h"
#include "platform/images/Images.h"

#include <QDebug>

std::unique_ptr<GLEngineTexture> GLEngineTexture::fromFileName(const QString &fileName, unsigned textureMode)
{
    std::unique_ptr<GLEngineTexture> texture(new GLEngineTexture(textureMode, fileName));
    if (!texture->generateWithImage(Images::imageNamed(fileName))) {
        qWarning().noquote() << "Could not load Texture" << fileName;
        return nullptr;
    }
    return texture;
}

std::unique_ptr<GLEngineTexture> GLEngineTexture::fromImage(const QImage &image, unsigned textureMode)
{
    std::unique_ptr<GLEngineTexture> texture(new GLEngineTexture(textureMode, {}));
    if (!texture->generateWithImage(image)) {
        qWarning() << "Could not load custom Texture";
        return nullptr;
    }
    return texture;
}

GLEngineTexture::GLEngineTexture(unsigned textureMode, const QString &fileName)
    : m_fileName(fileName), m_textureMode(textureMode)
{
}

GLEngineTexture::~GLEngineTexture()
{
    deleteTexture();
}

// Without rectangle textures the mode falls back to GL_TEXTURE_2D, which here gets a square of the
// image's width. With a limit of 1024, 400 × 300 becomes 400 × 400 in that mode, and 2048 × 1024
// as a rectangle becomes 1024 × 512.
GLEngineTexture::Upload GLEngineTexture::uploadFor(QSizeF s, int m, unsigned requestedMode,
                                                   bool hasRectangleTextures)
{
    const unsigned mode = hasRectangleTextures ? requestedMode : unsigned(GL_TEXTURE_2D);
    const bool square = mode == GL_TEXTURE_2D;
    bool scaledDown = false;
    if (int(s.width()) <= m && int(s.height()) <= m) {
        if (square && int(s.width()) != int(s.height()))
            s.setHeight(s.width());
    } else {
        if (square)
            s.setHeight(s.width());
        // Squaring may already have brought the size within the limit: 500 × 2000 becomes 500 ×
        // 500 and does not count as scaled down.
        if (int(s.width()) > m || int(s.height()) > m) {
            // The largest size of the same aspect ratio inside m × m.
            if (s.width() / s.height() > 1.0)
                s = QSizeF(m, m * s.height() / s.width());
            else
                s = QSizeF(m * s.width() / s.height(), m);
            scaledDown = true;
        }
    }
    return {mode, s, scaledDown};
}

bool GLEngineTexture::generateWithImage(const QImage &source)
{
    if (source.isNull())
        return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const Upload upload =
        uploadFor(QSizeF(source.size()), maxSize, m_textureMode, GLEngineGL::hasRectangleTextures());
    m_textureMode = upload.textureMode;
    if (upload.scaledDown)
        qWarning("Over Max Texture Size: %d %f %f", maxSize, double(source.width()), double(source.height()));
    const QSize pixels(int(upload.size.width()), int(upload.size.height()));
    const bool alpha = source.hasAlphaChannel();
    QImage image = pixels == source.size()
                       ? source
                       : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // These formats fix the order of the bytes in memory, so they match GL_RGBA and GL_RGB with
    // unsigned bytes on any host.
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    m_size = QSizeF(image.size());

    const unsigned other =
        m_textureMode == GL_TEXTURE_2D ? unsigned(GL_TEXTURE_RECTANGLE_EXT) : unsigned(GL_TEXTURE_2D);
    glEnable(m_textureMode);
    // An enabled rectangle target takes precedence over a 2D one, so the other is switched off.
    // Where the extension is absent its constant would itself raise a GL error.
    if (GLEngineGL::hasRectangleTextures() || other == GL_TEXTURE_2D)
        glDisable(other);
    glGenTextures(1, &m_glTextureID);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        qWarning("ERROR GEN TEXTURE: %d", int(error));
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    glBindTexture(m_textureMode, m_glTextureID);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        qWarning("ERROR BIND TEXTURE: %d", int(error));
    // The default minifying filter expects mipmaps, which are not uploaded here. Rectangle
    // textures have none and do not allow GL_REPEAT, so they keep their defaults.
    if (m_textureMode == GL_TEXTURE_2D) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }
    // QImage rows are 4-byte aligned, which is OpenGL's default unpack alignment.
    glTexImage2D(m_textureMode, 0, GLint(format), image.width(), image.height(), 0, format, GL_UNSIGNED_BYTE,
                 image.constBits());
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        qWarning("ERROR TexImage TEXTURE: %d", int(error));
    return true;
}

void GLEngineTexture::deleteTexture()
{
    if (m_hasBeenDeleted)
        return;
    m_fileName.clear();
    if (m_glTextureID != 0)
        glDeleteTextures(1, &m_glTextureID);
    // m_glTextureID keeps its value, so this flag is what stops the destructor from deleting,
    // after an explicit call, a name GL may have handed out again.
    m_hasBeenDeleted = true;
}

void GLEngineTexture::setTexture() const
{
    // Binds without enabling the target, so a caller that has disabled it must enable it again.
    glBindTexture(m_textureMode, m_glTextureID);
}
