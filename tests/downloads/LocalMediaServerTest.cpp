// The loopback server that plays downloaded HLS folders: one folder at a
// time, static files only, nothing outside the folder.
#include "DownloadTestSupport.h"
#include "downloads/offline/LocalMediaServer.h"

#include <QHostAddress>
#include <QTcpSocket>

using namespace yj;
using namespace yj::test;

namespace {

// What rawRequest could read of an answer. The status stays 0 if no complete header arrived in
// time.
struct RawReply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

// Sends the request line exactly as given (no client-side normalisation) and
// reads the whole answer.
RawReply rawRequest(int port, const QByteArray &target, const QByteArray &method = "GET")
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    EXPECT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    RawReply reply;
    int headerEnd = -1;
    qint64 length = -1;
    spinUntil([&] {
        data += socket.readAll();
        // The header is parsed once, when its closing blank line has arrived. Until then headerEnd
        // is -1; afterwards the first test fails, so the search is not repeated and the position
        // stays.
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = data.left(headerEnd).split('\n');
            // The status is the second word: "HTTP/1.1 200 OK" gives 200.
            reply.status = lines.value(0).split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                // Splitting at the line feed leaves a carriage return on each line, which
                // trimmed() removes. Only the first colon divides name from value, so values may
                // contain colons.
                reply.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
            }
            // A HEAD answer may announce a length but carries no body, so waiting for those bytes
            // would last until the time-out.
            length = method == "HEAD" ? 0 : reply.headers.value("content-length").toLongLong();
        }
        // Done when the bytes after the header reach the announced length; the 4 is the size of
        // the blank line's "\r\n\r\n".
        return headerEnd >= 0 && data.size() - headerEnd - 4 >= length;
    });
    reply.body = data.mid(headerEnd + 4);
    return reply;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are created too, which lets tests make a folder just by writing a
    // file into it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves only this helper, not the calling test, though the test is still
    // marked as failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

bool hasCors(const RawReply &r)
{
    // Both values must match in full, so a changed method list fails here as well.
    return r.headers.value("access-control-allow-origin") == "*"
           && r.headers.value("access-control-allow-methods") == "GET, HEAD, OPTIONS";
}

// Prepares two folders for the server, which is a singleton shared by the tests. It is stopped
// before and after each test, so no served folder or port carries over to the next.
class LocalMediaServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folderA = tmp.filePath("downloads/a");
        folderB = tmp.filePath("downloads/b");
        // This text is 8 + 13 + 13 + 15 = 49 bytes long, the size the file test expects for it.
        writeFile(folderA + "/index.m3u8", "#EXTM3U\n#EXTINF:1.0,\nsegment_0.ts\n#EXT-X-ENDLIST\n");
        writeFile(folderA + "/segment_0.ts", QByteArray(188, 'G'));
        writeFile(folderA + "/key.key", QByteArray(16, 'k'));
        writeFile(folderB + "/index.m3u8", "#EXTM3U\n");
        server().stopServing();
    }
    void TearDown() override { server().stopServing(); }
    static LocalMediaServer &server() { return LocalMediaServer::instance(); }

    TempAppFolders tmp;
    QString folderA, folderB;
};

