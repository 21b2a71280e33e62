#pragma once

// A fresh Documents folder and mydb.sql per test, opened and closed around it.
#include "AsyncTest.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace yj::test {

class VideoDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        auto &s = FrameSettings::instance();
        s.setValue(settings_keys::DocumentsDir, m_dir.path() + "/Documents");
        s.setValue(settings_keys::DatabasesDir, m_dir.path() + "/databases");
        ASSERT_TRUE(await(VideoDatabase::open()));
    }
    void TearDown() override
    {
        await(VideoDatabase::close());
        FrameSettings::instance().resetToDefaults();
    }

    QTemporaryDir m_dir;
};

} // namespace yj::test
