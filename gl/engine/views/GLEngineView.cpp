/*
 * Runs a view on two paths: the timer calls timerFired, which measures the elapsed step, passes it
 * to handle under the handle lock and asks for a repaint; Qt later calls paintGL, which reaches
 * draw through drawRect under the draw lock. Time is measured from m_startDate and from the last
 * tick, where 0.0 stands for no tick yet. GL resources are freed in contextWillGo, reached from
 * the destructor or from the context's own signal, in both cases with the context made current
 * first.
 */
#include "gl/engine/views/GLEngineView.h"

#include "gl/engine/GLEngineGL.h"
#include "gl/engine/views/GLEngineFullScreenWindow.h"
#include "gl/engine/views/GLEngineString.h"
#include "gl/engine/views/GLEngineViewTimerInterface.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>

#include <chrono>

namespace {
double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

QSurfaceFormat GLEngineView::pixelFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setDepthBufferSize(24);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(8);
    format.setSamples(4);
    return format;
}

GLEngineView::GLEngineView(QWidget *parent, const QSurfaceFormat &format)
    : QOpenGLWidget(parent), m_clock(steadySeconds)
{
    m_startDate = m_clock();
    setFormat(format);
    setFocusPolicy(Qt::StrongFocus);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationWillActivate();
        else
            applicationWillResign();
    });
    m_timer = std::make_unique<GLEngineViewTimerInterface>([this] { timerFired(); });
    m_timer->startTimer();
}

GLEngineView::~GLEngineView()
{
    if (m_windowForFullScreen) {
        // The view lives in that window: take it out before the window goes.
        setParent(m_previousSuperView);
        delete m_windowForFullScreen.data();
    }
    // Must follow the move above, whose parent change can start the timer again through event.
    m_timer->stopTimer();
    if (context()) {
        // Otherwise the base class, destroying the context later, would run the lambda of
        // initializeGL on members that are already gone.
        disconnect(m_contextConnection);
        makeCurrent();
        contextWillGo();
        doneCurrent();
    }
}

void GLEngineView::contextWillGo()
{
    removeAllTextures();
    m_pressEscToReturnString.reset();
    GLEngineString::releaseTexturesOfContext(context());
}

QSize GLEngineView::drawingSize() const
{
    return m_isCurrentlyDrawingToImage ? m_imageSize : size();
}

void GLEngineView::applicationWillResign()
{
    m_timer->setNewFrameRate(8);
}

void GLEngineView::applicationWillActivate()
{
    m_timer->setNewFrameRate(50);
}

void GLEngineView::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // Both stored times came from the old clock, so differences with the new one would mean
    // nothing.
    resetTiming();
}

void GLEngineView::resetTiming()
{
    m_lastTimeSinceReferenceDate = 0.0;
    m_startDate = m_clock();
}

double GLEngineView::timeSinceStart() const
{
    return m_startDate - m_clock();
}

void GLEngineView::timerFired()
{
    // The last tick's time is left as it is, so the first tick after a hidden spell measures the
    // whole spell and is cut below.
    if (!shouldCallHandleWhenNotVisible() && !isVisible())
        return;
    std::lock_guard lock(m_handleLock);
    const double now = m_clock();
    if (m_lastTimeSinceReferenceDate == 0.0)
        m_lastTimeSinceReferenceDate = now;
    double dt = now - m_lastTimeSinceReferenceDate;
    // With a start at 100.0 and ticks at 100.1 and 100.5, the gap of 0.4 counts as 0; the same gap
    // ten seconds in passes whole, and one of 3.0 becomes 1.0 in the clamp. The clamp's lower
    // bound covers a clock that steps back.
    if (dt > 0.21 && timeSinceStart() > -1.0)
        dt = 0.0;
    dt = std::clamp(dt, 0.0, maximumElapsedTime);
    handle(float(dt));
    m_lastTimeSinceReferenceDate = now;
    update();
}

void GLEngineView::stopRendering()
{
    m_timer->stopTimer();
}

void GLEngineView::handle(float) {}

void GLEngineView::draw() {}

void GLEngineView::initializeGL()
{
    // The context goes with the widget (or, without shared contexts, when the view changes windows):
    // the textures go first, in that context.
    disconnect(m_contextConnection);
    // Direct, because the context must still exist while the lambda makes it current and frees the
    // textures.
    m_contextConnection = connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this,
        [this] {
            makeCurrent();
            contextWillGo();
            doneCurrent();
        },
        Qt::DirectConnection);
    glEnable(GL_LINE_SMOOTH);
    reshape();
}

void GLEngineView::reshape()
{
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, int(width() * ratio), int(height() * ratio));
}

void GLEngineView::resizeGL(int, int)
{
    reshape();
}

void GLEngineView::paintGL()
{
    drawRect();
}

void GLEngineView::drawRect()
{
    std::unique_lock lock(m_drawLock);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    if (m_finishFramesOutsideDrawLock) {
        lock.unlock();
        glFinish();
        // frameDrawn runs under the draw lock, but another thread may have changed the scene since
        // draw.
        lock.lock();
    }
    frameDrawn();
}

void GLEngineView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        switchBackToWindowed();
        event->accept();
        return;
    }
    QOpenGLWidget::keyPressEvent(event);
}

bool GLEngineView::event(QEvent *event)
{
    // Out of every parent the view ticks no more; into one it ticks again.
    if (event->type() == QEvent::ParentChange) {
        // A move straight from one parent to another, as for full screen, leaves a running timer
        // alone, but starts one that stopRendering had stopped.
        if (parentWidget())
            m_timer->startTimer();
        else
            m_timer->stopTimer();
    }
    return QOpenGLWidget::event(event);
}

void GLEngineView::saveModelProjectionAndViewPortMatricesForProjection()
{
    glGetDoublev(GL_MODELVIEW_MATRIX, m_savedModelMatrix);
    glGetDoublev(GL_PROJECTION_MATRIX, m_savedProjectionMatrix);
    glGetIntegerv(GL_VIEWPORT, m_savedViewPort);
}

GLEngineVertex GLEngineView::screenCoordinatesForVertex(const GLEngineVertex &vertex) const
{
    GLdouble x = 0.0, y = 0.0, z = 0.0;
    // Works on the saved copies, so later matrix changes do not matter: with a viewport of 800 by
    // 600 at the origin, a point projected to its centre gives x 400 and y 300.
    gluProject(vertex.x, vertex.y, vertex.z, m_savedModelMatrix, m_savedProjectionMatrix, m_savedViewPort, &x,
               &y, &z);
    return {float(x), float(y), float(z)};
}
