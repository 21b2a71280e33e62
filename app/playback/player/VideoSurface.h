#pragma once

// The video picture in the scene: draws the frames of an MpvVideoPlayer
// through mpv's OpenGL render API (the scene graph must run on OpenGL, which
// the host program selects before its first window). Black while there is no
// player, the player is not a libmpv one (fakes), or nothing was decoded yet.
//
//     VideoSurface { anchors.fill: parent; player: someController.player; fillMode: VideoSurface.Crop }
//
// mpv itself keeps the aspect ratio: Fit leaves black bars, Crop fills the
// item and cuts the overflow. One surface per player: a second surface on the
// same player stays black.

#include "playback/player/VideoPlayer.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace yj {

class MpvCore;

class VideoSurface : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(yj::VideoPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool rendering READ isRendering NOTIFY renderingChanged)

public:
    enum FillMode { Fit, Crop };
    Q_ENUM(FillMode)

    explicit VideoSurface(QQuickItem *parent = nullptr);
    ~VideoSurface() override;

    VideoPlayer *player() const { return m_player; }
    void setPlayer(VideoPlayer *player);
    FillMode fillMode() const { return m_fillMode; }
    void setFillMode(FillMode mode);
    // A libmpv player is attached and its engine is running.
    bool isRendering() const { return static_cast<bool>(m_core); }

    Renderer *createRenderer() const override;

    // The engine to draw; read by the renderer while the UI thread waits.
    std::shared_ptr<MpvCore> coreForRenderer() const { return m_core; }

signals:
    void playerChanged();
    void fillModeChanged();
    void renderingChanged();

private:
    void followPlayer();
    void applyFillMode();

    QPointer<VideoPlayer> m_player;
    std::shared_ptr<MpvCore> m_core;
    FillMode m_fillMode = Fit;
    QMetaObject::Connection m_targetConnection;
    QMetaObject::Connection m_destroyedConnection;
    QMetaObject::Connection m_frameConnection;
};

} // namespace yj
