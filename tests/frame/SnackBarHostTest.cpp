// The snack bar host: the plain form at the bottom, the titled form with its
// colours at the top, in light and dark; screenshots for a look.
#include "AsyncTest.h"
#include "QmlPageHarness.h"
#include "frame/theme/ThemeState.h"
#include "platform/overlays/SnackBarService.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// Each test writes a small QML page into its own temporary directory and loads it through the
// harness. The snack bar service is a process-wide singleton, so it is closed before and after
// each test; otherwise a bar still showing would carry over into the next one.
class SnackBarHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile page(dir.filePath("Host.qml"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("import QtQuick\nimport Yunjian.Frame\n"
                   "Rectangle { color: Theme.page\n"
                   "  Text { anchors.centerIn: parent; text: \"页面内容\"; color: Theme.ink }\n"
                   "  SnackBarHost {} }\n");
        // Closed before any load, so that the buffered text is on disk when the engine reads the
        // file.
        page.close();
        SnackBarService::instance().close();
    }
    void TearDown() override
    {
        SnackBarService::instance().close();
        // The theme mode is shared as well: the test ends in dark mode, which later tests would
        // inherit.
        ThemeState::instance().setMode(ThemeState::Mode::Light);
    }
    QQuickItem *load()
    {
        root = qobject_cast<QQuickItem *>(harness.loadPage(QUrl::fromLocalFile(dir.filePath("Host.qml"))));
        return root;
    }
    // Needs a successful load() first, since root is null until then. Gives null when no
    // descendant has that object name.
    QQuickItem *bar(const char *name) const { return root->findChild<QQuickItem *>(name); }

    QTemporaryDir dir;
    QmlPageHarness harness;
    QQuickItem *root = nullptr;
};

TEST_F(SnackBarHostTest, PlainAtTheBottomTitledAtTheTopWithItsColours)
{
    ASSERT_NE(load(), nullptr);
    SnackBarService::instance().show("已删除");
    QQuickItem *plain = bar("snackBar");
    // The pointer is looked up once, before the wait, so the item has to exist by then; only its
    // visibility may come later.
    ASSERT_TRUE(spinUntil([&] { return plain && plain->isVisible(); }));
    EXPECT_GT(plain->y(), root->height() / 2);

    for (auto mode : {ThemeState::Mode::Light, ThemeState::Mode::Dark}) {
        ThemeState::instance().setMode(mode);
        const QString suffix = mode == ThemeState::Mode::Dark ? "dark" : "light";
        struct Case {
            const char *title, *message, *colour;
        };
        for (const Case c : {Case{"下载成功", "《剧 第1集》下载完成", "#4CAF50"},
                             Case{"下载失败", "《剧 第1集》下载失败，已尝试所有解析接口", "#F44336"}}) {
            SnackBarService::instance().showTitled(c.title, c.message, 3000, c.colour, "#FFFFFF");
            QQuickItem *titled = bar("titledSnackBar");
            ASSERT_TRUE(spinUntil([&] { return titled && titled->isVisible(); }));
            // The lower edge is compared, so the whole bar has to lie in the upper half.
            EXPECT_LT(titled->y() + titled->height(), root->height() / 2) << "at the top";
            EXPECT_EQ(titled->property("color").value<QColor>(), QColor(c.colour));
            auto *title = root->findChild<QQuickItem *>("snackBarTitle");
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->property("text").toString(), c.title);
            EXPECT_EQ(title->property("color").value<QColor>(), QColor("#FFFFFF"));
            EXPECT_EQ(root->findChild<QQuickItem *>("snackBarMessage")->property("text").toString(), c.message);
            // Adding 1 skips the leading "#": the first light case is named
            // "snackbar-4CAF50-light".
            EXPECT_FALSE(harness.screenshot(QString("snackbar-%1-%2").arg(c.colour + 1, suffix)).isEmpty());
        }
    }
    // The history keeps title and message.
    EXPECT_EQ(SnackBarService::instance().entries().last().title, "下载失败");
    // Title and message joined by one space, from a case shown before the last entry.
    EXPECT_TRUE(SnackBarService::instance().history().contains("下载成功 《剧 第1集》下载完成"));
}

} // namespace
