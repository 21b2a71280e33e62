/*
 * Converts a download task between its struct form, an ordered JSON map and a QML map, and reads
 * and writes its creation time as text. DownloadDatabase binds the output of toMap as a row and
 * hands stored rows to fromMap, which checks types before it converts and gives up on the whole
 * row at the first value it cannot accept. toVariantMap builds on toMap, so a key added there
 * reaches QML too.
 */
#include "downloads/tasks/DownloadTask.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace yj {

namespace {

using json = nlohmann::ordered_json;

// get<std::string> throws on another type, so callers check is_string first.
QString jsonText(const json &v) { return QString::fromStdString(v.get<std::string>()); }

json optionalText(const std::optional<QString> &v)
{
    return v ? json(v->toStdString()) : json(nullptr);
}

// Null falls to the default and becomes an invalid QVariant, which is how an absent errorMsg or
// localFilePath comes out of toVariantMap.
QVariant toVariant(const json &v)
{
    switch (v.type()) {
    case json::value_t::string:
        return QString::fromStdString(v.get<std::string>());
    case json::value_t::number_integer:
        return static_cast<qlonglong>(v.get<std::int64_t>());
    case json::value_t::number_unsigned:
        return static_cast<qulonglong>(v.get<std::uint64_t>());
    case json::value_t::number_float:
        return v.get<double>();
    case json::value_t::boolean:
        return v.get<bool>();
    default:
        return {};
    }
}

} // namespace

DownloadTask::DownloadTask(QString id_, QString name_, QString episode_, QString url_, QString localPath_,
                           QString coverUrl_)
    : id(std::move(id_)), name(std::move(name_)), episode(std::move(episode_)), url(std::move(url_)),
      localPath(std::move(localPath_)), coverUrl(std::move(coverUrl_))
{
}

QString downloadTaskId(const QString &videoName, const QString &episodeName)
{
    return videoName + QLatin1Char('_') + episodeName;
}

QString DownloadTask::formatCreateTime(const QDateTime &time)
{
    QString text = time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (time.timeSpec() == Qt::UTC)
        text += QLatin1Char('Z');
    return text;
}

std::optional<QDateTime> DownloadTask::parseCreateTime(const QString &text)
{
    // Groups 1 to 6 hold date and time, 7 the optional fraction and 8 the optional "Z" that
    // decides between UTC and local time.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?(Z)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    QString fraction = m.captured(7);
    // Padding and then cutting to three digits gives milliseconds: "5" becomes "500", "12" becomes
    // "120", and "123456" is cut to "123" without rounding.
    const int ms = fraction.isEmpty() ? 0 : (fraction + QStringLiteral("00")).left(3).toInt();
    const QTime clock(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern checks only digit counts, so month 13 or hour 25 gets this far and is turned
    // away here.
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    const QDateTime time(date, clock, m.captured(8).isEmpty() ? Qt::LocalTime : Qt::UTC);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

json DownloadTask::toMap() const
{
    // ordered_json keeps insertion order and the database binds by position, so these lines must
    // stay in the order of DownloadTask::Keys.
    json m = json::object();
    m["id"] = id.toStdString();
    m["name"] = name.toStdString();
    m["episode"] = episode.toStdString();
    m["url"] = url.toStdString();
    m["localPath"] = localPath.toStdString();
    m["coverUrl"] = coverUrl.toStdString();
    m["progress"] = progress;
    m["status"] = static_cast<int>(status);
    m["totalSize"] = totalSize;
    m["downloadedSize"] = downloadedSize;
    m["speed"] = speed;
    m["errorMsg"] = optionalText(errorMsg);
    m["createTime"] = formatCreateTime(createTime).toStdString();
    m["localFilePath"] = optionalText(localFilePath);
    m["isM3U8"] = isM3U8;
    return m;
}

std::optional<DownloadTask> DownloadTask::fromMap(const json &map)
{
    if (!map.is_object())
        return std::nullopt;
    // A missing key reads as a shared null, so it is treated like a stored null: fatal for the
    // required texts and the status, but 0 or no value for the other fields.
    auto field = [&map](const char *key) -> const json & {
        static const json missing;
        const auto it = map.find(key);
        return it == map.end() ? missing : *it;
    };
    for (const char *key : {"id", "name", "episode", "url", "localPath", "coverUrl", "createTime"}) {
        if (!field(key).is_string())
            return std::nullopt;
    }
    const auto created = parseCreateTime(jsonText(field("createTime")));
    if (!created)
        return std::nullopt;
    const json &status = field("status");
    if (!status.is_number_integer())
        return std::nullopt;
    const auto st = downloadStatusFromIndex(status.get<std::int64_t>());
    if (!st)
        return std::nullopt;

    // Takes integers as well, so a progress of 1 reads as 1.0.
    auto number = [&](const char *key, double &out) {
        const json &v = field(key);
        if (v.is_null()) {
            out = 0;
            return true;
        }
        if (!v.is_number())
            return false;
        out = v.get<double>();
        return true;
    };
    // A float is refused even when whole, such as 5.0, and so is a boolean.
    auto integer = [&](const char *key, qint64 &out) {
        const json &v = field(key);
        if (v.is_null()) {
            out = 0;
            return true;
        }
        if (!v.is_number_integer())
            return false;
        out = v.get<std::int64_t>();
        return true;
    };
    auto text = [&](const char *key, std::optional<QString> &out) {
        const json &v = field(key);
        if (v.is_null()) {
            out.reset();
            return true;
        }
        if (!v.is_string())
            return false;
        out = jsonText(v);
        return true;
    };

    DownloadTask task(jsonText(field("id")), jsonText(field("name")), jsonText(field("episode")),
                      jsonText(field("url")), jsonText(field("localPath")), jsonText(field("coverUrl")));
    task.status = *st;
    task.createTime = *created;
    qint64 m3u8 = 0;
    // The chain stops at the first value of a wrong type, and the half-filled task is then
    // dropped.
    if (!number("progress", task.progress) || !number("speed", task.speed) || !integer("totalSize", task.totalSize)
        || !integer("downloadedSize", task.downloadedSize) || !integer("isM3U8", m3u8)
        || !text("errorMsg", task.errorMsg) || !text("localFilePath", task.localFilePath))
        return std::nullopt;
    task.isM3U8 = static_cast<int>(m3u8);
    return task;
}

// QVariantMap sorts by key, so the order of toMap is lost here. status stays a number and
// statusText is added beside it.
QVariantMap DownloadTask::toVariantMap() const
{
    QVariantMap m;
    const json map = toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        m.insert(QString::fromStdString(it.key()), toVariant(it.value()));
    m.insert(QStringLiteral("statusText"), downloadStatusText(status));
    return m;
}

QString DownloadTask::toString() const
{
    return QStringLiteral("DownloadTask(id: %1, name: %2, episode: %3, status: %4, progress: %5, speed: %6)")
        .arg(id, name, episode, downloadStatusText(status), QString::number(progress), QString::number(speed));
}

} // namespace yj
