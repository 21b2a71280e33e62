#pragma once

#include <QObject>

namespace yj {

// The has-sources flag: false at the start of every run, true while at least
// one subscription, API source or web source exists. The route guard reads it.
class SourcesFlag : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY changed)
public:
    static SourcesFlag &instance()
    {
        static SourcesFlag flag;
        return flag;
    }
    bool value() const { return m_value; }
    void set(bool v)
    {
        if (v == m_value)
            return;
        m_value = v;
        emit changed(v);
    }

signals:
    void changed(bool value);

private:
    SourcesFlag() = default;
    bool m_value = false;
};

inline bool hasSourcesFlag() { return SourcesFlag::instance().value(); }

} // namespace yj
