#pragma once

#include <QObject>
#include <QPointer>
#include <QMarginsF>
#include <QSizeF>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace yj {

// The logical size of the application's main view and the layout tests built
// on it. The main view is the root window once it exists; before that the
// device's screen (SystemUi). Pages that lay themselves out with these values
// bind to the properties, which notify when the window's size changes.
//
// In QML: the singleton `ScreenMetrics`.
class ScreenMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double logicalScreenWidth READ logicalScreenWidth NOTIFY metricsChanged)
    Q_PROPERTY(double logicalScreenHeight READ logicalScreenHeight NOTIFY metricsChanged)
    Q_PROPERTY(bool isWideScreen READ isWideScreen NOTIFY metricsChanged)
    Q_PROPERTY(bool isLandscape READ isLandscape NOTIFY metricsChanged)
    Q_PROPERTY(double safeTop READ safeTop NOTIFY metricsChanged)
    Q_PROPERTY(double safeLeft READ safeLeft NOTIFY metricsChanged)
    Q_PROPERTY(double safeRight READ safeRight NOTIFY metricsChanged)
    Q_PROPERTY(double safeBottom READ safeBottom NOTIFY metricsChanged)

public:
    static ScreenMetrics &instance();
    static ScreenMetrics *create(QQmlEngine *, QJSEngine *);

    // Physical size divided by the device pixel ratio; no clamping, no rounding.
    static QSizeF logicalSizeOf(QSizeF physical, double devicePixelRatio);
    // Shorter side at least 600, or not a number.
    static bool isWideFor(QSizeF logical);
    // Width greater than height; false when equal or not numbers.
    static bool isLandscapeFor(QSizeF logical);

    QSizeF logicalScreenSize() const;
    double logicalScreenWidth() const { return logicalScreenSize().width(); }
    double logicalScreenHeight() const { return logicalScreenSize().height(); }
    bool isWideScreen() const { return isWideFor(logicalScreenSize()); }
    bool isLandscape() const { return isLandscapeFor(logicalScreenSize()); }

    // The device's safe-area insets (SystemUi): zero on the desktop.
    double safeTop() const;
    double safeLeft() const;
    double safeRight() const;
    double safeBottom() const;
    // Tests: sets the device's insets and tells the pages.
    void setSafeArea(const QMarginsF &insets);

    Q_INVOKABLE QString formatPlayTime(double positionMs) const;

    void setMainWindow(QWindow *window);
    QWindow *mainWindow() const { return m_window; }
    // Tests: a fixed logical size in place of the window's (nullopt clears it).
    void setOverrideSize(std::optional<QSizeF> size);

signals:
    void metricsChanged();

private:
    ScreenMetrics();
    // An orientation lock turned the screen: the main window (or the test's
    // fixed size) takes the new size.
    void screenTurned(QSizeF size);
    QPointer<QWindow> m_window;
    std::optional<QSizeF> m_override;
    QMetaObject::Connection m_widthConn, m_heightConn;
};

QSizeF logicalScreenSize();
double logicalScreenWidth();
double logicalScreenHeight();
bool isWideScreen();
bool isLandscape();

} // namespace yj
