#pragma once

// The scrolling comments over the video: one item that renders each comment
// once into a texture when it arrives and moves textured quads every frame.
// No text layout or effect runs per comment per frame; lane bookkeeping runs
// only when a batch arrives (DanmakuLanes).

#include "playback/danmaku/DanmakuLanes.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace yj {

class DanmakuController;
struct DanmakuTimelineState;

class DanmakuOverlay : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The controller whose timeline this overlay shows (taken by identity).
    // (a QObject for QML, which holds controllers as their base type)
    Q_PROPERTY(QObject *controller READ controllerObject WRITE setControllerObject NOTIFY controllerChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY runningCountChanged)

public:
    static constexpr int CleanerMs = 100;

    explicit DanmakuOverlay(QQuickItem *parent = nullptr);
    ~DanmakuOverlay() override;

    DanmakuController *controller() const { return m_controller; }
    void setController(DanmakuController *controller);
    QObject *controllerObject() const;
    void setControllerObject(QObject *controller);
    int runningCount() const { return int(m_lanes.running().size()); }
    const DanmakuLanes &lanes() const { return m_lanes; }

signals:
    void controllerChanged();
    void runningCountChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void releaseResources() override;

private:
    void attach();
    void detach();
    void onBatch(const DanmakuTimelineState &state);
    void clean();
    void followFrames(QQuickWindow *window);

    struct Sprite {
        QImage image;        // until the render thread made its texture
        QSizeF size;         // logical
    };

    QPointer<DanmakuController> m_controller;
    QPointer<DanmakuController> m_attachedTo;
    int m_listenerId = 0;
    int m_enabledListenerId = 0;
    bool m_enabled = true;
    QElapsedTimer m_elapsed;
    DanmakuLanes m_lanes;
    QHash<quint64, Sprite> m_sprites;
    QTimer *m_cleaner = nullptr;
    QMetaObject::Connection m_frameConnection;
};

} // namespace yj
