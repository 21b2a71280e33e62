#pragma once

#include "sources/records/RecordJson.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <array>
#include <optional>

namespace yj {

// A web source: a row of `zhanyuan`, or an element of a subscription
// document's `zhanyuan` list. In every rule "&&&" stands for a double quote.
struct WebSource {
    QString name;         // display name; identifies a local web source
    QString searchUrl;    // the site's base address for relative links
    QString searchUA;     // User-Agent of search requests
    QString playUA;       // User-Agent of detail-page requests
    QString websearchurl; // search address (".xml": XML search, other text: HTML, empty: suggestions)
    QString searchname;   // rule: a hit's title
    QString searchid;     // rule: a hit's detail link
    QString searchpic;    // rule: a hit's cover address
    QString searchstarr;  // rule: a hit's remark
    QString detaillist;   // rule: the detail page's blocks, one per playback line
    QString detailxl;     // rule: each playback line's name
    QString detailjs;     // rule: the episode names within a block
    QString detailjsurl;  // rule: the episode links within a block
    std::optional<qint64> paixu; // documents only, as for ApiSource
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();

    // The columns of `zhanyuan`, in order.
    static constexpr record_json::TextFields<WebSource, 13> Fields = {{
        {"name", &WebSource::name},
        {"searchUrl", &WebSource::searchUrl},
        {"searchUA", &WebSource::searchUA},
        {"playUA", &WebSource::playUA},
        {"websearchurl", &WebSource::websearchurl},
        {"searchname", &WebSource::searchname},
        {"searchid", &WebSource::searchid},
        {"searchpic", &WebSource::searchpic},
        {"searchstarr", &WebSource::searchstarr},
        {"detaillist", &WebSource::detaillist},
        {"detailxl", &WebSource::detailxl},
        {"detailjs", &WebSource::detailjs},
        {"detailjsurl", &WebSource::detailjsurl},
    }};
    static constexpr auto Columns = record_json::keysOf(Fields);

    static WebSource fromJson(const nlohmann::ordered_json &object);
    nlohmann::ordered_json toJson() const;
    nlohmann::ordered_json toRow() const;

    // A rule with every "&&&" turned back into a double quote.
    static QString expandRule(const QString &rule);

    bool operator==(const WebSource &) const = default;
};

} // namespace yj
