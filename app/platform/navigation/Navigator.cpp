/*
 * Turns route names and page addresses into stack entries and reports the changes through signals.
 * Named routes go through resolve(), which applies the guards and makes the instance before the
 * stack is touched, so a failed lookup leaves the stack as it was; pushPage() and openOverlay()
 * build theirs directly. Entries leave through closeInstance(), which drops the back interception
 * and closes the controller scope of the same id. Where a specific signal is sent, stackChanged
 * follows it, once the stack has its final shape.
 */
#include "platform/navigation/Navigator.h"

#include "platform/controllers/ControllerRegistry.h"
#include "platform/overlays/SnackBarService.h"

#include <QDebug>
#include <QJSEngine>

namespace yj {

namespace {
// A guard that sends to another guarded route is followed this many times.
constexpr int MaxRedirects = 4;
} // namespace

Navigator &Navigator::instance()
{
    static Navigator *navigator = new Navigator; // lives for the process
    return *navigator;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    auto *n = &instance();
    QJSEngine::setObjectOwnership(n, QJSEngine::CppOwnership);
    return n;
}

Navigator::Navigator(QObject *parent) : QObject(parent) {}

quint64 Navigator::nextId()
{
    // Shared by every navigator: ids name controller scopes.
    static quint64 next = 1;
    // Counting starts at 1, which keeps 0 free as the answer for "nothing shown" in push(),
    // topId() and keptId.
    return next++;
}

void Navigator::addRoute(const RouteDefinition &route)
{
    // A name added again keeps its first place in m_order; without the check routeNames() would
    // list it twice.
    if (!m_routes.contains(route.name))
        m_order.append(route.name);
    m_routes.insert(route.name, route);
}

void Navigator::clearRoutes()
{
    m_routes.clear();
    m_order.clear();
}

std::optional<RouteDefinition> Navigator::route(const QString &name) const
{
    auto it = m_routes.constFind(name);
    if (it == m_routes.constEnd())
        return std::nullopt;
    return *it;
}

QStringList Navigator::stackNames() const
{
    QStringList names;
    for (const auto &r : m_stack)
        names.append(r.name);
    return names;
}

QVariantMap Navigator::argumentsOf(int id) const
{
    for (const auto &r : m_stack)
        if (r.id == quint64(id))
            return r.arguments;
    return {};
}

// Follows guards from route to route until one lets its route show. With MaxRedirects at 4 the
// loop makes up to five lookups: a chain a, b, c, d, e still succeeds when e is let through, while
// a fifth redirect ends in the warning and nullopt. That bound also ends two guards that point at
// each other.
std::optional<RouteInstance> Navigator::resolve(const QString &requested, const QVariantMap &arguments)
{
    QString name = requested;
    QVariantMap args = arguments;
    for (int i = 0; i <= MaxRedirects; ++i) {
        auto it = m_routes.constFind(name);
        if (it == m_routes.constEnd()) {
            qWarning().noquote() << "未知路由" << name;
            emit unknownRoute(name);
            return std::nullopt;
        }
        const RouteDefinition &def = *it;
        const std::optional<QString> target = def.guard ? def.guard->redirect(name) : std::nullopt;
        // A guard that names its own route counts as letting it show. The id is drawn here, so
        // failed lookups use none up.
        if (!target || *target == name)
            return RouteInstance{nextId(), def.name, def.page, args, def.kind};
        name = *target;
        args.clear(); // the redirect target takes no arguments of the requested route
    }
    qWarning().noquote() << "路由重定向次数过多" << requested;
    return std::nullopt;
}

void Navigator::closeInstance(const RouteInstance &instance)
{
    m_interceptions.remove(instance.id);
    ControllerRegistry::instance().closeScope(instance.id);
}

int Navigator::push(const QString &name, const QVariantMap &arguments)
{
    auto instance = resolve(name, arguments);
    if (!instance)
        return 0;
    m_stack.append(*instance);
    emit pushed(int(instance->id), instance->name, instance->page, instance->arguments, int(instance->kind));
    emit stackChanged();
    return int(instance->id);
}

int Navigator::replaceAll(const QString &name, const QVariantMap &arguments)
{
    auto instance = resolve(name, arguments);
    if (!instance)
        return 0;
    // The stack is emptied before the scopes close, so code run by a closing controller finds no
    // stale entries in it. The copy keeps the old instances available for closing.
    const QList<RouteInstance> old = m_stack;
    m_stack.clear();
    // Newest first, so a page's controllers close before those of the pages below it.
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        closeInstance(*it);
    m_stack.append(*instance);
    emit replaced(int(instance->id), instance->name, instance->page, instance->arguments, int(instance->kind));
    emit stackChanged();
    return int(instance->id);
}

int Navigator::pushAndRemoveUntilSameName(const QString &name, const QVariantMap &arguments)
{
    auto instance = resolve(name, arguments);
    if (!instance)
        return 0;
    // Searches from the top for the nearest entry of the resolved name, which after a redirect may
    // differ from the requested one. With A, B, C on the stack and B pushed, keep goes from 2 to
    // 1, C is closed and the result is A, B, B with keptId naming the older B. Without a match
    // keep ends at -1, every old entry closes and keptId is 0.
    qsizetype keep = m_stack.size() - 1;
    while (keep >= 0 && m_stack[keep].name != instance->name)
        --keep;
    const int keptId = keep >= 0 ? int(m_stack[keep].id) : 0;
    while (m_stack.size() > keep + 1)
        closeInstance(m_stack.takeLast());
    m_stack.append(*instance);
    emit pushedOver(int(instance->id), instance->name, instance->page, instance->arguments, int(instance->kind),
                    keptId);
    emit stackChanged();
    return int(instance->id);
}

int Navigator::pushPage(const QUrl &page, const QVariantMap &arguments)
{
    if (page.isEmpty())
        return 0;
    QString name = page.fileName();
    if (name.endsWith(QLatin1String(".qml")))
        name.chop(4);
    RouteInstance instance{nextId(), name, page, arguments, RouteKind::Page};
    m_stack.append(instance);
    emit pushed(int(instance.id), instance.name, instance.page, instance.arguments, int(instance.kind));
    emit stackChanged();
    return int(instance.id);
}

bool Navigator::pop()
{
    if (m_stack.size() < 2)
        return false;
    // Taken as a copy, because popped still needs the id and kind after the entry has left the
    // stack.
    const RouteInstance top = m_stack.takeLast();
    closeInstance(top);
    emit popped(int(top.id), int(top.kind));
    emit stackChanged();
    return true;
}

bool Navigator::remove(int id)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_stack.size(); ++i)
        if (m_stack[i].id == quint64(id))
            at = i;
    // Unknown, or the bottom page, which stays. A dialog or sheet goes even
    // from the bottom (one shown before any page): its caller waits for it.
    if (at < 0 || (at == 0 && m_stack[0].kind == RouteKind::Page))
        return false;
    // Goes from the top down to the entry itself: for ids 1, 2, 3, remove(2) sends popped for 3
    // and then for 2. stackChanged waits until the loop is over, so its listeners see one change.
    while (m_stack.size() > at) {
        const RouteInstance top = m_stack.takeLast();
        closeInstance(top);
        emit popped(int(top.id), int(top.kind));
    }
    emit stackChanged();
    return true;
}

