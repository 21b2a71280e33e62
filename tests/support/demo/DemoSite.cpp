/*
 * Maps request paths onto a list of content folders and registers the demo's routes on one
 * loopback fake. The constructor settles the folder list first, because the signing value, the
 * accounts and the handlers are all found through it. fileForPath decides which file a path may
 * reach; readText and serveFile open the result and fill in the site address. The handlers capture
 * this object's pointer, so a DemoSite must stay where it was built while the fake is serving.
 */
#include <nlohmann/json.hpp>
#include "demo/DemoSite.h"

#include "demo/DemoDanmaku.h"
#include "demo/DemoVideoCms.h"
#include "demo/DemoWebEndpoints.h"
#include "demo/DemoBookSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTextStream>
#include <QUrl>

namespace yj::demo {

namespace {

// Goes by the last suffix in any case, so "A.JPG" is image/jpeg. An unknown suffix gives the
// octet-stream type, which serveFile then treats as binary.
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

// Decides in serveFile between filling in "{{BASE}}" and honouring ranges. SVG images and m3u8
// playlists count as text here through "xml" and "mpegurl" in their types.
bool isText(const QByteArray &contentType)
{
    return contentType.startsWith("text/") || contentType.contains("json") || contentType.contains("xml")
        || contentType.contains("mpegurl");
}

// Offsets count from 0 and both ends are included, so the length is last - first + 1.
struct ByteRange {
    qint64 first = 0;
    qint64 last = 0; // inclusive
};

// One range of a "Range: bytes=..." header against a body of `size` bytes:
// "a-b", "a-" or "-n" (the last n bytes). nullopt when it cannot be served
// (several ranges, malformed, or starting past the end).
std::optional<ByteRange> parseByteRange(const QByteArray &header, qint64 size)
{
    // An empty body is refused up front, as it has no last byte to point at.
    if (!header.startsWith("bytes=") || header.contains(',') || size <= 0)
        return std::nullopt;
    const QByteArray spec = header.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0)
        return std::nullopt;
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    bool ok = true;
    ByteRange range;
    // The "-n" form: for 1000 bytes "-200" gives 800 to 999, and "-5000" is cut to the whole body.
    // A lone "-" fails the number conversion and gives nullopt.
    if (from.isEmpty()) {
        const qint64 suffix = to.toLongLong(&ok);
        if (!ok || suffix <= 0)
            return std::nullopt;
        range.first = qMax<qint64>(0, size - suffix);
        range.last = size - 1;
        return range;
    }
    range.first = from.toLongLong(&ok);
    if (!ok || range.first < 0 || range.first >= size)
        return std::nullopt;
    range.last = size - 1;
    if (!to.isEmpty()) {
        const qint64 last = to.toLongLong(&ok);
        if (!ok || last < range.first)
            return std::nullopt;
        // An end past the body is cut, not refused: "900-5000" of 1000 bytes gives 900 to 999.
        range.last = qMin(last, size - 1);
    }
    return range;
}

} // namespace

