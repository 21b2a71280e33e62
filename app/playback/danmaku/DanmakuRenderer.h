#pragma once

// Renders one comment into an image, once, when it arrives: the overlay then
// only moves the image. Server comments are a pill (radius 30, padding 10/5)
// around 16-point semi-bold text with a soft black shadow; seeds and sent
// comments are plain text. Text is always drawn as plain text.

#include "playback/danmaku/DanmakuTimeline.h"

#include <QColor>
#include <QImage>

namespace yj {

// Black at 10 % behind light text (luminance above 0.5), else white at 10 %.
QColor danmakuPillBackground(const QColor &textColour);

// The longest text a comment is drawn with: a few phone screens at 16
// points, and an image narrower than the largest texture at a DPR of 3. A
// longer text (a row of the service, a sent comment) is cut to this many
// characters plus "…".
inline constexpr int MaxDrawnDanmakuChars = 200;
// The view as drawn: its text cut to MaxDrawnDanmakuChars; `cut` tells
// whether it was.
DanmakuView drawnDanmakuView(const DanmakuView &view, bool *cut = nullptr);

// The logical size renderDanmakuImage gives the comment (no drawing).
QSizeF danmakuImageSize(const DanmakuView &view);

// The comment at the given device pixel ratio (premultiplied ARGB; its
// devicePixelRatio set, so width()/dpr is the logical width).
QImage renderDanmakuImage(const DanmakuView &view, qreal devicePixelRatio = 1.0);

} // namespace yj
