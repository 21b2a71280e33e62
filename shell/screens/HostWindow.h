#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QQuickView;
class QQuickWindow;

namespace yj {

// The host's one window before the application runs: it shows either the
// first-launch notice or the loading screen (with its "跳过" button, revealed
// 7 s after the screen was shown). The screens are the host's own QML scene;
// this object is its only state and the scene binds to it as `host`.
class HostWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(bool skipVisible READ skipVisible NOTIFY skipVisibleChanged)

public:
    static constexpr int kSkipRevealMs = 7000;

    explicit HostWindow(QSize size = {390, 844}, QObject *parent = nullptr);
    ~HostWindow() override;

    QQuickWindow *window() const;

    // "notice", "loading" or "" (nothing yet).
    QString screen() const { return m_screen; }
    bool skipVisible() const { return m_skipVisible; }

    void showNotice();
    // A fresh loading screen: the button hidden again and revealed 7 s later;
    // "跳过" then runs the handler (nothing without one).
    void showLoading(std::function<void()> skipHandler = {});

    void show();
    void hide();
    bool isVisible() const;

    // The loading screen's button.
    Q_INVOKABLE void skip();

signals:
    void screenChanged();
    void skipVisibleChanged();

private:
    void setScreen(const QString &screen);
    void setSkipVisible(bool visible);
    void revealSkipLater(int generation);

    std::unique_ptr<QQuickView> m_view;
    QString m_screen;
    bool m_skipVisible = false;
    int m_generation = 0;
    std::function<void()> m_skipHandler;
};

} // namespace yj
