#include "frame/routes/SourcesGuard.h"

#include "frame/database/SourcesFlag.h"

namespace yj {

std::optional<QString> SourcesGuard::redirect(const QString &) const
{
    if (hasSourcesFlag())
        return std::nullopt;
    return QString::fromLatin1(WelcomeRoute);
}

} // namespace yj
