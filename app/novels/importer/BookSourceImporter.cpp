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
        write(QStringLiteral("json解析异常:") + QString::fromUtf8(e.what()) + QLatin1Char('\n'));
        return {};
    }

    QList<BookSourceBean> accepted;
    // A kept object that is no valid source (a required key missing, a value
    // of the wrong type) fails the whole parse like text that does not
    // decode: logged, nothing returned.
    auto accept = [&](Json &map) {
        try {
            BookSourceBean bean = BookSourceBean::fromMap(map);
            write(QStringLiteral("[兼容]->【") + bean.bookSourceName + QStringLiteral(" 】") + bean.bookSourceUrl);
            accepted.append(std::move(bean));
            return true;
        } catch (const std::exception &e) {
            write(QStringLiteral("json解析异常:") + errorText(e) + QLatin1Char('\n'));
            accepted.clear();
            return false;
        }
    };
    if (text.startsWith(QLatin1Char('{'))) {
        if (checkSourceCompatibility(value)) {
            if (!accept(value))
                return {};
            write(QStringLiteral("\n---解析结束---\n"));
        } else {
            write(QStringLiteral("[x不兼容过滤]->") + addressOf(value) + QLatin1Char('\n'));
        }
        return accepted;
    }
    if (!value.is_array())
        throw NovelError(QStringLiteral("书源格式错误:不是书源列表"));
    for (Json &element : value) {
        if (!element.is_object())
            throw NovelError(QStringLiteral("书源格式错误:列表元素不是对象"));
        if (checkSourceCompatibility(element)) {
            if (!accept(element))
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
    return NovelDatabase::instance().saveBookSources(sources, [this](const QString &line) { write(line); });
}

} // namespace yj::novels
