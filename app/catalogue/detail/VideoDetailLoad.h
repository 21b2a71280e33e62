#pragma once

#include "catalogue/detail/DetailSplitter.h"
#include "catalogue/detail/PlaybackLine.h"
#include "catalogue/records/WatchRecord.h"

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <array>
#include <optional>

namespace yj {

// What the watch page reads of its "/kan" argument map.
struct DetailArguments {
    // Texts only; a value of another type is absent here and listed in
    // `invalidKeys`.
    std::optional<QString> laiyuan;
    std::optional<QString> imgurl;
    std::optional<QString> name;
    std::optional<QString> detailurl;
    QVariant detailua; // as given (any value)

    // searchUrl, detaillist, detailxl, detailjs, detailjsurl, copied in this
    // order up to the first one that is missing or not a text.
    std::array<QString, 5> webFields;
    int webFieldsCopied = 0;

    QStringList invalidKeys;

    static DetailArguments fromMap(const QVariantMap &map);

    // laiyuan, imgurl, name and detailurl are texts.
    bool hasRequiredTexts() const { return laiyuan && imgurl && name && detailurl; }
    bool userAgentIsText() const { return detailua.typeId() == QMetaType::QString; }
    QString userAgent() const { return detailua.toString(); }
    // All five web rules came as texts and the user agent is a text.
    bool isWebSource() const { return webFieldsCopied == 5 && userAgentIsText(); }
};

// How the detail is loaded for these arguments.
enum class DetailRoute { Web, Api, None };
DetailRoute detailRouteFor(const DetailArguments &args, DetailKind *apiKind = nullptr);

// Fetches and parses the lines for the arguments (web rules or API kind).
// Empty when nothing could be loaded, also when a required argument is not a
// text or a request would need a user agent that is not a text.
QCoro::Task<PlaybackLines> loadDetailLines(DetailArguments args);

// Where playback resumes, from the stored history row of the video (if any),
// clamped to the loaded lines: a line index that is no position of `lines`
// gives line 0; an episode index that is no position of that line gives
// episode 0.
struct ResumePoint {
    int lineIndex = 0;
    int episodeIndex = 0;
    qint64 positionMs = 0;
    QList<EpisodeLink> episodes; // of the chosen line
    // False when the chosen line has no episode: nothing can be played.
    bool playable = false;
    // The stored `time`, `xianlu` or `jishu` is not a whole number: the
    // resume ends before it changes anything, and nothing plays.
    bool unreadable = false;
    QString episodeName;
    QString episodeUrl;
};
ResumePoint resumePointFor(const std::optional<WatchRecord> &stored, const PlaybackLines &lines);

} // namespace yj
