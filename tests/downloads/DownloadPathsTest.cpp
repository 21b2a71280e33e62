// Task ids are scraped names: the paths made of them stay inside downloads/.
#include "DownloadTestSupport.h"
#include "downloads/engine/DownloadPaths.h"

using namespace yj;
using yj::test::TempAppFolders;
namespace paths = yj::download_paths;

namespace {

// Checks the rules that turn task ids into names under downloads/ and limit what may be deleted
// there. fsName leaves an ordinary id as it is, replaces separators and control characters with _,
// puts _ before a leading dot and cuts long names, and a hash keeps altered names apart.
// isDirectChild and removeChild accept a path that lies directly in the given folder, judged after
// .. is resolved. These path checks run on real files in a temporary folder.
TEST(DownloadPaths, FsNameKeepsOrdinaryIdsAndMakesOthersOneComponent)
{
    EXPECT_EQ(paths::fsName("剧_第1集"), "剧_第1集");
    // A changed name ends with "~" and a hash of the id: ids that differ
    // only where the name was changed keep apart.
    const std::vector<std::pair<QString, QString>> cases = {
        {"a/../../x", "a_.._.._x"},
        {"..", "_.."},
        {".x", "_.x"},
        {"a\\b", "a_b"},
        {QString("a") + QChar(0) + "b", "a_b"},
        {"a\nb\tc\x7f", "a_b_c_"},
        {"剧/第1集", "剧_第1集"},
    };
    // Starts with the unchanged names that altered ones could collide with: without the hash,
    // 剧/第1集 would become 剧_第1集 and a\b would become a_b. Seven cases and these two must give nine
    // names.
    QSet<QString> names{paths::fsName("剧_第1集"), paths::fsName("a_b")};
    for (const auto &[id, changed] : cases) {
        const QString name = paths::fsName(id);
        EXPECT_TRUE(name.startsWith(changed + "~")) << name.toStdString();
        // The 13 extra characters are the ~ and 12 of the hash.
        EXPECT_EQ(name.size(), changed.size() + 13) << name.toStdString();
        EXPECT_FALSE(name.contains('/') || name.contains('\\')) << name.toStdString();
        EXPECT_EQ(paths::fsName(id), name) << "stable";
        names.insert(name);
    }
    EXPECT_EQ(names.size(), qsizetype(cases.size()) + 2) << "no two ids share a folder";
}

TEST(DownloadPaths, LongNamesAreCutAtACharacterWithAHashOfTheWholeId)
{
    const QString longId = QString("长").repeated(100); // 300 UTF-8 bytes
    const QString name = paths::fsName(longId);
    EXPECT_LE(name.toUtf8().size(), paths::MaxNameBytes);
    EXPECT_TRUE(name.startsWith(QString("长").repeated(60)));
    EXPECT_TRUE(QString::fromUtf8(name.toUtf8()) == name) << "no split character";
    // Both ids share the same cut start, so the difference has to come from the hash over the
    // uncut id.
    EXPECT_NE(paths::fsName(longId + "x"), name) << "the hash tells long ids apart";
    EXPECT_EQ(paths::fsName(QString("长").repeated(66)), QString("长").repeated(66)) << "198 bytes stay";
}

TEST(DownloadPaths, OnlyDirectChildrenOfTheDownloadsFolderAreTouched)
{
    TempAppFolders tmp;
    const QString dir = tmp.filePath("downloads");
    ASSERT_TRUE(QDir().mkpath(dir + "/task"));
    QFile outside(tmp.filePath("keep.mp4"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();

    EXPECT_TRUE(paths::isDirectChild(dir, dir + "/task"));
    EXPECT_TRUE(paths::isDirectChild(dir, dir + "/new.mp4"));
    for (const QString &p : QStringList{dir, dir + "/..", dir + "/task/../../keep.mp4", tmp.filePath("keep.mp4"),
                                        dir + "/task/inner", QString("/")})
        EXPECT_FALSE(paths::isDirectChild(dir, p)) << p.toStdString();

    EXPECT_FALSE(paths::removeChild(dir, dir + "/../keep.mp4"));
    EXPECT_TRUE(QFile::exists(tmp.filePath("keep.mp4")));

    // A link inside downloads/ is removed itself, its target stays.
    ASSERT_TRUE(QFile::link(tmp.path(), dir + "/link"));
    // The link points to the folder that holds downloads/ and keep.mp4, so following it while
    // deleting would take both.
    EXPECT_TRUE(paths::removeChild(dir, dir + "/link"));
    EXPECT_TRUE(QFile::exists(tmp.filePath("keep.mp4")));
    EXPECT_TRUE(paths::removeChild(dir, dir + "/task"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/task"));
}

} // namespace
