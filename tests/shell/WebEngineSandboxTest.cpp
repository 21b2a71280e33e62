/*
 * Checks that the web engine's sandbox is switched off for user id 0 alone, through an environment
 * variable and with one log line. The user id is passed in as an argument, so both sides can be
 * tested whoever runs the tests.
 */
#include "launch/WebEngineSandbox.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Restores the sandbox variable as the test found it.
class SandboxVariable {
public:
    // The flag is kept beside the value because qgetenv returns an empty array both for an unset
    // variable and for an empty one, and the destructor must tell them apart.
    SandboxVariable() : m_was(qEnvironmentVariableIsSet(yj::kWebEngineSandboxVariable.constData())),
                        m_value(qgetenv(yj::kWebEngineSandboxVariable.constData()))
    {
        // Each test starts with the variable unset, whatever the environment of the test run
        // holds.
        qunsetenv(yj::kWebEngineSandboxVariable.constData());
    }
    ~SandboxVariable()
    {
        if (m_was)
            qputenv(yj::kWebEngineSandboxVariable.constData(), m_value);
        else
            qunsetenv(yj::kWebEngineSandboxVariable.constData());
    }

private:
    bool m_was;
    QByteArray m_value;
};

TEST(WebEngineSandbox, OnlyRootRunsWithoutTheSandbox)
{
    EXPECT_TRUE(yj::webEngineNeedsSandboxOff(0));
    for (uid_t user : {1u, 1000u, 65534u})
        EXPECT_FALSE(yj::webEngineNeedsSandboxOff(user)) << user;
}

TEST(WebEngineSandbox, RootSwitchesItOffAndSaysSo)
{
    SandboxVariable restore;
    yj::test::LogCapture log;
    EXPECT_TRUE(yj::prepareWebEngineSandbox(0));
    EXPECT_EQ(qgetenv(yj::kWebEngineSandboxVariable.constData()), "1");
    EXPECT_EQ(log.lines(), QStringList{"running as root: the web engine starts without its sandbox"});
}

TEST(WebEngineSandbox, NormalUserKeepsItQuietly)
{
    SandboxVariable restore;
    yj::test::LogCapture log;
    EXPECT_FALSE(yj::prepareWebEngineSandbox(1000));
    // The variable stays unset; it is not set to some value that means "on".
    EXPECT_FALSE(qEnvironmentVariableIsSet(yj::kWebEngineSandboxVariable.constData()));
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
