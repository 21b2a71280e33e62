#pragma once

// The player page and its screen, as the page tests load them.

#include <QUrl>

namespace yj::test {

inline const QUrl PlayerPageUrl{QStringLiteral("qrc:/Yunjian/Playback/PlayerPage.qml")};
inline const QUrl PlayerScreenUrl{QStringLiteral("qrc:/Yunjian/Playback/screen/PlayerScreen.qml")};

} // namespace yj::test
