#pragma once

#include <QString>

namespace yj {

// Removes every occurrence of each filler character from a stored scrambled
// text and returns the rest.
QString unscrambleStoredText(const QString &text, const QString &fillers);

// The same with the filler set of the settings (FrameSettings::scrambleFillers,
// seven characters).
QString unscrambleStoredText(const QString &text);

} // namespace yj
