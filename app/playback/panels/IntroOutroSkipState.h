#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace yj {

// The state of one opening of the intro and outro skip panel: the two slider
// values, copied from the PlayerController when it opens. "保存" puts the
// rounded values in force and stores them for the video's name; any other
// close discards them.
class IntroOutroSkipState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double intro READ intro WRITE setIntro NOTIFY changed)
    Q_PROPERTY(double outro READ outro WRITE setOutro NOTIFY changed)
    Q_PROPERTY(QString introLabel READ introLabel NOTIFY changed)
    Q_PROPERTY(QString outroLabel READ outroLabel NOTIFY changed)
    Q_PROPERTY(double maximum READ maximum CONSTANT)

public:
    static constexpr double MaximumMs = 180000;

    explicit IntroOutroSkipState(QObject *parent = nullptr);

    double intro() const { return m_intro; }
    double outro() const { return m_outro; }
    void setIntro(double v);
    void setOutro(double v);
    QString introLabel() const { return label(m_intro); }
    QString outroLabel() const { return label(m_outro); }
    double maximum() const { return MaximumMs; }

    // formatPlayTime of the rounded value, or "未设置" at exactly 0.
    static QString label(double ms);

    // Sets introMs and outroMs, starts the write (not awaited), closes the
    // panel and toasts "设置成功" (also when the write fails).
    Q_INVOKABLE void save();

signals:
    void changed();

private:
    double m_intro = 0;
    double m_outro = 0;
};

} // namespace yj
