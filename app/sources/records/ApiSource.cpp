/*
 * Converts an API source from and to JSON: toRow writes the table columns alone, and toJson
 * appends the document-only keys to that row.
 */
#include "sources/records/ApiSource.h"

namespace yj {

ApiSource ApiSource::fromJson(const nlohmann::ordered_json &object)
{
    ApiSource s;
    record_json::readTexts(s, object, Fields);
    record_json::readDocumentKeys(s, object, Fields);
    return s;
}

nlohmann::ordered_json ApiSource::toRow() const
{
    return record_json::writeTexts(*this, Fields);
}

nlohmann::ordered_json ApiSource::toJson() const
{
    return record_json::withDocumentKeys(toRow(), *this);
}

} // namespace yj
