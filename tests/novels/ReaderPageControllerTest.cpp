// What the reader page does around the text, against fake services: the font
// size bounds, the style toggles and presets (each saved, each restarting the
// view), the cache menu, and the two ways of leaving (关闭 and the back guard).

#include "NovelTestKit.h"
#include "ScopedClockScale.h"
#include "novels/reader/ReaderController.h"
#include "novels/reader/ReaderPageController.h"
#include "platform/device/SystemUi.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/ToastService.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::novels;
using yj::test::spinUntil;

namespace {

// Drives the reader page controller through callbacks that record what it asks for: saves, pops,
// cached ranges, questions and shelved ids. A question suspends on a signal until the test emits a
// button, so the test first triggers the question, then answers it, then waits for the effect. The
// display config, toast history, navigator and system UI are shared by the whole process; the
// fixture puts the config back, and the tests clear or reset the others themselves.
class Answer : public QObject {
    Q_OBJECT
signals:
    void given(const QString &button);
};

struct FakePage {
    // Empty stands for a book that cannot be loaded.
    std::optional<BookInfoBean> book;
    int saves = 0;
    QList<std::tuple<qint64, qint64, qint64>> cached;
    QList<std::pair<QString, QString>> asked; // title, message
    Answer answer;
    // Counts the questions whose coroutine has resumed, so a test can wait until its answer has
    // been taken up.
    int answered = 0;
    QList<qint64> shelved;
    int pops = 0;
    QString sourceResult;

    FakePage()
    {
        BookInfoBean b;
        b.id = 7;
        b.name = QStringLiteral("山中夜行");
        b.author = QStringLiteral("佚名");
        book = b;
    }

    // The lambdas hold `this`, so the FakePage must stay where it is and outlive the controller.
    // The tests declare it before the controller, which is therefore destroyed first.
    ReaderPageServices services()
    {
        ReaderPageServices s;
        // Whatever id is asked for, hands out a copy of `book` as it stands at that moment, so a
        // test can change the shelf state between two loads.
        s.loadBookWithSource = [this](qint64) { return book; };
        // Marks the stored book too, so that a view loading it afterwards reads it as shelved.
        s.addBookToShelf = [this](qint64 id) {
            shelved.append(id);
            if (book)
                book->inbookShelf = 1;
        };
        s.saveDisplayConfig = [this](const DisplayConfig &) { ++saves; };
        s.cacheChapters = [this](qint64 b, qint64 after, qint64 limit) { cached.append({b, after, limit}); };
        s.ask = [this](const QString &title, const QString &message, const QStringList &,
                       const QStringList &) -> QCoro::Task<QString> {
            // A QCoro task runs at once up to its first suspension, so the question is on record
            // as soon as the controller has asked it.
            asked.append({title, message});
            // An emission that nobody waits for is lost: answering before the question has been
            // asked would leave this suspended.
            const QString button = co_await qCoro(&answer, &Answer::given);
            ++answered;
            co_return button;
        };
        s.openChangeSource = [this](qint64) -> QCoro::Task<QString> { co_return sourceResult; };
        s.popReader = [this] { ++pops; };
        return s;
    }
};

class ReaderPageControllerTest : public ::testing::Test {
protected:
    // The config is one shared object that the controller changes in place. TearDown writes the
    // copy back even when an ASSERT has ended the test early.
    void SetUp() override { saved = defaultDisplayConfig(); }
    void TearDown() override { defaultDisplayConfig() = saved; }
    DisplayConfig saved;
    test::ScopedClockScale fast{0.01};
};

} // namespace

