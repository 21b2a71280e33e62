#include "AppEntry.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Yunjian_PlatformPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_FramePlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_CataloguePlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_PlaybackPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_NovelsPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_DownloadsPlugin)
Q_IMPORT_QML_PLUGIN(Yunjian_AccountPlugin)

namespace yj {

bool runApp(QQmlApplicationEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.load(QUrl(QStringLiteral("qrc:/Yunjian/Frame/AppRoot.qml")));
    return !engine.rootObjects().isEmpty();
}

} // namespace yj
