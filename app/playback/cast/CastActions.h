#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The two casting actions of the video info header, for QML: "投TV" and "投PC".
//
// In QML: the singleton `CastActions`.
class CastActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString pcPlayerSite READ pcPlayerSite CONSTANT)

public:
    static CastActions &instance();
    static CastActions *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void openCastDeviceSheet();
    Q_INVOKABLE void openCastToPcDialog();
    Q_INVOKABLE void openCastHelp();
    QString pcPlayerSite() const;

    static constexpr auto PcDialogPage = "qrc:/Yunjian/Playback/cast/CastToPcDialog.qml";

private:
    CastActions() = default;
};

} // namespace yj
