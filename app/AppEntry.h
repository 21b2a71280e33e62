#pragma once

class QQmlApplicationEngine;

namespace yj {

// The application library's entry: prepares the device, registers the
// process-wide controllers and loads the routed application root into the
// engine. The host calls it once per engine run, after it registered its
// plug-ins. Returns false when the root could not be loaded.
bool runApp(QQmlApplicationEngine &engine);

} // namespace yj
