/*
 * Renders styled text into an image, uploads it as an OpenGL texture and draws it as a quad. The
 * draw methods make a missing texture themselves, while genTextures prepares many together: equal
 * looks are rendered once, through parallelFor, and uploaded by the calling thread. The setters go
 * through lookChanged, which drops the texture and the cached key, so that the next draw renders
 * anew. Strings holding a texture are registered under its context, and deleting a texture needs
 * that context, or one sharing with it, to be current.
 */
#include "gl/engine/views/GLEngineString.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/GLEngineImageEffects.h"
#include "platform/foundation/ParallelFor.h"

#include <QHash>
#include <QOpenGLContext>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextLayout>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

namespace {

// The strings that hold a texture, by the context it was made in. Main thread only.
std::unordered_map<QOpenGLContext *, std::set<GLEngineString *>> &stringsByContext()
{
    // The sets hold bare pointers, so a string has to take itself out before it dies; the
    // destructor sees to that.
    static std::unordered_map<QOpenGLContext *, std::set<GLEngineString *>> strings;
    return strings;
}

} // namespace

GLEngineString::GLEngineString(GLEngineAttributedString string, const QColor &textColor,
                               const QColor &boxColor, const QColor &borderColor)
    : m_string(std::move(string)), m_textColor(textColor), m_boxColor(boxColor), m_borderColor(borderColor)
{
}

GLEngineString::GLEngineString(const QString &string, const GLEngineTextAttributes &attributes,
                               const QColor &textColor, const QColor &boxColor, const QColor &borderColor)
    : GLEngineString(GLEngineAttributedString{{string, attributes, {}}}, textColor, boxColor, borderColor)
{
}

GLEngineString::GLEngineString(GLEngineAttributedString string)
    : GLEngineString(std::move(string), QColor(255, 255, 255), QColor(255, 255, 255, 0),
                     QColor(255, 255, 255, 0))
{
}

GLEngineString::GLEngineString(const QString &string, const GLEngineTextAttributes &attributes)
    : GLEngineString(GLEngineAttributedString{{string, attributes, {}}})
{
}

GLEngineString::~GLEngineString()
{
    deleteTexture();
    if (m_context) // no context could be found to delete it in: forget it all the same
        stringsByContext()[m_context].erase(this);
}

std::unique_ptr<QTextDocument> GLEngineString::document(double width) const
{
    auto document = std::make_unique<QTextDocument>();
    // Without this the document adds its own margin to m_marginSize.
    document->setDocumentMargin(0);
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    // The first run's alignment goes for the whole text; that of later runs is not read.
    if (!m_string.empty() && m_string.front().attributes.alignment != Qt::AlignLeft) {
        QTextBlockFormat block;
        block.setAlignment(m_string.front().attributes.alignment);
        cursor.setBlockFormat(block);
    }
    int imageNumber = 0;
    for (const GLEngineTextRun &run : m_string) {
        QTextCharFormat format;
        format.setFont(run.attributes.font);
        format.setForeground(run.attributes.foregroundColor);
        // Qt takes the offset as a percentage, so 3 at a 12-point font becomes 25. A font sized in
        // pixels reports -1 points and gets no offset.
        if (run.attributes.baselineOffset != 0.0 && run.attributes.font.pointSizeF() > 0.0)
            format.setBaselineOffset(100.0 * run.attributes.baselineOffset /
                                     run.attributes.font.pointSizeF());
        if (!run.image.isNull()) {
            // The running number gives each picture its own resource name within this document;
            // under one shared name a later picture would replace the earlier one. A run with both
            // picture and text shows the picture first.
            const QUrl name(QStringLiteral("image:%1").arg(imageNumber++));
            document->addResource(QTextDocument::ImageResource, name, run.image);
            QTextImageFormat image;
            image.setName(name.toString());
            image.setWidth(run.image.width());
            image.setHeight(run.image.height());
            image.setVerticalAlignment(QTextCharFormat::AlignBaseline);
            cursor.insertImage(image);
        }
        if (!run.text.isEmpty())
            cursor.insertText(run.text, format);
    }
    // A negative width leaves the lines unwrapped, which is how frameSize measures the natural
    // size.
    if (width >= 0.0)
        document->setTextWidth(width);
    return document;
}

