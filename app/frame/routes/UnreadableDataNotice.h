#pragma once

#include <QCoroTask>
#include <QObject>

namespace yj {

// Tells the user, once per start, which data cannot be read (the database
// files that UnreadableDatabases lists) and that those files were left as
// they are. The routed root turns it on when it is built: from then on a
// standard dialog shows the files reported so far, and later reports, as
// soon as the splash is gone. A dialog that a replace of the whole stack
// took away before the user saw it through comes back on the next page.
class UnreadableDataNotice : public QObject {
    Q_OBJECT

public:
    static constexpr auto Title = "数据无法读取";
    static constexpr auto Button = "知道了";

    static UnreadableDataNotice &instance();

    void setActive(bool active);
    bool isActive() const { return m_active; }

    // The dialog's message for these files: each line names the data and its file.
    static QString message(const QStringList &data, const QStringList &paths);

private:
    UnreadableDataNotice();
    void showWhenDue();
    QCoro::Task<void> show();

    bool m_active = false;
    bool m_showing = false;
    bool m_retryQueued = false;
    int m_stackReplacements = 0;
};

} // namespace yj
