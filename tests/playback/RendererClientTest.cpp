// The renderer client: the SOAP envelopes byte for byte, the control URL
// rule, the requests on the wire, and startCasting in a viewing against the
// renderer fake (what is sent, what goes back to resolution, what settles).
#include "CastTestSupport.h"
#include "LogCapture.h"
#include "PlaybackFixture.h"
#include "ScopedClockScale.h"
#include "fake/LoopbackFake.h"
#include "playback/cast/DlnaManager.h"
#include "playback/cast/MediaRendererClient.h"
#include "playback/controllers/CastController.h"
#include "playback/controllers/PlaybackScope.h"

#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// The two raw strings hold no line feeds; the tests below add each "\n" themselves, so the whole
// layout of an envelope can be read in the test that checks it.
const QString kDecl = R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?>)";
const QString kEnvelope =
    R"(<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">)";

// The comparison covers the whole string, so the four-space indentation steps count as much as the
// tags: reformatting the envelope in the client fails here even if the XML means the same.
TEST(RendererEnvelopes, PlayIsNineLinesWithoutFinalLineFeed)
{
    EXPECT_EQ(MediaRendererClient::playEnvelope(),
              kDecl + "\n" + kEnvelope + "\n"
                  "    <s:Body>\n"
                  "        <u:Play xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\n"
                  "            <InstanceID>0</InstanceID>\n"
                  "            <Speed>1</Speed>\n"
                  "        </u:Play>\n"
                  "    </s:Body>\n"
                  "</s:Envelope>");
}

TEST(RendererEnvelopes, SetUriEscapesTheAddressAndTheMetadataOnce)
{
    const QString address = "http://cdn.test/v.m3u8?a=1&b='2'";
    // The metadata is a DIDL document carried as text inside CurrentURIMetaData, so its markup
    // appears as entities. Escaping it a second time would turn "&lt;" into "&amp;lt;". The
    // spelling "unkown" is part of the expected bytes; correcting it only here breaks the match.
    const QString meta =
        "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
        "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot; xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
        "xmlns:sec=&quot;" + QString::fromLatin1(MediaRendererClient::SecNamespace) + "&quot;&gt;"
        "&lt;item id=&quot;false&quot; parentID=&quot;1&quot; restricted=&quot;0&quot;&gt;"
        "&lt;dc:title&gt;云笺温馨提示:播放失败切换线路或源:&lt;/dc:title&gt;&lt;dc:creator&gt;unkown&lt;/dc:creator&gt;"
        "&lt;upnp:class&gt;object.item.videoItem&lt;/upnp:class&gt;&lt;res resolution=&quot;4&quot;&gt;&lt;/res&gt;"
        "&lt;/item&gt;&lt;/DIDL-Lite&gt;";
    // In the address only the reserved characters change: "&" becomes "&amp;" and each single
    // quote "&#39;", while "?" and "=" stay. Unlike the play envelope, this one ends with a line
    // feed and eight spaces, so trimming it would fail the test.
    EXPECT_EQ(MediaRendererClient::buildSetUriEnvelope(address),
              kDecl + "\n" + kEnvelope + "\n"
                  "    <s:Body>\n"
                  "        <u:SetAVTransportURI xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">\n"
                  "            <InstanceID>0</InstanceID>\n"
                  "            <CurrentURI>http://cdn.test/v.m3u8?a=1&amp;b=&#39;2&#39;</CurrentURI>\n"
                  "            <CurrentURIMetaData>" + meta + "</CurrentURIMetaData>\n"
                  "        </u:SetAVTransportURI>\n"
                  "    </s:Body>\n"
                  "</s:Envelope>\n        ");
    // The expected text above takes the namespace from the client's own constant, so its form is
    // checked separately here: an http address with a closing slash.
    const QString sec = QString::fromLatin1(MediaRendererClient::SecNamespace);
    EXPECT_TRUE(sec.startsWith("http://") && sec.endsWith("/"));
}