TEST_F(LocalMediaServerTest, KeepsTheFolderItServesAndRebindsForAnother)
{
    const auto first = server().startServing(folderA);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    ASSERT_GT(first.port, 0);
    EXPECT_EQ(server().playlistUrl(), QString("http://127.0.0.1:%1/index.m3u8").arg(first.port));

    {
        LogCapture log;
        EXPECT_EQ(server().startServing(folderA).port, first.port);
        EXPECT_TRUE(log.lines().isEmpty()) << "the same folder neither restarts nor logs";
    }
    {
        LogCapture log;
        // Started for another folder without a stop in between: the server has to give up the
        // first one by itself.
        const auto second = server().startServing(folderB);
        ASSERT_TRUE(second.ok());
        EXPECT_TRUE(log.contains("===== 本地服务器已停止 ====="));
        EXPECT_TRUE(log.contains(QString("===== 本地服务器已启动: http://127.0.0.1:%1 =====").arg(second.port)));
        EXPECT_EQ(server().playlistUrl(), QString("http://127.0.0.1:%1/index.m3u8").arg(second.port));
        EXPECT_EQ(rawRequest(second.port, "/").body, "#EXTM3U\n") << "the new folder is served";
        // The system may hand out the same port again. The new server would then answer on it, so
        // the old port is checked only if the two differ.
        if (second.port != first.port) {
            QTcpSocket old;
            old.connectToHost(QHostAddress::LocalHost, quint16(first.port));
            EXPECT_TRUE(spinUntil([&] { return old.state() == QAbstractSocket::UnconnectedState; }))
                << "the old port is released";
        }
    }
    server().stopServing();
    EXPECT_EQ(server().port(), 0);
    {
        LogCapture log;
        server().stopServing();
        EXPECT_TRUE(log.lines().isEmpty()) << "stopping a stopped server does nothing";
    }
    LogCapture log;
    // The folder is the one served last, so this start must go by whether the server runs, not by
    // the path alone.
    const auto again = server().startServing(folderB);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(log.containsPart("===== 本地服务器已启动: ")) << "after a stop the same folder binds anew";
    EXPECT_EQ(rawRequest(again.port, "/index.m3u8").status, 200);
}

TEST_F(LocalMediaServerTest, AMissingFolderFailsWithTheHandlersTextAndTheNextStartTriesAgain)
{
    const QString missing = tmp.filePath("downloads/none");
    const auto result = server().startServing(missing);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, QString("A directory corresponding to fileSystemPath \"%1\" could not be found").arg(missing));
    EXPECT_FALSE(server().isServing());
    // The failed start still records the folder although nothing is served. The retry below uses
    // the same path, so a start that compared only paths would wrongly take it for already
    // running.
    EXPECT_EQ(server().servedDirectory(), missing);

    writeFile(missing + "/index.m3u8", "#EXTM3U\n");
    const auto retry = server().startServing(missing);
    ASSERT_TRUE(retry.ok());
    EXPECT_EQ(rawRequest(retry.port, "/").body, "#EXTM3U\n");
}

TEST_F(LocalMediaServerTest, ServesFilesWithTypesAndCorsAndThePlaylistAsDefault)
{
    // The target "/" must give the same 49 bytes as the playlist asked for by name, and a query
    // doesn't affect which file is found.
    const int port = server().startServing(folderA).port;
    struct Case {
        QByteArray target;
        QByteArray type;
        int size;
    };
    for (const Case &c : {Case{"/", "application/vnd.apple.mpegurl", 49}, Case{"/index.m3u8?x=1", "application/vnd.apple.mpegurl", 49},
                          Case{"/segment_0.ts", "video/mp2t", 188}, Case{"/key.key", "application/octet-stream", 16}}) {
        const RawReply r = rawRequest(port, c.target);
        EXPECT_EQ(r.status, 200) << c.target.toStdString();
        EXPECT_EQ(r.headers.value("content-type"), c.type) << c.target.toStdString();
        EXPECT_EQ(r.body.size(), c.size) << c.target.toStdString();
        EXPECT_TRUE(hasCors(r)) << c.target.toStdString();
    }
    const RawReply head = rawRequest(port, "/segment_0.ts", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    const RawReply options = rawRequest(port, "/index.m3u8", "OPTIONS");
    EXPECT_EQ(options.status, 200) << "no special preflight: the file handler answers";
    EXPECT_TRUE(hasCors(options));
}

TEST_F(LocalMediaServerTest, RefusesEverythingOutsideTheFolderWithA404)
{
    // The file x lies beside folder a, one step up, so "/../x" names a file that really exists. A
    // 404 for it shows a refusal and not just a missing file.
    writeFile(tmp.filePath("downloads/x"), "secret");
    writeFile(tmp.filePath("downloads/a/sub/inner.ts"), "inner");
    // Both links have names inside the folder and targets outside it, so looking at the request
    // path alone would not catch them.
    ASSERT_TRUE(QFile::link(tmp.filePath("downloads/x"), folderA + "/link.ts"));
    ASSERT_TRUE(QFile::link(tmp.filePath("downloads"), folderA + "/dirlink"));
    const int port = server().startServing(folderA).port;

    // The targets spell the way out plainly, with encoded dots, slashes or a backslash, and
    // through links. A zero byte, a folder and an absent file are added, and all must get the same
    // answer, so the reply doesn't tell one case from another.
    for (const QByteArray target : {QByteArray("/../x"), QByteArray("/%2e%2e/x"), QByteArray("/..%2fx"),
                                    QByteArray("/sub/..%2f..%2f..%2fx"), QByteArray("//etc/passwd"),
                                    QByteArray("/a%00b"), QByteArray("/..%5cx"), QByteArray("/link.ts"),
                                    QByteArray("/dirlink/x"), QByteArray("/sub"), QByteArray("/missing.ts")}) {
        const RawReply r = rawRequest(port, target);
        EXPECT_EQ(r.status, 404) << target.toStdString();
        EXPECT_EQ(r.body, "Not Found") << target.toStdString();
        EXPECT_TRUE(hasCors(r)) << target.toStdString();
    }
    EXPECT_EQ(rawRequest(port, "/sub/inner.ts").body, "inner") << "files in subfolders of the folder are served";
    EXPECT_EQ(rawRequest(port, "/segment_0.ts").status, 200) << "the server keeps serving";
}

TEST_F(LocalMediaServerTest, AFolderWithoutPlaylistStartsAndAnswers404)
{
    const QString empty = tmp.filePath("downloads/empty");
    // The folder exists but is empty. Unlike a missing folder, this doesn't stop the server from
    // starting; only the request for the playlist fails.
    QDir().mkpath(empty);
    LogCapture log;
    const int port = server().startServing(empty).port;
    ASSERT_GT(port, 0);
    EXPECT_EQ(log.lines().value(0), "===== 检查 M3U8 文件: " + empty + "/index.m3u8 =====");
    EXPECT_TRUE(log.lines().value(1).startsWith("===== 本地服务器已启动: ")) << "no other diagnostic line";
    const RawReply r = rawRequest(port, "/index.m3u8");
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "Not Found");
    EXPECT_TRUE(hasCors(r));
}

