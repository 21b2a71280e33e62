/*
 * Turns a JSON tree into nested QVariant values by recursion: scalars convert directly, containers
 * convert each child through the same function.
 */
#include "frame/core/JsonVariant.h"

#include <QVariantList>
#include <QVariantMap>

namespace yj {

QVariant toVariant(const nlohmann::ordered_json &value)
{
    using Json = nlohmann::ordered_json;
    switch (value.type()) {
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(value.get<std::int64_t>());
    // The library's parser stores 5 as unsigned and -5 as signed; the separate case keeps values
    // above the qint64 range intact.
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<quint64>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json &e : value)
            list << toVariant(e);
        return list;
    }
    case Json::value_t::object: {
        // QVariantMap sorts by key, so the document's member order ends here.
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    default:
        return {};
    }
}

} // namespace yj
