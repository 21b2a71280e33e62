#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace yj::novels {

// The rule-parser library's eight C functions, behind an interface so that
// tests can count what a flow takes and gives back.
class RuleParserBackend {
public:
    virtual ~RuleParserBackend() = default;
    virtual char *startTransaction(const char *page) = 0;
    virtual char *parseRuleRaw(const char *transactionId, const char *rule) = 0;
    virtual char **parseRuleStr(const char *transactionId, const char *rule) = 0;
    virtual char **parseRuleStrForParent(const char *batchId, const char *rule, int64_t index) = 0;
    virtual int64_t queryBatchResultSize(const char *batchId) = 0;
    virtual void endTransaction(const char *id) = 0;
    virtual void freeStr(char *text) = 0;
    virtual void freeSlice(char **array) = 0;
};

// Gleanor, linked into the process.
RuleParserBackend &gleanorBackend();
// The backend every session uses (Gleanor unless a test replaced it).
RuleParserBackend &ruleParserBackend();
void setRuleParserBackendForTests(RuleParserBackend *backend); // nullptr: Gleanor again

// Reads a NULL-terminated array of UTF-8 strings returned by the library and
// releases it with FreeSlice (NULL gives an empty list). An entry that is not
// valid UTF-8 logs "parser cover string error:" and ends the list.
QStringList readNativeStringArray(RuleParserBackend &backend, char **array);

// One parsed page in the rule parser. The page's transaction and every batch
// taken from it are ended when the session ends, on every path (also when an
// exception unwinds through its owner). Each call copies its text arguments
// into malloc'd buffers and frees them afterwards.
class RuleParserSession {
public:
    explicit RuleParserSession(const QString &page);
    ~RuleParserSession();
    RuleParserSession(const RuleParserSession &) = delete;
    RuleParserSession &operator=(const RuleParserSession &) = delete;

    // An absent or empty rule gives an empty list without a call.
    QStringList parseStr(const std::optional<QString> &rule);
    // No guard: an empty rule makes the whole page the batch's one element.
    QString parseRaw(const QString &rule);
    qint64 batchSize(const QString &batch);
    QStringList parseStrForParent(const QString &batch, const std::optional<QString> &rule, qint64 index);
    // The same with the batch id and the rule already in UTF-8, for a rule
    // evaluated on every element of a batch (an empty rule: nothing).
    QStringList parseStrForParent(const QByteArray &batchUtf8, const QByteArray &ruleUtf8, qint64 index);
    void endBatch(const QString &batch);
    void end();

    const QString &transactionId() const { return m_transaction; }

private:
    RuleParserBackend &m_backend;
    QString m_transaction;
    QStringList m_openBatches;
    bool m_ended = false;
};

} // namespace yj::novels
