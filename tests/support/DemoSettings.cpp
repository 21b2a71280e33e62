/*
 * Turns the demo's settings into ones for this run by plain text replacement, saves them in the
 * temporary folders, loads them and then sets one more value directly.
 */
#include "DemoSettings.h"

#include "TempAppFolders.h"
#include "frame/core/FrameSettings.h"

#include <QFile>

namespace yj::test {

QString loadDemoSettings(const TempAppFolders &folders, const QString &siteBase, int ssdpPort)
{
    QFile ini(QStringLiteral(YJ_DEMO_DIR "/settings.ini"));
    if (!ini.open(QIODevice::ReadOnly))
        return QStringLiteral("the demo's settings.ini is missing");
    QString settings = QString::fromUtf8(ini.readAll());
    // Each pattern has to equal the text in the demo's file: replace() changes nothing and reports
    // nothing when it finds no match.
    settings.replace(QStringLiteral("http://127.0.0.1:18765"), siteBase);
    settings.replace(QStringLiteral("ssdpPort=18767"), QStringLiteral("ssdpPort=%1").arg(ssdpPort));
    settings.replace(QStringLiteral("lanPort=8081"), QStringLiteral("lanPort=0"));
    const QString iniPath = folders.filePath(QStringLiteral("demo-settings.ini"));
    QFile out(iniPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(settings.toUtf8()) < 0)
        return QStringLiteral("cannot write the settings file");
    // Closed first, so that buffered text is written out before loadFile() opens the path.
    out.close();
    auto &frameSettings = FrameSettings::instance();
    if (!frameSettings.loadFile(iniPath))
        return QStringLiteral("the settings file was not read");
    frameSettings.setValue(settings_keys::AdConfigUrl, siteBase + QStringLiteral("/ads/config.json"));
    return {};
}

} // namespace yj::test
