// The player's side panels without a window: the intro and outro skip
// setting, the line chips and their dialog, the parse picker, the
// fullscreen episode panel.
#include "PlaybackFixture.h"
#include "catalogue/detail/EpisodeRange.h"
#include "frame/store/JsonFileStore.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "playback/controllers/LineListController.h"
#include "playback/controllers/PlaybackScope.h"
#include "playback/panels/EpisodePanelState.h"
#include "playback/panels/IntroOutroSkipState.h"
#include "playback/resolve/ParsePickerRow.h"
#include "playback/state/SkipSetting.h"
#include "sources/MaskHost.h"

#include "QmlPageHarness.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

using namespace yj;
using namespace yj::test;

namespace {

// Drives the state objects and controllers behind the player's panels and checks what they leave
// in shared state: PlayerGlobals, the navigator's stack, the toasts, the JSON store and the
// scripted fake players. The fixture puts two pages on the stack, so a test can lay a panel over
// them and tell from the top route whether the code under test closed it. Playback is
// asynchronous: tests that play call openVideo() and wait for the fake player of an expected
// address before they go on. A few tests load a panel's QML in a harness to tap it or to measure
// its rows.
class PlayerPanelsTest : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        // panelOpen() reads the last entry of the stack, so the stack must not be empty.
        Navigator::instance().pushPage(QUrl("qrc:/Home.qml"));
        Navigator::instance().pushPage(QUrl("qrc:/Player.qml"));
    }
    void TearDown() override
    {
        // The navigator is a singleton, so routes left on it would show up in the next test.
        Navigator::instance().reset();
        PlaybackFixture::TearDown();
    }

    // A side panel on top of the player page.
    void openPanel() { Navigator::instance().openOverlay(RouteKind::SidePanel, QUrl("qrc:/Panel.qml"), {}); }
    // Anything above the pages counts as open, a dialog as well as a side panel.
    static bool panelOpen() { return Navigator::instance().stack().last().kind != RouteKind::Page; }

    // Names count from 1 and addresses from 0: numbered(2) gives "1" with e0.m3u8 and "2" with
    // e1.m3u8. The tests only list these links and do not play them.
    static QList<EpisodeLink> numbered(int n, const QString &prefix = "e")
    {
        QList<EpisodeLink> out;
        for (int i = 0; i < n; ++i)
            out.append({QString::number(i + 1), "http://127.0.0.1:1/" + prefix + QString::number(i) + ".m3u8"});
        return out;
    }

    QString documents() const { return FrameSettings::instance().documentsDir(); }
};

} // namespace

// ---- intro and outro skip -------------------------------------------------------

