/*
 * Reads and writes a parse interface through one field table, so both directions cover the same
 * three columns.
 */
#include "sources/records/ParseInterface.h"

namespace yj {

ParseInterface ParseInterface::fromJson(const nlohmann::ordered_json &object)
{
    ParseInterface record;
    record_json::readTexts(record, object, Fields);
    return record;
}

nlohmann::ordered_json ParseInterface::toJson() const
{
    return record_json::writeTexts(*this, Fields);
}

} // namespace yj