TEST(RendererEnvelopes, TitleAndEscapeRules)
{
    EXPECT_TRUE(MediaRendererClient::didlMetadata("http://123456?douyu").contains("<dc:title>roomId = 123456, line = 0</dc:title>"));
    EXPECT_TRUE(MediaRendererClient::didlMetadata("https://9?douyu").contains("roomId = 9, line = 0"));
    for (const char *other : {"http://12a?douyu", "http://123456?douyu2", "HTTP://1?douyu", "http://1?Douyu"})
        EXPECT_TRUE(MediaRendererClient::didlMetadata(other).contains("<dc:title>云笺温馨提示:播放失败切换线路或源:</dc:title>"))
            << other;
    // The ampersand has to be replaced before the other characters; done later, it would also hit
    // the "&" of the entities just written, making "&lt;" into "&amp;lt;". Input that is already
    // escaped is escaped again, so callers must pass raw text.
    EXPECT_EQ(MediaRendererClient::escapeXml(R"(&<>'")"), "&amp;&lt;&gt;&#39;&quot;");
    EXPECT_EQ(MediaRendererClient::escapeXml("&amp;"), "&amp;amp;"); // ampersand first, once
}

TEST(RendererControlUrl, Table)
{
    // The first service's control path starts with a slash and the second's does not, which lets
    // the table combine both forms with bases that end in slashes or have none.
    const RendererService av{"urn:schemas-upnp-org:service:AVTransport:1", "urn:upnp-org:serviceId:AVTransport", "/ctl/av"};
    const RendererService rc{"urn:schemas-upnp-org:service:RenderingControl:1", "urn:upnp-org:serviceId:RenderingControl",
                             "ctl/rc"};
    const struct {
        const char *name;
        DeviceDescription device;
        QString service;
        QString url; // empty: fails with `error`
        QString error;
    } cases[] = {
        {"slash on both sides", {"http://10.0.0.9:1234/", "tv", {av}}, "AVTransport", "http://10.0.0.9:1234/ctl/av", ""},
        {"many slashes", {"http://h:1/base///", "tv", {{"t", "x:AVTransport", "///c"}}}, "AVTransport", "http://h:1/base/c", ""},
        {"no slashes", {"http://h:1", "tv", {rc}}, "RenderingControl", "http://h:1/ctl/rc", ""},
        {"RenderingControl listed first", {"http://h:1", "tv", {rc, av}}, "AVTransport", "http://h:1/ctl/av", ""},
        {"serviceId merely ending in AVTransport", {"http://h:1", "tv", {{"t", "urn:vendor:MyAVTransport", "c"}}},
         "AVTransport", "http://h:1/c", ""},
        {"no AVTransport", {"http://h:1", "tv", {rc}}, "AVTransport", "", "not found controlURL"},
        {"empty base", {"", "tv", {av}}, "AVTransport", "", "empty urlBase"},
        {"base of slashes", {"///", "tv", {av}}, "AVTransport", "", "empty urlBase"},
    };
    for (const auto &c : cases) {
        // A fresh string for each row: the rows that succeed expect it to be still empty after the
        // call, and a message from an earlier row must not leak into the next.
        QString error;
        EXPECT_EQ(MediaRendererClient(c.device).controlUrlFor(c.service, &error), c.url) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_TRUE(MediaRendererClient::isRenderingControlAction("SetVolume"));
    EXPECT_FALSE(MediaRendererClient::isRenderingControlAction("Play"));
}

TEST(RendererWire, HeadersAndBodyAsSent)
{
    RendererFake tv;
    // Without a URLBase in the description, the control URL has to be built on the origin of the
    // description's own address, so this request also proves that fallback on the wire.
    const int dev = tv.addDevice({.withUrlBase = false});
    const MediaRendererClient client(describe(tv, dev));
    const QString reply = await(client.sendPlay());
    EXPECT_TRUE(reply.contains("<s:Body/>"));
    const auto requests = tv.controlRequests(dev);
    ASSERT_EQ(requests.size(), 1);
    const RecordedRequest &r = requests.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path(), tv.controlPath(dev).toUtf8());
    EXPECT_TRUE(r.headerNames().contains("soapaction"));
    EXPECT_TRUE(r.headerNames().contains("content-type"));
    // The double quotes belong to the header value, which is the service type, "#" and the action
    // name.
    EXPECT_EQ(r.header("soapaction"), "\"urn:schemas-upnp-org:service:AVTransport:1#Play\"");
    EXPECT_EQ(r.header("content-type"), "text/xml");
    // The length is counted in bytes, not characters. The two differ as soon as a body holds
    // non-ASCII text, as the title in the SetAVTransportURI metadata does.
    EXPECT_EQ(r.header("content-length"), QByteArray::number(r.body.size()));
    EXPECT_EQ(r.body, MediaRendererClient::playEnvelope().toUtf8());

    // An error answer is only logged, with its body.
    LogCapture log;
    // The spec is passed whole, and members left out of it take their defaults, so withUrlBase has
    // to be given again beside the new status.
    tv.setSpec(dev, {.withUrlBase = false, .controlStatus = 500});
    // The caller does not get the error body: a failed action shows only as an empty string, and
    // the status and body are found in the log alone.
    EXPECT_TRUE(await(client.sendSetAvTransportUri("http://x/a.mp4")).isEmpty());
    EXPECT_TRUE(log.mentions("request " + tv.http().url(tv.controlPath(dev)) + " error , status 500 <s:Envelope>"));
}

// A slow host on the LAN sends a byte now and then, so the idle time-out
// never fires: the description fetch and the SOAP reply still end 15 s after
// they began (the Clock scaled: 150 ms here against a byte every 50 ms of a
// 200-byte body).
TEST(RendererWire, DescriptionAndSoapReplyWaitFifteenSecondsInAll)
{
    ScopedClockScale fast(0.01);
    LoopbackFake slow;
    // At one byte every 50 ms the full body would take 10 s, far beyond the scaled limit, so
    // neither request can finish normally before the time-out.
    const QByteArray body(200, ' ');
    slow.route("/desc.xml", FakeResponse::text(body).withDrip(1, 50));
    slow.route("POST", "/control", FakeResponse::text(body).withDrip(1, 50));
    const DlnaManager::Fetch fetched = await(DlnaManager::fetchDeviceDescription(QUrl(slow.url("/desc.xml"))));
    EXPECT_FALSE(fetched.ok);
    // The message names the unscaled limit, so it reads the same whatever the clock scale is.
    EXPECT_TRUE(fetched.text.endsWith("time-out after 15000 ms in total")) << fetched.text.toStdString();
    const SoapReply reply = await(postSoapAction(slow.url("/control"), {}, "<x/>"));
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.text.endsWith("time-out after 15000 ms in total")) << reply.text.toStdString();
    // One request of 15000 ms comes from the description fetch and one from the SOAP reply. This
    // shows that each has a limit of its own rather than sharing one.
    EXPECT_EQ(Clock::requested().count(15000), 2);
}

