#pragma once

// The address rules of play-URL resolution: which episode addresses play
// directly, how a parse request is built and signed, and which address of a
// parse answer may reach the player.

#include "frame/net/HttpTypes.h"

#include <QString>
#include <optional>

namespace yj {

// A media address played without a parse interface: it contains ".m3u8",
// ".mp4", ".flv" or ".php?".
bool isDirectMediaAddress(const QString &address);

// MD5 of the UTF-8 bytes as 32 lowercase hexadecimal digits.
QString md5Hex(const QString &text);

// interface + episode address (appended as it is, unescaped) + "&token=" +
// md5Hex(episode address + signing value).
QString parseRequestUrl(const QString &interfaceAddress, const QString &episodeAddress,
                        const QString &signingValue);

// An absolute http or https address with a host; nothing else is handed to
// the player from the network side.
bool isPlayableNetworkAddress(const QString &address);

// The playable address of a parse answer: a decoded JSON answer as it is, a
// text answer decoded as JSON (the text itself when that fails); its `url`
// member must be a text and a playable network address. nullopt otherwise.
std::optional<QString> playableUrlFromParseAnswer(const ReplyData &answer);

// The answer as the log shows it.
QString parseAnswerText(const ReplyData &answer);

} // namespace yj
