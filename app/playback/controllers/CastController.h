#pragma once

#include "platform/Controller.h"
#include "playback/cast/SsdpSearcher.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QTimer;

namespace yj {

class PlaySessionController;

// Casting the episode to a television: the device search behind the cast
// sheet (a list of renderers, one row per name, "Wireless" ones left out),
// the SOAP hand-over of an address to the chosen renderer (startCasting) and
// the buttons of the cast overlay. Its start (the cast sheet opening, or the
// first cast of a viewing) pauses the local player; its close stops the
// search.
class CastController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QVariantList devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)

public:
    static constexpr int StopSearchingMs = 20000;

    explicit CastController(QObject *parent = nullptr);
    ~CastController() override;

    QCoro::Task<void> start() override;
    void close() override;

    // Rows {"ip", "name", "info"} of the renderers found.
    QVariantList devices() const { return m_devices; }
    bool searching() const { return m_searching; }
    SsdpSearcher &searcher() { return *m_searcher; }

    Q_INVOKABLE void startDeviceSearch();
    Q_INVOKABLE void stopDeviceSearch();
    // One entry of the manager's map.
    void onDevicesChanged(const QString &urlBase, const MediaRendererClient &client);

    // Casts the address (the current episode's when empty) to the chosen
    // device. An address that a parse interface resolved (`resolved`), or a
    // direct media address, is sent with SetAVTransportURI and Play; the
    // current episode's own page address goes through resolution once more
    // and comes back resolved.
    void startCasting(const QString &address = {}, bool resolved = false);

    // The sheet: a device row tapped (sets the device, casts the current
    // episode) and the highlighted current device tapped.
    Q_INVOKABLE void chooseDevice(int row);
    Q_INVOKABLE void castToCurrentDevice();

    // The overlay's four buttons.
    Q_INVOKABLE void previousEpisode();
    Q_INVOKABLE void nextEpisode();
    Q_INVOKABLE void exitCasting();
    Q_INVOKABLE void switchDevice();

    // "投TV": opens the sheet while casting or once playback started,
    // otherwise says why not.
    static void openCastDeviceSheet();
    static void previousEpisode(PlaySessionController *session);

    static constexpr auto SheetPage = "qrc:/Yunjian/Playback/cast/CastDeviceSheet.qml";
    static constexpr auto HelpPage = "qrc:/Yunjian/Playback/cast/CastHelpDialog.qml";

signals:
    void devicesChanged();
    void searchingChanged();

private:
    void setSearching(bool on);
    void cancelStopTimer();
    void onManagerChanged();

    QVariantList m_devices;
    bool m_searching = true;
    QTimer *m_stopTimer = nullptr;
    QVariantList m_rows;
    SsdpSearcher *m_searcher = nullptr;
    QPointer<DlnaManager> m_listened;
};

} // namespace yj
