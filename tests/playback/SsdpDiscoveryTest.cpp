// SSDP discovery on loopback: the message and description rules as tables,
// the M-SEARCH bytes, the emission rule on a hand-set clock, and discovery
// against the renderer fake with the scaled clock.
#include "AsyncTest.h"
#include "CastTestSupport.h"
#include "LogCapture.h"
#include "ScopedClockScale.h"
#include "playback/cast/SsdpMessage.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

namespace {

// A message without a usable location can be dropped silently or dropped with a log entry; the
// last two fields keep those outcomes apart.
struct MessageCase {
    const char *name;
    const char *message;
    const char *location; // nullptr: ignored
    bool logged;
};

TEST(SsdpMessage, LocationTable)
{
    const MessageCase cases[] = {
        {"search answer", "HTTP/1.1 200 OK\r\nST: ssdp:all\r\nLOCATION: http://192.168.1.5:49152/d.xml\r\nEXT:",
         "http://192.168.1.5:49152/d.xml", false},
        {"lower case, no space", "HTTP/1.1 200 OK\r\nlocation:http://10.0.0.2:8080/d.xml\r\nST: x",
         "http://10.0.0.2:8080/d.xml", false},
        {"mixed case, spaces", "HTTP/1.0 200 OK\nLoCaTiOn  :   http://h:1900/a:b  \nST: x", "http://h:1900/a:b", false},
        {"notify alive", "NOTIFY * HTTP/1.1\r\nNTS: ssdp:alive\r\nLocation: http://h:1/x", "http://h:1/x", false},
        {"last location wins", "HTTP/1.1 200 OK\nLOCATION: http://first/\nLOCATION: http://last:2/", "http://last:2/",
         false},
        {"byebye without location", "NOTIFY * HTTP/1.1\r\nNTS: ssdp:byebye\r\nUSN: uuid:1", nullptr, false},
        {"empty location", "HTTP/1.1 200 OK\r\nLOCATION:   \r\nST: x", nullptr, false},
        {"two parts only", "NOTIFY *\r\nLOCATION: http://h/", nullptr, false},
        {"another device's search", "M-SEARCH * HTTP/1.1\r\nLOCATION: http://h/", nullptr, false},
        {"unknown method", "SUBSCRIBE /evt HTTP/1.1\r\nLOCATION: http://h/", nullptr, true},
    };
    for (const auto &c : cases) {
        // The capture is created anew for each row, so a message logged by an earlier row cannot
        // satisfy or spoil this one.
        LogCapture log;
        const auto location = ssdpLocation(QString::fromUtf8(c.message));
        if (c.location)
            EXPECT_EQ(location.value_or("<none>"), QString::fromUtf8(c.location)) << c.name;
        else
            EXPECT_FALSE(location.has_value()) << c.name;
        EXPECT_EQ(log.contains(QString::fromUtf8(c.message)), c.logged) << c.name;
    }
}

TEST(SsdpMessage, SearchTargetThresholdsAndDatagramBytes)
{
    // Each upper bound belongs to the lower range: 0.3 still gives "ssdp:all" and 0.3000001 the
    // device type; 0.6 still gives the device type and 0.6000001 the service type. The pairs sit
    // directly on both sides of each bound, so changing "<=" to "<" fails the test.
    const std::pair<double, const char *> targets[] = {
        {0.0, "ssdp:all"},
        {0.3, "ssdp:all"},
        {0.3000001, "urn:schemas-upnp-org:device:MediaRenderer:1"},
        {0.6, "urn:schemas-upnp-org:device:MediaRenderer:1"},
        {0.6000001, "urn:schemas-upnp-org:service:AVTransport:1"},
        {0.9999, "urn:schemas-upnp-org:service:AVTransport:1"},
    };
    for (const auto &[r, st] : targets)
        EXPECT_EQ(ssdpSearchTarget(r), QString::fromLatin1(st)) << r;

    // HOST repeats the address and port passed in rather than fixed text, which lets the loopback
    // test below compare a search sent to the fake's own port. The empty line at the end closes
    // the header block.
    EXPECT_EQ(buildMSearch(ssdpSearchTarget(0.7), QHostAddress("239.255.255.250"), 1900),
              QByteArray("M-SEARCH * HTTP/1.1\r\n"
                         "ST: urn:schemas-upnp-org:service:AVTransport:1\r\n"
                         "HOST: 239.255.255.250:1900\r\n"
                         "MX: 3\r\n"
                         "MAN: \"ssdp:discover\"\r\n"
                         "\r\n"));
}

// ---- descriptions --------------------------------------------------------------

QString device(const QString &inner, const QString &head = {})
{
    // The head goes before the root element because a DOCTYPE is only allowed there; the DTD row
    // relies on it.
    return head + "<root xmlns=\"urn:schemas-upnp-org:device-1-0\">" + inner + "</root>";
}

// The loop below expects this control URL and exactly one service from each row that succeeds, so
// a new passing row should use this block unchanged.
const QString kServices = "<serviceList><service><serviceType>urn:schemas-upnp-org:service:AVTransport:1</serviceType>"
                          "<serviceId>urn:upnp-org:serviceId:AVTransport</serviceId>"
                          "<controlURL>/AVTransport/control</controlURL></service></serviceList>";

struct DescriptionCase {
    const char *name;
    QString xml;
    QString location;
    QString urlBase;      // empty: the description fails
    QString friendlyName;
};

TEST(DeviceDescriptionParse, Table)
{
    const QString body = "<device><deviceType>urn:schemas-upnp-org:device:MediaRenderer:1</deviceType>"
                         "<friendlyName>客厅电视</friendlyName>" + kServices + "</device>";
    const DescriptionCase cases[] = {
        {"URLBase kept as written", device("<URLBase>http://10.0.0.9:1234/base/</URLBase>" + body),
         "http://10.0.0.9:49152/d.xml", "http://10.0.0.9:1234/base/", "客厅电视"},
        {"origin with port 8080, no path", device(body), "http://192.168.1.5:8080/dev/desc.xml",
         "http://192.168.1.5:8080", "客厅电视"},
        {"default port dropped", device(body), "http://192.168.1.5:80/desc.xml", "http://192.168.1.5", "客厅电视"},
        {"https default port dropped", device(body), "https://tv.local:443/d.xml", "https://tv.local", "客厅电视"},
        {"no origin from another scheme", device(body), "ftp://192.168.1.5/d.xml", "", ""},
        {"text untrimmed, CDATA joined",
         device("<device><deviceType>x</deviceType><friendlyName> A<![CDATA[<B>]]>\n</friendlyName>" + kServices
                + "</device>"),
         "http://h:1/d.xml", "http://h:1", " A<B>\n"},
        {"text of nested elements joined in document order",
         device("<device><deviceType>x</deviceType><friendlyName>甲<i>乙<b/></i>丙</friendlyName>" + kServices
                + "</device>"),
         "http://h:1/d.xml", "http://h:1", "甲乙丙"},
        {"first friendlyName in document order",
         device("<device><deviceType>x</deviceType><friendlyName>甲</friendlyName>" + kServices
                + "<deviceList><device><friendlyName>乙</friendlyName></device></deviceList></device>"),
         "http://h:1/d.xml", "http://h:1", "甲"},
        {"prefixed tags do not match",
         "<d:root xmlns:d=\"urn:schemas-upnp-org:device-1-0\"><d:device><d:deviceType>x</d:deviceType>"
         "<d:friendlyName>TV</d:friendlyName></d:device></d:root>",
         "http://h:1/d.xml", "", ""},
        {"missing deviceType", device("<device><friendlyName>TV</friendlyName>" + kServices + "</device>"),
         "http://h:1/d.xml", "", ""},
        {"missing controlURL",
         device("<device><deviceType>x</deviceType><friendlyName>TV</friendlyName><serviceList><service>"
                "<serviceType>t</serviceType><serviceId>urn:upnp-org:serviceId:AVTransport</serviceId>"
                "</service></serviceList></device>"),
         "http://h:1/d.xml", "", ""},
        {"service fields are direct children",
         device("<device><deviceType>x</deviceType><friendlyName>TV</friendlyName><serviceList><service>"
                "<serviceType>t</serviceType><serviceId>i</serviceId><extra><controlURL>/c</controlURL></extra>"
                "</service></serviceList></device>"),
         "http://h:1/d.xml", "", ""},
        {"DTD refused", device(body, "<!DOCTYPE root [<!ENTITY big \"boom\">]>").replace("客厅电视", "&big;"),
         "http://h:1/d.xml", "", ""},
        {"malformed XML", "<root><device><deviceType>x</device>", "http://h:1/d.xml", "", ""},
    };
    for (const auto &c : cases) {
        const XmlParse xml = parseXmlDocument(c.xml);
        std::optional<DeviceDescription> d;
        // Parsing has two stages. If the XML itself is refused there is no root and this first
        // message stands; otherwise the description stage replaces it with its own.
        QString error = xml.error;
        if (xml.root) {
            const DescriptionParse p = parseDeviceDescription(*xml.root, QUrl(c.location));
            d = p.description;
            error = p.error;
        }
        // A row that must fail has to do both: give no description and say why. An empty error
        // would leave nothing to log.
        if (c.urlBase.isEmpty()) {
            EXPECT_FALSE(d.has_value()) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
            continue;
        }
        // This must be an ASSERT, since the lines below dereference the optional. It ends the
        // whole test at the first such row, so later rows are not tried.
        ASSERT_TRUE(d.has_value()) << c.name << ": " << error.toStdString();
        EXPECT_EQ(d->urlBase, c.urlBase) << c.name;
        EXPECT_EQ(d->friendlyName, c.friendlyName) << c.name;
        ASSERT_EQ(d->services.size(), 1) << c.name;
        EXPECT_EQ(d->services.first().controlURL, "/AVTransport/control") << c.name;
    }
}

TEST(DeviceDescriptionParse, ServicesInDocumentOrderAndVariantRoundTrip)
{
    RendererFake tv;
    // The order is reversed here so that a parser which put AVTransport first, or sorted the
    // services, would be noticed.
    const int dev = tv.addDevice({.renderingControlFirst = true});
    const DeviceDescription d = describe(tv, dev);
    ASSERT_EQ(d.services.size(), 2);
    EXPECT_TRUE(d.services[0].serviceId.endsWith("RenderingControl"));
    EXPECT_TRUE(d.services[1].serviceId.endsWith("AVTransport"));
    // The cast state holds the chosen device as a variant, so a field lost in this round trip
    // would be missing when casting starts.
    EXPECT_EQ(DeviceDescription::fromVariant(d.toVariant()), d);
}

// ---- the emission rule ------------------------------------------------------------

TEST(DlnaManagerEmission, NewAtOnceKnownOnlyAfterMoreThanFiveSeconds)
{
    qint64 now = 1'000'000;
    // The manager reads the time through this function on demand. The variable is captured by
    // reference, so changing it below moves the manager's clock without any waiting.
    DlnaManager manager([&] { return now; });
    QSignalSpy emitted(&manager, &DlnaManager::devicesChanged);
    DeviceDescription tv{"http://10.0.0.9:1", "电视", {}};

    manager.addDevice(tv); // new: at once
    EXPECT_EQ(emitted.size(), 1);

    now += 3000;
    tv.friendlyName = "电视 2";
    manager.addDevice(tv); // known, 3 s: replaced, not emitted
    EXPECT_EQ(emitted.size(), 1);
    // The device is stored under its urlBase, so the same base with a new name replaces the entry.
    // Readers see the new name at once even though no signal was sent.
    EXPECT_EQ(manager.client(tv.urlBase).description().friendlyName, "电视 2");

    now += 2999; // 5.999 s: still 5 whole seconds
    manager.addDevice(tv);
    EXPECT_EQ(emitted.size(), 1);

    // The age is cut to whole seconds and must then exceed five: 5999 ms counts as 5 and stays
    // quiet, 6000 ms counts as 6 and emits. It runs from the last emission; the silent updates at
    // 3000 and 5999 ms did not restart it.
    now += 1; // 6 s since the emission
    manager.addDevice(tv);
    EXPECT_EQ(emitted.size(), 2);

    // The clock has not moved since the last emission, so this shows that the waiting time does
    // not apply to a device not seen before. The keys keep the order in which the devices were
    // added.
    manager.addDevice({"http://10.0.0.10:1", "另一台", {}}); // a new one: at once
    EXPECT_EQ(emitted.size(), 3);
    EXPECT_EQ(manager.keys(), (QStringList{"http://10.0.0.9:1", "http://10.0.0.10:1"}));

    // Closing ends only the signals. Even a new device, which would otherwise be announced at
    // once, is now stored silently.
    manager.closeStream();
    manager.addDevice({"http://10.0.0.11:1", "第三台", {}});
    EXPECT_EQ(emitted.size(), 3);
    EXPECT_EQ(manager.size(), 3); // stored all the same
}

// ---- discovery on loopback -----------------------------------------------------------

class SsdpDiscovery : public ::testing::Test {
protected:
    void SetUp() override { aimDiscoveryAt(tv); }
    void TearDown() override
    {
        // The random source and the settings are shared by the whole process. Left in place, a
        // fixed 0.7 or the ports of a fake that is gone would carry over into later tests.
        SsdpSearcher::setRandomSource({});
        FrameSettings::instance().resetToDefaults();
    }
    RendererFake tv;
};

TEST_F(SsdpDiscovery, FindsARendererThroughItsAnswerAndItsAnnouncement)
{
    ScopedClockScale fast(0.01);
    tv.locationHeader = "location";
    tv.spaceAfterColon = false;
    const int dev = tv.addDevice({.friendlyName = "卧室电视", .withUrlBase = false});
    // 0.7 lies above the 0.6 bound, so each search asks for the AVTransport service and the bytes
    // compared below are predictable.
    SsdpSearcher::setRandomSource([] { return 0.7; });

    SsdpSearcher searcher;
    QString error;
    DlnaManager *manager = searcher.startSsdpSearch(&error);
    ASSERT_TRUE(manager) << error.toStdString();
    // Nothing is sent before the first tick, 3 s after the start; the
    // listening socket is read every 2 s.
    EXPECT_TRUE(tv.searches().isEmpty());
    // The recorded values are the unscaled ones; with this scale the real intervals are about 30
    // ms and 20 ms.
    EXPECT_TRUE(Clock::requested().contains(3000));
    EXPECT_TRUE(Clock::requested().contains(2000));

    ASSERT_TRUE(spinUntil([&] { return manager->size() == 1; }));
    // The expected target is the loopback address and the fake's own port, so this also confirms
    // that discovery was aimed at the fake and not at the multicast group.
    EXPECT_EQ(tv.searches().first(), buildMSearch("urn:schemas-upnp-org:service:AVTransport:1",
                                                  QHostAddress::LocalHost, tv.udpPort()));
    EXPECT_EQ(manager->keys(), QStringList{tv.urlBase(dev)});
    EXPECT_EQ(manager->client(tv.urlBase(dev)).description().friendlyName, "卧室电视");

    // A second renderer that only announces itself reaches the listening socket.
    tv.answerSearches = false;
    // With answers to searches switched off, the announcement is the only way this renderer can be
    // found, so a second entry proves that the listening socket works by itself.
    const int other = tv.addDevice({.friendlyName = "书房电视"});
    tv.sendNotify(other, true, searcher.listenPort());
    ASSERT_TRUE(spinUntil([&] { return manager->size() == 2; }));
    EXPECT_EQ(manager->keys().last(), tv.urlBase(other));
}

TEST_F(SsdpDiscovery, BadDescriptionsAreLoggedAndDiscoveryGoesOn)
{
    ScopedClockScale fast(0.01);
    LogCapture log;
    // This renderer answers like any other, but its description has no controlURL, so it fails
    // only after the fetch, in the description stage.
    tv.addDevice({.friendlyName = "坏的", .missingControlUrl = true});
    const int good = tv.addDevice({.friendlyName = "好的"});
    tv.http().route("/dead/description.xml", FakeResponse::status(404));

    SsdpSearcher searcher;
    DlnaManager *manager = searcher.startSsdpSearch();
    ASSERT_TRUE(manager);
    tv.sendRaw("NOTIFY * HTTP/1.1\r\nNTS: ssdp:alive\r\nLOCATION: " + tv.http().url("/dead/description.xml").toUtf8(),
               searcher.listenPort());
    // The datagram is a well-formed NOTIFY, so its location gets past the message rules; the
    // address is turned down when it is to be requested, and that leaves the log entry awaited
    // below.
    tv.sendRaw("NOTIFY * HTTP/1.1\r\nLOCATION: file:///etc/passwd\r\n", searcher.listenPort());
    // A first line without three parts is dropped silently, so no log entry is expected for this
    // one.
    tv.sendRaw("garbage", searcher.listenPort());

    ASSERT_TRUE(spinUntil([&] { return manager->size() == 1; }));
    EXPECT_EQ(manager->keys(), QStringList{tv.urlBase(good)});
    // The fetches finish in no set order, so the good renderer may be listed before the failures
    // are logged; the three entries therefore need a wait of their own.
    ASSERT_TRUE(spinUntil([&] {
        return log.mentions("without controlURL")
               && log.mentions("request " + tv.http().url("/dead/description.xml") + " error , status 404")
               && log.mentions("request file:///etc/passwd error");
    }));
}

TEST_F(SsdpDiscovery, EachTickTakesOneDatagramFromItsSocket)
{
    // A 3 s interval becomes 3000 s, so no timer tick can fall between the manual ones and upset
    // the counts.
    ScopedClockScale slow(1000.0); // the ticks below are called by hand
    for (int i = 0; i < 3; ++i)
        tv.addDevice({.friendlyName = QStringLiteral("电视%1").arg(i)});
    SsdpSearcher searcher;
    DlnaManager *manager = searcher.startSsdpSearch();
    ASSERT_TRUE(manager);

    // A tick both reads and sends. With nothing to read, this first one only sends the search that
    // the three renderers answer.
    searcher.sendTick(); // the answers are not there yet
    ASSERT_TRUE(spinUntil([&] { return tv.searches().size() == 1; }));
    auto descriptionFetches = [&] {
        int n = 0;
        for (const auto &r : tv.http().requests())
            n += r.path().endsWith("description.xml");
        return n;
    };
    // Each tick may take just one waiting answer, so after tick 2 there are two devices and two
    // description fetches, although three renderers were asked. Draining the socket in one go
    // would push both counts past the tick number.
    for (int tick = 1; tick <= 3; ++tick) {
        searcher.sendTick();
        ASSERT_TRUE(spinUntil([&] { return manager->size() == tick; })) << tick;
        EXPECT_EQ(descriptionFetches(), tick);
    }
}

TEST_F(SsdpDiscovery, StopFreesBothPortsAndRestartMakesANewManager)
{
    SsdpSearcher searcher;
    DlnaManager *first = searcher.startSsdpSearch();
    ASSERT_TRUE(first);
    const quint16 listen = searcher.listenPort();
    const quint16 send = searcher.sendPort();
    EXPECT_FALSE(udpPortIsFree(listen));
    EXPECT_FALSE(udpPortIsFree(send));

    // The guarded pointer turns null if the restart deletes the old manager. Either outcome is
    // accepted, deleted or kept with its stream closed, and a deleted one is never touched.
    QPointer<DlnaManager> old(first);
    // There is no stop before this call: starting while a search is running has to replace it.
    DlnaManager *second = searcher.startSsdpSearch();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(!old || old->isStreamClosed());

    // The restart binds new sockets whose ports may differ from the first pair, and they are read
    // before the stop, while the searcher still holds them.
    const quint16 listen2 = searcher.listenPort();
    const quint16 send2 = searcher.sendPort();
    searcher.stopSsdpSearch();
    // The manager is used after the stop, so stopping must close its stream but leave the object
    // itself alive.
    EXPECT_TRUE(second->isStreamClosed());
    EXPECT_FALSE(searcher.isRunning());
    EXPECT_TRUE(udpPortIsFree(listen2));
    EXPECT_TRUE(udpPortIsFree(send2));
}

TEST_F(SsdpDiscovery, APortTakenFailsTheStartWithoutTicks)
{
    QUdpSocket taken;
    // Port 0 lets the system pick a free port, and DontShareAddress keeps others from binding it
    // as well; with a shared bind the searcher's start could succeed.
    ASSERT_TRUE(taken.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress));
    FrameSettings::instance().setValue(cast_settings::SsdpListenPort, taken.localPort());
    SsdpSearcher searcher;
    QString error;
    // A failed start returns null, fills in the error and leaves the searcher not running, so a
    // caller has nothing to stop.
    EXPECT_EQ(searcher.startSsdpSearch(&error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(searcher.isRunning());
}

} // namespace
