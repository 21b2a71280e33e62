#include "NovelTestKit.h"

#include "gleanor_internal.h"
#include "novels/cache/ChapterCacheQueue.h"
#include "novels/database/NovelDatabase.h"
#include "novels/importer/BookSourceImporter.h"
#include "novels/parser/RuleParserSession.h"
#include "novels/search/BookSearcher.h"
#include "novels/toc/TocFetcher.h"

#include <QMutex>
#include <QtGlobal>

namespace yj::test {

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
int g_captures = 0;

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

LogCapture::LogCapture()
{
    if (g_captures++ == 0)
        g_previous = qInstallMessageHandler(capture);
    clear();
}

LogCapture::~LogCapture()
{
    if (--g_captures == 0)
        qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool LogCapture::contains(const QString &part) const { return count(part) > 0; }

int LogCapture::count(const QString &part) const
{
    int n = 0;
    for (const QString &l : lines())
        if (l.contains(part))
            ++n;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

NovelFixture::NovelFixture() { resetServices(); }
NovelFixture::~NovelFixture() { resetServices(); }

GleanorCounters GleanorCounters::now() { return {GleanorInternalStoredIds(), GleanorInternalHeldArrays()}; }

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