TEST_F(LocalMediaServerTest, LogsALongPlaylistCutTo500Characters)
{
    // The text is 8 + 600 = 608 bytes. The log gives this full size, but of the content only the
    // first 500 characters: the tag line and 492 letters.
    const QByteArray text = "#EXTM3U\n" + QByteArray(600, 'a');
    writeFile(folderB + "/index.m3u8", text);
    LogCapture log;
    server().startServing(folderB);
    EXPECT_TRUE(log.contains(QString("===== M3U8 文件存在，大小: %1 bytes =====").arg(text.size())));
    EXPECT_TRUE(log.contains(QString::fromLatin1(text.left(500))));
}

TEST_F(LocalMediaServerTest, AResponseBeingSentWhenTheServerStopsArrivesWhole)
{
    // 16 MiB is far more than the client's 64 KiB read buffer takes, so much of the answer is
    // still unsent when the server stops.
    const QByteArray big(16 * 1024 * 1024, 'S');
    writeFile(folderA + "/big.ts", big);
    const int port = server().startServing(folderA).port;
    QTcpSocket socket;
    socket.setReadBufferSize(64 * 1024); // keeps most of the answer in the server's send buffer
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    ASSERT_TRUE(spinUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }));
    socket.write("GET /big.ts HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray data;
    // The first bytes prove that the answer is under way, so the stop below really falls in the
    // middle of it.
    ASSERT_TRUE(spinUntil([&] {
        data += socket.read(4096);
        return !data.isEmpty();
    }));
    server().stopServing();
    // In Qt a size of 0 means no limit, so the rest of the answer can now flow in.
    socket.setReadBufferSize(0);
    ASSERT_TRUE(spinUntil([&] {
        data += socket.readAll();
        return data.size() >= big.size() || socket.state() == QAbstractSocket::UnconnectedState;
    }));
    data += socket.readAll();
    const qsizetype headerEnd = data.indexOf("\r\n\r\n");
    ASSERT_GT(headerEnd, 0);
    // Counts the bytes after the header: all 16777216 must be there in spite of the stop.
    EXPECT_EQ(data.size() - headerEnd - 4, big.size());
}

} // namespace
