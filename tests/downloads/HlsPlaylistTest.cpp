// Playlist reading and writing without a network: address resolution, the
// master-playlist choice, keys and the local playlist byte for byte.
#include "DownloadTestSupport.h"
#include "downloads/engine/HlsPlaylist.h"

#include <limits>

using namespace yj;
using yj::test::LogCapture;

namespace {

// The base folder is /p/, so "../x.ts" climbs to the root of the host. A line starting with "//"
// takes only the scheme from the base: the host is its own and port 8080 is not carried over.
TEST(HlsPlaylist, LinesResolveAgainstThePlaylistAddress)
{
    const QString base = "http://host:8080/p/list.m3u8";
    const std::vector<std::pair<QString, QString>> cases = {
        {"a.ts", "http://host:8080/p/a.ts"},
        {"./a.ts", "http://host:8080/p/a.ts"},
        {"/v/a.ts", "http://host:8080/v/a.ts"}, // the port stays
        {"http://cdn.example.com/x.ts", "http://cdn.example.com/x.ts"},
        {"../x.ts", "http://host:8080/x.ts"},
        {"//other-host/x.ts", "http://other-host/x.ts"},
    };
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(hls::resolveUrl(base, line), expected) << line.toStdString();
    // A "/" in the base's query does not move the folder.
    EXPECT_EQ(hls::resolveUrl("http://host/p/list.m3u8?u=/a/b/c", "a.ts"), "http://host/p/a.ts");
}

// Path and query are dropped, and a port the address doesn't name is not filled in.
TEST(HlsPlaylist, OriginKeepsANamedPortOnly)
{
    EXPECT_EQ(hls::originOf("http://host:8080/p/a.ts?x=1"), "http://host:8080");
    EXPECT_EQ(hls::originOf("https://host/p/a.ts"), "https://host");
}

TEST(HlsPlaylist, DurationsDefaultAndCarryOver)
{
    // a.ts comes before any EXTINF and gets the default of 10. c.ts has no tag of its own and
    // keeps the 4.5 of b.ts, and an unreadable value leaves 4.5 in place for d.ts too.
    const auto items = hls::scan("#EXTM3U\na.ts\n#EXTINF:4.5,\nb.ts\nc.ts\n#EXTINF:bad\nd.ts\n", "http://h/p.m3u8");
    QList<double> durations;
    for (const auto &i : items)
        durations << i.segment->duration;
    EXPECT_EQ(durations, (QList<double>{10.0, 4.5, 4.5, 4.5}));
}

TEST(HlsPlaylist, NestedDetectionIsCaseSensitive)
{
    // The second line shows that a query after ".m3u8" doesn't hide a nested playlist and stays
    // part of its address.
    const auto items = hls::scan("a/index.m3u8\nb.m3u8?t=1\nC.M3U8\n", "http://h/p/list.m3u8");
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].nestedUrl, "http://h/p/a/index.m3u8");
    EXPECT_EQ(items[1].nestedUrl, "http://h/p/b.m3u8?t=1");
    ASSERT_TRUE(items[2].segment.has_value()) << "upper-case .M3U8 is a segment line";
}

TEST(HlsPlaylist, MasterPlaylistGivesTheHighestBandwidthOnly)
{
    struct Case {
        const char *text;
        const char *chosen;
    };
    // In the first case AVERAGE-BANDWIDTH=1 stands before the real value: taken for BANDWIDTH, it
    // would make 1 lose to 800000 and choose the low stream. On a tie, 5 against 5, the first
    // entry wins, as it does when no entry names a bandwidth. "first?id=1" counts as nested
    // because it follows a stream tag, although it lacks the ".m3u8" ending.
    const Case cases[] = {
        {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nlow/index.m3u8\n"
         "#EXT-X-STREAM-INF:AVERAGE-BANDWIDTH=1,BANDWIDTH=2500000\nhigh/index.m3u8\n",
         "http://h/v/high/index.m3u8"},
        {"#EXT-X-STREAM-INF:BANDWIDTH=5\nfirst.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=5\nsecond.m3u8\n",
         "http://h/v/first.m3u8"},
        {"#EXT-X-STREAM-INF:RESOLUTION=1x1\nfirst?id=1\n#EXT-X-STREAM-INF:CODECS=\"a,b\"\nsecond.m3u8\n",
         "http://h/v/first?id=1"},
    };
    for (const auto &c : cases) {
        const auto items = hls::scan(c.text, "http://h/v/master.m3u8");
        ASSERT_EQ(items.size(), 1) << c.text;
        EXPECT_EQ(items[0].nestedUrl, c.chosen);
    }
}

