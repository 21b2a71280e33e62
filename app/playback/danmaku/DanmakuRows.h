#pragma once

#include <QString>
#include <nlohmann/json.hpp>

#include <vector>

namespace yj {

// One danmaku of the service that is due for showing.
struct DueDanmaku {
    QString text;
    QString colourName; // "" when the row names none
};

struct DueDanmakuRead {
    std::vector<DueDanmaku> due;
    QString error; // why the reading stopped early; "" when it read every row
};

// The rows of the service's "danmuku" list ([time ms, position, colour, size,
// text]) whose time lies in [positionMs, positionMs + windowMs], in order. A
// row that is not a list of at least five, a time that is neither a number
// nor a text of a decimal integer, or a due text that is not text ends the
// reading: the rows before it stand.
DueDanmakuRead readDueDanmaku(const nlohmann::ordered_json &rows, qint64 positionMs, qint64 windowMs);

} // namespace yj