TEST_F(PlayerPanelsTest, SkipPanelSavesRoundedValuesAndEveryEpisodeOfTheNameLoadsThem)
{
    // Registered before the first state object is made, since that object takes its values from
    // the controller and saves them back to it.
    auto *pc = ControllerRegistry::instance().put(new PlayerController);
    globals().setVideoName("山海情");
    {
        IntroOutroSkipState fresh;
        EXPECT_EQ(fresh.introLabel(), "未设置");
        EXPECT_EQ(fresh.outroLabel(), "未设置");
    }
    openPanel();
    IntroOutroSkipState state;
    // The fractions show the rounding: 1234.6 is saved as 1235 and 90000.4 as 90000. The label
    // shows whole seconds and drops the rest, so 1.2 seconds reads 00:00:01.
    state.setIntro(1234.6);
    state.setOutro(90'000.4);
    EXPECT_EQ(state.introLabel(), "00:00:01");
    state.save();
    // save() closes the panel on top itself; the caller does not have to.
    EXPECT_FALSE(panelOpen());
    EXPECT_EQ(toasts(), QStringList{"设置成功"});
    EXPECT_EQ(pc->introMs(), 1235);
    EXPECT_EQ(pc->outroMs(), 90'000);
    // The stored text is a JSON array of intro and outro in milliseconds, under the video's name
    // as the key.
    EXPECT_EQ(await(readStoreValue("山海情")), std::optional<QString>("[1235,90000]"));

    // the next opening starts from the values in force
    IntroOutroSkipState again;
    EXPECT_DOUBLE_EQ(again.intro(), 1235);
    EXPECT_EQ(again.outroLabel(), "00:01:30");
    // closing without "保存" discards the sliders
    again.setIntro(5000);
    // A slider changes only its own state object. The controller keeps the old value until save()
    // is called.
    EXPECT_EQ(pc->introMs(), 1235);

    // another episode of the same name (a new player page) loads them
    pc->setIntroMs(0);
    // With both values cleared, what the controller holds after the load can only come from the
    // store.
    pc->setOutroMs(0);
    await(pc->loadSkipSetting());
    EXPECT_EQ(pc->introMs(), 1235);
    EXPECT_EQ(pc->outroMs(), 90'000);

    // both at 0 store [0,0]
    IntroOutroSkipState zero;
    // Zero is written like any other value; the entry is not removed.
    zero.setIntro(0);
    zero.setOutro(0);
    zero.save();
    EXPECT_EQ(await(readStoreValue("山海情")), std::optional<QString>("[0,0]"));
}

TEST_F(PlayerPanelsTest, SkipSettingKeysOfOutsideNamesStayInsideAndLeaveTheAppsKeysAlone)
{
    auto *pc = ControllerRegistry::instance().put(new PlayerController);
    // Skip settings share the store with the app's own keys. This value is read again at the end
    // to show that a video of the same name did not overwrite it.
    ASSERT_TRUE(await(writeStoreValue("theme_mode", "dark")));
    // The names are an app key, a path leading upwards, a path with a subfolder, a name that
    // already carries the skip~ prefix, a lone dot and an empty name. Each has to survive saving
    // and loading.
    for (const QString name : {"theme_mode", "../../x", "a/b", "skip~a", ".", ""}) {
        SCOPED_TRACE(name.toStdString());
        globals().setVideoName(name);
        // The state object below starts from these values, so save() writes them without a slider
        // being moved.
        pc->setIntroMs(7000);
        pc->setOutroMs(80'000);
        IntroOutroSkipState state;
        state.save();
        const QString file = JsonFileStore::fileForKey(skipSettingKey(name));
        EXPECT_TRUE(QFileInfo::exists(file));
        // Comparing the folder itself rules out both a parent folder, as "../../x" would give if
        // used as a path, and a subfolder, as "a/b" would.
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(documents()).absolutePath());
        // Cleared so that the values checked below must have come from the file.
        pc->setIntroMs(0);
        pc->setOutroMs(0);
        await(pc->loadSkipSetting());
        EXPECT_EQ(pc->introMs(), 7000);
        EXPECT_EQ(pc->outroMs(), 80'000);
    }
    EXPECT_EQ(await(readStoreValue("theme_mode")), std::optional<QString>("dark"));
    // every other name is its own key, so stored settings keep working; the
    // mapping stays one-to-one
    EXPECT_EQ(skipSettingKey("山海情"), "山海情");
    // A title that itself starts with skip~ must not end up on the key of the name behind the
    // prefix, or two videos would share one setting.
    EXPECT_NE(skipSettingKey("theme_mode"), skipSettingKey("skip~theme_mode"));
    EXPECT_NE(skipSettingKey("skip~x"), "skip~x");
}

TEST_F(PlayerPanelsTest, AFailedSkipWriteStillToastsAndKeepsTheValues)
{
    auto *pc = ControllerRegistry::instance().put(new PlayerController);
    // the Documents folder cannot be made: a file stands in the way
    QFile blocker(m_dir.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path below a regular file cannot be created whatever rights the process has, which makes
    // the failure more dependable than a folder without write permission.
    FrameSettings::instance().setValue(settings_keys::DocumentsDir, blocker.fileName() + "/Documents");
    globals().setVideoName("剧");
    IntroOutroSkipState state;
    state.setIntro(3000);
    state.save();
    // The toast does not depend on the outcome of the write, and the value in force lives in the
    // controller, so it holds for the running session.
    EXPECT_EQ(toasts(), QStringList{"设置成功"});
    EXPECT_EQ(pc->introMs(), 3000);
}

// ---- lines ------------------------------------------------------------------------

TEST_F(PlayerPanelsTest, LineChipLabelsKeepMissingAndEmptyNamesApart)
{
    // QString() and QString("") compare equal, and only isNull() tells them apart. The null name
    // gets a label made from its place, index 1 giving "线路 2", while the empty name stays empty.
    // The last line has no episodes and is therefore not playable.
    PlaybackLines lines{{"甲", numbered(1)}, {QString(), numbered(1)}, {QString(""), numbered(1)}, {"丁", {}}};
    globals().setPlaybackLines(lines);
    globals().setLineIndex(1);
    auto *chips = ControllerRegistry::instance().put(new LineListController);
    QStringList labels;
    QList<bool> selected, playable;
    for (const QVariant &chip : chips->lineChips()) {
        labels << chip.toMap().value("label").toString();
        selected << chip.toMap().value("selected").toBool();
        playable << chip.toMap().value("playable").toBool();
    }
    EXPECT_EQ(labels, (QStringList{"甲", "线路 2", "", "丁"}));
    EXPECT_EQ(selected, (QList<bool>{false, true, false, false}));
    EXPECT_EQ(playable, (QList<bool>{true, true, true, false}));
    // the detail panel's chips show the same names, with their episode counts
    QStringList panelLabels;
    // The count in brackets is appended after the name has been chosen, so the empty name leaves
    // just "(1)".
    for (const QVariant &chip : detailPanelController()->lineChips())
        panelLabels << chip.toMap().value("label").toString();
    EXPECT_EQ(panelLabels, (QStringList{"甲(1)", "线路 2(1)", "(1)", "丁(0)"}));
}

TEST_F(PlayerPanelsTest, SwitchLineKeepsAValidEpisodeReplaysAndClosesThePanel)
{
    // The lengths differ on purpose: index 12 exists among the 14 episodes of the first line but
    // not among the 8 of the second.
    QStringList a, b;
    for (int i = 0; i < 14; ++i)
        a << media(QString("a%1").arg(i));
    for (int i = 0; i < 8; ++i)
        b << media(QString("b%1").arg(i));
    openVideo("剧", {{"A", a}, {"B", b}});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("a0"))));
    PlaybackLines lines = globals().playbackLines();
    // Appended once playback runs, which gives index 2 a line that exists but has nothing to play.
    lines.append(PlaybackLine{"C", {}}); // a web source's line without episodes
    globals().setPlaybackLines(lines);
    auto *chips = ensurePlaybackController<LineListController>();
    // Only the globals move to the thirteenth episode; the fake player stays on a0.
    globals().setEpisodeIndex(12);
    globals().setEpisodeName("第13集");

    // episode 12 on a line of 8: its first episode
    openPanel();
    // Index 12 is not below 8, so the switch falls back to index 0. The fallback applies only to
    // an index that the new line does not have.
    chips->switchLine(1);
    EXPECT_EQ(globals().lineIndex(), 1);
    EXPECT_EQ(globals().episodeIndex(), 0);
    EXPECT_FALSE(panelOpen());
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("b0"))));
    EXPECT_EQ(chips->lineChips().at(1).toMap().value("selected"), true);

    // the current line's chip replays the episode from the start of the chain
    openPanel();
    chips->switchLine(1);
    // The 2 asks for the second player made for this address, so a replay has to create a new
    // player and not merely continue the old one.
    EXPECT_TRUE(waitForPlaying(waitForPlayer(media("b0"), 2)));
    EXPECT_FALSE(panelOpen());

    // a line without episodes, or past the end: nothing at all
    openPanel();
    // Index 2 has no episodes and index 7 lies past the three lines. Both calls return before they
    // touch the line index or close the panel.
    chips->switchLine(2);
    chips->switchLine(7);
    EXPECT_EQ(globals().lineIndex(), 1);
    EXPECT_TRUE(panelOpen());
}

