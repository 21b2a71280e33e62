#include "frame/routes/UnreadableDataNotice.h"

#include "frame/database/UnreadableDatabases.h"
#include "frame/routes/AppRoutes.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"

#include <QTimer>

namespace yj {

UnreadableDataNotice &UnreadableDataNotice::instance()
{
    static UnreadableDataNotice *s = new UnreadableDataNotice;
    return *s;
}

UnreadableDataNotice::UnreadableDataNotice()
{
    auto &navigator = Navigator::instance();
    connect(&UnreadableDatabases::instance(), &UnreadableDatabases::reported, this, [this] { showWhenDue(); });
    connect(&navigator, &Navigator::stackChanged, this, [this] { showWhenDue(); });
    connect(&navigator, &Navigator::replaced, this, [this] { ++m_stackReplacements; });
    connect(&navigator, &Navigator::pushedOver, this, [this] { ++m_stackReplacements; });
}

void UnreadableDataNotice::setActive(bool active)
{
    m_active = active;
    showWhenDue();
}

QString UnreadableDataNotice::message(const QStringList &data, const QStringList &paths)
{
    QString text = QStringLiteral("以下数据的文件无法读取，文件已原样保留，没有任何改动：\n");
    for (qsizetype i = 0; i < data.size() && i < paths.size(); ++i)
        text += QStringLiteral("\n· ") + data[i] + QStringLiteral("\n  ") + paths[i];
    text += QStringLiteral("\n\n恢复这些文件后重新打开应用，其中的数据即可找回。");
    return text;
}

void UnreadableDataNotice::showWhenDue()
{
    if (!m_active || m_showing || UnreadableDatabases::instance().unnoticed().isEmpty())
        return;
    // Not over the splash: its chain replaces the whole stack when it ends.
    const QStringList stack = Navigator::instance().stackNames();
    if (stack.isEmpty() || stack.contains(QString::fromLatin1(routes::Splash)))
        return;
    show();
}

QCoro::Task<void> UnreadableDataNotice::show()
{
    m_showing = true;
    const auto entries = UnreadableDatabases::instance().unnoticed();
    QStringList data;
    QStringList paths;
    for (const auto &e : entries) {
        data << e.data;
        paths << e.path;
    }
    UnreadableDatabases::instance().setNoticed(paths, true);
    const int replacementsBefore = m_stackReplacements;
    const QString title = QString::fromUtf8(Title);
    const QString text = message(data, paths);
    const QStringList buttons{QString::fromUtf8(Button)};
    co_await DialogService::instance().ask(title, text, buttons, false);
    // (this object lives for the process)
    m_showing = false;
    if (m_stackReplacements != replacementsBefore) {
        // Taken away with the pages beneath: shown again on the next page.
        UnreadableDatabases::instance().setNoticed(paths, false);
        if (!m_retryQueued) {
            m_retryQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_retryQueued = false;
                showWhenDue();
            });
        }
        co_return;
    }
    showWhenDue(); // files reported while the dialog was open
}

} // namespace yj
