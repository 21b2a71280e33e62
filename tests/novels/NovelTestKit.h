#pragma once

// Shared pieces of the novel tests: a fresh yuedu.db in temporary folders with
// every process-wide novel service back in its first state, a recording of
// the console lines, and the rule parser's own counters.

#include "TempAppFolders.h"
#include "novels/records/BookRecords.h"

#include <QStringList>
#include <cstdint>

namespace yj::test {

// Console lines written while it lives (qInfo, as the novel side logs).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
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

// Gleanor's counters of stored ids and unreleased arrays.
struct GleanorCounters {
    int64_t storedIds;
    int64_t heldArrays;
    static GleanorCounters now();
    bool operator==(const GleanorCounters &) const = default;
};

// A source map as a stored row reads (rules as text).
novels::BookSourceBean storedSource(qint64 id, const QString &name, const QString &url, const QString &searchUrl);

} // namespace yj::test
