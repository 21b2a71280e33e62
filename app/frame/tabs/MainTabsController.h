#pragma once

#include "platform/Controller.h"

#include <QPointF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The controller of the main tabs "/": the selected tab, the hidden bar of
// the novel tab with its draggable button, and the operator's announcement
// (shown 1 s after the tabs open when the configuration marks it open).
class MainTabsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers.ensure")
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY tabChanged)
    Q_PROPERTY(bool barHidden READ barHidden NOTIFY tabChanged)
    Q_PROPERTY(bool hasButtonPosition READ hasButtonPosition NOTIFY buttonChanged)
    Q_PROPERTY(QPointF buttonPosition READ buttonPosition NOTIFY buttonChanged)
    Q_PROPERTY(QStringList tabLabels READ tabLabels CONSTANT)
    Q_PROPERTY(bool announcementVisible READ announcementVisible WRITE setAnnouncementVisible NOTIFY announcementChanged)
    Q_PROPERTY(QString announcementText READ announcementText NOTIFY announcementChanged)
    Q_PROPERTY(QString announcementTitle READ announcementTitle NOTIFY announcementChanged)

public:
    static constexpr int NovelTab = 2;
    static constexpr int AnnouncementDelayMs = 1000;
    static constexpr qreal ButtonSize = 52;

    explicit MainTabsController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    void close() override { m_closed = true; }
    QCoro::Task<void> showAnnouncement();

    Q_INVOKABLE void selectTab(int index);
    // The draggable button: its starting corner, a drag step, a tap.
    Q_INVOKABLE void placeButton(qreal screenHeight, qreal bottomInset);
    // The starting corner's y: the bottom left, lifted by the band the bar
    // covered, so the button clears the bottom action bars of the novel pages
    // (全选 of the source list, the book detail's 加入书架, the rail's 设置).
    Q_INVOKABLE static qreal startY(qreal screenHeight, qreal bottomInset);
    Q_INVOKABLE void dragButton(qreal dx, qreal dy, qreal screenWidth, qreal screenHeight);
    Q_INVOKABLE void showBar();
    // The home tab's menu shows the announcement again.
    Q_INVOKABLE void reopenAnnouncement() { setAnnouncementVisible(true); }

    int currentIndex() const { return m_currentIndex; }
    bool barHidden() const { return m_barHidden; }
    bool hasButtonPosition() const { return m_hasButtonPosition; }
    QPointF buttonPosition() const { return m_buttonPosition; }
    QStringList tabLabels() const;
    bool announcementVisible() const { return m_announcementVisible; }
    void setAnnouncementVisible(bool v);
    QString announcementText() const { return m_announcementText; }
    QString announcementTitle() const { return m_announcementTitle; }

signals:
    void tabChanged();
    void buttonChanged();
    void announcementChanged();

private:
    bool m_closed = false;
    int m_currentIndex = 0;
    bool m_barHidden = false;
    bool m_hasButtonPosition = false;
    QPointF m_buttonPosition;
    bool m_announcementVisible = false;
    QString m_announcementText;
    QString m_announcementTitle;
};

} // namespace yj
