#pragma once
// A styled text drawn into a GL view as one textured quad: the text, an optional filled box, an
// optional one-pixel frame line and a drop shadow (black at 0.7, blur 3, offset 3 px right and
// down) are rendered into an image and uploaded as an RGBA texture of the current context, a
// rectangle texture where the context has them, else a GL_TEXTURE_2D one. The texture is made at
// the first draw and dropped by every change of the look. It belongs to the context that was current
// when it was made; when that context goes (its view is destroyed), the view frees it first
// (releaseTexturesOfContext), so no name is left behind in the share group.
//
// genTextures starts helper threads (parallelFor) that render the pictures of many strings at once.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QOpenGLContext;
class QTextDocument;
class QTextLayout;

// The font and colour of a run of text.
struct GLEngineTextAttributes {
    QFont font;
    QColor foregroundColor = Qt::black;
    // Raises the run by that many points above the line's baseline (negative lowers it).
    qreal baselineOffset = 0.0;
    // The paragraph's alignment, taken from the first run (centred names under a card).
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A run of text in its attributes, or an inline image (when `image` is not null) in the line.
struct GLEngineTextRun {
    QString text;
    GLEngineTextAttributes attributes;
    QImage image;
};
using GLEngineAttributedString = std::vector<GLEngineTextRun>;

class GLEngineString final {
public:
    GLEngineString(GLEngineAttributedString string, const QColor &textColor, const QColor &boxColor,
                   const QColor &borderColor);
    GLEngineString(const QString &string, const GLEngineTextAttributes &attributes, const QColor &textColor,
                   const QColor &boxColor, const QColor &borderColor);
    // White text colour, and box and frame transparent white (not drawn).
    explicit GLEngineString(GLEngineAttributedString string);
    GLEngineString(const QString &string, const GLEngineTextAttributes &attributes);
    ~GLEngineString();
    GLEngineString(const GLEngineString &) = delete;
    GLEngineString &operator=(const GLEngineString &) = delete;

    // In a top-down pixel projection with the view's context current; nothing when no texture can
    // be made. The colour and blending are the caller's.
    void drawAtPoint(QPointF point);
    void drawWithBounds(const QRectF &bounds);

    void setString(GLEngineAttributedString string);
    void setStringWithAttributes(const QString &string, const GLEngineTextAttributes &attributes);
    void setTextColor(const QColor &color);
    void setBoxColor(const QColor &color);
    void setBorderColor(const QColor &color);
    void setMargins(QSizeF margins);
    void useStaticFrame(QSizeF size);
    void useDynamicFrame();

    unsigned texName() const { return m_texName; }
    QSizeF texSize() const { return m_texSize; }
    // GL_TEXTURE_RECTANGLE_EXT or GL_TEXTURE_2D; meaningful while there is a texture.
    unsigned textureTarget() const { return m_textureTarget; }
    const QColor &textColor() const { return m_textColor; }
    const QColor &boxColor() const { return m_boxColor; }
    const QColor &borderColor() const { return m_borderColor; }
    QSizeF marginSize() const { return m_marginSize; }
    bool staticFrame() const { return m_staticFrame; }
    // In a dynamic frame computed on first use: the text's natural size plus twice the margins.
    QSizeF frameSize();

    // How the picture's text is laid out: as a rich-text document, or, where that gives the same
    // pixels (one plain run in a static frame), as one text layout. Either is drawn twice: for the
    // shadow and over it.
    enum class TextDrawing { Quick, Document };
    // The picture the texture is made from (frameSize, first row at the top).
    QImage renderedImage(TextDrawing drawing = TextDrawing::Quick);
    // Makes the texture in the current context; without one logs
    // "StringTexture -genTexture: Failure to get current OpenGL context\n" and makes none.
    void genTexture();
    // Deletes the texture when its context, or one sharing with it, is current; else keeps it.
    void deleteTexture();
    // genTexture for each of those strings that has no texture yet: the pictures are rendered side by
    // side on helper threads, then uploaded one after the other. For the many new names of a frame.
    static void genTextures(const std::vector<GLEngineString *> &strings);
    // The picture genTexture uploads (ARGB32), and textureImage of each string (none null),
    // rendered side by side on helper threads, once for strings of one lookKey.
    QImage textureImage();
    static std::vector<QImage> textureImages(const std::vector<GLEngineString *> &strings);
    // genTexture with a picture textureImage gave for this string or one of the same lookKey.
    void genTextureWithImage(const QImage &image);
    // Equal for strings whose pictures are equal (text, runs' attributes, colours, margins, frame);
    // empty for a string with inline images, whose pictures are not compared.
    QString lookKey() const;

    // Deletes the textures of every string made in that context, which is current.
    static void releaseTexturesOfContext(QOpenGLContext *context);

private:
    std::unique_ptr<QTextDocument> document(double width) const;
    // Drops the texture and the look's key.
    void lookChanged();
    QString makeLookKey() const;
    bool isOnePlainRun() const;
    void layOutPlainRun(QTextLayout &layout, double width) const;
    // The picture (ARGB32 or RGBA8888, else converted) as the texture of the current context.
    void upload(const QImage &image, QOpenGLContext *context);

    QOpenGLContext *m_context = nullptr;
    unsigned m_texName = 0;
    unsigned m_textureTarget = 0;
    QSizeF m_texSize;
    GLEngineAttributedString m_string;
    QColor m_textColor;
    QColor m_boxColor;
    QColor m_borderColor;
    bool m_staticFrame = false;
    bool m_hasShadow = true;
    QSizeF m_marginSize{4.0, 2.0};
    QSizeF m_frameSize{0.0, 0.0};
    mutable QString m_lookKey; // null until asked for
};
