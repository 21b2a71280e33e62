#pragma once

#include "platform/Controller.h"

#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The detail panel below the player: whether the parse picker shows, how far
// the episode strip and the main list are scrolled, and the rebuilds of its
// line strip ("xianlu") and episode list ("xiangqing"). It asks the episode
// strip to scroll to the current episode once the panel is up
// (scrollRequested).
class DetailPanelController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(bool parseListVisible READ parseListVisible WRITE setParseListVisible NOTIFY parseListVisibleChanged)
    Q_PROPERTY(bool stripScrolledFar READ stripScrolledFar NOTIFY stripScrolledFarChanged)
    Q_PROPERTY(bool backToTopVisible READ backToTopVisible WRITE setBackToTopVisible NOTIFY backToTopVisibleChanged)

public:
    static constexpr int FarOffset = 300;
    static constexpr int FirstScrollDelayMs = 2000;
    static constexpr int ScrollAnimationMs = 250;

    explicit DetailPanelController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    void close() override;

    bool parseListVisible() const { return m_parseListVisible; }
    void setParseListVisible(bool on);
    bool stripScrolledFar() const { return m_stripScrolledFar; }
    bool backToTopVisible() const { return m_backToTopVisible; }
    void setBackToTopVisible(bool on);

    // The episode strip's scroll offset changed.
    Q_INVOKABLE void setStripOffset(double offset);
    // The main list's scroll offset changed.
    Q_INVOKABLE void setMainListOffset(double offset);

    // The episode list shows the current line's episodes again.
    Q_INVOKABLE void rebuildEpisodeList();
    // The line strip shows the lines again.
    void publishLines();

    // The last scroll asked for (index, -1 before any), for the views that
    // come up after the request.
    int lastScrollIndex() const { return m_lastScrollIndex; }

signals:
    void parseListVisibleChanged();
    void stripScrolledFarChanged();
    void backToTopVisibleChanged();
    // The episode strip scrolls to the episode, animated over that time.
    void scrollRequested(int index, int animationMs);
    void episodeListRebuilt();

private:
    void requestScroll(int index);

    bool m_parseListVisible = false;
    bool m_stripScrolledFar = false;
    bool m_backToTopVisible = false;
    int m_lastScrollIndex = -1;
    QPointer<QTimer> m_firstScrollTimer;
};

} // namespace yj
