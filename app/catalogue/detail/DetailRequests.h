#pragma once

#include "catalogue/detail/DetailSplitter.h"
#include "catalogue/detail/PlaybackLine.h"

#include <QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace yj {

struct ReplyData;

// Seconds allowed for a detail request (connect and receive each).
inline constexpr int DetailRequestSeconds = 5;

// Whether a detail address may be requested at all: http or https with a host.
bool isRequestableDetailAddress(const QString &url);

// The JSON object of a detail answer in the form its kind reads: already
// decoded (the server declared JSON) for videoPlaylist, a text holding the
// JSON for the other kinds. nullopt for the other form and anything else.
std::optional<nlohmann::ordered_json> detailAnswerObject(DetailKind kind, const ReplyData &reply);

// The detail parsers of the API kinds: GET the address with the user agent
// (5 s) and read the answer. Each gives an empty list on any failure; request
// failures are reported by the request helper.
QCoro::Task<PlaybackLines> parseAppApiDetail(QString detailUrl, QString userAgent);
QCoro::Task<PlaybackLines> parseV1VodDetail(QString detailUrl, QString userAgent);
QCoro::Task<PlaybackLines> parseVideoPlaylistDetail(QString detailUrl, QString userAgent);
QCoro::Task<PlaybackLines> parseProvideVodDetail(QString detailUrl, QString userAgent);

// The parser of a kind (None gives no line without a request).
QCoro::Task<PlaybackLines> loadApiDetail(DetailKind kind, QString detailUrl, QString userAgent);

} // namespace yj
