// Which addresses play directly, how parse entries are built from the two
// tables, the signed parse request and which answers reach the player.
#include "PlaybackFixture.h"
#include "playback/resolve/ParseEntry.h"
#include "playback/resolve/PlayUrlRules.h"
#include "playback/player/MpvVideoPlayer.h"

#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

// Runs the address and parse-entry rules over small tables of cases. Most of the tests call free
// functions directly and share no state. The answer tests wrap a body in a ReplyData first, as
// plain text or as decoded JSON. The last test inserts rows through the fixture's database and
// reads them back as entries, so it covers storage and ordering together.
TEST(PlayUrlRules, DirectOrResolved)
{
    const struct {
        const char *address;
        // False stands for a page that has to be resolved before it can play. The two play.php
        // rows show the query deciding: with ?id=7 the address is direct, without it not.
        bool direct;
    } cases[] = {
        {"https://cdn.example.com/v/index.m3u8", true},
        {"https://cdn.example.com/v/index.m3u8?sign=1", true},
        {"http://cdn.example.com/a.mp4", true},
        {"http://cdn.example.com/a.flv", true},
        {"https://api.example.com/play.php?id=7", true},
        {"https://www.example.com/play/1-1.html", false},
        {"https://www.example.com/play.php", false}, // no query
        {"https://v.example.com/x/M3U8", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isDirectMediaAddress(QString::fromUtf8(c.address)), c.direct) << c.address;
}

// The answer of a parse interface and the player read addresses the same way:
// tolerant of what sites put in paths and queries, strict about the scheme,
// the host and characters that would end the request line.
TEST(PlayUrlRules, AddressesAreReadTolerantlyButOnlyHttpWithAHostPlays)
{
    const struct {
        const char *address;
        bool playable;
    } cases[] = {
        {"https://cdn.example.com/v/a b.m3u8", true},
        {"https://cdn.example.com/v/a.m3u8?k=1|2", true},
        {"http://cdn.example.com/{id}/a.mp4", true},
        {"http://cdn.example.com/a^b.mp4", true},
        {"http://cdn.example.com/a.mp4?p=50%", true},
        {"HTTPS://cdn.example.com/a.m3u8", true},
        {"ftp://cdn.example.com/a b.m3u8", false},
        {"file:///etc/a.m3u8", false},
        {"http:///a b.m3u8", false},
        {"//cdn.example.com/a.m3u8", false},
        {"http://cdn.example.com/a.m3u8\r\nX-Injected: 1", false},
        {"http://cdn.example.com/a\t.m3u8", false},
        {"", false},
    };
    // Both functions run over the same table, so a rule changed in one and not in the other fails
    // here.
    for (const auto &c : cases) {
        const QString address = QString::fromUtf8(c.address);
        EXPECT_EQ(isPlayableNetworkAddress(address), c.playable) << c.address;
        EXPECT_EQ(MpvVideoPlayer::isPlayableAddress(address), c.playable) << c.address;
    }
    // The space, the pipe and the Chinese letters must come back exactly as the answer had them,
    // neither encoded nor trimmed.
    ReplyData answer;
    answer.text = R"({"url":"https://cdn.example.com/v/第1集 高清.m3u8?sign=a|b"})";
    EXPECT_EQ(playableUrlFromParseAnswer(answer).value_or("<none>"), "https://cdn.example.com/v/第1集 高清.m3u8?sign=a|b");
}

TEST(PlayUrlRules, SignedRequestKeepsTheAddressAsItIs)
{
    // These fixed digests matter because the token expected below is itself computed with md5Hex;
    // a wrong digest would otherwise match itself.
    EXPECT_EQ(md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Hex("中"), "aed1dfbc31703955e64806b799b67645"); // UTF-8 bytes
    // The address carries its own & and =, and is appended without escaping. The token hashes the
    // address followed by the key, without the interface's prefix.
    const QString address = "https://v.example.com/play?id=1&ep=2";
    EXPECT_EQ(parseRequestUrl("https://jx.example.com/?url=", address, "0123456789ab"),
              "https://jx.example.com/?url=https://v.example.com/play?id=1&ep=2&token=" + md5Hex(address + "0123456789ab"));
}

TEST(PlayUrlRules, OnlyHttpAddressesOfAMapAnswerArePlayed)
{
    // Leaves isJson at its default, so the function under test has to parse the body itself.
    auto text = [](const char *body) {
        ReplyData r;
        r.text = QString::fromUtf8(body);
        return r;
    };
    // Hands over a body that is already parsed; the text stays empty.
    auto decoded = [](const char *body) {
        ReplyData r;
        r.isJson = true;
        r.json = nlohmann::ordered_json::parse(body);
        return r;
    };
    // Several refused rows contain "http" in a path, a script, a file name or another key, so
    // merely searching the answer for that word would let them through.
    const struct {
        const char *label;
        ReplyData answer;
        const char *expected; // nullptr: the interface failed
    } cases[] = {
        {"text map", text(R"({"code":200,"url":"https://cdn.example.com/a.m3u8"})"), "https://cdn.example.com/a.m3u8"},
        {"decoded map", decoded(R"({"url":"http://cdn.example.com/a.mp4"})"), "http://cdn.example.com/a.mp4"},
        {"ftp", text(R"({"url":"ftp://cdn.example.com/a.m3u8"})"), nullptr},
        {"protocol-relative with http in the path", text(R"({"url":"//cdn.example.com/http/a.m3u8"})"), nullptr},
        {"script", text(R"x({"url":"javascript:alert('http')"})x"), nullptr},
        {"file", text(R"({"url":"file:///etc/http.m3u8"})"), nullptr},
        {"no host", text(R"({"url":"http://"})"), nullptr},
        {"url missing", text(R"({"msg":"http://x"})"), nullptr},
        {"url a number", text(R"({"url":42})"), nullptr},
        {"not json", text("<html>http://cdn.example.com/a.m3u8</html>"), nullptr},
        {"json null", text("null"), nullptr},
        {"json list", decoded(R"(["http://cdn.example.com/a.m3u8"])"), nullptr},
    };
    for (const auto &c : cases) {
        // Malformed answers have to come back as an empty optional; an exception thrown here would
        // fail the test.
        const auto url = playableUrlFromParseAnswer(c.answer);
        if (c.expected)
            EXPECT_EQ(url.value_or("<none>"), QString::fromUtf8(c.expected)) << c.label;
        else
            EXPECT_FALSE(url.has_value()) << c.label;
    }
}

TEST(ParseEntries, MainThenBackupRemoteFirstRepeatsDropped)
{
    // Each row gives its main address, then its backup. The second j1 and the user's j2 are
    // dropped as repeats, while the empty main address stays as an entry, which leaves j1, j2, j3,
    // "", j4, j5.
    const QList<ParseInterface> remote = {{"A", "https://j1/?u=", "https://j2/?u="},
                                          {"A", "https://j1/?u=", "https://j3/?u="},
                                          {"A", "", "https://j4/?web=1&u="}};
    const QList<ParseInterface> user = {{"A", "https://j2/?u=", "https://j5/?u="}};
    const auto entries = buildParseEntries("A", remote, user);
    QStringList parses;
    for (const auto &e : entries) {
        parses << e.parse;
        EXPECT_EQ(e.code, "A");
        EXPECT_EQ(e.name, "A的接口");
    }
    EXPECT_EQ(parses, (QStringList{"https://j1/?u=", "https://j2/?u=", "https://j3/?u=", "", "https://j4/?web=1&u=",
                                   "https://j5/?u="}));
    // Entry 4 is the j4 address with web=1 in its query; entry 0 has no such parameter.
    EXPECT_TRUE(entries.at(4).isWebSniffer());
    EXPECT_FALSE(entries.at(0).isWebSniffer());
}

class ParseEntriesFromTables : public PlaybackFixture {};

TEST_F(ParseEntriesFromTables, OnlyTheLinesRowsInTableOrder)
{
    // The user row goes in before the remote row of the same line, yet the remote addresses must
    // come first. Its backup a1 repeats a remote address and is dropped, leaving a1, a2, u1.
    addParseRow("B", "https://b1/", "https://b2/");
    addParseRow("A", "https://u1/", "https://a1/", true); // user row
    addParseRow("A", "https://a1/", "https://a2/");
    // The quote and the SQL belong to the code's text and must be stored and compared as a plain
    // value.
    addParseRow("A'; DROP TABLE jiexisetting; --", "https://x/", "");
    const auto entries = await(readParseEntries("A"));
    ASSERT_TRUE(entries.has_value());
    QStringList parses;
    for (const auto &e : *entries)
        parses << e.parse;
    EXPECT_EQ(parses, (QStringList{"https://a1/", "https://a2/", "https://u1/"}));
    // A line without rows is a successful read with an empty list, not a missing value.
    EXPECT_TRUE(await(readParseEntries("无此线路"))->isEmpty());
    // The size is 2 because the empty backup counts as an entry too. Finding the row also shows
    // that the table survived the insert and the earlier reads.
    EXPECT_EQ(await(readParseEntries("A'; DROP TABLE jiexisetting; --"))->size(), 2);
}
