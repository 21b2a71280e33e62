/*
 * Puts the process-wide novel services back to their first state around each fixture, records
 * console output, and builds the book sources and pages that tests feed in. The log recording is
 * one list shared by every NovelLogCapture, guarded by a mutex and filled by a single Qt message
 * handler. Source addresses come from the loopback fake's port, so the JSON fits only the running
 * fake.
 */
#include "NovelTestKit.h"

#include "demo/DemoBookSite.h"
#include "gleanor_internal.h"
#include "novels/cache/ChapterCacheQueue.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/parser/RuleParserSession.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"

#include <QFile>
#include <QMutex>
#include <QtGlobal>

namespace yj::test {

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_captures = 0;

// Qt may call this from any thread, so the append is locked. The lock ends before the previous
// handler runs, so that handler can take its time or log without blocking on g_mutex. Info lines
// are recorded but not passed on.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines.append(message);
    }
    if (type != QtInfoMsg && g_previous)
        g_previous(type, context, message);
}

void resetServices()
{
    novels::NovelDatabase::closeForTests();
    novels::BookSearcher::resetForTests();
    novels::TocFetcher::resetForTests();
    novels::ChapterCacheQueue::resetForTests();
    novels::BookSourceImporter::resetForTests();
    novels::resetDisplayConfigForTests();
    novels::setRuleParserBackendForTests(nullptr);
}
} // namespace

NovelLogCapture::NovelLogCapture()
{
    // Only the outermost capture installs the handler. A nested install would store capture()
    // itself in g_previous, and a forwarded warning would then recurse without end.
    if (g_captures++ == 0)
        g_previous = qInstallMessageHandler(capture);
    clear();
}

NovelLogCapture::~NovelLogCapture()
{
    if (--g_captures == 0)
        qInstallMessageHandler(g_previous);
}

QStringList NovelLogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool NovelLogCapture::contains(const QString &part) const { return count(part) > 0; }

int NovelLogCapture::count(const QString &part) const
{
    int n = 0;
    for (const QString &l : lines())
        if (l.contains(part))
            ++n;
    return n;
}

void NovelLogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

NovelFixture::NovelFixture() { resetServices(); }
// The body runs before the folders member is destroyed, so the database is closed while its folder
// still exists.
NovelFixture::~NovelFixture() { resetServices(); }

void damageNovelDatabase()
{
    novels::NovelDatabase::closeForTests();
    const QString path = novels::NovelDatabase::filePath();
    // SQLite would read newer pages from a leftover -wal file in place of the overwritten ones.
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(QByteArray(4096, 'x'));
}

GleanorCounters GleanorCounters::now() { return {GleanorInternalStoredIds(), GleanorInternalHeldArrays()}; }

QString FakeBookSite::base(const QString &prefix) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(fake.port()) + prefix;
}

void FakeBookSite::install(const QString &prefix) { demo::installBookSite(fake, prefix); }

QByteArray FakeBookSite::sourcesJson(const QString &prefix) const { return demo::bookSiteSourcesJson(base(prefix)); }

QByteArray FakeBookSite::singleSourceJson(const QString &prefix, const QString &name) const
{
    nlohmann::ordered_json list = nlohmann::ordered_json::parse(sourcesJson(prefix).toStdString());
    nlohmann::ordered_json one = list.at(0);
    // An empty name keeps the one the site gave.
    if (!name.isEmpty())
        one["bookSourceName"] = name.toStdString();
    return QByteArray::fromStdString(one.dump());
}

void FakeBookSite::serve(const QString &path, const QByteArray &body)
{
    fake.route(path, FakeResponse::text(body));
}

novels::BookSourceBean storedSource(qint64 id, const QString &name, const QString &url, const QString &searchUrl)
{
    nlohmann::ordered_json m = nlohmann::ordered_json::object();
    m["_id"] = id;
    m["bookSourceName"] = name.toStdString();
    m["bookSourceUrl"] = url.toStdString();
    m["enabled"] = 1;
    m["searchUrl"] = searchUrl.toStdString();
    return novels::BookSourceBean::fromMap(m);
}

} // namespace yj::test