TEST_F(ReaderPageControllerTest, FontSizeStaysWithinTwelveAndForty)
{
    struct Case {
        double from;
        bool larger;
        double to;
        bool restarts;
    };
    // The bound is held against the size before the step, and a step is always 1. So 12.5, being
    // above 12, still drops to 11.5, and from 11.5 a further step down is refused; 39 goes up to
    // 40, and 40 stays.
    const Case cases[] = {
        {40.0, true, 40.0, false}, {39.0, true, 40.0, true}, {12.0, false, 12.0, false},
        {12.5, false, 11.5, true}, {11.5, false, 11.5, false}, {18.0, true, 19.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        FakePage fake;
        ReaderPageController page(7, fake.services());
        QSignalSpy restarts(&page, &ReaderPageController::restartRequested);
        // Set after the controller was built: the step has to start from the shared config, not
        // from a size remembered at construction.
        defaultDisplayConfig().textSize = c.from;
        const bool changed = c.larger ? page.largerText() : page.smallerText();
        // The return value, the restart signal and the save must agree: a refused step does none
        // of them.
        EXPECT_EQ(changed, c.restarts);
        EXPECT_DOUBLE_EQ(defaultDisplayConfig().textSize, c.to);
        EXPECT_EQ(restarts.size(), c.restarts ? 1 : 0);
        EXPECT_EQ(fake.saves, c.restarts ? 1 : 0);
    }
    defaultDisplayConfig().textSize = 18;
    FakePage fake;
    ReaderPageController page(7, fake.services());
    EXPECT_EQ(page.fontSizeText(), QStringLiteral("字号 18.0"));
}

TEST_F(ReaderPageControllerTest, TogglesAndPresetsSaveAndRestartTheView)
{
    FakePage fake;
    ReaderPageController page(7, fake.services());
    QSignalSpy restarts(&page, &ReaderPageController::restartRequested);
    defaultDisplayConfig().isVertical = 0;
    defaultDisplayConfig().isSinglePage = 1;
    EXPECT_EQ(page.scrollModeText(), QStringLiteral("左右翻页"));
    EXPECT_EQ(page.pageModeText(), QStringLiteral("单页"));
    page.toggleScrollMode();
    page.togglePageMode();
    EXPECT_EQ(defaultDisplayConfig().isVertical, 1);
    EXPECT_EQ(defaultDisplayConfig().isSinglePage, 0);
    EXPECT_EQ(page.scrollModeText(), QStringLiteral("上下滚动"));
    EXPECT_EQ(page.pageModeText(), QStringLiteral("双页"));
    defaultDisplayConfig().isVertical = 5; // anything but 1 turns into 1
    page.toggleScrollMode();
    EXPECT_EQ(defaultDisplayConfig().isVertical, 1);

    page.applyPreset(5); // the sixth: dark grey
    EXPECT_EQ(defaultDisplayConfig().backgroundColor, 0xFF373737LL);
    EXPECT_EQ(defaultDisplayConfig().textColor, 0xFFCECECELL);
    EXPECT_EQ(defaultDisplayConfig().titleColor, 0xFFCECECELL);
    // The config keeps the colour as one integer with alpha in the top byte, so 0xFF373737 comes
    // out as an opaque grey.
    EXPECT_EQ(page.backgroundColor(), QColor(0x37, 0x37, 0x37));
    page.applyPreset(10); // no such preset
    // Four changes took effect: the two toggles, the toggle away from 5, and preset 5. Preset 10
    // must neither restart nor save.
    EXPECT_EQ(restarts.size(), 4);
    EXPECT_EQ(fake.saves, 4);
    for (const auto &args : restarts)
        EXPECT_TRUE(args.at(0).toBool()); // the view keeps its chapter
}

TEST_F(ReaderPageControllerTest, CacheEntriesQueueFromTheCurrentChapterAndAlwaysToast)
{
    FakePage fake;
    ReaderPageController page(7, fake.services());
    // The history outlives a single test; without this the count of 5 below could include toasts
    // of earlier ones.
    ToastService::instance().clearHistory();
    page.cache(1, -1); // no page settled yet: from the first chapter
    page.cache(2, -1);
    page.cache(0, 130);
    page.cache(1, 130);
    page.cache(2, 130);
    using Call = std::tuple<qint64, qint64, qint64>;
    // Each tuple is book, chapter to start after, limit. Entry 0 ignores the current chapter and
    // starts from -1 even at 130, entry 1 takes everything after the current chapter, and entry 2
    // takes the next 10.
    EXPECT_EQ(fake.cached, (QList<Call>{{7, -1, 999999}, {7, -1, 10}, {7, -1, 999999}, {7, 130, 999999}, {7, 130, 10}}));
    EXPECT_EQ(ToastService::instance().history().count(QStringLiteral("开始缓存,请到【设置】查看下载进度~")), 5);
}

TEST_F(ReaderPageControllerTest, CloseAsksOnlyForABookOffTheShelf)
{
    struct Case {
        const char *name;
        bool onShelf;
        bool missing;
        QString button;
        int pops;
        int shelved;
    };
    // A null button means the question was dismissed, which is not the same as 不了: the reader
    // stays open. A book that cannot be loaded counts as off the shelf and is asked about under
    // the substitute name 当前书籍.
    const Case cases[] = {
        {"on the shelf: closes at once", true, false, {}, 1, 0},
        {"不了 leaves without shelving", false, false, QStringLiteral("不了"), 1, 0},
        {"加入书架 shelves, then leaves", false, false, QStringLiteral("加入书架"), 1, 1},
        {"dismissed: stays", false, false, QString(), 0, 0},
        {"missing book: 当前书籍", false, true, QStringLiteral("不了"), 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakePage fake;
        if (c.missing)
            fake.book.reset();
        else
            fake.book->inbookShelf = c.onShelf ? 1 : 0;
        ReaderPageController page(7, fake.services());
        page.close();
        if (!c.onShelf) {
            // An ASSERT because the lines below index into `asked`, and the wait for an answer
            // would be pointless without a question.
            ASSERT_EQ(fake.asked.size(), 1);
            EXPECT_EQ(fake.asked[0].first, QStringLiteral("加入书架"));
            EXPECT_EQ(fake.asked[0].second, c.missing ? QStringLiteral("是否将《当前书籍》加入书架？")
                                                      : QStringLiteral("是否将《山中夜行》加入书架？"));
            emit fake.answer.given(c.button);
            ASSERT_TRUE(spinUntil([&] { return fake.answered == 1; }));
        }
        // For a shelved book nothing is awaited: close() has to pop before it returns.
        EXPECT_TRUE(fake.asked.isEmpty() == c.onShelf);
        EXPECT_EQ(fake.pops, c.pops);
        EXPECT_EQ(fake.shelved.size(), c.shelved);
    }

    // 关闭 reads the book again: shelved elsewhere meanwhile, no question.
    FakePage fake;
    ReaderPageController page(7, fake.services());
    fake.book->inbookShelf = 1;
    page.reloadShelfBook();
    page.close();
    EXPECT_TRUE(fake.asked.isEmpty());
    EXPECT_EQ(fake.pops, 1);
}

// The depth tells the outcome: 2 while the reader is open, 1 once it has gone back to home. The
// guard goes by the book the attached view has read, so the view is started before back is
// pressed.
TEST_F(ReaderPageControllerTest, BackGuardAsksOnceForTheViewsBookAndLetsAShelvedBookGo)
{
    auto &nav = Navigator::instance();
    nav.reset();
    nav.addRoute({QStringLiteral("home"), QUrl(QStringLiteral("qrc:/none/Home.qml")), nullptr});
    nav.addRoute({QStringLiteral("reading"), QUrl(QStringLiteral("qrc:/none/Reader.qml")), nullptr});
    nav.push(QStringLiteral("home"));
    const int readerRoute = nav.push(QStringLiteral("reading"));

    FakePage fake;
    fake.book->inbookShelf = 0;
    ReaderServices viewServices;
    viewServices.loadBookWithSource = [&](qint64) { return fake.book; };
    ReaderController view(7, std::nullopt, viewServices);
    view.start(); // reads the book once
    ReaderPageServices pageServices = fake.services();
    // Replaces the counting callback with one that also pops the real navigator, since the checks
    // below read its depth.
    pageServices.popReader = [&] { ++fake.pops; nav.pop(); };
    ReaderPageController page(7, pageServices);
    page.setReader(&view);
    page.installBackGuard(readerRoute);

    // Back (and the desktop's Escape, which runs it) asks; a second back
    // while the question shows asks nothing more.
    nav.goBack();
    nav.goBack();
    EXPECT_EQ(nav.depth(), 2);
    ASSERT_EQ(fake.asked.size(), 1);
    EXPECT_EQ(fake.asked[0].first, QStringLiteral("是否加入书架?"));
    EXPECT_EQ(fake.asked[0].second, QStringLiteral("是否将当前阅读加入书架"));
    emit fake.answer.given(QString()); // dismissed: the reader stays
    ASSERT_TRUE(spinUntil([&] { return fake.answered == 1; }));
    EXPECT_EQ(nav.depth(), 2);

    // Dismissing must have ended the state that swallowed the second back above; otherwise this
    // one would ask nothing and the count would stay at 1.
    nav.goBack();
    ASSERT_EQ(fake.asked.size(), 2);
    emit fake.answer.given(QStringLiteral("加入书架"));
    // Shelving and popping happen after the coroutine resumes, so the test waits for the pop, the
    // last of the two, before looking at `shelved`.
    ASSERT_TRUE(spinUntil([&] { return nav.depth() == 1; }));
    EXPECT_EQ(fake.shelved, QList<qint64>{7});
    // Leaving has to take the guard off its route as well.
    EXPECT_FALSE(nav.hasBackInterception(readerRoute));

    // A book the view read as shelved leaves without a question.
    const int again = nav.push(QStringLiteral("reading"));
    // The 加入书架 answer above set inbookShelf on the fake book, so this second view reads it as
    // shelved.
    ReaderController shelvedView(7, std::nullopt, viewServices);
    shelvedView.start();
    page.setReader(&shelvedView);
    page.installBackGuard(again);
    nav.goBack();
    EXPECT_EQ(nav.depth(), 1);
    // Still the two questions from before.
    EXPECT_EQ(fake.asked.size(), 2);
    nav.reset();
}

TEST_F(ReaderPageControllerTest, ClosingTheSettingsPageRestartsTheViewAndAppliesTheOrientation)
{
    auto &nav = Navigator::instance();
    nav.reset();
    nav.addRoute({QStringLiteral("reading"), QUrl(QStringLiteral("qrc:/none/Reader.qml")), nullptr});
    nav.push(QStringLiteral("reading"));
    FakePage fake;
    ReaderPageController page(7, fake.services());
    QSignalSpy restarts(&page, &ReaderPageController::restartRequested);
    QSignalSpy closed(&page, &ReaderPageController::settingsClosed);
    // Recording starts before the settings open, to show that opening them changes no orientation;
    // only closing them does.
    auto ui = std::make_shared<RecordingSystemUi>();
    SystemUi::setCurrent(ui);
    defaultDisplayConfig().direction = 2;
    page.openSettings();
    EXPECT_TRUE(ui->calls().isEmpty());
    EXPECT_EQ(nav.depth(), 2);
    EXPECT_EQ(nav.currentRoute(), QStringLiteral("ReadingSettingsPage"));
    EXPECT_TRUE(restarts.isEmpty());
    // Popping the settings route sets off the closed signal, the restart and the orientation call
    // in one go, which is why the checks follow without a wait.
    nav.goBack();
    EXPECT_EQ(closed.size(), 1);
    ASSERT_EQ(restarts.size(), 1);
    EXPECT_TRUE(restarts.first().at(0).toBool());
    const QStringList calls = ui->calls();
    // Removed ahead of the ASSERT, so that a failure cannot leave the recorder installed.
    SystemUi::setCurrent(nullptr);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].contains(SystemUi::orientationName(ScreenOrientation::LandscapeLeft)));
    EXPECT_FALSE(calls[0].contains(SystemUi::orientationName(ScreenOrientation::PortraitUp)));
    nav.reset();
}

#include "ReaderPageControllerTest.moc"
