#include "novels/pages/BookSearchState.h"

#include "frame/core/FrameSettings.h"
#include "novels/pages/NovelPageSupport.h"
#include "platform/navigation/Navigator.h"
#include "platform/overlays/DialogService.h"
#include "platform/overlays/ToastService.h"

#include <QColor>

namespace yj::novels {

BookSearchState::BookSearchState(QObject *parent)
    : QObject(parent), m_searcher(BookSearcher::instance()), m_results(this), m_scheduler(&m_results, this)
{
    connect(&m_results, &QAbstractItemModel::rowsInserted, this, &BookSearchState::resultCountChanged);
    connect(&m_results, &QAbstractItemModel::rowsRemoved, this, &BookSearchState::resultCountChanged);
}

BookSearchState::~BookSearchState() { stopBookSearch(m_searcher, QString::fromLatin1(Token)); }

void BookSearchState::setFieldText(const QString &text)
{
    if (text == m_fieldText)
        return;
    m_fieldText = text;
    emit fieldTextChanged();
}

void BookSearchState::setSearching(bool on)
{
    if (on == m_searching)
        return;
    m_searching = on;
    emit searchingChanged();
}

QCoro::Task<void> BookSearchState::startBookSearch()
{
    QPointer<BookSearchState> self(this);
    const int generation = ++m_generation;
    m_results.clear();
    if (m_selectedBookId != -1) {
        m_selectedBookId = -1;
        emit selectedBookIdChanged();
    }
    setSearching(true);

    // The field's text at the moment each hit arrives places it. Only the
    // newest rounds that started feed the list: the searches of older ones
    // may still answer (a quick second submit), and their hits are dropped,
    // or each book would count its sources once per round.
    HitHandler onHit = [self, generation](const BookInfoBean &hit) {
        if (self && self->m_feedingGeneration == generation)
            self->m_results.mergeSearchHit(hit, self->m_fieldText);
    };
    SearchRoundOptions options;
    options.onStarted = [self, generation] {
        if (self)
            self->m_feedingGeneration = generation;
    };
    options.onDone = [self, generation] {
        if (self && self->m_feedingGeneration == generation)
            self->m_scheduler.scheduleResultRebuild();
    };
    co_await runBookSearchRounds(m_searcher, m_fieldText, QString::fromLatin1(Token), onHit, options);
    // A second submit's call ends at once while the first still holds the
    // token (more sources than the gate lets through at once): it ends the
    // page's searching state; the running rounds keep adding their hits.
    if (!self || generation != m_generation)
        co_return;
    m_results.publish();
    const bool nothing = m_results.results().isEmpty();
    setSearching(false);
    if (nothing)
        showFailureDialog();
}

void BookSearchState::stop()
{
    stopBookSearch(m_searcher, QString::fromLatin1(Token));
    showTextToast(QStringLiteral("请等待线程结束..."));
}

void BookSearchState::selectBook(double bookId)
{
    m_selectedBookId = qint64(bookId);
    emit selectedBookIdChanged();
    stopBookSearch(m_searcher, QString::fromLatin1(Token));
}

void BookSearchState::closeDetail()
{
    if (m_selectedBookId == -1)
        return;
    m_selectedBookId = -1;
    emit selectedBookIdChanged();
}

QVariantList BookSearchState::rankLinks() const
{
    using namespace settings_keys;
    const auto &settings = FrameSettings::instance();
    auto link = [&](const char *name, const char *key, QRgb color) {
        return QVariantMap{{QStringLiteral("name"), QString::fromUtf8(name)},
                           {QStringLiteral("url"), settings.text(QLatin1String(key))},
                           {QStringLiteral("color"), QColor::fromRgba(color)}};
    };
    return {link("起点", NovelRankQidian, 0xFFFF6B35), link("飞卢", NovelRankFaloo, 0xFFAB47BC),
            link("纵横", NovelRankZongheng, 0xFF29B6F6)};
}

void BookSearchState::openRank(int index)
{
    const QVariantList links = rankLinks();
    if (index < 0 || index >= links.size())
        return;
    Navigator::instance().pushPage(novelPageUrl(QStringLiteral("sources/web/NovelWebBrowsePage")),
                                   {{QStringLiteral("url"), links.at(index).toMap().value(QStringLiteral("url"))}});
}

void BookSearchState::showFailureDialog()
{
    QVariantMap args;
    args.insert(QStringLiteral("title"), QStringLiteral("搜索失败"));
    args.insert(QStringLiteral("message"), QStringLiteral("请确认已经添加并启用了书源,检查网络和搜索关键字"));
    // "去添加书源" pushes this page over the dialog, which stays beneath.
    args.insert(QStringLiteral("importPage"), novelPageUrl(QStringLiteral("sources/BookSourceImportPage")));
    DialogService::instance().open(failureDialogUrl(), args); // not awaited: "好的" closes it
}

QUrl BookSearchState::failureDialogUrl() { return novelPageUrl(QStringLiteral("pages/SearchFailedDialog")); }

} // namespace yj::novels