TEST_F(PlayerPanelsTest, LineDialogOfTwoLinesOfOneNameSwitchesByIndex)
{
    // With equal names a lookup by name would find the first line, so only a switch by index can
    // reach the second.
    openVideo("剧", {{"同名", {media("a0")}}, {"同名", {media("b0")}}});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("a0"))));
    // The line dialog belongs to fullscreen, so the mode is set before the action is called.
    globals().setIsFullscreen(true);
    PlaySessionController::active()->switchSourceAction();
    ASSERT_EQ(Navigator::instance().stack().last().kind, RouteKind::Dialog);
    EXPECT_EQ(DialogService::instance().history().last().title, "选择线路");
    // The harness loads the dialog's QML apart from the navigator. Passing the id of the real
    // route lets the tap close the dialog on the navigator's stack.
    const int dialogId = Navigator::instance().stack().last().id;
    // the dialog as the user sees it: a tap on the second chip of the same name
    QmlPageHarness harness;
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Playback/panels/LineChooserDialog.qml"), {{"routeId", dialogId}},
                                 {300, 200}));
    ASSERT_TRUE(harness.waitFor("lineDialogChip1"));
    // Makes sure that the two chips really look alike, since otherwise the tap would prove nothing
    // about the index.
    EXPECT_EQ(harness.find("lineDialogChip0")->property("label"), harness.find("lineDialogChip1")->property("label"));
    clickItem(harness.window(), harness.find("lineDialogChip1"));
    EXPECT_EQ(globals().lineIndex(), 1);
    EXPECT_EQ(Navigator::instance().stack().last().kind, RouteKind::Page);
    EXPECT_TRUE(waitForPlaying(waitForPlayer(media("b0"))));
    globals().setIsFullscreen(false);
}