TEST(HlsPlaylist, KeysCoverTheSegmentsAfterThemWithSequenceNumbers)
{
    // Numbering starts at 7, so a.ts to d.ts are 7 to 10. A key line acts only on what follows it:
    // a.ts stays plain, and METHOD=NONE makes d.ts plain again.
    const auto items = hls::scan("#EXT-X-MEDIA-SEQUENCE:7\na.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1.key\"\nb.ts\n"
                                 "#EXT-X-KEY:METHOD=AES-128,URI=\"/k2.key\",IV=0x0123\nc.ts\n#EXT-X-KEY:METHOD=NONE\nd.ts\n",
                                 "http://h/v/list.m3u8");
    ASSERT_EQ(items.size(), 4);
    EXPECT_FALSE(items[0].segment->key);
    EXPECT_EQ(items[0].segment->sequence, 7);
    // Without an IV attribute the key's IV stays empty rather than being filled in by the scan.
    EXPECT_EQ(items[1].segment->key, (HlsKey{"http://h/v/k1.key", std::nullopt}));
    EXPECT_EQ(items[1].segment->sequence, 8);
    EXPECT_EQ(items[2].segment->key, (HlsKey{"http://h/k2.key", QString("0x0123")}));
    EXPECT_FALSE(items[3].segment->key);
    // The sequence number becomes a 16-byte value, padded with zeros on the left to 32 hex digits.
    EXPECT_EQ(hls::sequenceIv(8), "0x00000000000000000000000000000008");
}

// What a source playlist names goes into the local playlist only within
// bounds: an IV is "0x" and 1 to 32 hex digits (else its key line is refused
// and the key before it stays), a duration at most a day and a media
// sequence at most 2^53 (else the value before it stays).
TEST(HlsPlaylist, IvsDurationsAndSequencesAreBounded)
{
    // 400 nines lie beyond both a 64-bit integer and the largest double, about 1.8e308.
    const QString huge = QString(400, '9');
    // Covers both ends of the length rule, 1 and 32 digits accepted, 0 and 33 refused, and either
    // case of the prefix. A carriage return or space inside the value is refused too, as it could
    // otherwise break the line in the local playlist.
    const struct {
        QString iv;
        bool accepted;
    } ivs[] = {{"0x1", true},
               {"0X" + QString(32, 'f'), true},
               {"0x0123456789abcdefABCDEF", true},
               {"0x", false},
               {"0x" + QString(33, '1'), false},
               {"0123", false},
               {"0x12G4", false},
               {"0x12\r#EXT-X-ENDLIST", false},
               {"0x12 34", false}};
    for (const auto &c : ivs) {
        LogCapture log;
        // A valid key precedes the tested line, so a refused IV shows as k0 still covering b.ts;
        // without it, a refusal would look the same as a key lost altogether.
        const auto items = hls::scan("#EXT-X-KEY:METHOD=AES-128,URI=\"k0.key\"\na.ts\n#EXT-X-KEY:METHOD=AES-128,URI=\"k1.key\",IV="
                                         + c.iv + "\nb.ts\n",
                                     "http://h/v/list.m3u8");
        ASSERT_EQ(items.size(), 2) << c.iv.toStdString();
        const HlsKey expected = c.accepted ? HlsKey{"http://h/v/k1.key", c.iv} : HlsKey{"http://h/v/k0.key", std::nullopt};
        EXPECT_EQ(items[1].segment->key, expected) << c.iv.toStdString();
        EXPECT_EQ(log.mentions("拒绝IV无效的密钥行"), !c.accepted) << c.iv.toStdString();
        // The checker on its own has to agree with what the scan did.
        EXPECT_EQ(hls::isValidIv(c.iv), c.accepted) << c.iv.toStdString();
    }

    const struct {
        QString tag;
        double duration;
        qint64 sequence;
    } numbers[] = {{"#EXTINF:86400,", 86400, 3},
                   {"#EXTINF:86400.5,", 4, 3},
                   {"#EXTINF:" + huge + ",", 4, 3},
                   {"#EXT-X-MEDIA-SEQUENCE:9007199254740992", 4, 9007199254740992},
                   {"#EXT-X-MEDIA-SEQUENCE:9007199254740993", 4, 3},
                   {"#EXT-X-MEDIA-SEQUENCE:9223372036854775807", 4, 3},
                   {"#EXT-X-MEDIA-SEQUENCE:" + huge, 4, 3}};
    for (const auto &c : numbers) {
        // The tested tag sits between two segments. If it is refused, b.ts keeps the 4 seconds and
        // simply follows a.ts, 2 + 1 = 3. An accepted sequence replaces the count, so b.ts gets
        // exactly 2^53 = 9007199254740992, while one more is refused.
        const auto items = hls::scan("#EXT-X-MEDIA-SEQUENCE:2\n#EXTINF:4,\na.ts\n" + c.tag + "\nb.ts\n", "http://h/list.m3u8");
        ASSERT_EQ(items.size(), 2) << c.tag.left(60).toStdString();
        EXPECT_EQ(items[1].segment->duration, c.duration) << c.tag.left(60).toStdString();
        EXPECT_EQ(items[1].segment->sequence, c.sequence) << c.tag.left(60).toStdString();
    }
}

