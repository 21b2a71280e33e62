#pragma once

#include "novels/search/BookSearcher.h"
#include "novels/search/SearchResultList.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace yj::novels {

// The book search page's state: the field's text, the rounds under the token
// "test" over the shared searcher, the merged results (shown at most once per
// 500 ms while hits arrive), the selected book's detail and the rank links.
class BookSearchState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel *results READ results CONSTANT)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY fieldTextChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(double selectedBookId READ selectedBookIdReal NOTIFY selectedBookIdChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultCountChanged)
    Q_PROPERTY(QVariantList rankLinks READ rankLinks CONSTANT)

public:
    static constexpr auto Token = "test";

    explicit BookSearchState(QObject *parent = nullptr);
    // Leaving the page stops the rounds under "test".
    ~BookSearchState() override;

    QAbstractListModel *results() { return &m_results; }
    SearchResultList &resultList() { return m_results; }
    QString fieldText() const { return m_fieldText; }
    void setFieldText(const QString &text);
    bool searching() const { return m_searching; }
    qint64 selectedBookId() const { return m_selectedBookId; }
    double selectedBookIdReal() const { return double(m_selectedBookId); }
    int resultCount() const { return m_results.rowCount(); }
    // [{name, url, color}] of 起点, 飞卢 and 纵横 (settings).
    QVariantList rankLinks() const;

    // Submitting the field: the text as typed, also empty.
    QCoro::Task<void> startBookSearch();
    Q_INVOKABLE void submit() { startBookSearch(); }
    // The stop pill: the started sources finish, no further one starts.
    Q_INVOKABLE void stop();
    // Tapping a row opens its detail and stops the search.
    Q_INVOKABLE void selectBook(double bookId);
    // The portrait detail's close button.
    Q_INVOKABLE void closeDetail();
    Q_INVOKABLE void openRank(int index);
    // The failure dialog's page.
    static QUrl failureDialogUrl();

signals:
    void fieldTextChanged();
    void searchingChanged();
    void selectedBookIdChanged();
    void resultCountChanged();

private:
    void setSearching(bool on);
    static void showFailureDialog();

    BookSearcher &m_searcher;
    SearchResultList m_results;
    ResultRebuildScheduler m_scheduler;
    QString m_fieldText;
    bool m_searching = false;
    qint64 m_selectedBookId = -1;
    int m_generation = 0;
    // The submit whose rounds feed the results (the newest that took the token).
    int m_feedingGeneration = 0;
};

} // namespace yj::novels
