// The book search page used by touch: the failure dialog's "去添加书源" shows
// the import page above it, and the portrait detail keeps every tap its own
// controls leave from the results, the field and the list beneath it.

#include "NovelPagesKit.h"
#include "QmlPageHarness.h"
#include "ScopedClockScale.h"
#include "frame/screen/ScreenMetrics.h"
#include "novels/pages/BookSearchState.h"

#include <QInputMethodEvent>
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
    // A tap on the field, the text committed as a phone's input method does, then the search key.
    void searchFor(const QString &text)
    {
        QQuickItem *field = item("searchField");
        ASSERT_TRUE(field);
        tap(field);
        ASSERT_TRUE(spinUntil([&] { return field->hasActiveFocus(); }));
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(field, &typed);
        QTest::keyClick(harness->window(), Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return !search->searching(); }));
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
