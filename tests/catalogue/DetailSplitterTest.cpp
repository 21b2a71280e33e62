// Splitting of detail answers into playback lines, per API kind.
#include "catalogue/detail/DetailSplitter.h"

#include <gtest/gtest.h>

using namespace yj;
using json = nlohmann::ordered_json;

namespace {

// Keeps the expected tables short. The episodes are taken by value and moved into the line.
PlaybackLine line(const QString &name, QList<EpisodeLink> eps) { return {name, std::move(eps)}; }

// An expected value of nullopt means that the split as a whole fails, which is not the same as an
// empty list of lines.
struct SplitCase {
    const char *label;
    const char *from;
    const char *urls;
    std::optional<PlaybackLines> expected;
};

} // namespace

// Names and groups are both split at "$$$" and paired by position; each group is then split at "#"
// and each piece at "$". In the first row A gets the pieces for a/1 and a/2, and B gets the one
// for b/1.
TEST(DetailSplitter, PlayGroupTable)
{
    // A name without a group fails the split, while a group without a name is ignored. A piece
    // needs at least two parts: "bare" fails, "$" gives an empty name and an empty address, and
    // the "hd" in a third part is dropped.
    const SplitCase cases[] = {
        {"two lines, first with two episodes", "A$$$B", "第1集$http://a/1#第2集$http://a/2$$$正片$http://b/1",
         PlaybackLines{line("A", {{"第1集", "http://a/1"}, {"第2集", "http://a/2"}}),
                       line("B", {{"正片", "http://b/1"}})}},
        {"two names, one group", "A$$$B", "1$http://a/1", std::nullopt},
        {"one name, two groups: extra group ignored", "A", "1$http://a/1$$$2$http://b/2",
         PlaybackLines{line("A", {{"1", "http://a/1"}})}},
        {"trailing # leaves an empty piece", "A", "1$http://a/1#2$http://a/2#", std::nullopt},
        {"three parts: third dropped", "A", "第1集$http://a/1$hd", PlaybackLines{line("A", {{"第1集", "http://a/1"}})}},
        {"piece without $", "A", "1$http://a/1#bare", std::nullopt},
        {"single episode without $", "A", "http://a/1", std::nullopt},
        {"empty texts", "", "", std::nullopt},
        {"empty line name kept", "$$$B", "1$u1$$$2$u2",
         PlaybackLines{line("", {{"1", "u1"}}), line("B", {{"2", "u2"}})}},
        {"later failure drops earlier lines", "A$$$B", "1$u1$$$broken", std::nullopt},
        {"empty name and url", "A", "$", PlaybackLines{line("A", {{"", ""}})}},
    };
    for (const auto &c : cases) {
        // Adds the row's label to a failure message, since the check below is the same line for
        // each row.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(splitPlayGroups(c.from, c.urls), c.expected);
    }
}

TEST(DetailSplitter, KindByAddress)
{
    // Three different path shapes map to AppApi. "provide/videoPlaylist" and "provide/vod" begin
    // alike but must stay apart, and ProvideVod has to match with or without the slash after
    // "vod". A plain web page and an empty address both give None.
    const std::pair<const char *, DetailKind> cases[] = {
        {"http://h/xgapp.php/v1/video_detail?id=1", DetailKind::AppApi},
        {"http://h/api.php/app/video_detail?id=1", DetailKind::AppApi},
        {"http://h/index.php/v2/detail?id=1", DetailKind::AppApi},
        {"http://h/api.php/v1.vod/detail?vod_id=1", DetailKind::V1Vod},
        {"http://h/api.php/provide/videoPlaylist?ids=1", DetailKind::VideoPlaylist},
        {"http://h/api.php/provide/vod/?ac=detail&ids=1", DetailKind::ProvideVod},
        {"http://h/inc/api.php/provide/vod?ac=detail", DetailKind::ProvideVod},
        {"http://h/voddetail/1.html", DetailKind::None},
        {"", DetailKind::None},
    };
    for (const auto &[url, kind] : cases)
        EXPECT_EQ(detailKindFor(QString::fromUtf8(url)), kind) << url;
}

