#include "JourneySteps.h"

#include "platform/navigation/Navigator.h"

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
        if (depth <= 1)
            return ::testing::AssertionFailure() << "the main tabs are not on screen";
        if (Result r = j.back(); !r)
            return r;
        if (Result r = j.waitUntil([&] { return nav.stackNames().size() < depth; }, QStringLiteral("back to close the page"));
            !r)
            return r;
    }
    return j.tap(QStringLiteral("tabItem%1").arg(tab));
}

} // namespace yj::journey
