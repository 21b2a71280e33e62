/*
 * Maps a web source to and from JSON through the shared Fields table; toJson extends what toRow
 * writes, so both share the column order.
 */
#include "sources/records/WebSource.h"

namespace yj {

WebSource WebSource::fromJson(const nlohmann::ordered_json &object)
{
    WebSource s;
    record_json::readTexts(s, object, Fields);
    record_json::readDocumentKeys(s, object, Fields);
    return s;
}

nlohmann::ordered_json WebSource::toRow() const
{
    return record_json::writeTexts(*this, Fields);
}

nlohmann::ordered_json WebSource::toJson() const
{
    return record_json::withDocumentKeys(toRow(), *this);
}

QString WebSource::expandRule(const QString &rule)
{
    QString r = rule;
    // Matches are taken left to right without overlap: a&&&b becomes a"b.
    r.replace(QLatin1String("&&&"), QLatin1String("\""));
    return r;
}

} // namespace yj
