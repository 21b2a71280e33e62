/*
 * Stands in for a phone's system bars, orientation lock and screen size, logging requests as text
 * lines. Callers go through current(), which hands out the installed implementation or creates the
 * desktop one. There, an orientation request sets two lock flags, screenSize() applies them to the
 * size from the setting, and a changed result goes to the turn handler. The implementation,
 * setting reader and turn handler are each one per process.
 */
#include "platform/device/SystemUi.h"

#include <QRegularExpression>

namespace yj {

namespace {
std::shared_ptr<SystemUi> &slot()
{
    static std::shared_ptr<SystemUi> ui;
    return ui;
}

DesktopSystemUi::SettingReader &settingReader()
{
    static DesktopSystemUi::SettingReader reader;
    return reader;
}

SystemUi::TurnHandler &turnHandler()
{
    static SystemUi::TurnHandler handler;
    return handler;
}

QString describe(const QList<ScreenOrientation> &orientations)
{
    QStringList names;
    for (auto o : orientations)
        names.append(SystemUi::orientationName(o));
    return QStringLiteral("orientations ") + names.join(',');
}
} // namespace

SystemUi &SystemUi::current()
{
    // Created on first use, and again after setCurrent(null), so a restored desktop screen starts
    // with no lock and an empty log.
    if (!slot())
        slot() = std::make_shared<DesktopSystemUi>();
    return *slot();
}

// Drops the slot's share of the previous object; a reference obtained from current() may dangle
// unless someone else still owns it.
void SystemUi::setCurrent(std::shared_ptr<SystemUi> ui) { slot() = std::move(ui); }

void SystemUi::setTurnHandler(TurnHandler handler) { turnHandler() = std::move(handler); }

void SystemUi::screenTurned(QSizeF size)
{
    if (turnHandler())
        turnHandler()(size);
}

QString SystemUi::orientationName(ScreenOrientation o)
{
    switch (o) {
    case ScreenOrientation::PortraitUp: return QStringLiteral("portraitUp");
    case ScreenOrientation::PortraitDown: return QStringLiteral("portraitDown");
    case ScreenOrientation::LandscapeLeft: return QStringLiteral("landscapeLeft");
    case ScreenOrientation::LandscapeRight: return QStringLiteral("landscapeRight");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

void DesktopSystemUi::setManualMode(const QStringList &overlays)
{
    record(QStringLiteral("systemUi manual ") + overlays.join(','));
}

void DesktopSystemUi::setPreferredOrientations(const QList<ScreenOrientation> &orientations)
{
    record(describe(orientations));
    // Measured before the flags change, so that the comparison below shows whether this lock
    // turned the screen.
    const QSizeF before = screenSize();
    const bool anyPortrait =
        orientations.contains(ScreenOrientation::PortraitUp) || orientations.contains(ScreenOrientation::PortraitDown);
    const bool anyLandscape = orientations.contains(ScreenOrientation::LandscapeLeft) ||
                              orientations.contains(ScreenOrientation::LandscapeRight);
    // A list with both kinds, or an empty one, clears both flags and frees the screen; at most one
    // flag is set at a time.
    m_portraitOnly = anyPortrait && !anyLandscape;
    m_landscapeOnly = anyLandscape && !anyPortrait;
    const QSizeF after = screenSize();
    // Lifting a lock can count as a turn too: the size falls back to the one in the setting and
    // the handler is told.
    if (after != before)
        screenTurned(after);
}

QSizeF DesktopSystemUi::simulatedSize(const QString &setting)
{
    const QString s = setting.trimmed().toLower();
    if (s == QLatin1String("tablet"))
        return {820, 1180};
    // "1024X768" is lowered first and gives 1024 by 768. Each side needs two to five digits, so
    // "9x16" falls through to the phone size, as does an empty setting.
    static const QRegularExpression custom(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
    const auto m = custom.match(s);
    if (m.hasMatch())
        return {m.captured(1).toDouble(), m.captured(2).toDouble()};
    return {390, 844};
}

void DesktopSystemUi::setSettingReader(SettingReader reader) { settingReader() = std::move(reader); }

QSizeF DesktopSystemUi::screenSize() const
{
    const auto &read = settingReader();
    // The setting is read on every call, so a new value counts from the next call on.
    QSizeF size = simulatedSize(read ? read(QString::fromLatin1(SettingKey)) : QString());
    // Swaps the sides only when they contradict the lock: 390x844 under landscape-only becomes
    // 844x390, while 1024x768 stays as it is.
    if ((m_portraitOnly && size.width() > size.height()) || (m_landscapeOnly && size.height() > size.width()))
        size.transpose();
    return size;
}

void RecordingSystemUi::setManualMode(const QStringList &overlays)
{
    record(QStringLiteral("systemUi manual ") + overlays.join(','));
}

void RecordingSystemUi::setPreferredOrientations(const QList<ScreenOrientation> &orientations)
{
    // Only logs: the fixed size does not turn and the turn handler is not called.
    record(describe(orientations));
}

} // namespace yj
