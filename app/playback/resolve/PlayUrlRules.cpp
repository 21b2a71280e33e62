/*
 * Decides by address text alone how an episode gets its play URL; nothing here sends a request. An
 * address that isDirectMediaAddress() rejects can be turned into a signed request by
 * parseRequestUrl(). The answer to such a request goes through playableUrlFromParseAnswer(), which
 * applies isPlayableNetworkAddress() to the URL it finds.
 */
#include "playback/resolve/PlayUrlRules.h"

#include <QCryptographicHash>
#include <QUrl>

namespace yj {

bool isDirectMediaAddress(const QString &address)
{
    // The match is case-sensitive and may lie anywhere, even in the query.
    for (const char *marker : {".m3u8", ".mp4", ".flv", ".php?"}) {
        if (address.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString parseRequestUrl(const QString &interfaceAddress, const QString &episodeAddress, const QString &signingValue)
{
    // The digest covers the episode address and the signing value, not the interface address.
    return interfaceAddress + episodeAddress + QStringLiteral("&token=") + md5Hex(episodeAddress + signingValue);
}

bool isPlayableNetworkAddress(const QString &address)
{
    // Read as players and sites do: a space, "|", "{", "^" or a lone "%" in
    // the path or query is no reason to refuse. Control characters are: they
    // would end the request line.
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

std::optional<QString> playableUrlFromParseAnswer(const ReplyData &answer)
{
    nlohmann::ordered_json value;
    if (answer.isJson) {
        value = answer.json;
    } else {
        // With exceptions off, bad JSON yields a discarded value; the plain text put in its place
        // is no object and ends in nullopt below.
        value = nlohmann::ordered_json::parse(answer.text.toStdString(), nullptr, false);
        if (value.is_discarded())
            value = answer.text.toStdString();
    }
    if (!value.is_object())
        return std::nullopt;
    const auto it = value.find("url");
    if (it == value.end() || !it->is_string())
        return std::nullopt;
    const QString url = QString::fromStdString(it->get<std::string>());
    if (!url.contains(QLatin1String("http")) || !isPlayableNetworkAddress(url))
        return std::nullopt;
    return url;
}

QString parseAnswerText(const ReplyData &answer)
{
    // Invalid UTF-8 is replaced, since dump() would otherwise throw.
    return answer.isJson ? QString::fromStdString(answer.json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) : answer.text;
}

} // namespace yj
