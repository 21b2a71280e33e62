// The book-source pages pressed as a user presses them: the import page's
// three buttons run their imports and keep their labels on one line; in the
// manager a row's switch stores its flag, a row's tick moves the footer's
// count and a tap on a row opens its menu there.

#include "LeakCheckPause.h"
#include "NovelPagesKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "novels/sources/BookSourceImportState.h"
#include "novels/sources/BookSourceManagerState.h"

#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

class SourcePagesTouchTest : public NovelPagesFixture {
protected:
    void SetUp() override
    {
        NovelPagesFixture::SetUp();
        site.route(QStringLiteral("/list.json"), FakeResponse::text(demo::bookSiteSourcesJson(site.url(QString()))));
        ConfigGlobals::instance().novelLinksRef().recommendedSourcesUrl = site.url(QStringLiteral("/list.json"));
    }
    void TearDown() override
    {
        harness.reset();
        NovelPagesFixture::TearDown();
    }

    QObject *loadImportPage(QSize size = {390, 844})
    {
        harness = std::make_unique<QmlPageHarness>();
        QObject *page = harness->loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/BookSourceImportPage.qml")), {}, size);
        if (page)
            harness->addOverlayRoutes();
        return page;
    }
    // The item so named that shows: the import page holds its action row
    // twice (above the card on its side, inside it upright), one hidden.
    QQuickItem *item(const QString &name) const { return shownNamed(harness->window()->contentItem(), name); }
    static QQuickItem *shownNamed(QQuickItem *node, const QString &name)
    {
        if (!node || !node->isVisible())
            return nullptr;
        if (node->objectName() == name)
            return node;
        for (QQuickItem *child : node->childItems())
            if (QQuickItem *found = shownNamed(child, name))
                return found;
        return nullptr;
    }
    void tap(QQuickItem *target)
    {
        ASSERT_TRUE(target);
        clickItem(harness->window(), target);
    }
    // A tap at a point of an item; the point in the window.
    QPoint tapAt(QQuickItem *target, QPointF local)
    {
        const QPoint at = target->mapToScene(local).toPoint();
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, at);
        return at;
    }
    static qsizetype storedCount() { return NovelDatabase::instance().loadSources().size(); }

    std::unique_ptr<QmlPageHarness> harness;
};

} // namespace

// 导入 with a typed link, 粘贴板导入 with a source on the clipboard and 推荐源
// each start their import from a tap: the log shows it and the rows are saved.
TEST_F(SourcePagesTouchTest, ImportButtonsStartTheirImports)
{
    const QString link = site.url(QStringLiteral("/list.json"));
    const QString pasted = q(R"({"bookSourceName":"贴","bookSourceUrl":"http://paste","enabled":true,"searchUrl":"/s?k={{key}}",)"
                             R"("ruleSearch":{"bookList":"li"},"ruleToc":{"chapterList":"dd"},"ruleBookInfo":{},)"
                             R"("ruleContent":{"content":"p"},"ruleExplore":{}})");
    struct Case {
        const char *name;
        const char *button;
        std::function<void()> before;
        QString logStart;
        QString field; // the link field afterwards
        qsizetype stored;
    };
    const QList<Case> cases = {
        {"导入 with a typed link", "importButton",
         [&] {
             QQuickItem *field = item(QStringLiteral("sourceLinkField"));
             tap(field);
             ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }));
             QInputMethodEvent typed; // the text committed as a phone's input method does
             typed.setCommitString(link);
             QCoreApplication::sendEvent(field, &typed);
         },
         q("网络请求成功->") + link + q("\n---解析---\n"), link, 3},
        {"粘贴板导入 with a source on the clipboard", "clipboardImportButton",
         [&] { QGuiApplication::clipboard()->setText(pasted); },
         q("---解析---\n[兼容]->【贴 】http://paste\n"), QString(), 1},
        {"推荐源", "recommendedButton", [] {}, q("网络请求成功->") + link + q("\n---解析---\n"), link, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NovelDatabase::instance().connection().exec(QStringLiteral("DELETE FROM book_sources"));
        ASSERT_TRUE(loadImportPage());
        auto *state = harness->findAs<BookSourceImportState>(QStringLiteral("bookSourceImportState"));
        ASSERT_TRUE(state);
        c.before();
        if (HasFatalFailure())
            return;
        tap(item(QLatin1String(c.button)));
        QObject *log = harness->find(QStringLiteral("importLogText"));
        ASSERT_TRUE(spinUntil([&] { return log->property("text").toString().contains(q("更新数据库结束")); }))
            << log->property("text").toString().toStdString();
        EXPECT_TRUE(log->property("text").toString().startsWith(c.logStart)) << log->property("text").toString().toStdString();
        EXPECT_EQ(item(QStringLiteral("sourceLinkField"))->property("text").toString(), c.field);
        EXPECT_EQ(storedCount(), c.stored);
        EXPECT_TRUE(spinUntil([&] { return !state->busy(); }));
    }
}

