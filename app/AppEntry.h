#pragma once

#include <QCoroTask>

class QQmlApplicationEngine;

namespace yj {

// The application library's entry: prepares the device, registers the
// process-wide controllers and loads the routed application root into the
// engine. The host calls it once per engine run, after it registered its
// plug-ins. Returns false when the root could not be loaded.
bool runApp(QQmlApplicationEngine &engine);

// The steps before the root, in order: toolkit binding (style, clipboard
// channel), system UI mode, portrait lock unless wide, keep the screen on (not
// awaited), theme mode from the store key "theme_mode", DownloadController.
QCoro::Task<void> prepareApp();

// Loads the root into the engine and hands its window to the screen metrics.
bool loadAppRoot(QQmlApplicationEngine &engine);

} // namespace yj