// The order decides which file wins, since fileForPath stops at the first folder that serves a
// path. Folders are not checked for existence here; the constructor drops missing ones.
QStringList DemoSite::contentRoots(const QString &demoDir, const QString &mediaDir)
{
    QStringList roots{QDir(demoDir).filePath(QStringLiteral("site"))};
    const QDir content(QDir(demoDir).filePath(QStringLiteral("content")));
    for (const QString &feature : content.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        roots << content.filePath(feature);
    if (!mediaDir.isEmpty())
        roots << mediaDir;
    return roots;
}

DemoSite::DemoSite(const QStringList &roots, quint16 port) : m_fake(test::LoopbackFake::Mode::Plain, port)
{
    for (const QString &root : roots) {
        // canonicalPath is empty for a folder that does not exist. The resolved form is needed
        // because fileForPath compares it with the resolved path of a file.
        const QString canonical = QDir(root).canonicalPath();
        if (!canonical.isEmpty())
            m_roots.append(canonical);
    }

    using test::FakeResponse;
    using test::RecordedRequest;

    m_fake.route(QStringLiteral("/*"), [this](const RecordedRequest &request) {
        // Decoding comes before the lookup, so that "%2e%2e" reaches the segment check in
        // fileForPath as "..".
        const QString path = QUrl::fromPercentEncoding(request.path());
        const auto file = fileForPath(path);
        return file ? serveFile(*file, request) : FakeResponse::code(404, "not found");
    });

    m_fake.route(QStringLiteral("/api.php"), [this](const RecordedRequest &request) {
        static const QRegularExpression safeId(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
        const QString id = request.query(QStringLiteral("id"));
        // This test must stay ahead of the file lookup: "Alist" also fits the pattern and would
        // otherwise be looked for as api/Alist.json.
        if (id == QLatin1String("Alist")) // base64 of the danmaku settings
            return danmakuSettingsAnswer(*this, request);
        if (!safeId.match(id).hasMatch())
            return FakeResponse::code(404, "unknown id");
        const auto file = fileForPath(QStringLiteral("/api/%1.json").arg(id));
        if (!file)
            return FakeResponse::code(404, "unknown id");
        FakeResponse answer = serveFile(*file, request);
        // Replaces the whole header list, so the JSON type set by serveFile does not remain beside
        // this one.
        answer.headers = {{"Content-Type", "text/html; charset=utf-8"}}; // JSON sent as text
        return answer;
    });

    m_fake.route("POST", QStringLiteral("/error.php"), [](const RecordedRequest &request) {
        QTextStream(stdout) << "error report: " << QString::fromUtf8(request.body) << Qt::endl;
        return FakeResponse::text("ok");
    });

    // The rating site's hot lists, one JSON object per type and tag.
    m_fake.route(QStringLiteral("/j/search_subjects"), [this](const RecordedRequest &request) {
        const auto text = readText(QStringLiteral("/hot/subjects.json"));
        // A missing file gives a null value and broken JSON a discarded one. Neither is an object,
        // so both end in the empty list below.
        const auto all = text ? nlohmann::ordered_json::parse(text->toStdString(), nullptr, false) : nlohmann::ordered_json();
        // The keys of subjects.json join both parameters: type=movie and tag=new look up
        // "movie/new".
        const std::string key = (request.query(QStringLiteral("type")) + QLatin1Char('/') + request.query(QStringLiteral("tag"))).toStdString();
        if (!all.is_object() || !all.contains(key))
            return FakeResponse::json(R"({"subjects":[]})");
        return FakeResponse::json(QByteArray::fromStdString(all[key].dump()));
    });
    // The welfare list under the service base address.
    m_fake.route(QStringLiteral("/web/"), [this](const RecordedRequest &) {
        const auto text = readText(QStringLiteral("/welfare/list.json"));
        return text ? FakeResponse::json(*text) : FakeResponse::code(404, "not found");
    });
    m_fake.route(QStringLiteral("/cms/*"), [this](const RecordedRequest &request) { return answerVideoCms(*this, request); });
    m_fake.route(QStringLiteral("/web/search"), [this](const RecordedRequest &request) { return answerWebSearch(*this, request); });
    // The danmaku service checks send tokens with the demo's signing value.
    QString signingValue = QStringLiteral("yjExample012");
    if (!m_roots.isEmpty()) {
        // The settings file lies beside the first existing root: for scripts/demo/site it is
        // scripts/demo/settings.ini. Without the file or the key, the value above stays in force.
        const QString ini = QFileInfo(m_roots.first()).dir().filePath(QStringLiteral("settings.ini"));
        if (QFileInfo::exists(ini))
            signingValue = QSettings(ini, QSettings::IniFormat).value("parse/signingValue", signingValue).toString();
    }
    m_danmaku = std::make_shared<DemoDanmaku>(signingValue);
    m_fake.route(QStringLiteral("/danmaku/"), [this](const RecordedRequest &request) {
        return m_danmaku->answer(*this, request);
    });
    for (const QString &path : {QStringLiteral("/parse/"), QStringLiteral("/parse2/")})
        m_fake.route(path, [this](const RecordedRequest &request) { return answerParse(*this, request); });
    installBookSite(m_fake, QStringLiteral("/novels"), {.slowPageMs = DemoSlowPageMs});
    m_publishing.install(m_fake, base());
    // The account service over content/account/account-service/accounts.json.
    if (const auto accounts = fileForPath(QStringLiteral("/account-service/accounts.json")))
        m_accounts.loadFrom(*accounts, base());
    // Runs with or without an accounts file; when there is one, it has been loaded by now.
    m_accounts.install(m_fake);
}

// Tries the roots in order after checking the path itself. Empty segments are skipped, so "//a"
// and "/a" name the same file. Callers pass a decoded path.
std::optional<QString> DemoSite::fileForPath(const QString &path) const
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String(".") || part.contains(QLatin1Char('\\'))
            || part.contains(QChar(0)))
            return std::nullopt;
    for (const QString &root : m_roots) {
        QString candidate = QDir(root).absoluteFilePath(parts.join(QLatin1Char('/')));
        // A folder without index.html does not end the search, as a later root may hold one under
        // the same path.
        if (QFileInfo(candidate).isDir())
            candidate += QStringLiteral("/index.html");
        const QFileInfo info(candidate);
        if (!info.exists() || !info.isFile())
            continue;
        // Resolves links before the comparison. The added slash keeps a root "/demo/site" from
        // accepting a file in "/demo/site2".
        const QString real = info.canonicalFilePath();
        if (real.startsWith(root + QLatin1Char('/')))
            return real; // (a link leading out of the folder is not served)
    }
    return std::nullopt;
}

// Fills in the address whatever the file's type, unlike serveFile, which does so for text types.
// The file is read anew on each call, so edits show without a restart.
std::optional<QByteArray> DemoSite::readText(const QString &path) const
{
    const auto file = fileForPath(path);
    if (!file)
        return std::nullopt;
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll().replace("{{BASE}}", base().toUtf8());
}

// Expects a path that fileForPath returned and does not check it again. Text is sent whole even
// when a range is asked for, because filling in the address can change its length; other types can
// be sent in part.
test::FakeResponse DemoSite::serveFile(const QString &file, const test::RecordedRequest &request) const
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return test::FakeResponse::code(404, "not found");
    QByteArray body = f.readAll();
    const QByteArray type = contentTypeFor(file);
    if (isText(type)) {
        body.replace("{{BASE}}", base().toUtf8());
        return test::FakeResponse::bytes(body, type);
    }
    const qint64 size = body.size();
    if (!request.hasHeader("Range"))
        return test::FakeResponse::bytes(body, type).withHeader("Accept-Ranges", "bytes");
    const auto range = parseByteRange(request.header("Range"), size);
    if (!range) {
        return test::FakeResponse::code(416).withHeader("Content-Range", "bytes */" + QByteArray::number(size));
    }
    // For "bytes=0-99" of 1000 bytes this takes 100 bytes from offset 0, and the header below
    // reads "bytes 0-99/1000".
    test::FakeResponse partial = test::FakeResponse::bytes(body.mid(range->first, range->last - range->first + 1), type);
    partial.statusCode = 206;
    return partial.withHeader("Accept-Ranges", "bytes")
        .withHeader("Content-Range", "bytes " + QByteArray::number(range->first) + '-' + QByteArray::number(range->last)
                                         + '/' + QByteArray::number(size));
}

} // namespace yj::demo
