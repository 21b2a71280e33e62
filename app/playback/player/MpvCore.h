#pragma once

// One libmpv instance, shared by the player that drives it (UI thread) and the
// VideoSurface renderer that draws it (scene-graph render thread).
//
// Lifetime: the player holds a reference while it is not disposed; a renderer
// holds one while it has a render context on this core. The render context is
// always freed before the renderer lets go, so the last release runs the
// teardown in the order libmpv requires: render context freed (by then),
// wakeup callback cleared, mpv_terminate_destroy.
//
// libmpv calls back from its own threads. Those callbacks only emit the
// relay's signals; receivers connect with Qt::QueuedConnection and do the mpv
// work on their own thread (never call mpv from a callback).

#include <QObject>
#include <atomic>
#include <memory>

struct mpv_handle;

namespace yj {

class MpvRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    // Events are waiting in mpv's queue (drain with mpv_wait_event(h, 0)).
    void wakeup();
    // The render context has a new frame to draw.
    void frameReady();
    // A render context was created for this core (emitted on the render thread).
    void renderContextReady();
};

class MpvCore {
public:
    // A new mpv instance (not yet initialised), or null when libmpv refuses.
    // Sets LC_NUMERIC to "C" first, which libmpv requires.
    static std::shared_ptr<MpvCore> create();
    ~MpvCore();

    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    mpv_handle *handle() const { return m_handle; }
    MpvRelay *relay() const { return m_relay; }

    // Set by the renderer (render thread), read by the player (UI thread).
    bool hasRenderContext() const { return m_hasRenderContext.load(); }
    void setHasRenderContext(bool has) { m_hasRenderContext.store(has); }

    // Stops calling the relay from mpv's threads (the player's dispose).
    void clearWakeupCallback();

    // Passed as the callback context of the render context's update callback.
    static void onRenderUpdate(void *core);

private:
    MpvCore(mpv_handle *handle);
    static void onWakeup(void *core);

    mpv_handle *m_handle = nullptr;
    MpvRelay *m_relay = nullptr;
    std::atomic<bool> m_hasRenderContext{false};
    std::atomic<bool> m_wakeupActive{true};
};

} // namespace yj