QSizeF GLEngineString::frameSize()
{
    // A size of zero by zero marks a dynamic frame as not measured yet. Text of 50 by 14 with
    // margins of 4 by 2 gives 58 by 18. The key contains the frame size, so it is dropped along
    // with the old value.
    if (!m_staticFrame && m_frameSize.isNull()) {
        const QSizeF natural = document(-1.0)->size();
        m_lookKey.clear();
        m_frameSize = QSizeF(natural.width() + 2.0 * m_marginSize.width(),
                             natural.height() + 2.0 * m_marginSize.height());
    }
    return m_frameSize;
}

// Tells whether a bare QTextLayout can stand in for a document. Whatever the two could lay out
// differently, such as pictures, several runs or a raised baseline, goes to the document.
bool GLEngineString::isOnePlainRun() const
{
    if (!m_staticFrame || m_string.size() != 1 || !m_string.front().image.isNull() ||
        m_string.front().attributes.baselineOffset != 0.0)
        return false;
    // A document makes a paragraph of each line break; one run draws as one paragraph only without them.
    const QString &text = m_string.front().text;
    // The range below 0x20 covers tabs as well as line feeds and carriage returns, so text with a
    // tab takes the document too.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    // A document turns left and right round for a right-to-left paragraph; centred stays centred.
    return !text.isRightToLeft() || (m_string.front().attributes.alignment & Qt::AlignHCenter);
}

void GLEngineString::layOutPlainRun(QTextLayout &layout, double width) const
{
    // The lines as a document with no margin lays out its one paragraph at that width.
    const GLEngineTextRun &run = m_string.front();
    layout.setText(run.text);
    layout.setFont(run.attributes.font);
    QTextOption option(run.attributes.alignment);
    // A word wider than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    qreal y = 0.0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0.0, y));
        y += line.height();
    }
    layout.endLayout();
}

