// The book search page used by touch: the failure dialog's "去添加书源" shows
// the import page above it, and the portrait detail keeps every tap its own
// controls leave from the results, the field and the list beneath it.

#include "NovelPagesKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "frame/screen/ScreenMetrics.h"
#include "novels/pages/BookDetailState.h"
#include "novels/pages/BookSearchState.h"
#include "novels/reader/ChangeSourceController.h"
#include "novels/search/BookSearcher.h"

#include <QInputMethodEvent>
#include <QRegularExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using namespace yj;
using namespace yj::novels;
using namespace yj::test;

namespace {

class BookSearchPageViewTest : public NovelPagesFixture {
protected:
    void TearDown() override
    {
        closeDialogs();
        harness.reset();
        ScreenMetrics::instance().setMainWindow(nullptr);
        NovelPagesFixture::TearDown();
    }
    // The search page in a phone window with the root's overlay routes; as in
    // the root, a page pushed while a dialog shows is drawn above the dialog.
    void loadSearchPage()
    {
        ASSERT_TRUE(harness->loadPage(QUrl("qrc:/Yunjian/Novels/pages/BookSearchPage.qml"), {}, {390, 844}));
        ScreenMetrics::instance().setMainWindow(harness->window());
        QQuickItem *overlays = harness->addOverlayRoutes();
        ASSERT_TRUE(overlays);
        QObject::connect(&Navigator::instance(), &Navigator::pushed, overlays,
                         [overlays](int id, const QString &, const QUrl &page, const QVariantMap &args, int kind) {
                             if (kind == 0 && overlays->property("count").toInt() > 0)
                                 QMetaObject::invokeMethod(overlays, "open", Q_ARG(QVariant, id), Q_ARG(QVariant, page),
                                                           Q_ARG(QVariant, args), Q_ARG(QVariant, kind));
                         });
        search = harness->findAs<BookSearchState>("bookSearchState");
        ASSERT_TRUE(search);
    }
    QQuickItem *item(const QString &name) const { return harness->findAs<QQuickItem>(name); }
    void tap(QQuickItem *target) { clickItem(harness->window(), target); }
    // A tap on the field, the text committed as a phone's input method does,
    // then the search key (pressed `enters` times in a row).
    void searchFor(const QString &text, int enters = 1)
    {
        QQuickItem *field = item("searchField");
        ASSERT_TRUE(field);
        tap(field);
        ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }));
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field, &typed);
        for (int i = 0; i < enters; ++i)
            QTest::keyClick(harness->window(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !search->searching(); }));
    }
    // The row of a list view at that index (laid out).
    static QQuickItem *rowAt(QQuickItem *list, int index)
    {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        return row;
    }
    // The shown text of a named item inside another.
    static QString textIn(QQuickItem *within, const QString &name)
    {
        QSet<QObject *> seen;
        QObject *found = within ? findNamed(within, name, seen) : nullptr;
        return found ? found->property("text").toString() : QString();
    }
    static void settle(int ms = 300) { spinUntil([] { return false; }, ms); }

    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    BookSearchState *search = nullptr;
};

} // namespace

TEST_F(BookSearchPageViewTest, AddSourcesInTheFailureDialogShowsTheImportPageAboveIt)
{
    ScopedClockScale fast(0.05);
    loadSearchPage();
    searchFor(u8("没有这本书"));
    ASSERT_TRUE(harness->waitFor("searchFailedDialog"));
    const auto dialog = lastDialog();
    ASSERT_TRUE(dialog);
    settle();
    ASSERT_TRUE(item("searchFailedAddSources"));
    tap(item("searchFailedAddSources"));
    ASSERT_TRUE(harness->waitFor("bookSourceImportPage"));
    EXPECT_EQ(Navigator::instance().stackNames().mid(Navigator::instance().depth() - 2),
              QStringList({"dialog", "BookSourceImportPage"}));
    EXPECT_TRUE(DialogService::instance().isOpen(dialog->id)) << "the dialog stays beneath";
    settle();
    EXPECT_FALSE(harness->screenshot("novel-search-failed-import").isEmpty());
}

TEST_F(BookSearchPageViewTest, ThePortraitDetailKeepsTapsFromThePageBeneath)
{
    ScopedClockScale fast(0.05);
    storeSiteSources();
    loadSearchPage();
    searchFor(QString()); // an empty text lists every book
    auto *list = item("searchResults");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return search->resultCount() >= 2 && list->property("count").toInt() >= 2; }));
    settle();
    QQuickItem *second = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, second), Q_ARG(int, 1));
    ASSERT_TRUE(second);
    const QString secondName = second->property("name").toString();
    tap(second);
    ASSERT_TRUE(harness->waitFor("detailTitle"));
    ASSERT_TRUE(spinUntil([&] { return item("detailTitle")->property("text").toString() == secondName; }));
    const qint64 shown = search->selectedBookId();
    settle();

    // The cover and the title lie over the first row, the header's top over the field
    // (its keyboard put away first).
    QQuickItem *field = item("searchField");
    field->setFocus(false);
    ASSERT_FALSE(field->hasActiveFocus());
    const QPointF overField = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    const struct {
        const char *what;
        std::function<QPoint()> at;
    } taps[] = {
        {"cover", [&] { auto *c = item("detailCover"); return c->mapToScene(QPointF(c->width() / 2, c->height() / 2)).toPoint(); }},
        {"title", [&] { auto *t = item("detailTitle"); return t->mapToScene(QPointF(t->width() / 2, t->height() / 2)).toPoint(); }},
        {"header over the field", [&] { return overField.toPoint(); }},
    };
    for (const auto &t : taps) {
        SCOPED_TRACE(t.what);
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, t.at());
        settle();
        EXPECT_EQ(search->selectedBookId(), shown);
        ASSERT_TRUE(item("detailTitle"));
        EXPECT_EQ(item("detailTitle")->property("text").toString().toStdString(), secondName.toStdString());
        EXPECT_FALSE(field->hasActiveFocus());
    }
    EXPECT_FALSE(harness->screenshot("novel-search-detail-tapped").isEmpty());
}

