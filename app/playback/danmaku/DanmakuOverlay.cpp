#include "playback/danmaku/DanmakuOverlay.h"

#include "playback/controllers/DanmakuController.h"
#include "playback/danmaku/DanmakuRenderer.h"

#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSGNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QTimer>
#include <cmath>

namespace yj {

namespace {

// The comments' nodes by comment id.
class CommentsNode : public QSGNode {
public:
    QHash<quint64, QSGSimpleTextureNode *> nodes;
};

} // namespace

DanmakuOverlay::DanmakuOverlay(QQuickItem *parent)
    : QQuickItem(parent),
      m_lanes([](int lo, int hi) { return int(QRandomGenerator::global()->bounded(lo, hi + 1)); },
              [this] { return m_elapsed.elapsed(); })
{
    setFlag(ItemHasContents, true);
    m_elapsed.start();
    m_cleaner = new QTimer(this);
    m_cleaner->setInterval(CleanerMs);
    connect(m_cleaner, &QTimer::timeout, this, &DanmakuOverlay::clean);
    // Made with a parent in a window: the scene change came before this
    // class existed.
    followFrames(window());
}

DanmakuOverlay::~DanmakuOverlay() { detach(); }

void DanmakuOverlay::setController(DanmakuController *controller)
{
    if (m_controller == controller)
        return;
    m_controller = controller;
    emit controllerChanged();
    if (isComponentComplete())
        attach();
}

QObject *DanmakuOverlay::controllerObject() const { return m_controller.data(); }

void DanmakuOverlay::setControllerObject(QObject *controller)
{
    setController(qobject_cast<DanmakuController *>(controller));
}

void DanmakuOverlay::componentComplete()
{
    QQuickItem::componentComplete();
    attach();
}

void DanmakuOverlay::attach()
{
    if (m_attachedTo == m_controller && m_listenerId)
        return;
    detach();
    if (!m_controller)
        return;
    m_attachedTo = m_controller;
    // Start: the seeds (into an empty timeline) and the one clock tick.
    m_controller->startOverlay();
    DanmakuTimeline &timeline = m_controller->timeline();
    m_enabled = timeline.enabled();
    m_listenerId = timeline.addListener([this](const DanmakuTimelineState &s) { onBatch(s); });
    m_enabledListenerId = timeline.addEnabledListener([this](bool on) {
        m_enabled = on;
        update();
    });
    m_cleaner->start();
}

void DanmakuOverlay::detach()
{
    if (m_attachedTo) {
        m_attachedTo->timeline().removeListener(m_listenerId);
        m_attachedTo->timeline().removeListener(m_enabledListenerId);
    }
    m_attachedTo = nullptr;
    m_listenerId = m_enabledListenerId = 0;
    if (m_cleaner)
        m_cleaner->stop();
    // Teardown disposes every running comment.
    m_lanes.clear();
    m_sprites.clear();
    update();
}

void DanmakuOverlay::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_lanes.setSize(newGeometry.width(), newGeometry.height());
}

void DanmakuOverlay::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        followFrames(value.window);
}

void DanmakuOverlay::followFrames(QQuickWindow *window)
{
    disconnect(m_frameConnection);
    if (!window)
        return;
    // While comments run, every frame asks for the next one (after the swap:
    // an update asked for during the frame would join that frame).
    m_frameConnection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            if (!m_lanes.running().empty())
                update();
        },
        Qt::QueuedConnection);
}

void DanmakuOverlay::onBatch(const DanmakuTimelineState &state)
{
    if (!m_enabled || state.itemsToShow.empty() || !m_lanes.laidOut())
        return;
    // Widths from the font metrics; only the comments that get a lane are
    // drawn (full lanes drop the rest).
    // Each comment is drawn into a full-width image on this thread: a text of
    // any length from outside is cut first.
    std::vector<DanmakuView> views;
    std::vector<double> widths;
    views.reserve(state.itemsToShow.size());
    widths.reserve(state.itemsToShow.size());
    for (const DanmakuItem &item : state.itemsToShow) {
        bool cut = false;
        views.push_back(drawnDanmakuView(item.view, &cut));
        if (cut)
            qInfo().noquote() << QStringLiteral("弹幕过长，已截断: %1 字 -> %2 字")
                                     .arg(item.view.text.size())
                                     .arg(MaxDrawnDanmakuChars);
        widths.push_back(danmakuImageSize(views.back()).width());
    }
    const auto placed = m_lanes.placeBatch(widths);
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    for (const auto &c : placed) {
        const DanmakuView &view = views[size_t(c.batchIndex)];
        m_sprites.insert(c.id, {renderDanmakuImage(view, dpr), danmakuImageSize(view)});
    }
    if (!placed.empty()) {
        emit runningCountChanged();
        update();
    }
}

void DanmakuOverlay::clean()
{
    if (m_lanes.removeFinished() == 0)
        return;
    QHash<quint64, Sprite> kept;
    for (const auto &c : m_lanes.running())
        kept.insert(c.id, m_sprites.value(c.id));
    m_sprites.swap(kept);
    emit runningCountChanged();
    update();
}

QSGNode *DanmakuOverlay::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *root = static_cast<CommentsNode *>(old);
    if (!root)
        root = new CommentsNode;
    const std::int64_t now = m_elapsed.elapsed();
    QSet<quint64> drawn;
    for (const auto &c : m_lanes.running()) {
        if (!DanmakuLanes::visibleAt(c, now))
            continue;
        auto sprite = m_sprites.find(c.id);
        if (sprite == m_sprites.end())
            continue;
        QSGSimpleTextureNode *node = root->nodes.value(c.id);
        if (!node) {
            if (sprite->image.isNull() || !window())
                continue;
            node = new QSGSimpleTextureNode;
            node->setOwnsTexture(true);
            // Whole-pixel positions with nearest sampling: the texture is drawn
            // 1:1, and software rasterisers take their fast path.
            node->setFiltering(QSGTexture::Nearest);
            // In the shared atlas, so all comments draw in one batch.
            node->setTexture(window()->createTextureFromImage(
                sprite->image, QQuickWindow::CreateTextureOptions(QQuickWindow::TextureCanUseAtlas)
                                   | QQuickWindow::TextureHasAlphaChannel));
            sprite->image = QImage(); // the texture holds it now
            root->nodes.insert(c.id, node);
            root->appendChildNode(node);
        }
        node->setRect(QRectF(QPointF(std::round(DanmakuLanes::xAt(c, now)), std::round(c.y)), sprite->size));
        drawn.insert(c.id);
    }
    for (auto it = root->nodes.begin(); it != root->nodes.end();) {
        if (!drawn.contains(it.key())) {
            root->removeChildNode(it.value());
            delete it.value();
            it = root->nodes.erase(it);
        } else {
            ++it;
        }
    }
    return root;
}

void DanmakuOverlay::releaseResources() { m_sprites.clear(); }

} // namespace yj