TEST(HlsPlaylist, LocalPlaylistByteForByte)
{
    EXPECT_EQ(hls::localPlaylist({{"00000.ts", 10.0, {}, {}}, {"00001.ts", 10.0, {}, {}}}),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:10\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXTINF:10.000000,\n00000.ts\n#EXTINF:10.000000,\n00001.ts\n#EXT-X-ENDLIST\n");
    // The target is the longest duration rounded up, so 10.01 gives 11; an HLS player expects no
    // segment to exceed it.
    EXPECT_EQ(hls::targetDuration({{"a", 9.5, {}, {}}, {"b", 10.01, {}, {}}}), 11);
    EXPECT_EQ(hls::targetDuration({{"a", 0, {}, {}}}), 0);
    // Past a day, infinite or not a number: capped at a day, never an
    // out-of-range conversion.
    for (const double d : {1e300, 3e9, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(hls::targetDuration({{"a", 4, {}, {}}, {"b", d, {}, {}}}), 86400) << d;

    // A decimal comma locale changes nothing.
    const QLocale previous;
    // The default locale belongs to the whole process, so it is put back below before other code
    // runs. German would write 9,5, and a comma ends the duration in an EXTINF line.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_TRUE(hls::localPlaylist({{"00000.ts", 9.5, {}, {}}}).contains("#EXTINF:9.500000,"));
    QLocale::setDefault(previous);

    // Keys: a tag before each change of key or IV; back to plain is NONE.
    EXPECT_EQ(hls::localPlaylist({{"00000.ts", 4, "key0.key", "0x1"},
                                  {"00001.ts", 4, "key0.key", "0x1"},
                                  {"00002.ts", 4, "key0.key", "0x2"},
                                  {"00003.ts", 4, {}, {}}}),
              "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"key0.key\",IV=0x1\n#EXTINF:4.000000,\n00000.ts\n"
              "#EXTINF:4.000000,\n00001.ts\n"
              "#EXT-X-KEY:METHOD=AES-128,URI=\"key0.key\",IV=0x2\n#EXTINF:4.000000,\n00002.ts\n"
              "#EXT-X-KEY:METHOD=NONE\n#EXTINF:4.000000,\n00003.ts\n#EXT-X-ENDLIST\n");
}

} // namespace