// ---- startCasting in a viewing -------------------------------------------------------

class StartCasting : public PlaybackFixture {
protected:
    void SetUp() override
    {
        PlaybackFixture::SetUp();
        device = tv.addDevice({});
        // CastState is a single instance shared by all tests, while the fake and its address are
        // new in each, so the device must be stored again every time. It is kept as a variant, not
        // as a DeviceDescription.
        CastState::instance().setCastDevice(describe(tv, device).toVariant());
        CastState::instance().setCastDeviceName("客厅电视");
    }
    // Casting switched on by the sheet's choice once the viewing played.
    void castFromSheet(const QList<LineSpec> &lines)
    {
        // The viewing has to be open first: startCasting takes no address, so what it casts comes
        // from the viewing opened here.
        openVideo("剧", lines);
        ensurePlaybackController<CastController>()->startCasting();
    }
    QStringList actions() const { return tv.actions(device); }
    // An index past the end yields a default request with an empty body, so a missing request
    // fails the caller's check instead of reading out of range.
    QByteArray body(int i) const { return tv.controlRequests(device).value(i).body; }
    QString status() const { return playerController()->statusText(); }

    RendererFake tv;
    int device = 0;
};

TEST_F(StartCasting, MediaAddressGetsSetUriAndPlay)
{
    castFromSheet({{"A", {media("a1")}}});
    ASSERT_TRUE(spinUntil([&] { return actions().size() == 2; }));
    const QStringList sent = actions(); // two independent requests: either order
    EXPECT_EQ(QSet<QString>(sent.begin(), sent.end()), (QSet<QString>{"SetAVTransportURI", "Play"}));
    EXPECT_TRUE(CastState::instance().isCasting());
    EXPECT_EQ(status(), "投屏中...");
}

