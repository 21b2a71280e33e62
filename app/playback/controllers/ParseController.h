#pragma once

#include "platform/Controller.h"
#include "playback/resolve/ParseEntry.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace yj {

class PlaySessionController;

// Turns an episode page into a media address through the parse interfaces of
// the current line, and moves on when one fails: the next interface, then
// the next line, then the failure view (allLinesFailed).
//
// An interface whose address contains "web=" is a page sniffer: nothing loads
// the page here; the status shows and a 7 s watchdog moves on unless playback
// started. Every step belongs to one play start (PlayerGlobals'
// playGeneration): an answer or a watchdog of an older start is dropped.
class ParseController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("registered through Controllers")
    Q_PROPERTY(QString episodeAddress READ episodeAddress NOTIFY stateChanged)
    Q_PROPERTY(int interfaceIndex READ interfaceIndex NOTIFY stateChanged)
    Q_PROPERTY(QString lineCode READ lineCode NOTIFY stateChanged)
    Q_PROPERTY(QVariantList parseEntries READ parseEntriesVariant NOTIFY stateChanged)
    Q_PROPERTY(QVariantList pickerRows READ pickerRows NOTIFY stateChanged)

public:
    static constexpr int ParseTimeoutSeconds = 5;
    static constexpr int SniffWatchdogMs = 7000;
    static constexpr int PickerScrollDelayMs = 400;
    static constexpr int PickerScrollAnimationMs = 250;

    explicit ParseController(QObject *parent = nullptr);

    QCoro::Task<void> start() override;
    void close() override;

    QString episodeAddress() const { return m_episodeAddress; }
    int interfaceIndex() const { return m_interfaceIndex; }
    void setInterfaceIndex(int index);
    QString lineCode() const { return m_lineCode; }
    const QList<ParseEntry> &parseEntries() const { return m_entries; }
    QVariantList parseEntriesVariant() const;
    void clearParseEntries();
    bool sniffTimerActive() const { return m_sniffTimer && m_sniffTimer->isActive(); }

    // Loads the entries of the line `code` and resolves `address` with the
    // entry at the interface index (an explicit index, when given, is used;
    // otherwise line 0 keeps the last one used and other lines start at 0).
    QCoro::Task<void> loadParseEntries(PlaySessionController *session, std::optional<int> index, QString code,
                                       QString address);
    // Tries the entry at interfaceIndex: a parse request, or a sniff.
    QCoro::Task<void> resolveWithParseEntry();
    void autoSwitchParseInterface();
    void autoSwitchLine();
    void startSniffing(const QString &sniffAddress, const QString &statusText);
    void sniffWatchdog();
    // Shows the picker of this line's interfaces (parseListVisible) and
    // scrolls it to the interface in use; "当前线路无解析" without entries.
    Q_INVOKABLE void showParsePicker();

    // The parse picker (ParsePicker.cpp): one row per entry {index, badge,
    // title, subtitle, selected}; a row's tap replays the current episode
    // through that interface from the position of this moment; the close
    // button hides the picker.
    QVariantList pickerRows() const;
    Q_INVOKABLE void pickParseInterface(int index);
    Q_INVOKABLE void closeParsePicker();

signals:
    void stateChanged();
    // The parse picker list scrolls to the entry, animated over that time.
    void parseListScrollRequested(int index, int animationMs);

private:
    PlaySessionController *session() const;
    bool isCurrent(quint64 generation) const;

    QString m_episodeAddress;
    int m_interfaceIndex = 0;
    QString m_lineCode;
    QList<ParseEntry> m_entries;
    QPointer<QTimer> m_sniffTimer;
    QPointer<QTimer> m_pickerScrollTimer;
    QPointer<PlaySessionController> m_session;
};

} // namespace yj
