#pragma once
// The base of every OpenGL view: a QOpenGLWidget (fixed-function OpenGL 1.x in a compatibility
// context) with a frame timer. Each tick advances the scene by the elapsed seconds (`handle`) under
// the handle lock and asks for a redraw; each redraw clears and draws the scene (`draw`) under the
// draw lock. A worker thread that changes a subclass's scene takes the handle lock, then the draw
// lock, and releases both when done; `handle` and `draw` must not take them (they are not
// recursive). Ticks run at 50 frames per second, 8 while the program is inactive.
//
// The view also keeps a texture cache (textures by resource name, and textures of images in
// memory until removed), renders itself into an image of any size, saves itself as a PNG 4096
// pixels wide, and goes full screen and back (Escape). The program sets Qt::AA_ShareOpenGLContexts
// before its application object exists (registerGlViews), so a view moved into the full-screen
// window keeps its context's textures.

#include "gl/engine/GLEngineTypes.h"

#include <QImage>
#include <QOpenGLWidget>
#include <QPointer>
#include <QRect>
#include <QSurfaceFormat>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class GLEngineFullScreenWindow;
class GLEngineString;
class GLEngineTexture;
class GLEngineViewTimerInterface;

class GLEngineView : public QOpenGLWidget {
    Q_OBJECT
public:
    // Seconds on a steady clock; tests give views a clock of their own.
    using Clock = std::function<double()>;

    explicit GLEngineView(QWidget *parent = nullptr, const QSurfaceFormat &format = pixelFormat());
    ~GLEngineView() override;

    // Double buffer, depth 24, colour 24, alpha 8, four samples, compatibility profile.
    static QSurfaceFormat pixelFormat();

    bool isCurrentlyDrawingToImage() const { return m_isCurrentlyDrawingToImage; }
    // The size drawn into: the view's in pixels of the user interface, or the image's while drawing
    // to one. The projections follow it.
    QSize drawingSize() const;

    void applicationWillResign();   // the frame rate becomes 8
    void applicationWillActivate(); // and 50 again

    void resetTiming();
    // The time of the last tick; 0 before the first of an epoch. Resetting it to 0 makes the next
    // tick advance by no time (a view that spent long in one call, a new layout, say).
    double lastTimeSinceReferenceDate() const { return m_lastTimeSinceReferenceDate; }
    void resetLastTickTime() { m_lastTimeSinceReferenceDate = 0.0; }
    // Seconds since the start of the epoch as a negative number (−3.0 three seconds in).
    double timeSinceStart() const;
    double totalTimeElapsed() const { return timeSinceStart(); }

    // One tick: the elapsed time since the last tick to `handle` (0 for the first tick of an
    // epoch and for a gap of more than 0.21 s in the epoch's first second; never more than
    // maximumElapsedTime, so that a long suspension does not throw the scene about), then a redraw.
    void timerFired();
    static constexpr double maximumElapsedTime = 1.0;
    void stopRendering();
    // One frame with the context current: clear, draw and frameDrawn, under the draw lock. While
    // another thread changes the scene (setFinishFramesOutsideDrawLock), the renderer's work on
    // the frame is waited for between draw and frameDrawn with the lock released, so that thread
    // is not held up by the rasterising.
    void drawRect();
    void setFinishFramesOutsideDrawLock(bool finish) { m_finishFramesOutsideDrawLock = finish; }

    // Hooks: advance the scene, and draw it into the current context.
    virtual void handle(float seconds);
    virtual void draw();
    // After a frame drawn by drawRect (not into an image), under the draw lock.
    virtual void frameDrawn() {}
    // false: no ticks while the view or an ancestor is hidden.
    virtual bool shouldCallHandleWhenNotVisible() const { return true; }

    std::mutex &handleLock() { return m_handleLock; }
    std::mutex &drawLock() { return m_drawLock; }
    GLEngineViewTimerInterface &timer() { return *m_timer; }
    void setClock(Clock clock);

    // Matrices: saved after the camera is set (inside draw), then used to place 2D labels over 3D points.
    void saveModelProjectionAndViewPortMatricesForProjection();
    // Window x and y (from the viewport's lower-left corner, pixels) and depth (0 to 1).
    GLEngineVertex screenCoordinatesForVertex(const GLEngineVertex &vertex) const;

    // Textures, in the view's context (current, as inside draw and handle).
    std::shared_ptr<GLEngineTexture> findTextureForFileName(const QString &fileName) const;
    // The cached texture of that resource, whatever its target, else a new one; nullptr when the
    // resource cannot be loaded (nothing is cached, so the next call tries again).
    std::shared_ptr<GLEngineTexture> textureForFileName(const QString &fileName);
    std::shared_ptr<GLEngineTexture> textureForFileNameWithTextureMode(const QString &fileName,
                                                                       unsigned textureMode);
    // Always a new texture, kept until removeTexture.
    std::shared_ptr<GLEngineTexture> createTextureForImage(const QImage &image, unsigned textureMode);
    void removeTexture(const std::shared_ptr<GLEngineTexture> &texture);
    virtual void removeAllTextures();
    const std::vector<std::shared_ptr<GLEngineTexture>> &textures() const { return m_textures; }

    // The scene drawn into an off-screen buffer of that size in the view's context (its textures
    // draw), without the background and overlays of a subclass; RGBA bytes, first row at the top.
    // A null image when the buffer cannot be made.
    QImage imageWithSize(QSize size);
    // Asks for a file name (PNG) and saves the view 4096 pixels wide, as high as its proportions ask.
    void saveAsImage();
    // false (and a message in `error`) when the image cannot be made or the file not written.
    bool saveAsImageDidEnd(const QString &path, QString *error = nullptr);
    // The question for saveAsImage's file name; empty for cancel. Tests answer it.
    using SavePathChooser = std::function<QString(QWidget *window)>;
    static void setSavePathChooser(SavePathChooser chooser);
    // How saveAsImage reports a failure; by default a message box over the window.
    using SaveErrorReporter = std::function<void(QWidget *window, const QString &message)>;
    static void setSaveErrorReporter(SaveErrorReporter reporter);

    // Full screen: the view moves into a frameless window over its screen and back; nothing when
    // already there (or not there).
    void openAsFullScreen();
    void switchBackToWindowed();
    bool isFullScreen() const;
    // For subclasses' 2D overlays, only while full screen: the Escape hint at (10, 10), white.
    void drawPressEscToCloseString();
    GLEngineFullScreenWindow *fullScreenWindow() const;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    // The viewport over the whole view, with the context current.
    void reshape();

private:
    void contextWillGo();

    std::vector<std::shared_ptr<GLEngineTexture>> m_textures;
    std::unique_ptr<GLEngineViewTimerInterface> m_timer;
    Clock m_clock;
    double m_lastTimeSinceReferenceDate = 0.0;
    double m_startDate = 0.0;
    bool m_isCurrentlyDrawingToImage = false;
    bool m_finishFramesOutsideDrawLock = false;
    QSize m_imageSize;
    double m_savedModelMatrix[16] = {};
    double m_savedProjectionMatrix[16] = {};
    int m_savedViewPort[4] = {};
    std::mutex m_handleLock;
    std::mutex m_drawLock;
    QPointer<GLEngineFullScreenWindow> m_windowForFullScreen;
    QPointer<QWidget> m_previousSuperView;
    QRect m_previousGeometry;
    int m_previousLayoutIndex = -1;
    int m_previousLayoutStretch = 0;
    std::unique_ptr<GLEngineString> m_pressEscToReturnString;
    QMetaObject::Connection m_contextConnection;
};
