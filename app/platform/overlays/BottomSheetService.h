#pragma once

#include <QObject>
#include <QList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace yj {

// Bottom sheets as routes on the navigator's stack; the root's sheet host
// shows the page of the top sheet route above the page under it.
//
// In QML: the singleton `BottomSheets`.
class BottomSheetService : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BottomSheets)
    QML_SINGLETON

public:
    static BottomSheetService &instance();
    static BottomSheetService *create(QQmlEngine *, QJSEngine *);

    // Returns the sheet's route id.
    Q_INVOKABLE int open(const QUrl &page, const QVariantMap &arguments = {});
    Q_INVOKABLE bool close(int id);

    QList<QUrl> history() const { return m_history; }
    void clearHistory() { m_history.clear(); }

private:
    BottomSheetService() = default;
    QList<QUrl> m_history;
};

} // namespace yj