QImage GLEngineString::renderedImage(TextDrawing drawing)
{
    const QSizeF frame = frameSize();
    // Rounded up so that no part of a pixel is lost: 57.2 by 14 gives 58 by 14. The minimum of 1
    // matters for an empty frame, as QImage cannot be painted on without pixels.
    const QSize pixels(std::max(1, int(std::ceil(frame.width()))),
                       std::max(1, int(std::ceil(frame.height()))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(255, 255, 255, 0));
    // The margin is taken off once because the rectangle starts at the margin: in a frame 58 wide
    // with margin 4 it is 54 wide and reaches from 4 to the frame's right edge.
    const double textWidth = frame.width() - m_marginSize.width();
    const QRectF textRect(0.0, 0.0, textWidth, frame.height() - m_marginSize.height());

    const bool plain = drawing == TextDrawing::Quick && isOnePlainRun();
    std::unique_ptr<QTextDocument> text;
    QTextLayout plainText;
    // A dynamic frame is laid out unwrapped, as it was measured; only a static one wraps at the
    // text width.
    if (plain)
        layOutPlainRun(plainText, textWidth);
    else
        text = document(m_staticFrame ? textWidth : -1.0);
    // The text in its own colours at the margins, clipped to its rectangle.
    const auto drawText = [&](QPainter &painter) {
        // This shift stays on the painter, so drawText has to be the last thing drawn with it.
        painter.translate(m_marginSize.width(), m_marginSize.height());
        if (!plain) {
            text->drawContents(&painter, textRect);
            return;
        }
        painter.save();
        painter.setClipRect(textRect);
        painter.setPen(m_string.front().attributes.foregroundColor);
        plainText.draw(&painter, QPointF());
        painter.restore();
    };

    QPainter painter(&image);
    // Source mode replaces pixels instead of blending, so a translucent border shows its own
    // colour and not a mix with the box beneath it.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (m_boxColor.alpha() != 0)
        painter.fillRect(QRectF(QPointF(), frame), m_boxColor);
    if (m_borderColor.alpha() != 0) {
        painter.setPen(QPen(m_borderColor, 1.0));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards puts the one-pixel line exactly on the outermost pixels: in a frame
        // 58 wide it runs from 0.5 to 57.5.
        painter.drawRect(QRectF(QPointF(), frame).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Text has to blend again: in Source mode the soft edges of the glyphs would punch holes into
    // the box.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(m_textColor);
    if (m_hasShadow) {
        // Drawn twice, not once and laid over its shadow: where glyphs overlap, that blends in
        // another order and can differ by a step of alpha.
        QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            // The inner block ends this painter before the blur works on the same image.
            QPainter shadowPainter(&shadow);
            drawText(shadowPainter);
        }
        GLEngineImageEffects::blurShadow(shadow, 3.0);
        painter.setOpacity(0.7);
        // The frame gets no extra room for the shadow: what the offset and the blur carry past the
        // image's edge is cut off.
        painter.drawImage(QPointF(3.0, 3.0), shadow);
        painter.setOpacity(1.0);
    }
    drawText(painter);
    painter.end();
    return image;
}

void GLEngineString::genTexture()
{
    genTextureWithImage(textureImage());
}

QImage GLEngineString::textureImage()
{
    // Straight alpha as ARGB words: the order the software renderer keeps its textures in, so that
    // the upload copies rows instead of swapping every pixel's bytes.
    return renderedImage().convertToFormat(QImage::Format_ARGB32);
}

void GLEngineString::genTextureWithImage(const QImage &image)
{
    // Runs before the upload, which overwrites the texture name and the context that deleting the
    // old one needs.
    deleteTexture();
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        std::fputs("StringTexture -genTexture: Failure to get current OpenGL context\n", stderr);
        return;
    }
    upload(image, context);
}

std::vector<QImage> GLEngineString::textureImages(const std::vector<GLEngineString *> &strings)
{
    // Strings of one look share one picture: it is rendered once. A dynamic frame is measured here,
    // so that the helpers only read the strings.
    std::vector<GLEngineString *> distinct;
    // Maps each string to its picture: for looks A, B, A the entries are 0, 1, 0 and two pictures
    // are rendered.
    std::vector<std::size_t> pictureOf(strings.size());
    QHash<QString, std::size_t> byLook;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        // Has to precede lookKey, since the key includes the measured size.
        strings[i]->frameSize();
        const QString key = strings[i]->lookKey();
        // An empty key means that the look cannot be compared, so the string gets a picture of its
        // own.
        if (!key.isEmpty()) {
            if (const auto it = byLook.constFind(key); it != byLook.cend()) {
                pictureOf[i] = *it;
                continue;
            }
            byLook.insert(key, distinct.size());
        }
        pictureOf[i] = distinct.size();
        distinct.push_back(strings[i]);
    }
    // Sized in advance so that each helper writes only to its own slots and the vector never grows
    // while they run.
    std::vector<QImage> pictures(distinct.size());
    parallelFor(distinct.size(),
                [&](std::size_t begin, std::size_t end) {
                    for (std::size_t i = begin; i < end; ++i)
                        pictures[i] = distinct[i]->textureImage();
                },
                {.grain = 4, .maxThreads = ParallelFor::defaultThreadCount()});
    std::vector<QImage> images(strings.size());
    // Copies of a QImage share their pixels, so strings of one look cost no further picture memory
    // here.
    for (std::size_t i = 0; i < strings.size(); ++i)
        images[i] = pictures[pictureOf[i]];
    return images;
}

