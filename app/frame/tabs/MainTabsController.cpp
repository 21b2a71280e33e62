/*
 * Keeps the state of the main tabs: the chosen tab, whether the bar is hidden, the floating
 * button's position and the announcement. Entering the novel tab hides the bar and forgets the
 * button's position; placeButton() then sets a starting point, dragButton() moves it and showBar()
 * brings the bar back. The announcement runs beside this, read at start and shown after a delay.
 */
#include "frame/tabs/MainTabsController.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/tabs/FloatingTabBar.h"
#include "platform/controllers/ControllerRegistry.h"
#include "platform/time/Clock.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>

namespace yj {

namespace {
// The initialiser makes the declaration during static initialisation; nothing reads the constant.
const bool declaredMainTabsController = ControllerRegistry::declare<MainTabsController>();
}

MainTabsController::MainTabsController(QObject *parent) : Controller(parent) {}

QStringList MainTabsController::tabLabels() const
{
    return {QStringLiteral("首页"), QStringLiteral("发现"), QStringLiteral("小说"), QStringLiteral("福利"),
            QStringLiteral("我的")};
}

QCoro::Task<void> MainTabsController::start()
{
    showAnnouncement(); // not awaited
    co_return;
}

QCoro::Task<void> MainTabsController::showAnnouncement()
{
    const ordered_json &config = announcementConfig();
    if (!config.is_object() || config.empty())
        co_return;
    const auto notice = readAnnouncement(config);
    if (!notice.ok()) {
        qWarning().noquote() << "公告未显示：" + notice.error;
        co_return;
    }
    m_announcementText = notice.value->text;
    m_announcementTitle = notice.value->title;
    emit announcementChanged();
    // Text and title stay for the home menu's "公告" whatever `open` says.
    if (!notice.value->open) {
        qWarning().noquote() << "公告未显示：公告的 open 不是布尔值";
        co_return;
    }
    if (!*notice.value->open)
        co_return;
    // The controller may be destroyed or closed during the delay, so the pointer is tested before
    // m_closed is read.
    QPointer<MainTabsController> self(this);
    co_await Clock::delay(AnnouncementDelayMs);
    if (self && !self->m_closed)
        self->setAnnouncementVisible(true);
}

void MainTabsController::setAnnouncementVisible(bool v)
{
    if (v == m_announcementVisible)
        return;
    m_announcementVisible = v;
    emit announcementChanged();
}

void MainTabsController::selectTab(int index)
{
    if (index < 0 || index >= 5)
        return;
    if (index != m_currentIndex) {
        m_currentIndex = index;
        m_barHidden = index == NovelTab;
        if (m_barHidden && m_hasButtonPosition) {
            m_hasButtonPosition = false;
            emit buttonChanged();
        }
        emit tabChanged();
    } else if (index == NovelTab) {
        // Choosing the novel tab again hides a bar that showBar() had brought back.
        m_barHidden = true;
        m_hasButtonPosition = false;
        emit buttonChanged();
        emit tabChanged();
    }
}

// Puts the button's lower edge 12 + 76 = 88 above the bottom inset: height 800 and inset 20 give
// 692 - ButtonSize.
qreal MainTabsController::startY(qreal screenHeight, qreal bottomInset)
{
    return screenHeight - bottomInset - FloatingTabBar::BottomMargin - ButtonSize - FloatingTabBar::CoveredHeight;
}

void MainTabsController::placeButton(qreal screenHeight, qreal bottomInset)
{
    // A position already set, for example by dragging, survives repeated calls.
    if (m_hasButtonPosition)
        return;
    m_buttonPosition = QPointF(FloatingTabBar::SideMargin, startY(screenHeight, bottomInset));
    m_hasButtonPosition = true;
    emit buttonChanged();
}

void MainTabsController::dragButton(qreal dx, qreal dy, qreal screenWidth, qreal screenHeight)
{
    // The inner max keeps the upper bound at 0 on a screen smaller than the button, because
    // std::clamp needs low <= high.
    const qreal x = std::clamp(m_buttonPosition.x() + dx, 0.0, std::max(0.0, screenWidth - ButtonSize));
    const qreal y = std::clamp(m_buttonPosition.y() + dy, 0.0, std::max(0.0, screenHeight - ButtonSize));
    m_buttonPosition = QPointF(x, y);
    m_hasButtonPosition = true;
    emit buttonChanged();
}

void MainTabsController::showBar()
{
    if (!m_barHidden)
        return;
    m_barHidden = false;
    emit tabChanged();
}

} // namespace yj