// 导入 on an empty field opens the help instead and fetches nothing.
TEST_F(SourcePagesTouchTest, ImportOnAnEmptyFieldOpensTheHelp)
{
    ASSERT_TRUE(loadImportPage());
    tap(item(QStringLiteral("importButton")));
    ASSERT_TRUE(harness->waitFor(QStringLiteral("bookSourceHelpDialog")));
    EXPECT_EQ(harness->find(QStringLiteral("importLogText"))->property("text").toString(), q("暂无日志"));
    EXPECT_EQ(storedCount(), 0);
}

// Each button's label stays on one line, uncut, from a small phone to a
// tablet, upright and on its side.
TEST_F(SourcePagesTouchTest, ButtonLabelsKeepToOneLine)
{
    for (const QSize size : {QSize(360, 640), QSize(390, 844), QSize(844, 390), QSize(820, 1180)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        ASSERT_TRUE(loadImportPage(size));
        for (const char *button : {"importButton", "clipboardImportButton", "recommendedButton"}) {
            SCOPED_TRACE(button);
            QQuickItem *label = item(QLatin1String(button) + QStringLiteral("Label"));
            QQuickItem *frame = item(QLatin1String(button));
            ASSERT_TRUE(label && frame);
            // Laid out once the label lies inside its button.
            const auto inFrame = [&] { return label->mapRectToItem(frame, QRectF(0, 0, label->width(), label->height())); };
            ASSERT_TRUE(spinUntil([&] { return label->width() > 0 && inFrame().left() >= 0 && inFrame().right() <= frame->width(); }))
                << "label " << inFrame().left() << ".." << inFrame().right() << " in a button " << frame->width() << " wide";
            EXPECT_EQ(label->property("lineCount").toInt(), 1);
            EXPECT_FALSE(label->property("truncated").toBool());
            EXPECT_LE(label->property("contentWidth").toReal(), label->width() + 0.5);
        }
        if (size == QSize(360, 640))
            harness->screenshot(QStringLiteral("source-import-buttons-360x640"));
    }
}

namespace {

// The manager over the site's three stored sources, all enabled, its list loaded.
class SourceManagerTouchTest : public SourcePagesTouchTest {
protected:
    void SetUp() override
    {
        SourcePagesTouchTest::SetUp();
        storeSiteSources();
        harness = std::make_unique<QmlPageHarness>();
        ASSERT_TRUE(harness->loadPage(QUrl(QStringLiteral("qrc:/Yunjian/Novels/sources/BookSourceManagerPage.qml")), {}, {390, 844}));
        manager = harness->findAs<BookSourceManagerState>(QStringLiteral("bookSourceManagerState"));
        ASSERT_TRUE(manager);
        QObject *list = harness->find(QStringLiteral("sourceList"));
        ASSERT_TRUE(spinUntil([&] { return !manager->loading() && list->property("count").toInt() == 3; }));
    }
    // The delegate of a row and a control inside it.
    QQuickItem *row(int index)
    {
        QQuickItem *found = nullptr;
        QMetaObject::invokeMethod(harness->find(QStringLiteral("sourceList")), "itemAtIndex",
                                  Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, index));
        return found;
    }
    QQuickItem *inRow(int index, const QString &name)
    {
        QSet<QObject *> seen;
        QQuickItem *r = row(index);
        return r ? qobject_cast<QQuickItem *>(findNamed(r, name, seen)) : nullptr;
    }
    static bool storedEnabled(qint64 id)
    {
        for (const BookSourceBean &s : NovelDatabase::instance().loadSources())
            if (s.id && *s.id == id)
                return s.enabled;
        return false;
    }

    ScopedClockScale fast{0.01}; // the first load comes a (scaled) second after opening
    BookSourceManagerState *manager = nullptr;
};

} // namespace