void GLEngineString::genTextures(const std::vector<GLEngineString *> &strings)
{
    std::vector<GLEngineString *> pending;
    // Null entries and strings that already have a texture are passed over.
    for (GLEngineString *string : strings)
        if (string && string->m_texName == 0)
            pending.push_back(string);
    QOpenGLContext *context = QOpenGLContext::currentContext();
    // A single string gains nothing from sharing or helpers; without a context genTexture reports
    // the failure for each string.
    if (!context || pending.size() < 2) {
        for (GLEngineString *string : pending)
            string->genTexture();
        return;
    }
    const std::vector<QImage> images = textureImages(pending);
    // Uploading stays on this thread, because an OpenGL context is current only in the thread that
    // made it so.
    for (std::size_t i = 0; i < pending.size(); ++i)
        pending[i]->upload(images[i], context);
}

void GLEngineString::lookChanged()
{
    // Setters of properties that also affect the size reset m_frameSize themselves; a colour
    // leaves the measured frame valid.
    deleteTexture();
    m_lookKey.clear();
}

QString GLEngineString::lookKey() const
{
    // Kept until the look changes: a frame's new names ask for it more than once.
    if (m_lookKey.isNull())
        m_lookKey = makeLookKey();
    return m_lookKey;
}

// Builds the text by which textureImages recognises equal pictures. Whatever influences the
// rendering has to be part of it, or strings that look different would share one picture; a new
// property belongs here too.
QString GLEngineString::makeLookKey() const
{
    QString key;
    const auto color = [](const QColor &c) { return QString::number(quint64(c.rgba64()), 16); };
    // 17 significant digits tell any two different doubles apart.
    const auto number = [](double value) { return QString::number(value, 'g', 17); };
    for (const GLEngineTextRun &run : m_string) {
        // Pictures are not compared: one picture run makes the whole key empty.
        if (!run.image.isNull())
            return {};
        const GLEngineTextAttributes &a = run.attributes;
        // The separators keep neighbouring fields apart, so that "ab" followed by "c" cannot read
        // like "a" followed by "bc".
        key += run.text + u'\x1f' + a.font.key() + u'\x1f' + color(a.foregroundColor) + u'\x1f' +
               number(a.baselineOffset) + u'\x1f' + QString::number(int(a.alignment)) + u'\x1e';
    }
    key += color(m_textColor) + u'\x1f' + color(m_boxColor) + u'\x1f' + color(m_borderColor) + u'\x1f' +
           number(m_marginSize.width()) + u'\x1f' + number(m_marginSize.height()) + u'\x1f' +
           QString::number(int(m_staticFrame)) + u'\x1f' + number(m_frameSize.width()) + u'\x1f' +
           number(m_frameSize.height()) + u'\x1f' + QString::number(int(m_hasShadow));
    return key;
}

