// Danmaku rows of the service: the answer's "danmuku" list read for the
// rows due at a position, as the player feeds its overlay.
#include "FuzzSupport.h"
#include "FuzzReply.h"

#include "playback/danmaku/DanmakuRows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace yj;
    const fuzz::Input in(data, size, 1);
    const ReplyData reply = fuzz::replyOf(in.bytes(0), in.selector & 0x80);
    nlohmann::ordered_json answer = reply.isJson
        ? reply.json
        : nlohmann::ordered_json::parse(reply.text.toStdString(), nullptr, false);
    if (!answer.is_object())
        return 0;
    const auto rows = answer.find("danmuku");
    if (rows == answer.end() || !rows->is_array())
        return 0;
    // The player feeds the rows due in the next half second at each tick.
    (void)readDueDanmaku(*rows, qint64(in.selector & 0x7f) * 1000, 500);
    (void)readDueDanmaku(*rows, 0, 500);
    return 0;
}
