#include "StartupTestSupport.h"

#include "frame/screen/ScreenMetrics.h"
#include "frame/theme/ThemeState.h"
#include "frame/welcome/WelcomeController.h"
#include "platform/overlays/BottomSheetService.h"
#include "platform/overlays/ToastService.h"
#include "support/QmlPageHarness.h"

#include <QQuickItem>
#include <algorithm>

using namespace yj;
using namespace yj::test;

namespace {

QCoro::Task<void> askInto(QString *out)
{
    const QString title = QString::fromUtf8("提示");
    const QString message = QString::fromUtf8("<b>确定删除？</b>");
    const QStringList buttons{QString::fromUtf8("取消"), QString::fromUtf8("确定")};
    *out = co_await DialogService::instance().ask(title, message, buttons);
}

// The item drawn last at a point of the window: what the user sees there.
QQuickItem *topmostAt(QQuickItem *item, QPointF scenePoint)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem *hit = topmostAt(*it, scenePoint))
            return hit;
    if (item->flags().testFlag(QQuickItem::ItemHasContents) && item->contains(item->mapFromScene(scenePoint)))
        return item;
    return nullptr;
}

// The toast bubble that shows this text, if any.
QQuickItem *toastWithText(QQuickItem *item, const QString &text)
{
    if (item->objectName() == QLatin1String("toast")) {
        for (QQuickItem *child : item->childItems())
            if (child->property("text").toString() == text)
                return item;
    }
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *hit = toastWithText(child, text))
            return hit;
    return nullptr;
}

class AppRootFlowTest : public StartupFixture {
protected:
    void TearDown() override
    {
        harness.reset();
        ScreenMetrics::instance().setMainWindow(nullptr);
        StartupFixture::TearDown();
    }
    bool showing(const QString &route)
    {
        return spinUntil([&] { return Navigator::instance().stackNames() == QStringList{route}; });
    }
    // Waits for the toast with this text and checks that nothing is drawn
    // over its middle: not a dialog, sheet or barrier.
    void expectToastOnTop(const QString &text, const QString &shot)
    {
        // From the window's root: the overlay of popups hangs there too.
        QQuickItem *content = harness->window()->contentItem();
        while (content->parentItem())
            content = content->parentItem();
        QQuickItem *toast = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (toast = toastWithText(content, text)) && toast->isVisible(); }))
            << text.toStdString();
        const QPointF middle = toast->mapToScene(QPointF(toast->width() / 2, toast->height() / 2));
        QQuickItem *seen = topmostAt(content, middle);
        ASSERT_NE(seen, nullptr);
        EXPECT_TRUE(seen == toast || toast->isAncestorOf(seen))
            << "drawn over the toast: " << seen->metaObject()->className() << " " << seen->objectName().toStdString();
        harness->screenshot(shot);
    }
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
};

TEST_F(AppRootFlowTest, SplashThenGuardedMainTabsGoesToWelcomeAndOnToTheTabs)
{
    ASSERT_TRUE(harness->loadRoot());
    EXPECT_EQ(harness->window()->title(), FrameSettings::instance().appTitleText());
    EXPECT_TRUE(ThemeState::instance().rootReady());
    EXPECT_TRUE(ControllerRegistry::instance().contains("VideoDatabaseController"));
    ASSERT_TRUE(harness->waitFor("splashPage"));
    EXPECT_FALSE(harness->screenshot("root-1-splash").isEmpty());

    // No source yet: the splash's replace-all of "/" ends on the welcome page,
    // whose flow sets the flag and replaces the stack with "/" again.
    ASSERT_TRUE(spinUntil([&] { return harness->find("mainTabsPage") != nullptr; }))
        << Navigator::instance().stackNames().join(",").toStdString();
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/"});
    EXPECT_TRUE(SourcesFlag::instance().value());
    spinUntil([] { return false; }, 300); // let the page transition finish
    EXPECT_FALSE(harness->screenshot("root-2-main-tabs").isEmpty());

    // Toasts show above every page.
    ToastService::instance().show("复制成功");
    ASSERT_TRUE(harness->waitFor("toast"));
    EXPECT_FALSE(harness->screenshot("root-3-toast").isEmpty());
}

TEST_F(AppRootFlowTest, DialogsAreRoutesAboveThePage)
{
    ASSERT_TRUE(harness->loadRoot());
    // The splash's chain would replace the stack with "/" (closing the dialog)
    // whenever its requests end: stop it, as this test is about the dialog.
    ASSERT_TRUE(harness->waitFor("splashPage"));
    ASSERT_TRUE(StartupChain::instance().started());
    StartupChain::instance().reset();
    Navigator::instance().replaceAll("/download");
    ASSERT_TRUE(harness->waitFor("downloadManagerPage"));
    QString answer = "unset";
    auto asking = askInto(&answer);
    ASSERT_TRUE(harness->waitFor("standardDialog"));
    spinUntil([] { return false; }, 300);
    EXPECT_FALSE(harness->screenshot("root-4-dialog").isEmpty());
    auto *button = harness->find("dialogButton1");
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "clicked");
    ASSERT_TRUE(spinUntil([&] { return answer != "unset"; }));
    EXPECT_EQ(answer, "确定");
    EXPECT_EQ(Navigator::instance().stackNames(), QStringList{"/download"});
}

// Toasts are drawn above every dialog and sheet: the first run's source hub
// (a full-window dialog) with its "添加订阅" dialog, and the download sheet.
TEST_F(AppRootFlowTest, ToastsShowAboveOpenDialogsAndSheets)
{
    ASSERT_TRUE(harness->loadRoot());
    ASSERT_TRUE(harness->waitFor("splashPage"));
    StartupChain::instance().reset();
    Navigator::instance().replaceAll("/download");
    ASSERT_TRUE(harness->waitFor("downloadManagerPage"));

    Navigator::instance().openOverlay(RouteKind::Dialog, QUrl(QString::fromLatin1(WelcomeController::SourceHubPage)),
                                      {{"firstRun", true}});
    ASSERT_TRUE(harness->waitFor("addSubscriptionButton"));
    clickItem(harness->window(), harness->find("addSubscriptionButton"));
    ASSERT_TRUE(harness->waitFor("addSubscriptionSubmit"));
    clickItem(harness->window(), harness->find("addSubscriptionSubmit")); // no address typed
    expectToastOnTop(QString::fromUtf8("订阅地址不可为空"), "root-toast-over-dialog");

    // The download sheet over the same page (the dialogs may stay beneath).
    BottomSheetService::instance().open(QUrl("qrc:/Yunjian/Downloads/EpisodeDownloadSheet.qml"));
    ASSERT_TRUE(harness->waitFor("episodeDownloadSheet"));
    ToastService::instance().show(QString::fromUtf8("任务已存在"));
    expectToastOnTop(QString::fromUtf8("任务已存在"), "root-toast-over-sheet");
}

} // namespace
