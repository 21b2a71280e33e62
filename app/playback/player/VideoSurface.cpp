/*
 * Brings the frames of a libmpv engine into the Qt Quick scene, split over two threads. On the UI
 * thread the item follows its player and keeps a shared pointer to that player's engine. On the
 * render thread the renderer copies this pointer in synchronize() and creates and uses mpv's
 * render context in render(). A new frame comes back as a queued update() of the item, which makes
 * the scene graph call the renderer again. Both sides hold the engine by reference count, so it
 * outlives the context drawn from it.
 */
#include "playback/player/VideoSurface.h"

#include "playback/player/MpvCore.h"
#include "playback/player/MpvVideoPlayer.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <mpv/render_gl.h>

namespace yj {

namespace {

void *glProcAddress(void *, const char *name)
{
    // mpv looks up its OpenGL functions through this while its context is created, so a context
    // must be current on the calling thread.
    QOpenGLContext *ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void *>(ctx->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the scene graph's render thread, with the OpenGL context current
// in render() and synchronize().
class MpvSurfaceRenderer : public QQuickFramebufferObject::Renderer {
public:
    ~MpvSurfaceRenderer() override { releaseContext(); }

protected:
    void synchronize(QQuickFramebufferObject *item) override
    {
        // Qt blocks the UI thread during this call, so the item's pointer can be copied without a
        // lock.
        m_wanted = static_cast<VideoSurface *>(item)->coreForRenderer();
    }

    void render() override
    {
        if (m_wanted != m_core) {
            releaseContext();
            m_core = m_wanted;
        }
        // m_failed stops a new attempt on each frame; releaseContext() clears it, so the next try
        // comes with another engine.
        if (m_core && !m_context && !m_failed)
            createContext();

        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (m_context) {
            mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
            int flipY = 0;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_OPENGL_FBO, &target},
                {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            mpv_render_context_render(m_context, params);
        } else {
            QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
            f->glClearColor(0.f, 0.f, 0.f, 1.f);
            f->glClear(GL_COLOR_BUFFER_BIT);
        }
        // mpv changes OpenGL state that the scene graph relies on for its own drawing.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void createContext()
    {
        mpv_opengl_init_params glInit{&glProcAddress, nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_context, m_core->handle(), params) < 0) {
            // Another surface already draws this player, or OpenGL is missing.
            m_context = nullptr;
            m_failed = true;
            return;
        }
        // The callback gets a raw pointer, valid because m_core is held until the context is
        // freed. Readiness is announced last, with callback and flag in place.
        mpv_render_context_set_update_callback(m_context, &MpvCore::onRenderUpdate, m_core.get());
        m_core->setHasRenderContext(true);
        emit m_core->relay()->renderContextReady();
    }

    // The render context goes before the engine can (see MpvCore).
    void releaseContext()
    {
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
            m_core->setHasRenderContext(false);
        }
        m_failed = false;
        m_core.reset();
    }

    std::shared_ptr<MpvCore> m_wanted;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
    bool m_failed = false;
};

} // namespace

VideoSurface::VideoSurface(QQuickItem *parent) : QQuickFramebufferObject(parent) {}

VideoSurface::~VideoSurface() = default;

QQuickFramebufferObject::Renderer *VideoSurface::createRenderer() const { return new MpvSurfaceRenderer; }

void VideoSurface::setPlayer(VideoPlayer *player)
{
    if (m_player == player)
        return;
    disconnect(m_targetConnection);
    disconnect(m_destroyedConnection);
    m_player = player;
    if (player) {
        m_targetConnection = connect(player, &VideoPlayer::renderTargetChanged, this, &VideoSurface::followPlayer);
        // A player deleted elsewhere does not pass through setPlayer(), so its engine is dropped
        // here.
        m_destroyedConnection = connect(player, &QObject::destroyed, this, [this] {
            m_player = nullptr;
            followPlayer();
            emit playerChanged();
        });
    }
    followPlayer();
    emit playerChanged();
}

void VideoSurface::setFillMode(FillMode mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    applyFillMode();
    emit fillModeChanged();
}

void VideoSurface::applyFillMode()
{
    if (auto *mpv = qobject_cast<MpvVideoPlayer *>(m_player.data()))
        mpv->setCropToFill(m_fillMode == Crop);
}

void VideoSurface::followPlayer()
{
    // A headless engine has no video output to draw from.
    auto *mpv = qobject_cast<MpvVideoPlayer *>(m_player.data());
    std::shared_ptr<MpvCore> core = mpv && !mpv->isHeadless() ? mpv->core() : nullptr;
    if (core == m_core)
        return;
    disconnect(m_frameConnection);
    m_core = std::move(core);
    // Queued, so update() runs on the UI thread whichever thread emits frameReady.
    if (m_core)
        m_frameConnection = connect(m_core->relay(), &MpvRelay::frameReady, this, &QQuickItem::update,
                                    Qt::QueuedConnection);
    // setFillMode() reaches only the player attached at that time, so the mode is applied again
    // for a new engine. update() then makes the renderer switch engines.
    applyFillMode();
    update();
    emit renderingChanged();
}

} // namespace yj
