#pragma once

// A database thread's own connection to a file that the UI thread also uses
// (SQLite connections are used on the thread that opened them). It is named
// after the UI connection, opened on first use, and dropped and opened again
// once the file was closed or reopened since (its epoch moved on).

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace yj {

class ThreadConnection {
public:
    // The connection for `epoch`. `open` adds and opens a connection of the
    // name it is given (false: none, the caller says why); `beforeDrop` runs
    // before a connection of a past epoch is closed. Invalid when it cannot
    // be opened.
    QSqlDatabase get(QLatin1StringView baseName, int epoch, const std::function<bool(const QString &name)> &open,
                     const std::function<void()> &beforeDrop = {});

private:
    QString m_name;
    int m_epoch = -1;
    bool m_open = false;
};

} // namespace yj
