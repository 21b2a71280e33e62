#include "playback/controllers/DetailPanelController.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/time/Clock.h"
#include "playback/state/PlayerGlobals.h"

namespace yj {

namespace {
const bool declared = ControllerRegistry::declare<DetailPanelController>();
} // namespace

DetailPanelController::DetailPanelController(QObject *parent) : Controller(parent) {}

QCoro::Task<void> DetailPanelController::start()
{
    auto &g = PlayerGlobals::instance();
    if (g.episodes().isEmpty()) {
        // The detail is still loading: scroll to wherever the resume got to.
        m_firstScrollTimer = Clock::makeTimer(FirstScrollDelayMs, this, true);
        connect(m_firstScrollTimer, &QTimer::timeout, this,
                [this] { requestScroll(PlayerGlobals::instance().episodeIndex()); });
        m_firstScrollTimer->start();
    } else {
        // After the page has connected to the request.
        const int index = g.episodeIndex();
        QMetaObject::invokeMethod(this, [this, index] { requestScroll(index); }, Qt::QueuedConnection);
    }
    co_return;
}

void DetailPanelController::close()
{
    if (m_firstScrollTimer)
        m_firstScrollTimer->stop();
}

void DetailPanelController::requestScroll(int index)
{
    if (isClosed())
        return;
    m_lastScrollIndex = index;
    emit scrollRequested(index, ScrollAnimationMs);
}

void DetailPanelController::setParseListVisible(bool on)
{
    if (m_parseListVisible == on)
        return;
    m_parseListVisible = on;
    emit parseListVisibleChanged();
}

void DetailPanelController::setBackToTopVisible(bool on)
{
    if (m_backToTopVisible == on)
        return;
    m_backToTopVisible = on;
    emit backToTopVisibleChanged();
}

void DetailPanelController::setStripOffset(double offset)
{
    const bool far = offset >= FarOffset;
    if (far == m_stripScrolledFar)
        return;
    m_stripScrolledFar = far;
    emit stripScrolledFarChanged();
}

void DetailPanelController::setMainListOffset(double offset) { setBackToTopVisible(offset >= FarOffset); }

void DetailPanelController::rebuildEpisodeList()
{
    emit episodeListRebuilt();
    publish({QStringLiteral("xiangqing")});
}

void DetailPanelController::publishLines() { publish({QStringLiteral("xianlu")}); }

} // namespace yj
