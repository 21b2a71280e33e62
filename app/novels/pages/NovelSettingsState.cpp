/*
 * Carries out the settings page's actions and feeds the view of the chapter download queue.
 * Clearing data asks first, sharing writes to the clipboard, and the legal texts come from bundled
 * resources and open on the root navigator. The queue offers a single change hook, so all
 * ChapterCacheQueueView objects share one callback that walks a list of live views. Each view
 * joins that list on construction and leaves it on destruction.
 */
#include "novels/pages/NovelSettingsState.h"

#include "frame/config/ConfigGlobals.h"
#include "frame/core/FrameSettings.h"
#include "frame/net/ExternalLinkOpener.h"
#include "novels/cache/ChapterCacheQueue.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"
#include "novels/database/NovelDatabase.h"
#include "novels/pages/NovelPageSupport.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"
#include "sources/common/ClipboardText.h"

#include <QFile>

namespace yj::novels {

NovelSettingsState::NovelSettingsState(QObject *parent) : QObject(parent) {}

QCoro::Task<void> NovelSettingsState::runClearNovelData()
{
    const QStringList buttons{QStringLiteral("不了不了"), QStringLiteral("确定")};
    const QStringList styles{DialogService::PlainButton, DialogService::DangerButton};
    const QString answer = co_await DialogService::instance().ask(
        QStringLiteral("警告"), QStringLiteral("确定清除所有书源和书籍？\n此操作不可撤销。"), buttons, true, styles);
    // Compared with the button's own text, so the two strings must change together; any other
    // answer leaves the data alone.
    if (answer != QStringLiteral("确定"))
        co_return;
    try {
        NovelDatabase::instance().clearNovelData();
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("清除失败: ") + errorText(e);
        // Leaves before the success message, so a failed clearing shows no toast and is only
        // logged.
        co_return;
    }
    showTextToast(QStringLiteral("清除成功!"));
}

QCoro::Task<void> NovelSettingsState::shareAppLink()
{
    const QString link = FrameSettings::instance().text(QLatin1String(settings_keys::NovelAppShareLink));
    // The write starts with this call; the task is kept so that it can be awaited after the toast.
    auto write = writeClipboardText(QStringLiteral("免费小说: ") + link);
    // The toast follows the request, without waiting for the clipboard.
    showTextToast(QStringLiteral("分享链接已复制到剪切板,快发送给朋友吧"));
    co_await std::move(write);
}

void NovelSettingsState::openFanGroupLink()
{
    // Read at each use: the configuration may have replaced it meanwhile.
    openExternalLink(ConfigGlobals::instance().novelLinks().fanGroupUrl); // not awaited; failures show nothing
}

QString NovelSettingsState::legalTitle(int which)
{
    switch (which) {
    case UserAgreement: return QStringLiteral("用户协议");
    case PrivacyPolicy: return QStringLiteral("云笺·阅读隐私政策");
    case Disclaimer: return QStringLiteral("免责声明");
    default: return {};
    }
}

QString NovelSettingsState::legalText(int which)
{
    // Indexed by which, so the order must stay in step with the values legalTitle() switches on.
    static const char *files[] = {"user-agreement", "privacy-policy", "disclaimer"};
    // Keeps the index inside the three names above.
    if (which < 0 || which > 2)
        return {};
    QFile file(QStringLiteral(":/Yunjian/Novels/assets/legal/%1.txt").arg(QLatin1String(files[which])));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

void NovelSettingsState::showLegalText(int which)
{
    const QString title = legalTitle(which);
    // An empty title stands for an unknown document, and no page opens. A text that cannot be read
    // still opens the page, with its title and an empty body.
    if (title.isEmpty())
        return;
    Navigator::instance().pushPage(novelPageUrl(QStringLiteral("pages/LegalTextPage")),
                                   {{QStringLiteral("title"), title}, {QStringLiteral("text"), legalText(which)}});
}

namespace {

// Every queue view alive (the settings' list and the download page may both
// be): the queue's one hook redraws them all.
QList<ChapterCacheQueueView *> &liveQueueViews()
{
    // Created on first use, so it exists before the first view registers.
    static QList<ChapterCacheQueueView *> views;
    return views;
}
// Only the address matters: it identifies the hook's owner, and setting and releasing must pass
// the same one.
const char queueViewsHook = 0; // who set the hook: the views

} // namespace

ChapterCacheQueueView::ChapterCacheQueueView(QObject *parent) : QObject(parent)
{
    liveQueueViews().append(this);
    // Each new view sets the same hook again, which is harmless because the callback captures no
    // view and looks them up when it runs.
    ChapterCacheQueue::instance().setOnChange(
        [] {
            novelLog(QStringLiteral("download!"));
            // The loop walks a copy, as a slot may create or destroy views and so change the live
            // list. The copy can then hold a dead pointer, so each one is looked up in the live
            // list before use.
            const QList<ChapterCacheQueueView *> views = liveQueueViews();
            for (ChapterCacheQueueView *view : views)
                if (liveQueueViews().contains(view)) // a redraw may have ended another one
                    emit view->changed();
        },
        &queueViewsHook);
}

ChapterCacheQueueView::~ChapterCacheQueueView()
{
    // The view must leave the list before the emptiness test, or the last one would never release
    // the hook.
    liveQueueViews().removeOne(this);
    // The last view gone: the hook does nothing again, unless it is no longer
    // the views' own.
    if (liveQueueViews().isEmpty())
        ChapterCacheQueue::instance().releaseOnChange(&queueViewsHook);
}

bool ChapterCacheQueueView::hasPending() const { return !ChapterCacheQueue::instance().pending().isEmpty(); }

QString ChapterCacheQueueView::lineText() const
{
    const auto &queue = ChapterCacheQueue::instance();
    if (queue.pending().isEmpty())
        return {};
    // Both the current book and its name may be absent. The name is then empty, and with three
    // chapters pending the line reads " 待缓存章节: 3".
    const QString name = queue.currentBook() ? queue.currentBook()->name.value_or(QString()) : QString();
    return name + QStringLiteral(" 待缓存章节: ") + QString::number(queue.pending().size());
}

void ChapterCacheQueueView::cancel() { ChapterCacheQueue::instance().cancelChapterCache(); }

} // namespace yj::novels
