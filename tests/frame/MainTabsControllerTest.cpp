/*
 * Drives the main tabs controller without any page and checks two things: when the announcement
 * shows, and how the tab bar and its movable button replace each other. Announcement tests put a
 * notice into the shared configuration, start a controller and let a shortened delay run. The tab
 * tests need no start() and call the controller directly with window sizes.
 */
#include "frame/config/ConfigGlobals.h"
#include "frame/tabs/MainTabsController.h"
#include "platform/time/Clock.h"
#include "support/AsyncTest.h"
#include "support/ScopedClockScale.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <memory>

using namespace yj;
using namespace yj::test;
using nlohmann::ordered_json;

namespace {

class MainTabsControllerTest : public ::testing::Test {
protected:
    // The notice lives in a process-wide object and would otherwise reach the next test.
    void TearDown() override { ConfigGlobals::instance().reset(); }

    // The notice is set before the controller is built and started, so it is there whenever the
    // controller reads it.
    std::unique_ptr<MainTabsController> startWith(const ordered_json &notice)
    {
        ConfigGlobals::instance().setAnnouncementConfig(notice);
        auto c = std::make_unique<MainTabsController>();
        c->start();
        return c;
    }
    // Shrinks the one-second delay to about 10 ms, so the 40 ms waits below outlast it.
    ScopedClockScale fast{0.01};
};

TEST_F(MainTabsControllerTest, OpenAnnouncementShowsAfterOneSecond)
{
    auto c = startWith({{"text", "<b>正文</b>"}, {"title", "通知"}, {"open", true}});
    EXPECT_EQ(c->announcementTitle(), "通知");
    EXPECT_EQ(c->announcementText(), "<b>正文</b>");
    EXPECT_FALSE(c->announcementVisible());
    ASSERT_TRUE(spinUntil([&] { return c->announcementVisible(); }));
    // The clock records the delay as asked for, 1000, not the scaled one.
    EXPECT_TRUE(Clock::requested().contains(MainTabsController::AnnouncementDelayMs));
    EXPECT_EQ(MainTabsController::AnnouncementDelayMs, 1000);
    c->setAnnouncementVisible(false);
    c->reopenAnnouncement(); // the home menu
    EXPECT_TRUE(c->announcementVisible());
}

TEST_F(MainTabsControllerTest, AnnouncementNotShownByItself)
{
    // In turn: no notice, closed, `open` as a string, no text, and a text that is a number.
    const std::vector<ordered_json> cases = {
        ordered_json::object(),
        {{"text", "t"}, {"title", "x"}, {"open", false}},
        {{"text", "t"}, {"title", "x"}, {"open", "true"}}, // text is not a boolean
        {{"title", "x"}, {"open", true}},
        {{"text", 1}, {"title", "x"}, {"open", true}},
    };
    for (const auto &notice : cases) {
        auto c = startWith(notice);
        spinUntil([] { return false; }, 40);
        EXPECT_FALSE(c->announcementVisible()) << notice.dump();
    }
    // Text and title are kept for the home menu's "公告", also when `open`
    // is not a boolean.
    for (const auto &open : {ordered_json("true"), ordered_json(nullptr)}) {
        // A null in the loop stands for leaving `open` out altogether.
        ordered_json notice = {{"text", "正文"}, {"title", "通知"}};
        if (!open.is_null())
            notice["open"] = open;
        auto c = startWith(notice);
        EXPECT_EQ(c->announcementTitle(), "通知") << notice.dump();
        EXPECT_EQ(c->announcementText(), "正文") << notice.dump();
        c->reopenAnnouncement();
        EXPECT_TRUE(c->announcementVisible());
    }
}

TEST_F(MainTabsControllerTest, ControllerGoneBeforeTheDelayIsHarmless)
{
    auto c = startWith({{"text", "t"}, {"title", "x"}, {"open", true}});
    c.reset();
    // Lets the delay run out after the controller is destroyed; a callback still using it would
    // fail here.
    spinUntil([] { return false; }, 40);
    SUCCEED();
}

TEST_F(MainTabsControllerTest, NovelTabHidesTheBarAndTheButtonComesBack)
{
    MainTabsController c;
    c.selectTab(1);
    EXPECT_EQ(c.currentIndex(), 1);
    EXPECT_FALSE(c.barHidden());

    c.selectTab(MainTabsController::NovelTab);
    EXPECT_TRUE(c.barHidden());
    // bottom left, one bar's band (64 + 12) above where the bar was
    c.placeButton(844, 34);
    // With a height of 844 and a bottom inset of 34 this gives y = 670; 52 is the button's side.
    EXPECT_EQ(c.buttonPosition(), QPointF(20, 844 - 34 - 12 - 52 - 76));

    // Dragging stops at the edges.
    c.dragButton(-500, 2000, 390, 844);
    // The top left corner is what gets limited, so the largest y is 844 - 52 = 792 and the whole
    // button stays visible.
    EXPECT_EQ(c.buttonPosition(), QPointF(0, 844 - 52));
    c.dragButton(1000, -5000, 390, 844);
    EXPECT_EQ(c.buttonPosition(), QPointF(390 - 52, 0));

    // The button's tap brings the bar back with 小说 still selected.
    c.showBar();
    EXPECT_FALSE(c.barHidden());
    EXPECT_EQ(c.currentIndex(), MainTabsController::NovelTab);
    EXPECT_TRUE(c.hasButtonPosition());

    // 小说 again hides the bar and puts the button back in its corner.
    c.selectTab(MainTabsController::NovelTab);
    EXPECT_TRUE(c.barHidden());
    // The dragged position is forgotten, so placeButton() has to be called again before the button
    // has a place.
    EXPECT_FALSE(c.hasButtonPosition());
    c.placeButton(844, 0);
    EXPECT_EQ(c.buttonPosition(), QPointF(20, 844 - 12 - 52 - 76));

    // The current tab otherwise does nothing.
    c.selectTab(0);
    c.selectTab(0);
    EXPECT_EQ(c.currentIndex(), 0);
    EXPECT_FALSE(c.barHidden());
}

} // namespace