void GLEngineString::upload(const QImage &image, QOpenGLContext *context)
{
    m_context = context;
    m_texSize = QSizeF(image.size());
    m_textureTarget = GLEngineGL::hasRectangleTextures() ? GL_TEXTURE_RECTANGLE_EXT : GL_TEXTURE_2D;
    glGenTextures(1, &m_texName);
    glBindTexture(m_textureTarget, m_texName);
    // No mipmaps are uploaded, and with OpenGL's default minifying filter a GL_TEXTURE_2D without
    // them is incomplete and does not show. Nearest also keeps text sharp when drawn pixel for
    // pixel.
    glTexParameteri(m_textureTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(m_textureTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Other formats, premultiplied ones among them, become straight alpha first.
    const QImage pixels = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGBA8888
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32);
    // A 32-bit ARGB word per pixel, whatever the byte order, or R, G, B, A bytes.
    const bool words = pixels.format() == QImage::Format_ARGB32;
    glTexImage2D(m_textureTarget, 0, GL_RGBA, pixels.width(), pixels.height(), 0, words ? GL_BGRA : GL_RGBA,
                 words ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE, pixels.constBits());
    stringsByContext()[m_context].insert(this);
}

void GLEngineString::deleteTexture()
{
    if (m_texName == 0)
        return;
    // Texture names belong to a context or its sharing group; in a foreign one the same number
    // could be another texture. The name is then kept, so a later call can still delete it.
    QOpenGLContext *current = QOpenGLContext::currentContext();
    if (!current || (current != m_context && !QOpenGLContext::areSharing(current, m_context)))
        return;
    glDeleteTextures(1, &m_texName);
    // Needs m_context as the key, so the context is cleared only after this.
    stringsByContext()[m_context].erase(this);
    m_texName = 0;
    m_context = nullptr;
}

void GLEngineString::releaseTexturesOfContext(QOpenGLContext *context)
{
    auto &all = stringsByContext();
    const auto it = all.find(context);
    if (it == all.end())
        return;
    // A copy, because deleteTexture takes each string out of the registered set, which would
    // invalidate the loop's iterator.
    const std::set<GLEngineString *> strings = it->second;
    for (GLEngineString *string : strings)
        string->deleteTexture();
    all.erase(context);
}

void GLEngineString::drawAtPoint(QPointF point)
{
    if (m_texName == 0)
        genTexture();
    if (m_texName == 0)
        return;
    // Read only now, as the upload sets the texture size; the text is drawn one unit per pixel.
    drawWithBounds(QRectF(point, m_texSize));
}

void GLEngineString::drawWithBounds(const QRectF &bounds)
{
    if (m_texName == 0)
        genTexture();
    if (m_texName == 0)
        return;
    // Rectangle textures take their coordinates in pixels, the square fallback from 0 to 1.
    const bool rectangle = m_textureTarget == GL_TEXTURE_RECTANGLE_EXT;
    const float w = rectangle ? float(m_texSize.width()) : 1.0f,
                h = rectangle ? float(m_texSize.height()) : 1.0f;
    // Both targets may be enabled at once: OpenGL then samples the rectangle texture in preference
    // to the 2D one.
    if (rectangle)
        glEnable(GL_TEXTURE_RECTANGLE_EXT);
    glEnable(GL_TEXTURE_2D);
    glTexParameteri(m_textureTarget, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(m_textureTarget, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(m_textureTarget, m_texName);
    const float x = float(bounds.x()), y = float(bounds.y());
    const float right = float(bounds.right()), bottom = float(bounds.bottom());
    // The image's first row goes to the smaller y, so the text stands upright in a projection
    // whose y grows downwards.
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(x, y);
    glTexCoord2f(0.0f, h);
    glVertex2f(x, bottom);
    glTexCoord2f(w, h);
    glVertex2f(right, bottom);
    glTexCoord2f(w, 0.0f);
    glVertex2f(right, y);
    glEnd();
}

void GLEngineString::setString(GLEngineAttributedString string)
{
    lookChanged();
    m_string = std::move(string);
    // Zero makes frameSize measure again at the next use; a static frame keeps its size and the
    // new text is fitted into it.
    if (!m_staticFrame)
        m_frameSize = QSizeF(0.0, 0.0);
}

void GLEngineString::setStringWithAttributes(const QString &string, const GLEngineTextAttributes &attributes)
{
    setString(GLEngineAttributedString{{string, attributes, {}}});
}

void GLEngineString::setTextColor(const QColor &color)
{
    lookChanged();
    m_textColor = color;
}

void GLEngineString::setBoxColor(const QColor &color)
{
    lookChanged();
    m_boxColor = color;
}

void GLEngineString::setBorderColor(const QColor &color)
{
    lookChanged();
    m_borderColor = color;
}

void GLEngineString::setMargins(QSizeF margins)
{
    lookChanged();
    m_marginSize = margins;
    if (!m_staticFrame)
        m_frameSize = QSizeF(0.0, 0.0);
}

void GLEngineString::useStaticFrame(QSizeF size)
{
    lookChanged();
    m_staticFrame = true;
    m_frameSize = size;
}

void GLEngineString::useDynamicFrame()
{
    // Returning early keeps the texture and the measured size when the frame is dynamic already.
    if (!m_staticFrame)
        return;
    lookChanged();
    m_frameSize = QSizeF(0.0, 0.0);
    m_staticFrame = false;
}
