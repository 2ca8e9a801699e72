/*
 * Keeps the view's list of shared textures, so that a named file is loaded once and found again by
 * name. Lookups scan the list in order; loading and creating append to it. Removing one texture
 * only gives up the view's share, while removing all deletes the OpenGL textures themselves.
 */
#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineTexture.h"
#include "gl/engine/views/GLEngineView.h"

#include <algorithm>

std::shared_ptr<GLEngineTexture> GLEngineView::findTextureForFileName(const QString &fileName) const
{
    // Textures of images in memory have no name and are never found by one.
    if (fileName.isEmpty())
        return nullptr;
    const auto it = std::find_if(m_textures.begin(), m_textures.end(),
                                 [&](const auto &texture) { return texture->fileName() == fileName; });
    return it == m_textures.end() ? nullptr : *it;
}

std::shared_ptr<GLEngineTexture> GLEngineView::textureForFileName(const QString &fileName)
{
    return textureForFileNameWithTextureMode(fileName, GL_TEXTURE_RECTANGLE_EXT);
}

std::shared_ptr<GLEngineTexture> GLEngineView::textureForFileNameWithTextureMode(const QString &fileName,
                                                                                 unsigned textureMode)
{
    // A hit is returned in the mode it was first made with; textureMode counts only for a new
    // load.
    if (std::shared_ptr<GLEngineTexture> cached = findTextureForFileName(fileName))
        return cached;
    std::shared_ptr<GLEngineTexture> texture = GLEngineTexture::fromFileName(fileName, textureMode);
    // A failed load is not remembered, so the next request tries the file again.
    if (texture)
        m_textures.push_back(texture);
    return texture;
}

std::shared_ptr<GLEngineTexture> GLEngineView::createTextureForImage(const QImage &image,
                                                                     unsigned textureMode)
{
    // No search for an equal image comes first: the same image passed twice gives two textures.
    std::shared_ptr<GLEngineTexture> texture = GLEngineTexture::fromImage(image, textureMode);
    if (texture)
        m_textures.push_back(texture);
    return texture;
}

void GLEngineView::removeTexture(const std::shared_ptr<GLEngineTexture> &texture)
{
    std::erase(m_textures, texture);
}

void GLEngineView::removeAllTextures()
{
    // Deleted here, in the view's context, even where a mesh still holds the object.
    while (!m_textures.empty()) {
        // Deleted before the list lets go of it, since erasing may destroy the object.
        m_textures.front()->deleteTexture();
        m_textures.erase(m_textures.begin());
    }
}
