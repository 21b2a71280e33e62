#pragma once

// The demo's settings file (scripts/demo/settings.ini, as scripts/run.sh
// hands it to the application), pointed at a demo site of this run: its
// address, the demo television's discovery port, and a web player on any
// free port. Written into the temporary folders and loaded into the frame's
// settings; the advertising configuration stays on the demo site too.

#include <QString>

namespace yj::test {

class TempAppFolders;

// "" on success, else what went wrong.
QString loadDemoSettings(const TempAppFolders &folders, const QString &siteBase, int ssdpPort);

} // namespace yj::test