// ---- parse picker -----------------------------------------------------------------

TEST_F(PlayerPanelsTest, PickerRowsSplitTheLabelAtColons)
{
    struct Case {
        QString code, parse, title, subtitle;
    };
    // The scheme and host are lower-cased and the second dot-separated part of the host is masked:
    // JX.Example.com becomes jx.****.com. A port and the path stay, a host without a dot is only
    // lower-cased, and line breaks are removed from both texts.
    const QList<Case> cases{
        {"线路A", "https://JX.Example.com/?url=", "线路A", "https://jx.****.com/?url="},
        {"线路A", "http://jx.example.com:8080/p?u=", "线路A", "http://jx.****.com:8080/p?u="},
        {"B", "LOCALHOST", "B", "localhost"},
        {"线\n路", "web=http://a.b.c/\r\n", "线路", "web=http://a.****.c/"},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        const ParsePickerRow row = parsePickerRow(c.code, c.parse);
        EXPECT_EQ(row.title, c.title) << c.parse.toStdString();
        EXPECT_EQ(row.subtitle, c.subtitle) << c.parse.toStdString();
    }
    // With just two parts the mask covers the last one, as it is also the second.
    EXPECT_EQ(maskHost("a.b"), "a.****");
}

TEST_F(PlayerPanelsTest, PickingAnInterfaceReplaysFromThePositionOfThatMoment)
{
    // The fake reports 60 seconds as soon as it plays, which gives the pick below a known position
    // to keep.
    fakes.setScript(FakeVideoScript{}.withDuration(600'000).positionAt(0, 60'000));
    fake.route("/jx1/", FakeResponse::json(R"({"url":")" + media("one").toUtf8() + R"("})"));
    fake.route("/jx2/", FakeResponse::json(R"({"url":")" + media("two").toUtf8() + R"("})"));
    // One stored row yields two picker entries, the main address at index 0 and the backup at
    // index 1.
    addParseRow("A", fake.url("/jx1/?url="), fake.url("/jx2/?url="));
    // The episode is a page address, so it has to pass through a parse interface before there is
    // anything to play.
    openVideo("剧", {{"A", {page("a1")}}});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("one"))));
    // The pick saves the position of its own moment, so the position has to have arrived before
    // the tap.
    ASSERT_TRUE(spinUntil([] { return globals().positionMs() == 60'000; }));
    ParseController *parse = parseController();
    const QVariantList rows = parse->pickerRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("selected"), true);
    EXPECT_EQ(rows[1].toMap().value("badge"), "2");
    EXPECT_EQ(rows[1].toMap().value("title"), "A");

    // the picker's view: its rows, the one in use marked; a row's tap picks it
    {
        QmlPageHarness harness;
        QObject *picker = harness.loadPage(QUrl("qrc:/Yunjian/Playback/panels/ParsePicker.qml"), {}, {390, 150});
        ASSERT_TRUE(picker);
        ASSERT_TRUE(harness.waitFor("parseRow1"));
        EXPECT_EQ(harness.find("parsePickerTitle")->property("text").toString(), "A 解析接口");
        EXPECT_FALSE(harness.screenshot("parse-picker").isEmpty());
        auto *row = harness.findAs<QQuickItem>("parseRow1");
        // The tap goes to the window, so the centre of the row is first converted to scene
        // coordinates.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, row->mapToScene({row->width() / 2, row->height() / 2}).toPoint());
    }
    EXPECT_EQ(parse->interfaceIndex(), 1);
    EXPECT_EQ(globals().savedPositionMs, 60'000);
    FakeVideoPlayer *second = waitForPlayer(media("two"));
    ASSERT_TRUE(waitForPlaying(second));
    // The saved position reaches the new player as a seek. Exactly one is expected; a repeated
    // seek would fail here too.
    EXPECT_TRUE(spinUntil([&] { return second->count("seekTo 60000") == 1; })) << second->calls().join(", ").toStdString();
    // A single request shows that the pick resolves the address once.
    EXPECT_EQ(fake.requestsTo("/jx2/").size(), 1);
    parse->pickParseInterface(5); // past the entries: nothing
    EXPECT_EQ(parse->interfaceIndex(), 1);
}

// The picker's list reaches the interface in use by a 250 ms scroll.
TEST_F(PlayerPanelsTest, ParsePickerScrollsToTheInterfaceInUseOverAQuarterSecond)
{
    // Only the first interface has an answer here, since the episode plays through it and the
    // others just fill the list.
    fake.route("/jx0/", FakeResponse::json(R"({"url":")" + media("one").toUtf8() + R"("})"));
    // Four rows with two addresses each make eight entries; i = 3 adds /jx6/ and /jx7/.
    for (int i = 0; i < 4; ++i)
        addParseRow("A", fake.url(QString("/jx%1/?url=").arg(2 * i)), fake.url(QString("/jx%1/?url=").arg(2 * i + 1)));
    openVideo("剧", {{"A", {page("a1")}}});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("one"))));
    ParseController *parse = parseController();
    ASSERT_EQ(parse->pickerRows().size(), 8);

    QmlPageHarness harness;
    // A height of 150 is too small for eight rows, so the last one starts out of view and the list
    // has to scroll.
    ASSERT_TRUE(harness.loadPage(QUrl("qrc:/Yunjian/Playback/panels/ParsePicker.qml"), {}, {390, 150}));
    ASSERT_TRUE(harness.waitFor("parseRow0"));
    auto *list = harness.findAs<QQuickItem>("parsePickerList");
    QObject *scroll = harness.find("parsePickerScroll");
    ASSERT_TRUE(list && scroll);
    // The animation comes from QML and is known here only as a QObject, hence the signals given by
    // name. Both spies exist before the scroll is requested, so no signal is missed.
    QSignalSpy started(scroll, SIGNAL(started()));
    QSignalSpy finished(scroll, SIGNAL(finished()));
    // Changes only the index in use and plays nothing; showing the picker then starts the scroll.
    parse->setInterfaceIndex(7);
    parse->showParsePicker();
    ASSERT_TRUE(spinUntil([&] { return started.size() == 1; }));
    EXPECT_EQ(scroll->property("duration").toInt(), 250);
    EXPECT_DOUBLE_EQ(scroll->property("from").toDouble(), 0.0);
    ASSERT_TRUE(spinUntil([&] { return finished.size() == 1; }));
    // Looked up after the scroll, since a list view need not have created a row that was far out
    // of view.
    auto *row = harness.findAs<QQuickItem>("parseRow7");
    ASSERT_TRUE(row);
    const QRectF box = row->mapRectToItem(list, QRectF(0, 0, row->width(), row->height()));
    // The box is in the list's own coordinates, so 0 is the visible top edge. The half pixel below
    // allows for fractional positions at the end of the scroll.
    EXPECT_GE(box.top(), 0);
    EXPECT_LE(box.bottom(), list->height() + 0.5) << "the row in use is in view";
}

