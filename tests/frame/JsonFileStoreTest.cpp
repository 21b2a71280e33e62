/*
 * Checks the key-value store that keeps each key as one .json file in the Documents folder: how
 * keys become file names, which bytes come back, and what happens on overlap or failure. The tests
 * write and read through the asynchronous store functions, then look at the folder itself to catch
 * stray or misplaced files. A read that finds no usable value gives nullopt, which stays distinct
 * from an empty text.
 */
#include "frame/core/FrameSettings.h"
#include "frame/store/JsonFileStore.h"
#include "support/AsyncTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using yj::JsonFileStore;
using yj::test::await;

namespace {

class JsonFileStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        docs = tmp.filePath("Documents");
        // The store looks up this setting to find its folder. The folder is not created here, so
        // the first write has to make it.
        yj::FrameSettings::instance().setValue(yj::settings_keys::DocumentsDir, docs);
    }
    void TearDown() override { yj::FrameSettings::instance().resetToDefaults(); }

    static std::optional<QString> read(const QString &key) { return await(yj::readStoreValue(key)); }
    static bool write(const QString &key, const QString &text) { return await(yj::writeStoreValue(key, text)); }
    // Hidden entries are listed too, so a leftover temporary file with a dot name would also be
    // noticed.
    QStringList filesInDocs() const { return QDir(docs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QTemporaryDir tmp;
    QString docs;
};

TEST_F(JsonFileStoreTest, MissingKeyIsNullAndEmptyTextIsAValue)
{
    EXPECT_EQ(read("theme_mode"), std::nullopt);
    ASSERT_TRUE(write("theme_mode", ""));
    const auto v = read("theme_mode");
    ASSERT_TRUE(v.has_value());
    EXPECT_TRUE(v->isEmpty());
    EXPECT_TRUE(QDir(docs).exists()) << "the Documents folder is created when missing";
}

TEST_F(JsonFileStoreTest, KeysNameOneFileDirectlyInTheDocumentsFolder)
{
    struct Case {
        QString key;
        QString fileName;
    };
    // The slash becomes %2F and the percent sign %25, while colons, spaces and Chinese characters
    // stay. Escaping the percent sign keeps names apart: "a/b" gives a%2Fb, but "a%2Fb" gives
    // a%252Fb.
    const std::vector<Case> cases = {
        {"a/b", "a%2Fb.json"},
        {"海贼王 第1季: 特别篇", "海贼王 第1季: 特别篇.json"},
        {"../../escape", "..%2F..%2Fescape.json"},
        {"%2F", "%252F.json"},
        // «a/b» and «a%2Fb» (two video names) are two files.
        {"a%2Fb", "a%252Fb.json"},
        {"100%", "100%25.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(JsonFileStore::fileForKey(c.key), docs + "/" + c.fileName);
        // The value contains its key, so two keys sharing a file would show up as a wrong text.
        const QString value = "[1000,2000] " + c.key;
        ASSERT_TRUE(write(c.key, value));
        EXPECT_TRUE(QFileInfo(docs + "/" + c.fileName).isFile());
        EXPECT_EQ(read(c.key), value);
    }
    // Each key kept its own value.
    for (const auto &c : cases)
        EXPECT_EQ(read(c.key), "[1000,2000] " + c.key) << c.key.toStdString();
    // Nothing but the key files: no folder was made, no temporary file left.
    QStringList expected;
    for (const auto &c : cases)
        expected << c.fileName;
    // Both lists get the same plain string order, as entryList() sorts by rules of its own.
    expected.sort();
    QStringList actual = filesInDocs();
    actual.sort();
    EXPECT_EQ(actual, expected);
    EXPECT_FALSE(QFile::exists(tmp.filePath("escape.json")));
}

TEST_F(JsonFileStoreTest, TextIsStoredAsExactUtf8AndBrokenBytesReadAsNull)
{
    const QString text = QString::fromUtf8("\xEF\xBB\xBF{\"名\":\"值\"}\n");
    ASSERT_TRUE(write("hot_cache", text));
    QFile f(JsonFileStore::fileForKey("hot_cache"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text.toUtf8());
    f.close();
    EXPECT_EQ(read("hot_cache"), text) << "a leading BOM is content, not dropped";

    // Three kinds of invalid UTF-8: a byte that never occurs in it, a three-byte character cut
    // after two bytes, and an overlong form of the slash.
    for (const QByteArray &bad : {QByteArray("ok\xFF"), QByteArray("\xE4\xB8"), QByteArray("\xC0\xAF")}) {
        QFile raw(JsonFileStore::fileForKey("bad"));
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
        raw.write(bad);
        raw.close();
        EXPECT_EQ(read("bad"), std::nullopt) << bad.toHex().toStdString();
    }
}

TEST_F(JsonFileStoreTest, OverlappingWritesOfOneKeyLeaveTheLastIssued)
{
    // The tasks are collected without awaiting, so the writes overlap; awaiting each in the loop
    // would test nothing but a sequence.
    std::vector<QCoro::Task<bool>> writes;
    for (int i = 0; i < 50; ++i)
        writes.push_back(yj::writeStoreValue("skip", QStringLiteral("[%1,%2]").arg(i).arg(i * 2)));
    // A read issued among the writes sees one whole written value.
    auto midRead = yj::readStoreValue("skip");
    writes.push_back(yj::writeStoreValue("skip", "[x]"));
    writes.push_back(yj::writeStoreValue("skip", "[y]"));
    for (auto &w : writes)
        EXPECT_TRUE(await(std::move(w)));
    const auto mid = await(std::move(midRead));
    // No file existed at the start, so a value here means the read did not overtake all the writes
    // issued before it.
    ASSERT_TRUE(mid.has_value());
    EXPECT_TRUE(mid->startsWith('[') && mid->endsWith(']')) << mid->toStdString();
    EXPECT_EQ(read("skip"), "[y]");
    EXPECT_EQ(filesInDocs(), QStringList{"skip.json"});
}

TEST_F(JsonFileStoreTest, UnwritableLocationsFailTheWriteAndKeepOldContent)
{
    // A Documents folder that cannot exist (its parent is a regular file).
    QFile blocker(tmp.filePath("file"));
    // Opening for writing creates an empty regular file, which makes "file/Documents" impossible
    // as a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    yj::FrameSettings::instance().setValue(yj::settings_keys::DocumentsDir, tmp.filePath("file/Documents"));
    EXPECT_FALSE(write("mydb", "str"));
    EXPECT_EQ(read("mydb"), std::nullopt);

    // A key whose file name is taken by a folder: the write fails, the
    // folder and the other keys stay untouched.
    yj::FrameSettings::instance().setValue(yj::settings_keys::DocumentsDir, docs);
    // This write creates the Documents folder and leaves a value that must survive the failed
    // write below.
    ASSERT_TRUE(write("time", "1700000000000"));
    ASSERT_TRUE(QDir(docs).mkpath("taken.json"));
    EXPECT_FALSE(write("taken", "x"));
    EXPECT_TRUE(QFileInfo(docs + "/taken.json").isDir());
    EXPECT_EQ(read("time"), "1700000000000");
}

TEST_F(JsonFileStoreTest, KeyWithNulIsRefusedInsteadOfNamingAnotherFile)
{
    // The key has seven characters, but an interface using C strings would stop at the NUL and use
    // "abc".
    const QString key = QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("def");
    EXPECT_FALSE(write(key, "x"));
    EXPECT_EQ(read(key), std::nullopt);
    EXPECT_TRUE(filesInDocs().isEmpty());
}

TEST(JsonFileStoreKeys, ReservedAndSafeKeys)
{
    // Reserved names match exactly: "time" is reserved, while "time " with a space and "Search"
    // with a capital are not.
    for (const char *k : {"theme_mode", "rsaurl", "fuwuurl", "mydb", "validstatus", "search", "searchlishi",
                          "hot_cache", "homesearch", "username", "usernameupup", "viptime", "usernew",
                          "first_login_reward_received", "time"})
        EXPECT_TRUE(JsonFileStore::isReservedKey(k)) << k;
    for (const char *k : {"Search", "time ", "海贼王", "mydb.sql", ""})
        EXPECT_FALSE(JsonFileStore::isReservedKey(k)) << k;

    // "a/b" is accepted because its slash is escaped in the file name. Three dots are an ordinary
    // name, unlike "." and "..", which are refused below.
    for (const char *k : {"海贼王", "a/b", "...", " . ", "x:y"})
        EXPECT_TRUE(JsonFileStore::isSafeKey(k)) << k;
    // These are QString values because a C string could not carry the NUL in the last key.
    for (const QString &k : {QString(), QString("."), QString(".."), QString("a") + QChar(u'\0')})
        EXPECT_FALSE(JsonFileStore::isSafeKey(k)) << k.toStdString();
}

} // namespace
