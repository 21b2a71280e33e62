#include "novels/importer/BookSourceImporter.h"

#include "novels/core/NovelError.h"
#include "novels/database/NovelDatabase.h"

namespace yj::novels {

namespace {

BookSourceImporter *g_importer = nullptr;

// Sources nest their rules a few levels deep; far more is no source.
constexpr int MaxImportDepth = 256;

QString addressOf(const Json &map)
{
    auto it = map.find("bookSourceUrl");
    if (it == map.end() || it->is_null())
        return QStringLiteral("null");
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// What a list element is, for the reason a list is refused.
QString kindOf(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::string: return QStringLiteral("文本");
    case Json::value_t::array: return QStringLiteral("列表");
    case Json::value_t::boolean: return QStringLiteral("布尔值");
    case Json::value_t::object: return QStringLiteral("对象");
    default: return QStringLiteral("数字");
    }
}

// Why an object is no source: a missing key by name, else the reader's error.
QString whyInvalid(const Json &map, const QString &error)
{
    for (const char *key : {"bookSourceName", "bookSourceUrl", "enabled"}) {
        auto it = map.find(key);
        if (it == map.end() || it->is_null())
            return QStringLiteral("缺少") + QLatin1String(key);
    }
    return error;
}

} // namespace

BookSourceImporter &BookSourceImporter::instance()
{
    if (!g_importer)
        g_importer = new BookSourceImporter;
    return *g_importer;
}

void BookSourceImporter::resetForTests()
{
    // Work of the old instance may still be under way (a fetch whose answer
    // comes after the test): it keeps running against the retired instance,
    // which stays until the process ends.
    static auto *retired = new QList<BookSourceImporter *>; // never freed: still reachable at exit
    if (g_importer)
        retired->append(g_importer);
    g_importer = nullptr;
}

QList<BookSourceBean> BookSourceImporter::parseBookSourceJson(QString text)
{
    m_log.clear();
    m_parseFailure.reset();
    write(QStringLiteral("---解析---\n"));
    text.remove(QStringLiteral(",{webView:“true”}'"));
    text.remove(QStringLiteral(",{\\\"webView\\\":true}"));

    Json value;
    try {
        // Everything after the parse walks the value recursively: a text
        // nested past any real source is refused here, not on the stack.
        value = Json::parse(text.toStdString(), [](int depth, Json::parse_event_t event, Json &) {
            if (depth >= MaxImportDepth
                && (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start))
                throw NovelError(QStringLiteral("嵌套超过%1层").arg(MaxImportDepth));
            return true;
        });
    } catch (const std::exception &e) {
        m_parseFailure = QStringLiteral("json解析异常:") + QString::fromUtf8(e.what());
        write(*m_parseFailure + QLatin1Char('\n'));
        return {};
    }

    QList<BookSourceBean> accepted;
    // A kept object that is no valid source (a required key missing, a value
    // of the wrong type) fails the whole parse like text that does not
    // decode: logged, nothing returned. `which` names it for the reason.
    auto accept = [&](Json &map, const QString &which) {
        try {
            BookSourceBean bean = BookSourceBean::fromMap(map);
            write(QStringLiteral("[兼容]->【") + bean.bookSourceName + QStringLiteral(" 】") + bean.bookSourceUrl);
            accepted.append(std::move(bean));
            return true;
        } catch (const std::exception &e) {
            m_parseFailure = which + QStringLiteral("无效: ") + whyInvalid(map, errorText(e));
            write(QStringLiteral("json解析异常:") + errorText(e) + QLatin1Char('\n'));
            accepted.clear();
            return false;
        }
    };
    auto refuse = [&](const QString &reason) -> NovelError {
        m_parseFailure = reason;
        return NovelError(reason);
    };
    if (text.startsWith(QLatin1Char('{'))) {
        if (checkSourceCompatibility(value)) {
            if (!accept(value, QStringLiteral("书源")))
                return {};
            write(QStringLiteral("\n---解析结束---\n"));
        } else {
            write(QStringLiteral("[x不兼容过滤]->") + addressOf(value) + QLatin1Char('\n'));
        }
        return accepted;
    }
    if (!value.is_array())
        throw refuse(QStringLiteral("书源格式错误:不是书源列表,而是") + kindOf(value));
    qsizetype position = 0;
    for (Json &element : value) {
        const QString which = QStringLiteral("第%1个书源").arg(++position);
        if (!element.is_object())
            throw refuse(QStringLiteral("书源格式错误:") + which + QStringLiteral("不是对象,而是") + kindOf(element));
        if (checkSourceCompatibility(element)) {
            if (!accept(element, which))
                return {};
        } else {
            write(QStringLiteral("[x不兼容过滤]->") + addressOf(element));
        }
        write(QStringLiteral("\n"));
    }
    write(QStringLiteral("---解析结束---\n"));
    return accepted;
}

int BookSourceImporter::saveBookSources(const QList<BookSourceBean> &sources)
{
    m_saveFailure.reset();
    QString failure;
    const int saved = NovelDatabase::instance().saveBookSources(
        sources, [this](const QString &line) { write(line); }, &failure);
    if (!failure.isEmpty())
        m_saveFailure = failure;
    return saved;
}

} // namespace yj::novels
