#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace yj::novels {

// The run flag of a batch validation: the manager's "停止" clears it, and the
// batch ends before its next source (the one under validation finishes).
struct ValidationRunFlag {
    bool running = true;
};

// Validates the stored sources one at a time, reporting "[i/n]" before each;
// a source answering false is disabled, one that throws or has vanished is
// only logged. Returns 0.
QCoro::Task<int> validateSources(std::shared_ptr<ValidationRunFlag> flag, QList<qint64> ids,
                                 std::function<void(const QString &)> progress);

// The export of a stored source as compact JSON in column order; "null" when
// the row is gone. Throws NovelError when a rule column cannot be decoded.
QString sourceJsonText(qint64 id);

} // namespace yj::novels
