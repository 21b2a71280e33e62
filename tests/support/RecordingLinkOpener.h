#pragma once

// A fake of the external-link opener: records what would have been opened in
// another application and never launches anything. Installs itself while
// alive and restores the desktop opener afterwards.
//
//     yj::test::RecordingLinkOpener opener;
//     await(yj::openExternalLink("https://example.com/"));
//     EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://example.com/")});

#include "frame/net/ExternalLinkOpener.h"

#include <QList>
#include <QUrl>

namespace yj::test {

class RecordingLinkOpener : public ExternalLinkOpener {
public:
    RecordingLinkOpener() { ExternalLinkOpener::setCurrent(this); }
    ~RecordingLinkOpener() override { ExternalLinkOpener::setCurrent(nullptr); }

    // Same rule as the desktop opener unless a test changes it.
    std::function<bool(const QUrl &)> canOpenRule = [](const QUrl &url) {
        return DesktopLinkOpener().canOpen(url);
    };
    bool answer = true; // what open() reports back
    QList<QUrl> opened;

    bool canOpen(const QUrl &url) const override { return canOpenRule(url); }
    QCoro::Task<bool> open(const QUrl &url) override
    {
        opened.append(url);
        co_return answer;
    }
};

} // namespace yj::test
