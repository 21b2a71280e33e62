#pragma once

// The demo site: a LoopbackFake on a fixed port of 127.0.0.1 that serves the
// files of content folders (scripts/demo/site, scripts/demo/content/* and the
// generated media folder), so the application shows its work on a machine
// without internet access. The folders are merged: the first that holds a
// path serves it.
//
// - "/api.php?id=NAME" answers api/NAME.json as text (the configuration
//   service answers JSON sent as text); NAME is letters, digits, "_" or "-".
// - POST "/error.php" accepts an error report and prints it.
// - "/cms/SITE/api.php/provide/vod/" (JSON sent as text) and
//   "/cms/SITE/api.php/provide/vod/at/xml/" (RSS XML): a video-CMS API over
//   the catalogue file cms/SITE/videos.json (DemoVideoCms.h).
// - "/web/search?wd=": the web source's search page over web/titles.json;
//   "/parse/?url=" and "/parse2/?url=": the parse interface
//   (DemoWebEndpoints.h).
// - POST "/publish.php": the subscription-publishing endpoint; the documents
//   it keeps are served at "/dy/published/<n>.json" (DemoPublishing.h).
// - "/api.php?id=Alist" and "/danmaku/": the danmaku service (DemoDanmaku.h).
// - Any other path serves the file under the folder ("/" and folders serve
//   index.html). Only regular files inside the folder are served. Media files
//   honour a single byte range ("Range: bytes=a-b"), so players can seek.
// - In text files, "{{BASE}}" is replaced by "http://127.0.0.1:<port>".
//
// - "/share/*": the account service (DemoAccountService.h) over
//   account-service/accounts.json (content/account).
//
// Later features add their sample content as files in a folder of their own.

#include "DemoAccountService.h"
#include "DemoPublishing.h"
#include "fake/LoopbackFake.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace yj::demo {

class DemoDanmaku;

class DemoSite {
public:
    DemoSite(const QStringList &roots, quint16 port);

    // The content folders of a checkout's scripts/demo folder, in serving
    // order: site/, then every content/<feature>/ (sorted), then mediaDir
    // when it is not empty.
    static QStringList contentRoots(const QString &demoDir, const QString &mediaDir = {});

    bool isListening() const { return m_fake.isListening(); }
    quint16 port() const { return m_fake.port(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_fake.port()); }
    test::LoopbackFake &fake() { return m_fake; }

    // The file for a request path, or nullopt when it is outside the folders,
    // missing or not a regular file.
    std::optional<QString> fileForPath(const QString &path) const;
    // The text of the file for a request path with "{{BASE}}" filled in.
    std::optional<QByteArray> readText(const QString &path) const;

private:
    test::FakeResponse serveFile(const QString &file, const test::RecordedRequest &request) const;

    QStringList m_roots; // canonical; folders that do not exist are left out
    std::shared_ptr<DemoDanmaku> m_danmaku;
    test::LoopbackFake m_fake;
    DemoPublishing m_publishing;
    DemoAccountService m_accounts;
};

} // namespace yj::demo
