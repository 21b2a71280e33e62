#include "TempAppFolders.h"

#include "AsyncTest.h"
#include "frame/core/FrameSettings.h"
#include "frame/database/UnreadableDatabases.h"
#include "frame/database/VideoDatabase.h"
#include "novels/database/NovelDatabase.h"

namespace yj::test {

namespace {
// Folder of each key, inside the temporary folder.
constexpr std::array<const char *, 4> Folders = {"Documents", "databases", "tmp", "Support"};
} // namespace

const std::array<const char *, 4> TempAppFolders::Keys = {settings_keys::DocumentsDir, settings_keys::DatabasesDir,
                                                          settings_keys::TemporaryDir, settings_keys::SupportDir};

TempAppFolders::TempAppFolders()
{
    auto &settings = FrameSettings::instance();
    for (std::size_t i = 0; i < Keys.size(); ++i) {
        m_previous[i] = settings.value(Keys[i]);
        if (m_dir.isValid())
            settings.setValue(Keys[i], m_dir.filePath(Folders[i]));
    }
    // Files of an earlier folder that could not be read are not this start's.
    UnreadableDatabases::instance().reset();
}

TempAppFolders::~TempAppFolders()
{
    if (VideoDatabase::isOpen())
        await(VideoDatabase::close());
    // yuedu.db lives in the same folder: close it and forget the connection.
    novels::NovelDatabase::closeForTests();
    UnreadableDatabases::instance().reset();
    auto &settings = FrameSettings::instance();
    for (std::size_t i = 0; i < Keys.size(); ++i)
        settings.setValue(Keys[i], m_previous[i]);
}

bool TempAppFolders::openVideoDatabase()
{
    return m_dir.isValid() && await(VideoDatabase::open());
}

} // namespace yj::test
