/*
 * Wraps the rule parser's C interface in sessions that own one parsed page. A session turns the
 * page into a transaction id and passes that id, or the id of a batch taken from it, to later
 * calls. Returned strings are decoded strictly as UTF-8, copied into Qt types and given back to
 * the library. Ending a session ends the batches still open and then the page.
 */
#include "novels/parser/RuleParserSession.h"

#include "gleanor.h"
#include "novels/core/NovelError.h"
#include "novels/core/NovelLog.h"

#include <QStringDecoder>
#include <cstring>
#include <memory>

namespace yj::novels {

namespace {

// Plain forwarding to the linked library. Returned pointers must go back through freeStr or
// freeSlice of the same backend.
class Gleanor final : public RuleParserBackend {
public:
    char *startTransaction(const char *page) override { return StartTransaction(page); }
    char *parseRuleRaw(const char *t, const char *rule) override { return ParseRuleRaw(t, rule); }
    char **parseRuleStr(const char *t, const char *rule) override { return ParseRuleStr(t, rule); }
    char **parseRuleStrForParent(const char *b, const char *rule, int64_t i) override
    {
        return ParseRuleStrForParent(b, rule, i);
    }
    int64_t queryBatchResultSize(const char *b) override { return QueryBatchResultSize(b); }
    void endTransaction(const char *id) override { EndTransaction(id); }
    void freeStr(char *text) override { FreeStr(text); }
    void freeSlice(char **array) override { FreeSlice(array); }
};

// Not owned, so a replacement must outlive its use. A session binds its backend when it is
// constructed, and a later change affects only sessions opened afterwards.
RuleParserBackend *g_override = nullptr;

// A NUL-terminated UTF-8 copy of a text for the C interface (QByteArray
// always keeps a NUL after its data).
class NativeText {
public:
    explicit NativeText(const QString &text) : m_utf8(text.toUtf8()) {}
    // The pointer lives only as long as this object, so callers keep a named instance across the C
    // call.
    const char *get() const { return m_utf8.constData(); }

private:
    QByteArray m_utf8;
};

// The text must not be null; both callers check first. Stateless decoding makes a sequence cut off
// at the end an error instead of input held back for a next call.
std::optional<QString> strictUtf8(const char *text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so hasError() has a meaning only
    // after this line.
    QString out = decoder.decode(QByteArrayView(text, static_cast<qsizetype>(std::strlen(text))));
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

// Reads a returned id text and releases it with FreeStr.
QString takeIdText(RuleParserBackend &backend, char *text)
{
    if (!text)
        throw NovelError(QStringLiteral("解析器返回空"));
    // The id is copied before the library's text is released, and the release comes before the
    // check so that an undecodable id is freed too.
    std::optional<QString> id = strictUtf8(text);
    backend.freeStr(text);
    if (!id)
        throw NovelError(QStringLiteral("解析器返回的编号无法解码"));
    return *id;
}

} // namespace

RuleParserBackend &gleanorBackend()
{
    static Gleanor g;
    return g;
}

RuleParserBackend &ruleParserBackend() { return g_override ? *g_override : gleanorBackend(); }

void setRuleParserBackendForTests(RuleParserBackend *backend) { g_override = backend; }

QStringList readNativeStringArray(RuleParserBackend &backend, char **array)
{
    QStringList out;
    if (!array)
        return out;
    for (char **p = array; *p; ++p) {
        std::optional<QString> text = strictUtf8(*p);
        if (!text) {
            novelLog(QStringLiteral("parser cover string error:") + QStringLiteral("invalid UTF-8"));
            break;
        }
        out.append(*text);
    }
    // Reached after an invalid entry as well. The entries before it are kept, and the whole array
    // is released in one call.
    backend.freeSlice(array);
    return out;
}

RuleParserSession::RuleParserSession(const QString &page) : m_backend(ruleParserBackend())
{
    NativeText native(page);
    // A null or undecodable id throws out of the constructor, so a session that exists has an id.
    m_transaction = takeIdText(m_backend, m_backend.startTransaction(native.get()));
}

RuleParserSession::~RuleParserSession()
{
    // An exception leaving a destructor would terminate the program. Callers who want to see an
    // error call end() themselves.
    try {
        end();
    } catch (...) {
    }
}

QStringList RuleParserSession::parseStr(const std::optional<QString> &rule)
{
    if (!rule || rule->isEmpty())
        return {};
    NativeText t(m_transaction), r(*rule);
    return readNativeStringArray(m_backend, m_backend.parseRuleStr(t.get(), r.get()));
}

QString RuleParserSession::parseRaw(const QString &rule)
{
    NativeText t(m_transaction), r(rule);
    const QString batch = takeIdText(m_backend, m_backend.parseRuleRaw(t.get(), r.get()));
    // Remembered so that end() can give the batch back if the caller leaves early, for example
    // through an exception.
    if (!batch.isEmpty())
        m_openBatches.append(batch);
    return batch;
}

qint64 RuleParserSession::batchSize(const QString &batch)
{
    NativeText b(batch);
    return m_backend.queryBatchResultSize(b.get());
}

QStringList RuleParserSession::parseStrForParent(const QString &batch, const std::optional<QString> &rule, qint64 index)
{
    if (!rule || rule->isEmpty())
        return {};
    return parseStrForParent(batch.toUtf8(), rule->toUtf8(), index);
}

// The index selects the batch element the rule is applied to; parseTocEntries runs it from 0 up to
// batchSize().
QStringList RuleParserSession::parseStrForParent(const QByteArray &batchUtf8, const QByteArray &ruleUtf8, qint64 index)
{
    if (ruleUtf8.isEmpty())
        return {};
    return readNativeStringArray(m_backend, m_backend.parseRuleStrForParent(batchUtf8.constData(), ruleUtf8.constData(), index));
}

void RuleParserSession::endBatch(const QString &batch)
{
    m_openBatches.removeOne(batch);
    NativeText b(batch);
    m_backend.endTransaction(b.get());
}

void RuleParserSession::end()
{
    while (!m_openBatches.isEmpty())
        endBatch(m_openBatches.constFirst());
    // Makes a second call harmless, such as the destructor's after an explicit end(). The flag is
    // set before the library call so that the page is not ended twice even if that call throws.
    if (m_ended)
        return;
    m_ended = true;
    NativeText t(m_transaction);
    m_backend.endTransaction(t.get());
}

} // namespace yj::novels
