#pragma once

#include <QtGlobal>

namespace yj::novels {

// The orientations the reader allows from the display setting direction:
// 0 all four, 1 portrait, 2 landscape; any other value changes nothing.
void applyReaderOrientation(qint64 direction);
// All four again (the reader closing).
void allowAllOrientations();

} // namespace yj::novels