// Three Enters in a row: each round starts while the searches of the one
// before still answer. Only the newest round feeds the list, so a book found
// by all three sources reads "等3个书源", never more.
TEST_F(BookSearchPageViewTest, QuickRepeatedSearchesCountEachSourceOnce)
{
    ScopedClockScale fast(0.05);
    storeSiteSources();
    loadSearchPage();
    searchFor(u8("斗罗"), 3);
    EXPECT_EQ(site.requestsTo("/s.php").size(), 3) << "three rounds ran";
    auto *list = item("searchResults");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return search->resultCount() >= 2 && list->property("count").toInt() == search->resultCount(); }));
    settle();
    static const QRegularExpression counted(u8("等(\\d+)个书源$"));
    bool sawAllThree = false;
    for (int i = 0; i < list->property("count").toInt(); ++i) {
        QQuickItem *row = rowAt(list, i);
        ASSERT_TRUE(row);
        const QString sources = textIn(row, "searchRowSources");
        const QRegularExpressionMatch m = counted.match(sources);
        ASSERT_TRUE(m.hasMatch()) << sources.toStdString();
        EXPECT_LE(m.captured(1).toInt(), 3) << textIn(row, "searchRowName").toStdString() << ": " << sources.toStdString();
        if (textIn(row, "searchRowName") == u8("斗罗大陆"))
            sawAllThree = m.captured(1) == QLatin1String("3");
    }
    EXPECT_TRUE(sawAllThree) << "斗罗大陆 is found by all three sources";
}

// Two sources of one site list the same chapter addresses. 换源 to the
// second through the sheet and back: the detail lists the chapters each
// time, one row per chapter, and a chapter's stored text goes along.
TEST_F(BookSearchPageViewTest, ChangingBetweenTwoSourcesOfOneSiteKeepsTheChapters)
{
    ScopedClockScale fast(0.05);
    storeMirrorSources();
    loadSearchPage();
    searchFor(u8("斗罗大陆"));
    auto *list = item("searchResults");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] { return list->property("count").toInt() >= 1 && rowAt(list, 0); }));
    settle();
    tap(rowAt(list, 0));
    ASSERT_TRUE(harness->waitFor("detailTitle"));
    auto *detail = harness->findAs<BookDetailState>("bookDetailState");
    ASSERT_TRUE(detail);
    const QString firstChapter = u8("目录: 第1章 1-1"); // the row reads label and value
    auto tocShown = [&] { return textIn(item("detailTocRow"), "detailRowValue"); };
    ASSERT_TRUE(spinUntil([&] { return tocShown() == firstChapter; })) << tocShown().toStdString();
    const qint64 bookId = search->selectedBookId();
    auto &db = NovelDatabase::instance();
    QList<BookChapterBean> stored = db.loadChapters(bookId);
    ASSERT_EQ(stored.size(), 5);
    const QString readText = u8("读过的第一章。");
    db.storeChapterText(stored.first().id, readText);
    const QString firstSource = detail->sourceName();

    for (const char *step : {"to the second source", "back to the first"}) {
        SCOPED_TRACE(step);
        const QString before = detail->sourceName();
        settle();
        tap(item("changeSourceChip"));
        QQuickItem *rows = nullptr;
        ASSERT_TRUE(spinUntil([&] {
            rows = item("changeSourceList");
            return rows && rows->isVisible() && rows->property("count").toInt() == 2 && rowAt(rows, 1);
        }));
        auto *sheet = harness->findAs<ChangeSourceController>("changeSourceController");
        ASSERT_TRUE(sheet);
        const int other = sheet->data(sheet->index(0), ChangeSourceController::UsedRole).toBool() ? 1 : 0;
        settle();
        tap(rowAt(rows, other));
        ASSERT_TRUE(spinUntil([&] { return detail->sourceName() != before && !detail->tocText().startsWith(u8("获取")); }));
        EXPECT_EQ(tocShown(), firstChapter);
        stored = db.loadChapters(bookId);
        ASSERT_EQ(stored.size(), 5);
        EXPECT_EQ(stored.first().length, readText.size());
        EXPECT_EQ(count("SELECT COUNT(*) FROM book_chapter"), 5);
        closeDialogs();
    }
    EXPECT_EQ(detail->sourceName(), firstSource);
    EXPECT_FALSE(harness->screenshot("novel-detail-after-mirror-change").isEmpty());
}
