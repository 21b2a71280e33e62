/*
 * Puts QML in a window and lets a test find, click and type into it. loadRoot brings up the
 * application's own root, while loadPage hosts one page in a window the harness owns; either sets
 * the current window, which addToWindow, addOverlayRoutes and screenshot need, so one of them
 * comes first. find searches the engine's roots and that window, and waitFor polls it. clickItem
 * and typeInto send events to whichever window they are given.
 */
#include "QmlPageHarness.h"

#include "AsyncTest.h"
#include "AppEntry.h"
#include "frame/views/NetworkPosterProvider.h"
#include "platform/navigation/Navigator.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QImage>
#include <QDebug>
#include <QTest>
#include <gtest/gtest.h>

namespace yj::test {

// Depth-first, QObject children before visual ones, because an item's visual parent need not be
// its QObject parent. The same object can turn up on both paths, so `seen` keeps it to one visit,
// also across roots when the caller shares the set.
QObject *findNamed(QObject *node, const QString &name, QSet<QObject *> &seen)
{
    if (!node || seen.contains(node))
        return nullptr;
    seen.insert(node);
    if (node->objectName() == name)
        return node;
    // The web engine's view keeps objects of the engine (built without
    // type information) among its children: nothing of ours is in there.
    if (node->inherits("QQuickWebEngineView"))
        return nullptr;
    for (QObject *child : node->children())
        if (QObject *hit = findNamed(child, name, seen))
            return hit;
    if (auto *item = qobject_cast<QQuickItem *>(node))
        for (QQuickItem *child : item->childItems())
            if (QObject *hit = findNamed(child, name, seen))
                return hit;
    return nullptr;
}

QmlPageHarness::QmlPageHarness() : m_engine(std::make_unique<QQmlApplicationEngine>())
{
    m_engine->addImportPath(QStringLiteral("qrc:/"));
}

QmlPageHarness::~QmlPageHarness()
{
    // Pages go before their window: an image's texture made for a window that
    // is already gone is never released.
    if (m_ownWindow) {
        // A copy of the list, since deleting a page takes it out of the window's own.
        const QList<QQuickItem *> pages = m_ownWindow->contentItem()->childItems();
        for (QQuickItem *page : pages)
            delete page;
    }
    m_ownWindow.reset();
    m_engine.reset();
}

bool QmlPageHarness::loadRoot()
{
    if (!yj::loadAppRoot(*m_engine))
        return false;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    return m_window != nullptr;
}

QObject *QmlPageHarness::loadPage(const QUrl &page, const QVariantMap &properties, QSize size)
{
    // Pages show posters through the application's image provider.
    if (!m_engine->imageProvider(QStringLiteral("poster")))
        registerImageProviders(*m_engine);
    m_ownWindow = std::make_unique<QQuickWindow>();
    m_ownWindow->resize(size);
    m_window = m_ownWindow.get();
    QQmlComponent component(m_engine.get(), page);
    if (component.isError()) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    QObject *object = component.createWithInitialProperties(properties);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        delete object;
        return nullptr;
    }
    // The QObject parent owns the page and the visual parent makes it draw; setting one does not
    // set the other.
    item->setParent(m_ownWindow->contentItem());
    item->setParentItem(m_ownWindow->contentItem());
    item->setSize(size);
    m_ownWindow->show();
    return item;
}

QObject *QmlPageHarness::addToWindow(const QUrl &url)
{
    if (!m_window)
        return nullptr;
    QQmlComponent component(m_engine.get(), url);
    QObject *object = component.create();
    if (!object) {
        qWarning().noquote() << component.errorString();
        return nullptr;
    }
    object->setParent(m_window->contentItem());
    if (auto *item = qobject_cast<QQuickItem *>(object))
        item->setParentItem(m_window->contentItem());
    return object;
}

QQuickItem *QmlPageHarness::addOverlayRoutes()
{
    auto *overlays = qobject_cast<QQuickItem *>(addToWindow(QUrl(QStringLiteral("qrc:/Yunjian/Frame/views/OverlayRoutes.qml"))));
    if (!overlays)
        return nullptr;
    auto &nav = Navigator::instance();
    // `overlays` is the context of both connections, so they end with it although the navigator is
    // shared and can live on.
    QObject::connect(&nav, &Navigator::pushed, overlays,
                     [overlays](int id, const QString &, const QUrl &page, const QVariantMap &args, int kind) {
                         // Kind 0 opens no overlay. A QML function with untyped parameters takes
                         // QVariants, so each argument is passed as one for the call to match.
                         if (kind != 0)
                             QMetaObject::invokeMethod(overlays, "open", Q_ARG(QVariant, id), Q_ARG(QVariant, page),
                                                       Q_ARG(QVariant, args), Q_ARG(QVariant, kind));
                     });
    QObject::connect(&nav, &Navigator::popped, overlays,
                     [overlays](int id, int) { QMetaObject::invokeMethod(overlays, "close", Q_ARG(QVariant, id)); });
    return overlays;
}

QObject *QmlPageHarness::find(const QString &objectName) const
{
    QSet<QObject *> seen;
    for (QObject *root : m_engine->rootObjects())
        if (QObject *hit = findNamed(root, objectName, seen))
            return hit;
    // A page from loadPage is not among the engine's root objects; the window leads to it.
    if (m_window)
        if (QObject *hit = findNamed(m_window->contentItem(), objectName, seen))
            return hit;
    return nullptr;
}

bool QmlPageHarness::waitFor(const QString &objectName, int timeoutMs) const
{
    return spinUntil([&] {
        // Looked up anew on each poll, as the object may not exist yet or may be replaced. An item
        // must be visible, while an object that is not an item only has to exist.
        auto *item = qobject_cast<QQuickItem *>(find(objectName));
        return item ? item->isVisible() : find(objectName) != nullptr;
    }, timeoutMs);
}

QString QmlPageHarness::screenshot(const QString &name) const
{
    if (!m_window)
        return {};
    const QByteArray env = qgetenv("YJ_SCREENSHOT_DIR");
    const QString dir = env.isEmpty() ? QDir::current().filePath(QStringLiteral("screenshots")) : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    const QImage image = m_window->grabWindow();
    // A folder that could not be made shows up here as a failed save, and the caller gets an empty
    // string.
    if (image.isNull() || !image.save(path))
        return {};
    return path;
}

void clickItem(QQuickWindow *window, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    // A failed ASSERT leaves only this function and the caller runs on, so typeInto checks the
    // item and its focus itself before it sends keys.
    ASSERT_NE(item, nullptr);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

void typeInto(QQuickWindow *window, QObject *field, const QString &text)
{
    clickItem(window, field);
    auto *item = qobject_cast<QQuickItem *>(field);
    ASSERT_TRUE(item && item->hasActiveFocus()) << "the field did not take the focus";
    for (const QChar c : text) {
        // Qt's key codes for A to Z and 0 to 9 equal the upper-case ASCII codes: 'a' becomes 0x41,
        // Qt::Key_A, and '7' stays 0x37. Other characters go as an unknown key, carried by the
        // event's text alone.
        const Qt::Key key = c.isLetterOrNumber() && c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window, key, QString(c), Qt::NoModifier);
    }
}

} // namespace yj::test
