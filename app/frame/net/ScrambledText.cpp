#include "frame/net/ScrambledText.h"

#include "frame/core/FrameSettings.h"

namespace yj {

QString unscrambleStoredText(const QString &text, const QString &fillers)
{
    QString clean = text;
    for (const QChar filler : fillers)
        clean.remove(filler);
    return clean;
}

QString unscrambleStoredText(const QString &text)
{
    return unscrambleStoredText(text, FrameSettings::instance().scrambleFillers());
}

} // namespace yj
