/*
 * Renders the view's scene off screen into a picture and writes it to a PNG file. Saving first
 * gets a path from the installed chooser or a file dialog, then has the scene drawn 4096 pixels
 * wide, and sends a failure to the installed reporter or a message box. The two hooks are shared
 * by all views, so setting one changes it for the whole program.
 */
#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineView.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFramebufferObjectFormat>

#include "platform/foundation/LocalizedString.h"

namespace {
GLEngineView::SavePathChooser &savePathChooser()
{
    static GLEngineView::SavePathChooser chooser;
    return chooser;
}

GLEngineView::SaveErrorReporter &saveErrorReporter()
{
    static GLEngineView::SaveErrorReporter reporter;
    return reporter;
}
} // namespace

void GLEngineView::setSavePathChooser(SavePathChooser chooser)
{
    savePathChooser() = std::move(chooser);
}

void GLEngineView::setSaveErrorReporter(SaveErrorReporter reporter)
{
    saveErrorReporter() = std::move(reporter);
}

QImage GLEngineView::imageWithSize(QSize size)
{
    // An empty size gives a null image, which saveAsImageDidEnd turns into its error text.
    if (size.isEmpty())
        return {};
    makeCurrent();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setInternalTextureFormat(GL_RGBA8);
    QOpenGLFramebufferObject buffer(size, format);
    if (!buffer.isValid() || !buffer.bind()) {
        doneCurrent();
        return {};
    }
    glViewport(0, 0, size.width(), size.height());
    m_isCurrentlyDrawingToImage = true;
    m_imageSize = size;
    {
        // The scene must not change under the drawing; the read-back below waits for the renderer
        // and needs no lock.
        std::lock_guard lock(m_drawLock);
        // Cleared with zero alpha, so whatever the scene leaves unpainted is transparent in the
        // picture.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
    }
    m_isCurrentlyDrawingToImage = false;
    // The argument true turns the picture over, because OpenGL's rows start at the bottom and
    // QImage's at the top.
    QImage image = buffer.toImage(true);
    buffer.release();
    reshape();
    doneCurrent();
    // The buffer's picture is premultiplied; the image keeps straight R, G, B, A bytes.
    return image.convertToFormat(QImage::Format_RGBA8888);
}

void GLEngineView::saveAsImage()
{
    QString path;
    if (savePathChooser()) {
        // A chooser's path is taken as it stands; only the dialog's path gets the ending, so
        // "tree" becomes "tree.png" and "tree.PNG" stays.
        path = savePathChooser()(window());
    } else {
        path = QFileDialog::getSaveFileName(window(), {}, {}, QStringLiteral("PNG (*.png)"));
        if (!path.isEmpty() && !path.endsWith(u".png", Qt::CaseInsensitive))
            path += u".png";
    }
    if (path.isEmpty())
        return;
    QString error;
    if (saveAsImageDidEnd(path, &error))
        return;
    if (saveErrorReporter())
        saveErrorReporter()(window(), error);
    else
        QMessageBox::warning(window(), {}, error);
}

bool GLEngineView::saveAsImageDidEnd(const QString &path, QString *error)
{
    // Keeps the view's proportions: 800 × 600 gives 4096 × 3072. The maximum guards the division
    // against a view without width.
    const QSize size(4096, int(4096.0 * height() / std::max(1, width())));
    const QImage image = imageWithSize(size);
    if (image.isNull()) {
        if (error)
            *error = localizedString(QStringLiteral("_GLEngineView_ImageNotMade"));
        return false;
    }
    // The format is named outright, so the path's ending does not decide it.
    if (!image.save(path, "PNG")) {
        if (error)
            *error = localizedString(QStringLiteral("_GLEngineView_ImageNotSaved"))
                         .replace(QStringLiteral("%@"), path);
        return false;
    }
    return true;
}
