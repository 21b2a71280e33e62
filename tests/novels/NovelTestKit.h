#pragma once

// Shared pieces of the novel tests: a fresh yuedu.db in temporary folders with
// every process-wide novel service back in its first state, a recording of
// the console lines, and the rule parser's own counters.

#include "AsyncTest.h"
#include "TempAppFolders.h"
#include "fake/LoopbackFake.h"
#include "novels/core/NovelError.h"
#include "novels/records/BookRecords.h"

#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

// A UTF-8 literal as a QString.
inline QString q(const char *s) { return QString::fromUtf8(s); }

namespace yj::test {

// Console lines written while it lives (qInfo, as the novel side logs).
class NovelLogCapture {
public:
    NovelLogCapture();
    ~NovelLogCapture();
    QStringList lines() const;
    bool contains(const QString &part) const;
    int count(const QString &part) const;
    void clear();
};

class NovelFixture {
public:
    NovelFixture();
    ~NovelFixture();
    TempAppFolders folders;
};

// Replaces yuedu.db with bytes that are no database, as a damaged file
// reads: every later open of it fails ("file is not a database").
void damageNovelDatabase();

// Gleanor's counters of stored ids and unreleased arrays.
struct GleanorCounters {
    int64_t storedIds;
    int64_t heldArrays;
    static GleanorCounters now();
    bool operator==(const GleanorCounters &) const = default;
};

// Runs a task that may throw: the failure's text, or none when it completed.
// (Exceptions are caught inside a coroutine, never thrown through waitFor.)
template <typename T>
std::optional<QString> failureOf(QCoro::Task<T> &&task)
{
    auto wrapper = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<QString>> {
        try {
            co_await std::move(t);
        } catch (const std::exception &e) {
            co_return novels::errorText(e);
        }
        co_return std::nullopt;
    };
    return await(wrapper(std::move(task)));
}

// Runs a task that must complete and returns its value.
template <typename T>
T valueOf(QCoro::Task<T> &&task)
{
    auto wrapper = [](QCoro::Task<T> t) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (const std::exception &e) {
            ADD_FAILURE() << novels::errorText(e).toStdString();
        }
        co_return std::nullopt;
    };
    std::optional<T> v = await(wrapper(std::move(task)));
    return v ? *v : T();
}

// The fake book site (the demo's novel site, DemoBookSite.h) on a loopback
// fake. Routes added after install() win over the site's own (the fake tries
// its routes newest first), so a test can break one part of a copy of the
// site under its own prefix.
class FakeBookSite {
public:
    LoopbackFake fake;
    // http://127.0.0.1:<port> + prefix.
    QString base(const QString &prefix = {}) const;
    QString url(const QString &path) const { return base(path); }
    void install(const QString &prefix = {});
    // The site's sources for that prefix as a JSON list ("UTF-8书源",
    // "GBK书源", "旧版书源").
    QByteArray sourcesJson(const QString &prefix = {}) const;
    // Its "UTF-8书源" alone as one object, under another name when given.
    QByteArray singleSourceJson(const QString &prefix = {}, const QString &name = {}) const;
    // Serves the bytes as text at the path.
    void serve(const QString &path, const QByteArray &body);
};

// A source map as a stored row reads (rules as text).
novels::BookSourceBean storedSource(qint64 id, const QString &name, const QString &url, const QString &searchUrl);

} // namespace yj::test
