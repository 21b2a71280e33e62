/*
 * Drives the host's QML scene through two notified properties, the screen name and the skip
 * button's visibility. Each show call raises a generation number, and the delayed reveal compares
 * its own number with the current one, so a timer left from an earlier screen has no effect.
 */
#include "screens/HostWindow.h"

#include "platform/time/Clock.h"

#include <QDebug>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickView>
#include <QTimer>

namespace yj {

namespace {
const QUrl SceneUrl(QStringLiteral("qrc:/quillo/HostScene.qml"));
}

HostWindow::HostWindow(QSize size, QObject *parent) : QObject(parent), m_view(std::make_unique<QQuickView>())
{
    m_view->setColor(Qt::black);
    m_view->setResizeMode(QQuickView::SizeRootObjectToView);
    m_view->resize(size);
    m_view->setTitle(QStringLiteral("云笺"));
    // Set before the source is loaded, so the scene's bindings find `host` on their first
    // evaluation.
    m_view->rootContext()->setContextProperty(QStringLiteral("host"), this);
    m_view->setSource(SceneUrl);
    if (m_view->status() != QQuickView::Ready)
        qWarning() << "host scene failed to load" << m_view->errors();
}

// Defined here because the unique_ptr needs the complete QQuickView type, which the header only
// forward-declares.
HostWindow::~HostWindow() = default;

QQuickWindow *HostWindow::window() const { return m_view.get(); }

void HostWindow::showNotice()
{
    // Outdates a reveal still pending from a loading screen.
    ++m_generation;
    m_skipHandler = {};
    setSkipVisible(false);
    setScreen(QStringLiteral("notice"));
}

void HostWindow::showLoading(std::function<void()> skipHandler)
{
    const int generation = ++m_generation;
    m_skipHandler = std::move(skipHandler);
    setSkipVisible(false);
    setScreen(QStringLiteral("loading"));
    revealSkipLater(generation);
}

void HostWindow::revealSkipLater(int generation)
{
    // Each loading screen reveals its own button; a newer screen wins.
    QTimer *timer = Clock::makeTimer(kSkipRevealMs, this, true);
    // If loading is shown at 0 s and again at 3 s, the first timer finds generation 2 instead of 1
    // and does nothing; the second reveals the button at 10 s.
    connect(timer, &QTimer::timeout, this, [this, timer, generation] {
        timer->deleteLater();
        if (m_generation == generation)
            setSkipVisible(true);
    });
    timer->start();
}

void HostWindow::show()
{
    m_view->show();
    m_view->requestActivate();
}

void HostWindow::hide() { m_view->hide(); }

bool HostWindow::isVisible() const { return m_view->isVisible(); }

void HostWindow::skip()
{
    // Rechecked here because QML can invoke this at any time, even while the button is hidden.
    if (m_screen != QLatin1String("loading") || !m_skipVisible || !m_skipHandler)
        return;
    // Copy: the handler may replace this screen.
    const auto handler = m_skipHandler;
    handler();
}

void HostWindow::setScreen(const QString &screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    emit screenChanged();
}

void HostWindow::setSkipVisible(bool visible)
{
    if (m_skipVisible == visible)
        return;
    m_skipVisible = visible;
    emit skipVisibleChanged();
}

} // namespace yj
