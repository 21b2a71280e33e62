/*
 * Starts the demo site on temporary folders and fetches from it over HTTP, checking how it fills
 * in its own address, merges folders and maps configuration ids to files. Requests that lead
 * outside the folders must end in 404.
 */
#include "AsyncTest.h"
#include "demo/DemoSite.h"
#include "frame/net/HttpClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace yj;

namespace {

// ASSERT_TRUE returns from this helper alone, so the calling test carries on after a failed open.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

HttpResult fetch(const QString &url) { return test::await(HttpClient::send(HttpRequest::get(url, 1))); }

} // namespace

TEST(DemoSite, ServesContentWithBaseAndConfigurationAsText)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    writeFile(root.filePath("site/line-a.txt"), "{{BASE}}/");
    writeFile(root.filePath("site/api/pingguo.json"), R"({"dy":"{{BASE}}/dy.json"})");
    writeFile(root.filePath("site/portal/index.html"), "<html>portal</html>");
    writeFile(root.filePath("more/extra.txt"), "from the second folder");
    writeFile(root.filePath("more/line-a.txt"), "shadowed");
    writeFile(outside.filePath("secret.txt"), "secret");
    // The link lies inside the served folder but leads out of it, so a check on the path's text
    // alone would not catch it.
    QFile::link(outside.filePath("secret.txt"), root.filePath("site/link.txt"));

    demo::DemoSite site({root.filePath("site"), root.filePath("more")}, 0);
    ASSERT_TRUE(site.isListening());
    const QString base = site.base();

    const auto line = fetch(base + "/line-a.txt");
    ASSERT_TRUE(line.ok());
    // Proves two rules at once: {{BASE}} is replaced by the site's address, and the first folder's
    // file hides the "shadowed" one.
    EXPECT_EQ(line.reply->text, base + "/");

    const auto config = fetch(base + "/api.php?id=pingguo&appid=yunjian");
    ASSERT_TRUE(config.ok());
    EXPECT_FALSE(config.reply->isJson); // the configuration answers JSON as text
    EXPECT_EQ(config.reply->text, QStringLiteral(R"({"dy":"%1/dy.json"})").arg(base));

    EXPECT_TRUE(fetch(base + "/portal/").ok());
    const auto extra = fetch(base + "/extra.txt"); // folders are merged, the first wins
    ASSERT_TRUE(extra.ok());
    EXPECT_EQ(extra.reply->text, "from the second folder");

    // Nothing outside the folder, and no made-up configuration ids.
    for (const char *path : {"/../secret.txt", "/%2e%2e/secret.txt", "/link.txt", "/api.php?id=../line-a",
                             "/api.php?id=missing", "/nothing"}) {
        const auto r = fetch(base + path);
        ASSERT_FALSE(r.ok()) << path;
        // A failure without a status, such as a lost connection, counts as 0 and does not pass for
        // a 404.
        EXPECT_EQ(r.failure->status.value_or(0), 404) << path;
    }
    // Asks the site directly, so the result does not depend on how the client writes the path.
    EXPECT_FALSE(site.fileForPath("/../secret.txt"));
    EXPECT_FALSE(site.fileForPath("/link.txt"));
}
