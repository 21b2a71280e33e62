/*
 * Checks the small pieces of state a host keeps on disk: the time until which it is ad-free, a
 * marker file and a store of user texts. The expiry rule is tested first as a pure function of
 * text and current second, then through a real file. The disk tests share a fixture that points
 * the global Documents setting at a temporary folder, which must happen before any path is asked
 * for. The user texts take an explicit path and need no such setting.
 */
#include "frame/core/FrameSettings.h"
#include "host/HostFiles.h"
#include "host/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using yj::HostFiles;

namespace {

struct ExpiryCase {
    const char *name;
    const char *text;
    // In seconds since the epoch, the unit in which the text is read as well.
    qint64 now;
    bool adFree;
};

class AdFreeRule : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(AdFreeRule, DecidesByTheLeadingWholeSecond)
{
    const ExpiryCase c = GetParam();
    EXPECT_EQ(HostFiles::adFreeFor(QByteArray(c.text), c.now), c.adFree) << c.text;
}

// The leading integer must be strictly greater than now. "abc" reads as 0, which the pair of cases
// shows: 0 is after -5 but not after 1000. A value in milliseconds is not converted, so
// 1700000000123 counts as seconds far in the future.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdFreeRule,
    ::testing::Values(ExpiryCase{"Empty", "", 1000, false},
                      ExpiryCase{"ExactlyNow", "1000", 1000, false},
                      ExpiryCase{"OneSecondMore", "1001", 1000, true},
                      ExpiryCase{"Past", "999", 1000, false},
                      ExpiryCase{"NumberThenLetters", "1700000100abc", 1700000000, true},
                      ExpiryCase{"LettersAreZeroA", "abc", -5, true},
                      ExpiryCase{"LettersAreZeroB", "abc", 1000, false},
                      ExpiryCase{"LeadingBlanks", "  \n2000", 1000, true},
                      ExpiryCase{"Signed", "-2000", -3000, true},
                      ExpiryCase{"Milliseconds", "1700000000123", 1700000000, true},
                      ExpiryCase{"Saturates", "99999999999999999999999", 1700000000, true}),
    [](const ::testing::TestParamInfo<ExpiryCase> &info) { return std::string(info.param.name); });

TEST(HostFilesLeadingInteger, SaturatesInsteadOfOverflowing)
{
    // One digit more than a qint64 can hold: the result stops at the limit of its sign instead of
    // wrapping round.
    EXPECT_EQ(HostFiles::leadingInteger("99999999999999999999"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(HostFiles::leadingInteger("-99999999999999999999"), std::numeric_limits<qint64>::min());
    EXPECT_EQ(HostFiles::leadingInteger("+42x7"), 42);
    EXPECT_EQ(HostFiles::leadingInteger("x42"), 0);
}

class HostFilesOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        yj::FrameSettings::instance().setValue(yj::settings_keys::DocumentsDir, dir.filePath("Documents"));
    }
    // The settings object is shared by the whole process, so without the reset later tests would
    // inherit a folder that is deleted with this fixture.
    void TearDown() override { yj::FrameSettings::instance().resetToDefaults(); }

    QTemporaryDir dir;
};

TEST_F(HostFilesOnDisk, ExpiryIsTheStoreFileOfViptimeInWholeSeconds)
{
    EXPECT_EQ(HostFiles::adFreeUntilFile(), dir.filePath("Documents/viptime.json"));
    EXPECT_FALSE(HostFiles::adFreeInForce(1000)); // missing file

    // Opening a file for writing does not create its folder, and the temporary one starts empty.
    QDir().mkpath(dir.filePath("Documents"));
    QFile file(HostFiles::adFreeUntilFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("2000");
    file.close();
    EXPECT_TRUE(HostFiles::adFreeInForce(1999));
    // The second named in the file is itself no longer ad-free: 1999 passes, 2000 does not.
    EXPECT_FALSE(HostFiles::adFreeInForce(2000));
}

TEST_F(HostFilesOnDisk, MarkerHoldsGoodAndFailureIsReported)
{
    ASSERT_TRUE(HostFiles::writeMarker()); // creates the Documents folder
    QFile marker(HostFiles::markerFile());
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("good"));
    EXPECT_TRUE(HostFiles::markerFile().startsWith(dir.filePath("Documents/")));

    // A Documents "folder" that is a file cannot take the marker.
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    yj::FrameSettings::instance().setValue(yj::settings_keys::DocumentsDir, dir.filePath("blocked"));
    EXPECT_FALSE(HostFiles::writeMarker());
}

TEST(UserDefaultsFile, KeepsTextsAcrossInstances)
{
    QTemporaryDir dir;
    // The support folder does not exist yet, so the store has to create it when saving.
    const QString path = dir.filePath("support/user-defaults.ini");
    {
        // The inner scope destroys the first instance before the second opens the path, so the
        // texts below must come from the file.
        yj::UserDefaults defaults(path);
        EXPECT_FALSE(defaults.contains("guide"));
        EXPECT_EQ(defaults.textOr("adid", "built-in"), "built-in");
        defaults.setText("guide", "zh");
        defaults.setText("adkai", "开屏-1");
        defaults.setText("adid", "x");
        defaults.remove("adid");
    }
    yj::UserDefaults reopened(path);
    EXPECT_EQ(reopened.text("guide"), QString("zh"));
    EXPECT_EQ(reopened.text("adkai"), QString("开屏-1"));
    EXPECT_FALSE(reopened.contains("adid"));
}

} // namespace
