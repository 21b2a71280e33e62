#pragma once

#include "novels/sources/web/NovelWebState.h"

namespace yj::novels {

// NovelWebBrowsePage: a novel site's page (a ranking page from the search),
// no navigation filter of its own; an address without "http" is opened again
// with "http://"; the usage tip 1 s after opening unless the page was left.
// The base is named in full: Qt 6.4's type registrar finds a base class
// only by its qualified name, and QML tools would not see its members.
class NovelWebBrowseState : public yj::novels::NovelWebState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool usageTipShown READ usageTipShown NOTIFY changed)

public:
    static constexpr int UsageTipDelayMs = 1000;
    static constexpr auto UsageTipPage = "qrc:/Yunjian/Novels/sources/web/UsageTipDialog.qml";

    explicit NovelWebBrowseState(QObject *parent = nullptr);

    Q_INVOKABLE void start(const QString &url);
    bool usageTipShown() const { return m_usageTipShown; }

protected:
    void pageStarted(const QString &address) override;

private:
    bool m_usageTipShown = false;
};

} // namespace yj::novels
