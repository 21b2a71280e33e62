/*
 * Checks which links are handed to other applications: web addresses are, while file, script, qrc
 * and empty ones are dropped before the opener sees them. RecordingLinkOpener stands in for the
 * platform and notes what arrives.
 */
#include "AsyncTest.h"
#include "RecordingLinkOpener.h"
#include "frame/net/ExternalLinkOpener.h"

#include <gtest/gtest.h>

using namespace yj;
using namespace yj::test;

TEST(ExternalLink, OpensOnlyWhatAnotherApplicationCanOpen)
{
    RecordingLinkOpener opener;
    EXPECT_TRUE(await(openExternalLink("https://update.example.com/app")));
    EXPECT_FALSE(await(openExternalLink("file:///etc/passwd")));
    EXPECT_FALSE(await(openExternalLink("javascript:alert(1)")));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://update.example.com/app")});

    // An accepted address still gives false when the platform declines it.
    opener.answer = false; // the platform refused
    EXPECT_FALSE(await(openExternalLink("http://example.com/")));
}

TEST(ExternalLink, OpenInExternalAppIgnoresEmptyAndUnopenable)
{
    RecordingLinkOpener opener;
    await(openInExternalApp(QString()));
    await(openInExternalApp("qrc:/Yunjian/Frame/AppRoot.qml"));
    await(openInExternalApp("http://example.com/page"));
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("http://example.com/page")});
}