TEST(DetailSplitter, ProvideAndV1Answers)
{
    const json provide = json::parse(R"({"code":1,"list":[{"vod_name":"x","vod_play_from":"A$$$B",
        "vod_play_url":"1$u1#2$u2$$$1$v1"}]})");
    const auto lines = linesFromProvideAnswer(provide);
    // Stops the test on a wrong size, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].playurl.size(), 2);
    EXPECT_EQ(lines[1].xlname, "B");

    // Here the two play texts sit directly in "data", not in the first element of a list.
    const json v1 = json::parse(R"({"data":{"vod_play_from":"A","vod_play_url":"1$u1"}})");
    EXPECT_EQ(linesFromV1Answer(v1), (PlaybackLines{line("A", {{"1", "u1"}})}));

    // Wrong shapes give nothing.
    for (const char *bad : {R"({"list":[]})", R"({"list":{}})", R"({"list":[{"vod_play_from":1,"vod_play_url":"1$u"}]})",
                            R"([1,2])", R"("text")", R"({"list":[{"vod_play_from":"A"}]})"}) {
        // A wrong shape has to give an empty list and not an exception: an empty list, an object
        // in place of the list, a number as the line names, a root that is no object, or a missing
        // address text.
        EXPECT_TRUE(linesFromProvideAnswer(json::parse(bad)).isEmpty()) << bad;
    }
    EXPECT_TRUE(linesFromV1Answer(json::parse(R"({"data":[]})")).isEmpty());
}

TEST(DetailSplitter, AppAnswer)
{
    // vod_info inside data wins.
    const json nested = json::parse(R"({"data":{"vod_info":{"vod_url_with_player":[
        {"code":"lineA","url":"1$u1#2$u2"},{"code":7,"url":"正片$u3"}]}}})");
    // The numeric code 7 becomes the line name "7", so a code need not be a text.
    EXPECT_EQ(linesFromAppAnswer(nested),
              (PlaybackLines{line("lineA", {{"1", "u1"}, {"2", "u2"}}), line("7", {{"正片", "u3"}})}));
    // Without vod_info: the list of data itself.
    const json flat = json::parse(R"({"data":{"vod_url_with_player":[{"code":"c","url":"1$u1"}]}})");
    EXPECT_EQ(linesFromAppAnswer(flat).size(), 1);
    // vod_info that is not an object: data's own list.
    const json infoText = json::parse(R"({"data":{"vod_info":"x","vod_url_with_player":[{"code":"c","url":"1$u1"}]}})");
    EXPECT_EQ(linesFromAppAnswer(infoText).size(), 1);
    // A vod_info object without the list gives nothing, even when data has one.
    const json infoWithout = json::parse(R"({"data":{"vod_info":{},"vod_url_with_player":[{"code":"c","url":"1$u1"}]}})");
    EXPECT_TRUE(linesFromAppAnswer(infoWithout).isEmpty());
    // One bad element fails all.
    const json badUrl = json::parse(R"({"data":{"vod_url_with_player":[{"code":"a","url":"1$u1"},{"code":"b","url":5}]}})");
    // Element "a" is well formed on its own, yet its line is lost too, because b's address is a
    // number.
    EXPECT_TRUE(linesFromAppAnswer(badUrl).isEmpty());
}

TEST(DetailSplitter, VideoPlaylistAnswer)
{
    // First episode has three entries, the last has two: two lines.
    const json answer = json::parse(R"({"data":{"episodes":[
        {"playurls":[{"title":"1","playurl":"a1","playfrom":"A"},{"title":"1","playurl":"b1","playfrom":"B"},
                     {"title":"1","playurl":"c1","playfrom":"C"}]},
        {"playurls":[{"title":"2","playurl":"a2","playfrom":"A2"},{"title":"2","playurl":"b2","playfrom":"B2"}]}]}})");
    // The last episode decides how many lines there are and what they are called. It has two
    // entries, A2 and B2, so c1 of the first episode is dropped and a1 and b1 go under the later
    // names.
    const auto lines = linesFromVideoPlaylistAnswer(answer);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], line("A2", {{"1", "a1"}, {"2", "a2"}}));
    EXPECT_EQ(lines[1], line("B2", {{"1", "b1"}, {"2", "b2"}}));

    // Number titles become texts.
    const json numbers = json::parse(R"({"data":{"episodes":[{"playurls":[{"title":3,"playurl":"u","playfrom":"A"}]}]}})");
    EXPECT_EQ(linesFromVideoPlaylistAnswer(numbers), (PlaybackLines{line("A", {{"3", "u"}})}));

    // In the last text the first episode is fine and the second has a text for its "playurls";
    // that still empties the whole result.
    for (const char *bad : {R"({"data":{"episodes":[]}})", R"({"data":{"episodes":{}}})", R"({"data":{}})",
                            R"({"data":{"episodes":[{"playurls":[{"title":"1","playurl":"u","playfrom":"A"}]},{"playurls":"x"}]}})"}) {
        EXPECT_TRUE(linesFromVideoPlaylistAnswer(json::parse(bad)).isEmpty()) << bad;
    }
}
