// The main of the application benchmarks: they run inside a Qt application
// (offscreen, no window) so coroutines, timers and sockets have their loop.

#include "platform/controllers/ControllerRegistry.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Controllers a benchmark registered close before the application goes.
    yj::ControllerRegistry::instance().closeAll();
    return 0;
}