// The 启用 switch stores the row's flag, and a reload shows what was stored.
TEST_F(SourceManagerTouchTest, TheSwitchStoresTheFlag)
{
    const qint64 id = *manager->model()->at(1).id;
    ASSERT_TRUE(storedEnabled(id));
    QQuickItem *toggle = inRow(1, QStringLiteral("sourceSwitch"));
    tap(toggle);
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_TRUE(spinUntil([&] { return !storedEnabled(id); }));
    EXPECT_TRUE(storedEnabled(*manager->model()->at(0).id)) << "only that row";

    manager->reloadSources();
    QObject *list = harness->find(QStringLiteral("sourceList"));
    ASSERT_TRUE(spinUntil([&] { return !manager->loading() && list->property("count").toInt() == 3; }));
    EXPECT_FALSE(inRow(1, QStringLiteral("sourceSwitch"))->property("checked").toBool());
    tap(inRow(1, QStringLiteral("sourceSwitch")));
    EXPECT_TRUE(spinUntil([&] { return storedEnabled(id); }));
}

// A row's tick counts in the footer and ticks the select-all box once every
// row is ticked; unticking counts down again.
TEST_F(SourceManagerTouchTest, TicksMoveTheFooterCount)
{
    QObject *footer = harness->find(QStringLiteral("selectAllText"));
    QObject *all = harness->find(QStringLiteral("selectAllCheck"));
    EXPECT_EQ(footer->property("text").toString(), q("全选 (0/3)"));
    tap(inRow(0, QStringLiteral("sourceCheck")));
    EXPECT_EQ(footer->property("text").toString(), q("全选 (1/3)"));
    EXPECT_TRUE(inRow(0, QStringLiteral("sourceCheck"))->property("checked").toBool());
    tap(inRow(1, QStringLiteral("sourceCheck")));
    tap(inRow(2, QStringLiteral("sourceCheck")));
    EXPECT_EQ(footer->property("text").toString(), q("全选 (3/3)"));
    EXPECT_TRUE(all->property("checked").toBool());
    tap(inRow(1, QStringLiteral("sourceCheck")));
    EXPECT_EQ(footer->property("text").toString(), q("全选 (2/3)"));
    EXPECT_FALSE(all->property("checked").toBool());
    EXPECT_EQ(manager->selectedCount(), 2);
}

// A tap on a row, away from its tick and switch, opens the row's menu where
// the finger touched; its "复制到剪贴板" copies that row's source.
TEST_F(SourceManagerTouchTest, ARowTapOpensItsMenuThere)
{
    // The menu's item images leave their textures to no window (see LeakCheckPause.h).
    const LeakCheckPause menuTextures;
    QQuickItem *second = row(1);
    ASSERT_TRUE(second);
    const QPoint touched = tapAt(second, QPointF(second->width() / 2, second->height() / 2));
    ASSERT_TRUE(harness->waitFor(QStringLiteral("sourceRowMenu")));
    auto *menu = harness->find(QStringLiteral("sourceRowMenu"));
    QQuickItem *page = harness->findAs<QQuickItem>(QStringLiteral("bookSourceManagerPage"));
    const QPointF atPage = page->mapFromScene(touched);
    EXPECT_NEAR(manager->menuPosition().x(), atPage.x(), 1);
    EXPECT_NEAR(manager->menuPosition().y(), atPage.y(), 1);
    EXPECT_FALSE(inRow(1, QStringLiteral("sourceCheck"))->property("checked").toBool()) << "the tap ticks nothing";

    tap(item(QStringLiteral("sourceMenuCopy")));
    ASSERT_TRUE(spinUntil([] { return !ToastService::instance().history().isEmpty(); }));
    EXPECT_EQ(ToastService::instance().history(), QStringList{q("已复制")});
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("\"bookSourceName\":\"") + manager->model()->at(1).bookSourceName + QLatin1Char('"')))
        << copied.toStdString();
    EXPECT_TRUE(spinUntil([&] { return !menu->property("visible").toBool(); }));
}
