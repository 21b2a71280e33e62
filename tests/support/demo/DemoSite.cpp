#include "demo/DemoSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

namespace yj::demo {

namespace {

QByteArray contentTypeFor(const QString &file)
{
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == "json")
        return "application/json; charset=utf-8";
    if (suffix == "html" || suffix == "htm")
        return "text/html; charset=utf-8";
    if (suffix == "txt")
        return "text/plain; charset=utf-8";
    if (suffix == "xml")
        return "application/xml; charset=utf-8";
    if (suffix == "m3u8")
        return "application/vnd.apple.mpegurl";
    if (suffix == "ts")
        return "video/mp2t";
    if (suffix == "mp4")
        return "video/mp4";
    if (suffix == "png")
        return "image/png";
    if (suffix == "jpg" || suffix == "jpeg")
        return "image/jpeg";
    if (suffix == "svg")
        return "image/svg+xml";
    return "application/octet-stream";
}

bool isText(const QByteArray &contentType)
{
    return contentType.startsWith("text/") || contentType.contains("json") || contentType.contains("xml")
        || contentType.contains("mpegurl");
}

} // namespace

DemoSite::DemoSite(const QStringList &roots, quint16 port) : m_fake(test::LoopbackFake::Mode::Plain, port)
{
    for (const QString &root : roots) {
        const QString canonical = QDir(root).canonicalPath();
        if (!canonical.isEmpty())
            m_roots.append(canonical);
    }

    using test::FakeResponse;
    using test::RecordedRequest;

    m_fake.route(QStringLiteral("/*"), [this](const RecordedRequest &request) {
        const QString path = QUrl::fromPercentEncoding(request.path());
        const auto file = fileForPath(path);
        return file ? serveFile(*file) : FakeResponse::code(404, "not found");
    });

    m_fake.route(QStringLiteral("/api.php"), [this](const RecordedRequest &request) {
        static const QRegularExpression safeId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        const QString id = request.query(QStringLiteral("id"));
        if (!safeId.match(id).hasMatch())
            return FakeResponse::code(404, "unknown id");
        const auto file = fileForPath(QStringLiteral("/api/%1.json").arg(id));
        if (!file)
            return FakeResponse::code(404, "unknown id");
        FakeResponse answer = serveFile(*file);
        answer.headers = {{"Content-Type", "text/html; charset=utf-8"}}; // JSON sent as text
        return answer;
    });

    m_fake.route("POST", QStringLiteral("/error.php"), [](const RecordedRequest &request) {
        QTextStream(stdout) << "error report: " << QString::fromUtf8(request.body) << Qt::endl;
        return FakeResponse::text("ok");
    });
}

std::optional<QString> DemoSite::fileForPath(const QString &path) const
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QLatin1Char('\\'))
            || part.contains(QChar(0)))
            return std::nullopt;
    for (const QString &root : m_roots) {
        QString candidate = QDir(root).absoluteFilePath(parts.join(QLatin1Char('/')));
        if (QFileInfo(candidate).isDir())
            candidate += QStringLiteral("/index.html");
        const QFileInfo info(candidate);
        if (!info.exists() || !info.isFile())
            continue;
        const QString real = info.canonicalFilePath();
        if (real.startsWith(root + QLatin1Char('/')))
            return real; // (a link leading out of the folder is not served)
    }
    return std::nullopt;
}

test::FakeResponse DemoSite::serveFile(const QString &file) const
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return test::FakeResponse::code(404, "not found");
    QByteArray body = f.readAll();
    const QByteArray type = contentTypeFor(file);
    if (isText(type))
        body.replace("{{BASE}}", base().toUtf8());
    return test::FakeResponse::bytes(body, type);
}

} // namespace yj::demo
