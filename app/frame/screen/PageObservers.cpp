#include "frame/screen/PageObservers.h"

#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"

#include <QJSEngine>
#include <QMetaObject>

namespace yj {

PageObservers &PageObservers::instance()
{
    static PageObservers *p = new PageObservers;
    return *p;
}

PageObservers *PageObservers::create(QQmlEngine *, QJSEngine *)
{
    auto *p = &instance();
    QJSEngine::setObjectOwnership(p, QJSEngine::CppOwnership);
    return p;
}

PageObservers::PageObservers()
{
    connect(&ScreenMetrics::instance(), &ScreenMetrics::metricsChanged, this, &PageObservers::notifyAll);
    connect(&ThemeState::instance(), &ThemeState::changed, this, &PageObservers::notifyAll);
}

void PageObservers::add(QObject *page)
{
    if (page && !contains(page))
        m_pages.append(page);
}

void PageObservers::remove(QObject *page)
{
    m_pages.removeIf([page](const QPointer<QObject> &p) { return !p || p == page; });
}

bool PageObservers::contains(QObject *page) const
{
    for (const auto &p : m_pages)
        if (p == page)
            return true;
    return false;
}

int PageObservers::count() const
{
    int n = 0;
    for (const auto &p : m_pages)
        n += p ? 1 : 0;
    return n;
}

void PageObservers::rebuildPage(QObject *page)
{
    if (!page)
        return;
    const QMetaObject *meta = page->metaObject();
    if (meta->indexOfMethod("rebuildPage()") >= 0)
        QMetaObject::invokeMethod(page, "rebuildPage");
}

void PageObservers::notifyAll()
{
    ++m_revision;
    const auto pages = m_pages; // a page may unregister while rebuilding
    for (const auto &p : pages)
        rebuildPage(p);
    m_pages.removeIf([](const QPointer<QObject> &p) { return !p; });
    emit rebuilt();
}

} // namespace yj