void Navigator::goBack()
{
    auto &snack = SnackBarService::instance();
    if (snack.isShowing()) {
        snack.close();
        return;
    }
    if (!m_stack.isEmpty()) {
        const RouteInstance &top = m_stack.last();
        // A dialog or sheet that must be answered stays.
        const QVariant dismissible = top.arguments.value(QStringLiteral("dismissible"));
        // Only an explicit false holds the overlay; a missing argument leaves it dismissible. This
        // comes before the interception, which is not asked in that case.
        if (top.kind != RouteKind::Page && dismissible.isValid() && !dismissible.toBool())
            return;
        const auto it = m_interceptions.constFind(m_stack.last().id);
        // A copy: the interception may replace or clear itself.
        if (it != m_interceptions.constEnd() && BackInterception(*it)())
            return;
    }
    // A lone entry stays here, even a dialog, since canPop() needs two; remove() can still take a
    // lone dialog away.
    if (canPop())
        pop();
}

bool Navigator::closeTopOverlay()
{
    if (m_stack.isEmpty() || m_stack.last().kind == RouteKind::Page)
        return false;
    return remove(int(m_stack.last().id));
}

void Navigator::setBackInterception(int routeId, BackInterception interception)
{
    if (interception)
        m_interceptions.insert(quint64(routeId), std::move(interception));
    else
        m_interceptions.remove(quint64(routeId));
}

void Navigator::clearBackInterception(int routeId) { m_interceptions.remove(quint64(routeId)); }

int Navigator::openOverlay(RouteKind kind, const QUrl &page, const QVariantMap &arguments)
{
    // These names are fixed labels for stackNames() and currentRoute; the route table and its
    // guards are not consulted.
    QString name = QStringLiteral("sheet");
    if (kind == RouteKind::Dialog)
        name = QStringLiteral("dialog");
    else if (kind == RouteKind::SidePanel)
        name = QStringLiteral("sidePanel");
    RouteInstance instance{nextId(), name, page, arguments, kind};
    m_stack.append(instance);
    emit pushed(int(instance.id), instance.name, instance.page, instance.arguments, int(instance.kind));
    emit stackChanged();
    return int(instance.id);
}

void Navigator::reset()
{
    // Sends neither popped nor replaced, just stackChanged at the end. Interceptions go with their
    // instances in closeInstance().
    const QList<RouteInstance> old = m_stack;
    m_stack.clear();
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        closeInstance(*it);
    clearRoutes();
    emit stackChanged();
}

} // namespace yj
