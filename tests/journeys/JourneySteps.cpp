#include "JourneySteps.h"

#include "platform/navigation/Navigator.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <QTest>

namespace yj::journey {

Result searchAndPlay(Journey &j, const QString &title, const QString &line)
{
    if (Result r = j.tap(QStringLiteral("homeSearchField")); !r)
        return r;
    if (Result r = j.waitSeen(QStringLiteral("videoSearchPage")); !r)
        return r;
    if (Result r = j.tap(QStringLiteral("searchField")); !r)
        return r;
    if (Result r = j.type(title); !r)
        return r;
    if (Result r = j.tap(QStringLiteral("searchButton")); !r)
        return r;
    if (Result r = j.tap(QStringLiteral("searchResultCard"), title); !r)
        return r;
    if (Result r = j.tap(QStringLiteral("lineCell"), line); !r)
        return r;
    if (Result r = j.waitSeen(QStringLiteral("playerPage")); !r)
        return r;
    return j.waitPlaying();
}

Result showPlayerControls(Journey &j)
{
    if (j.tappable(QStringLiteral("fullscreenButton")))
        return ::testing::AssertionSuccess();
    if (Result r = j.tap(QStringLiteral("gestureRightArea")); !r)
        return r;
    return j.waitSeen(QStringLiteral("fullscreenButton"));
}

Result tapPlayerControl(Journey &j, const QString &name)
{
    // As a person does: the control when it shows, else a tap on the picture
    // to bring the bars back, and the control on the look that finds it
    // tappable (the bars hide by themselves, and some controls wait for the
    // episode to load).
    return j.waitUntil(
        [&] {
            if (j.tapNow(name))
                return true;
            if (!j.seen(QStringLiteral("fullscreenButton")) && j.tapNow(QStringLiteral("gestureRightArea")))
                (void)j.waitSeen(QStringLiteral("fullscreenButton"));
            return false;
        },
        QStringLiteral("the player's control %1").arg(name));
}

Result backToTab(Journey &j, int tab)
{
    auto &nav = Navigator::instance();
    while (!j.seen(QStringLiteral("tabItem%1").arg(tab))) {
        const qsizetype depth = nav.stackNames().size();
        if (depth <= 1) {
            // The main tabs are the last page: they may still be sliding in.
            if (Result r = j.waitSeen(QStringLiteral("tabItem%1").arg(tab)); !r)
                return ::testing::AssertionFailure() << "the main tabs are not on screen";
            break;
        }
        if (Result r = j.back(); !r)
            return r;
        if (Result r = j.waitUntil([&] { return nav.stackNames().size() < depth; }, QStringLiteral("back to close the page"));
            !r)
            return r;
    }
    return j.tap(QStringLiteral("tabItem%1").arg(tab));
}

// --- the novel section -------------------------------------------------------

// A stack view takes no input while a page slides in or out: a person waits
// for the page to come to rest before tapping it.
Result novelPagesAtRest(Journey &j)
{
    return j.waitUntil(
        [&] {
            for (const char *stack : {"routeStack", "novelStack"}) {
                QObject *view = j.object(QString::fromLatin1(stack));
                if (view && view->property("busy").toBool())
                    return false;
            }
            return true;
        },
        QStringLiteral("the pages to come to rest"));
}

Result novelTap(Journey &j, const QString &name, const QString &text)
{
    if (Result r = novelPagesAtRest(j); !r)
        return r;
    return j.tap(name, text);
}

Result novelTapText(Journey &j, const QString &text)
{
    if (Result r = novelPagesAtRest(j); !r)
        return r;
    return j.tapText(text);
}

// The reader's page, pressed at a point (fractions of its size), moved by
// delta and released. The window's popup layer reports itself at every
// point while the reader keeps its chapter drawer (closed, its edge area
// live), so the page is checked on screen but not for cover.
Result novelPressReader(Journey &j, QPointF from, QPointF delta)
{
    if (Result r = novelPagesAtRest(j); !r)
        return r;
    if (Result r = j.waitSeen(QStringLiteral("readerPager")); !r)
        return r;
    QQuickItem *pager = j.seen(QStringLiteral("readerPager"));
    QQuickWindow *w = j.window();
    const QPointF start = pager->mapToScene(QPointF(pager->width() * from.x(), pager->height() * from.y()));
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, start.toPoint());
    if (!delta.isNull())
        for (int i = 1; i <= 12; ++i)
            QTest::mouseMove(w, (start + delta * (i / 12.0)).toPoint(), 16);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, (start + delta).toPoint(), delta.isNull() ? 0 : 16);
    return ::testing::AssertionSuccess();
}

QString novelChapterShown(Journey &j)
{
    QObject *reader = j.object(QStringLiteral("readerPage"));
    return reader ? reader->property("chapterTitle").toString() : QString();
}

Result novelWaitChapter(Journey &j, const QString &chapter)
{
    return j.waitUntil([&] { return novelChapterShown(j) == chapter; }, QStringLiteral("the reader on \"%1\"").arg(chapter));
}

// The reader's menus come up with a tap in the middle of the page (which
// hides them when they show). A tap while a new view replaces the old one
// (after 换源 or the settings page) is lost: a person taps again once the
// menus have had time to come.
Result novelShowReaderMenus(Journey &j, const QString &control)
{
    // (a slow tool stretches the wait before the next tap too)
    const qint64 patienceMs = 3000 * std::max(1, qEnvironmentVariableIntValue("YJ_JOURNEY_TIME_SCALE"));
    QElapsedTimer sinceTap;
    return j.waitUntil(
        [&] {
            if (j.tappable(control))
                return true;
            if (sinceTap.isValid() && sinceTap.elapsed() < patienceMs)
                return false;
            sinceTap.start();
            (void)novelPressReader(j, {0.5, 0.5}, {});
            return false;
        },
        QStringLiteral("the reader's menus with \"%1\"").arg(control));
}

// The offline player's position passes its first playing value by a second.
Result offlineEpisodePlays(Journey &j)
{
    if (Result r = j.waitSeen(QStringLiteral("offlinePlayerPage")); !r)
        return r;
    QObject *player = j.object(QStringLiteral("offlinePlayer"));
    if (!player)
        return ::testing::AssertionFailure() << "no offline player";
    qint64 start = -1;
    return j.waitUntil(
        [&] {
            if (!player->property("playing").toBool())
                return false;
            const qint64 at = player->property("positionMs").toLongLong();
            if (start < 0 || at < start)
                start = at;
            return at >= start + 1000;
        },
        QStringLiteral("the offline episode to play"));
}

} // namespace yj::journey
