/*
 * Loads a small ini file over the default settings and checks that named keys change, others keep
 * their defaults, and a missing file is reported as false.
 */
#include <frame/core/FrameSettings.h>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

using yj::FrameSettings;

TEST(FrameSettings, FileOverridesOnlyNamedKeysAndResolvesRelativeFolders)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("s.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[service]\nerrorReportUrl=http://127.0.0.1:9/error.php\n[paths]\ndocuments=docs\n");
    f.close();

    auto &s = FrameSettings::instance();
    s.resetToDefaults();
    const QString title = s.appTitleText();
    ASSERT_TRUE(s.loadFile(f.fileName()));
    EXPECT_EQ(s.errorReportUrl(), "http://127.0.0.1:9/error.php");
    // The relative "docs" resolves against the ini file's own folder.
    EXPECT_EQ(s.documentsDir(), dir.filePath("docs"));
    EXPECT_EQ(s.appTitleText(), title);
    EXPECT_FALSE(s.loadFile(dir.filePath("missing.ini")));
    s.resetToDefaults();
}
