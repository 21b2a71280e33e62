#include "AsyncTest.h"
#include "fake/LoopbackFake.h"
#include "frame/views/NetworkPosterProvider.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>

using namespace yj;
using namespace yj::test;

namespace {

QByteArray pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

class NetworkPosterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        site.route("/img/cover.png", FakeResponse::bytes(pngOf(40, 60), "image/png")
                                         .withHeader("Cache-Control", "max-age=3600"));
        site.route("/img/not-an-image", FakeResponse::bytes("<html>", "text/html"));
    }
    QTemporaryDir cache;
    LoopbackFake site;
};

} // namespace

TEST_F(NetworkPosterTest, SendsDesktopAgentAndSchemeHostReferer)
{
    NetworkPosterProvider provider(cache.path());
    const auto result = await(provider.fetch(site.url("/img/cover.png?w=1&h=2"), QSize()));
    ASSERT_FALSE(result.image.isNull()) << result.error.toStdString();
    EXPECT_EQ(result.image.size(), QSize(40, 60));

    ASSERT_EQ(site.requests().size(), 1);
    const RecordedRequest &r = site.requests().first();
    EXPECT_EQ(r.target, "/img/cover.png?w=1&h=2");
    EXPECT_EQ(r.header("User-Agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");
    EXPECT_EQ(r.header("Referer"), "http://127.0.0.1");
    const auto names = r.headerNames();
    EXPECT_LT(names.indexOf("User-Agent"), names.indexOf("Referer"));
}

TEST_F(NetworkPosterTest, RefererTable)
{
    EXPECT_EQ(NetworkPosterProvider::refererFor("https://img.example.com:8443/a/b.jpg?x=1#f"),
              "https://img.example.com");
    EXPECT_EQ(NetworkPosterProvider::refererFor("http://user:pw@Cdn.Example.com/"), "http://cdn.example.com");
    EXPECT_EQ(NetworkPosterProvider::refererFor("cover.jpg"), "://");
    EXPECT_EQ(NetworkPosterProvider::refererFor(""), "://");
}

TEST_F(NetworkPosterTest, SecondLoadComesFromTheDiskCache)
{
    NetworkPosterProvider provider(cache.path());
    ASSERT_FALSE(await(provider.fetch(site.url("/img/cover.png"), QSize())).image.isNull());
    ASSERT_FALSE(await(provider.fetch(site.url("/img/cover.png"), QSize(20, 30))).image.isNull());
    EXPECT_EQ(site.requests().size(), 1);
}

TEST_F(NetworkPosterTest, FailuresGiveNoImage)
{
    NetworkPosterProvider provider(cache.path());
    for (const QString &address : {site.url("/img/missing.png"), site.url("/img/not-an-image"),
                                   QStringLiteral("file:///etc/hostname"), QString()}) {
        const auto result = await(provider.fetch(address, QSize()));
        EXPECT_TRUE(result.image.isNull()) << address.toStdString();
        EXPECT_FALSE(result.error.isEmpty()) << address.toStdString();
    }
}

TEST_F(NetworkPosterTest, ImageResponseFromTheLoaderSide)
{
    NetworkPosterProvider provider(cache.path());
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(site.url("/img/cover.png?a=b")));
    std::unique_ptr<QQuickImageResponse> ok(provider.requestImageResponse(id, QSize()));
    std::unique_ptr<QQuickImageResponse> bad(provider.requestImageResponse("file%3A%2F%2F%2Fetc", QSize()));
    bool okDone = false, badDone = false;
    QObject::connect(ok.get(), &QQuickImageResponse::finished, [&] { okDone = true; });
    QObject::connect(bad.get(), &QQuickImageResponse::finished, [&] { badDone = true; });
    ASSERT_TRUE(spinUntil([&] { return okDone && badDone; }));
    EXPECT_TRUE(ok->errorString().isEmpty());
    std::unique_ptr<QQuickTextureFactory> texture(ok->textureFactory());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->image().size(), QSize(40, 60));
    EXPECT_FALSE(bad->errorString().isEmpty());
}

// A rounded poster: the cover cut to the box with its corners transparent.
TEST_F(NetworkPosterTest, RoundedPosterIsCutToTheBoxWithSoftCorners)
{
    NetworkPosterProvider provider(cache.path());
    const QString id = "rounded/10/" + QString::fromLatin1(QUrl::toPercentEncoding(site.url("/img/cover.png")));
    std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, QSize(100, 70)));
    bool done = false;
    QObject::connect(response.get(), &QQuickImageResponse::finished, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    ASSERT_TRUE(response->errorString().isEmpty()) << response->errorString().toStdString();
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    ASSERT_TRUE(texture);
    const QImage image = texture->image();
    EXPECT_EQ(image.size(), QSize(100, 70));
    for (const QPoint corner : {QPoint(0, 0), QPoint(99, 0), QPoint(0, 69), QPoint(99, 69)})
        EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
    EXPECT_EQ(image.pixelColor(50, 35), QColor(Qt::darkCyan));
    EXPECT_EQ(qAlpha(image.pixel(10, 0)), 255) << "only the corners go";
}

TEST_F(NetworkPosterTest, QmlViewShowsImageOrFailure)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImageProvider(QStringLiteral("poster"), new NetworkPosterProvider(cache.path()));
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Yunjian.Frame\nNetworkPoster { width: 120; height: 150 }\n", QUrl());
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();

    QQuickWindow window;
    window.resize(120, 150);
    for (const auto &[path, status] : {std::pair{"/img/cover.png", 1 /* Image.Ready */},
                                       std::pair{"/img/missing.png", 3 /* Image.Error */}}) {
        std::unique_ptr<QObject> object(component.create());
        auto *poster = qobject_cast<QQuickItem *>(object.get());
        ASSERT_TRUE(poster);
        poster->setParentItem(window.contentItem());
        poster->setProperty("url", site.url(path));
        ASSERT_TRUE(spinUntil([&] { return poster->property("status").toInt() == status; })) << path;
        auto *errorView = poster->findChild<QQuickItem *>("networkPosterError");
        ASSERT_TRUE(errorView);
        EXPECT_EQ(errorView->isVisible(), status == 3) << path;
    }
}

// An engine that goes while a poster is still being fetched cancels its
// request: the response finishes and is freed with the loader, and the late
// answer reaches nothing (the leak checker of the sanitizer build sees any
// response left behind).
TEST_F(NetworkPosterTest, AnEngineThatGoesMidFetchLeavesNoResponseBehind)
{
    auto open = std::make_shared<std::atomic_bool>(false);
    site.route("/img/slow.png", FakeResponse::bytes(pngOf(10, 10), "image/png").heldUntil(open));
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        engine.addImageProvider(QStringLiteral("poster"), new NetworkPosterProvider(cache.path()));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Yunjian.Frame\nNetworkPoster { width: 40; height: 40 }\n", QUrl());
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        QQuickWindow window;
        window.resize(40, 40);
        std::unique_ptr<QObject> object(component.create());
        auto *poster = qobject_cast<QQuickItem *>(object.get());
        ASSERT_TRUE(poster);
        poster->setParentItem(window.contentItem());
        poster->setProperty("url", site.url("/img/slow.png"));
        ASSERT_TRUE(spinUntil([&] { return !site.requests().isEmpty(); }));
    }
    // The held answer may arrive after the engine went; nothing waits for it.
    open->store(true);
}
