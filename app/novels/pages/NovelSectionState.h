#pragma once

#include "platform/navigation/Navigator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>
class QQmlEngine;
class QJSEngine;

namespace yj::novels {

// The novel section's shell: the section's own navigator (its route table and
// stack, which the shell's StackView mirrors), the current tab, and the start
// of the novel links once the first frame has been drawn.
class NovelSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(yj::Navigator *navigator READ navigator CONSTANT)

public:
    enum Tab { ShelfTab = 0, CommunityTab = 1, SourcesTab = 2, SettingsTab = 3 };
    Q_ENUM(Tab)

    explicit NovelSectionState(QObject *parent = nullptr);
    ~NovelSectionState() override;

    // The section's routes: name -> qrc:/Yunjian/Novels/<folder>/<Page>.qml.
    static QList<RouteDefinition> routeTable();
    static QString routeOfTab(int tab);
    static QUrl pageUrl(const QString &file);

    // The shell alive in this process (pages push on its navigator); null
    // when none.
    static NovelSectionState *current();

    int currentTab() const { return m_currentTab; }
    Navigator *navigator() { return &m_navigator; }

    // Opens "bookshelf" (once).
    Q_INVOKABLE void start();
    // A tap on a tab entry: nothing on the current tab; otherwise the tab's
    // route goes on top and every page below it down to the nearest one of
    // the same name is removed.
    Q_INVOKABLE void selectTab(int tab);
    // Starts loadNovelLinks after the item's window has drawn its first frame
    // (once per shell).
    Q_INVOKABLE void watchFirstFrame(QQuickItem *item);
    bool linksStarted() const { return m_linksStarted; }

signals:
    void currentTabChanged();

private:
    void startLinks();

    Navigator m_navigator;
    int m_currentTab = ShelfTab;
    void interceptSystemBack();
    bool m_started = false;
    bool m_linksStarted = false;
};

// QML: the singleton `NovelNavigator`, the section's navigator for the pages
// inside it (the shell's, when one is alive).
class NovelNavigation : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NovelNavigator)
    QML_SINGLETON
public:
    static NovelNavigation &instance();
    static NovelNavigation *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE int push(const QString &name, const QVariantMap &arguments = {});
    Q_INVOKABLE bool pop();
    Q_INVOKABLE int topId() const;

private:
    NovelNavigation() = default;
};

} // namespace yj::novels