TEST_F(StartCasting, PageAddressIsResolvedOnceThenCast)
{
    // The interface answers an address without a media extension: it is cast
    // as it is, not sent back to resolution.
    const QString stream = fake.url("/live/stream?id=7&k=x");
    // The viewing's own resolution never answers (so nothing plays on the
    // phone first); the cast's resolution answers the stream.
    int asked = 0;
    fake.route("/jx/", [&](const RecordedRequest &) {
        return ++asked == 1 ? FakeResponse::hanging()
                            : FakeResponse::json(R"({"url":")" + stream.toUtf8() + R"("})");
    });
    addParseRow("A", fake.url("/jx/?url="), "");
    castFromSheet({{"A", {page("a1")}}});
    // The three requests are SetAVTransportURI with the page address, one Play, and a second
    // SetAVTransportURI once the resolution has answered. The second address is not followed by
    // another Play.
    ASSERT_TRUE(spinUntil([&] { return actions().size() == 3; }));
    // The result is dropped on purpose: the condition should stay false, so the wait runs its full
    // 300 ms. A fourth request would end it early and fail the counts below.
    spinUntil([&] { return actions().size() > 3; }, 300); // nothing further arrives
    EXPECT_EQ(actions().first(), "SetAVTransportURI");
    EXPECT_EQ(actions().count("SetAVTransportURI"), 2);
    EXPECT_EQ(actions().count("Play"), 1);
    EXPECT_EQ(actions().size(), 3);

    const auto requests = tv.controlRequests(device);
    // Play and the second SetAVTransportURI have no fixed order, so the resolved request is found
    // by its action and the absence of the page path, not by its index.
    QByteArray resolvedUri;
    for (const auto &r : requests)
        if (RendererFake::actionOf(r) == "SetAVTransportURI" && !r.body.contains("/play/a1.html"))
            resolvedUri = r.body;
    EXPECT_TRUE(body(0).contains("<CurrentURI>" + page("a1").toUtf8() + "</CurrentURI>"));
    // The stream address contains "&", so the expected value is escaped: "id=7&k=x" travels as
    // "id=7&amp;k=x".
    EXPECT_TRUE(resolvedUri.contains("<CurrentURI>" + MediaRendererClient::escapeXml(stream).toUtf8() + "</CurrentURI>"));
    EXPECT_EQ(asked, 2); // the viewing's own start, then the cast's
    EXPECT_EQ(madeFor(stream), 0);                // nothing plays on the phone
    EXPECT_EQ(status(), "投屏中...");
}

TEST_F(StartCasting, DirectPhpAddressSettles)
{
    // This address has no media extension, yet it is sent once and left alone. Going through
    // resolution would show as a further SetAVTransportURI, as in the page test, so two requests
    // and no third is the proof.
    const QString php = fake.url("/media/get.php?id=3");
    castFromSheet({{"A", {php}}});
    ASSERT_TRUE(spinUntil([&] { return actions().size() == 2; }));
    spinUntil([&] { return actions().size() > 2; }, 300);
    EXPECT_EQ(actions().size(), 2);
    EXPECT_TRUE(fake.requestsTo("/jx/").isEmpty());
}

TEST_F(StartCasting, ErrorAnswerChangesNothingVisible)
{
    // Only the control answers change. The description was already read and stored in SetUp, so
    // casting starts as usual, and a 500 to one request does not keep the other from being sent.
    tv.setSpec(device, {.controlStatus = 500});
    castFromSheet({{"A", {media("a1")}}});
    ASSERT_TRUE(spinUntil([&] { return actions().size() == 2; }));
    // The condition never holds, which makes this a fixed 100 ms of event processing. Without it
    // the checks could run before the error answers had any chance to change something.
    spinUntil([] { return false; }, 100); // the answers are read and logged
    EXPECT_EQ(status(), "投屏中...");
    EXPECT_TRUE(CastState::instance().isCasting());
    EXPECT_TRUE(toasts().isEmpty());
}

} // namespace