// ---- fullscreen episode panel -----------------------------------------------------

TEST_F(PlayerPanelsTest, EpisodePanelGroupsAndTheCurrentGroup)
{
    struct Case {
        int count;
        int episodeIndex;
        QStringList labels;
        int group;
        int markedRow; // -1: none in the shown group
    };
    // Groups hold 30 episodes. Index 35 gives 35 / 30 = group 1 and row 35 - 30 = 5, and index 29
    // is the last row of a single full group. An empty list has no groups, yet its group index is
    // still 0.
    const QList<Case> cases{
        {45, 35, {"1-30", "31-45"}, 1, 5},
        {45, 3, {"1-30", "31-45"}, 0, 3},
        {30, 29, {"1-30"}, 0, 29},
        {0, 0, {}, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        // The globals are set before the state object is built, because it takes its groups and
        // its opening group from them.
        globals().setEpisodes(numbered(c.count));
        globals().setEpisodeIndex(c.episodeIndex);
        EpisodePanelState state;
        EXPECT_EQ(state.groupLabels(), c.labels);
        EXPECT_EQ(state.groupIndex(), c.group);
        EXPECT_EQ(state.episodeCount(), c.count);
        int marked = -1;
        for (int r = 0; r < state.rowCount(); ++r)
            if (state.data(state.index(r), EpisodePanelState::MarkedRole).toBool())
                marked = r;
        EXPECT_EQ(marked, c.markedRow);
    }
    EXPECT_EQ(EpisodePanelState::columnsFor(true), 6);
    EXPECT_EQ(EpisodePanelState::columnsFor(false), 5);

    // the same name in two groups, the current one in the first: the panel
    // opens on the later group and marks by index (in the first)
    QList<EpisodeLink> dup = numbered(45);
    // Episode 40 takes the name "3" of episode 2. The opening group is found by name and the later
    // match wins, 40 / 30 = 1, whereas the mark goes by index and so belongs to row 2 of group 0.
    dup[40].name = dup[2].name;
    globals().setEpisodes(dup);
    globals().setEpisodeIndex(2);
    EpisodePanelState state;
    EXPECT_EQ(state.groupIndex(), 1);
    for (int r = 0; r < state.rowCount(); ++r)
        EXPECT_FALSE(state.data(state.index(r), EpisodePanelState::MarkedRole).toBool());
    state.selectGroup(0);
    EXPECT_TRUE(state.data(state.index(2), EpisodePanelState::MarkedRole).toBool());

    // refused group steps do nothing at all
    QSignalSpy scrolls(&state, &EpisodePanelState::gridScrollRequested);
    state.previousGroup();
    EXPECT_EQ(state.groupIndex(), 0);
    EXPECT_EQ(scrolls.size(), 0);
    // The first step reaches group 1, the last one, and the second is refused. That leaves one
    // scroll request for two calls.
    state.nextGroup();
    state.nextGroup();
    EXPECT_EQ(state.groupIndex(), 1);
    EXPECT_EQ(scrolls.size(), 1);
    // 45 episodes less the 30 of the first group.
    EXPECT_EQ(state.rowCount(), 15);
}

TEST_F(PlayerPanelsTest, EpisodePanelTapPlaysByGlobalIndexAndNeverReadsPastTheList)
{
    QStringList urls;
    for (int i = 0; i < 45; ++i)
        urls << media(QString("e%1").arg(i));
    openVideo("剧", {{"A", urls}, {"B", {media("b0"), media("b1")}}});
    ASSERT_TRUE(waitForPlaying(waitForPlayer(media("e0"))));
    // Two different nonzero values, so that keeping and clearing can be seen for each position
    // separately.
    globals().setPositionMs(50'000);
    globals().savedPositionMs = 40'000;

    // a tap on the current episode keeps both positions
    {
        openPanel();
        EpisodePanelState state;
        // The current episode is not restarted: the tap just closes the panel.
        state.tapEpisode(0);
        EXPECT_FALSE(panelOpen());
        EXPECT_EQ(globals().savedPositionMs, 40'000);
        EXPECT_EQ(globals().positionMs(), 50'000);
    }
    // group 2, place 4: episode 34, both positions cleared
    {
        openPanel();
        EpisodePanelState state;
        // Turns null if the player object is deleted, so the check before its call log is read can
        // catch that.
        QPointer<FakeVideoPlayer> playing = fakes.last();
        const int pauses = playing->count("pause");
        state.nextGroup();
        // tapEpisode() takes the row within the shown group: group 1, row 4 is episode 1 * 30 + 4
        // = 34, named 第35集 because names count from 1.
        state.tapEpisode(4);
        // The tap does not pause first: the one pause is the stop of the
        // old player before the new episode starts.
        ASSERT_TRUE(playing);
        EXPECT_EQ(playing->count("pause"), pauses + 1) << playing->calls().join(", ").toStdString();
        EXPECT_EQ(playing->count("dispose"), 1);
        EXPECT_EQ(globals().episodeIndex(), 34);
        EXPECT_EQ(globals().episodeName(), "第35集");
        // Another episode starts from its beginning, so neither position of the old one may
        // survive.
        EXPECT_EQ(globals().savedPositionMs, 0);
        EXPECT_EQ(globals().positionMs(), 0);
        EXPECT_FALSE(panelOpen());
        EXPECT_TRUE(waitForPlaying(waitForPlayer(media("e34"))));
    }
    // groups built before a line switch: a tap past the new list plays its first episode
    {
        openPanel();
        // Built while the list of 45 is in force and episode 34 is current, so it opens on group 1
        // and keeps those groups after the list is replaced below.
        EpisodePanelState state;
        globals().setEpisodes(globals().playbackLines().at(1).playurl);
        globals().setLineIndex(1);
        // The row still maps to 30 + 4 = 34. As the list now holds two episodes, the index is
        // checked against the current list and falls back to 0.
        state.tapEpisode(4); // index 34 of a list of 2
        EXPECT_EQ(globals().episodeIndex(), 0);
        EXPECT_EQ(globals().episodeName(), "第1集");
        EXPECT_TRUE(waitForPlaying(waitForPlayer(media("b0"))));
    }
}
