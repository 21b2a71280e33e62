#pragma once

// A fresh Documents folder and mydb.sql per test, opened and closed around it.
#include "AsyncTest.h"
#include "TempAppFolders.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/VideoDatabase.h"

#include <gtest/gtest.h>

namespace yj::test {

class VideoDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folders.openVideoDatabase()); }

    TempAppFolders m_folders;
};

} // namespace yj::test
