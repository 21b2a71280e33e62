// A database file that cannot be read at start: the user is told once which
// data it holds, the file keeps every byte, and restoring it brings the data back.

#include "StartupTestSupport.h"

#include "downloads/controller/DownloadController.h"
#include "downloads/tasks/DownloadDatabase.h"
#include "frame/database/UnreadableDatabases.h"
#include "frame/database/VideoSchema.h"
#include "frame/routes/UnreadableDataNotice.h"
#include "frame/screen/ScreenMetrics.h"
#include "novels/database/NovelDatabase.h"
#include "support/QmlPageHarness.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

using namespace yj;
using namespace yj::test;

namespace {

// Header overwrites the first 100 bytes, the length of the SQLite file header; Truncated keeps
// only the first half of the file.
enum class DbDamage { Header, Truncated };

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns nothing because the fatal ASSERT macros need a void function.
void putFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Works on its own copy, so the caller keeps the original for the restore. With 8192 bytes,
// Truncated returns the first 4096, while Header returns all 8192 with only indexes 0 to 99
// overwritten.
QByteArray withDamage(QByteArray bytes, DbDamage damage)
{
    if (damage == DbDamage::Truncated) {
        bytes.truncate(bytes.size() / 2);
        return bytes;
    }
    QRandomGenerator random(7); // the same bytes on every run
    for (int i = 0; i < 100; ++i)
        bytes[i] = char(random.bounded(256));
    return bytes;
}

// Fills the video, novel and download databases with known rows and then closes them, so that a
// test can change the files on disk and start the application on them.
class UnreadableDataStartTest : public StartupFixture {
protected:
    void SetUp() override
    {
        // The base set-up opens mydb.sql, which the seeding writes to. Closing comes last, so that
        // the rows are in the files before a test reads their bytes.
        StartupFixture::SetUp();
        UnreadableDatabases::instance().reset();
        seedEveryDatabase();
        closeEveryDatabase();
    }
    void TearDown() override
    {
        // The loaded pages go before the base tear-down resets the navigator and the controllers.
        harness.reset();
        ScreenMetrics::instance().setMainWindow(nullptr);
        StartupFixture::TearDown();
        closeEveryDatabase();
    }

    // One subscription, one book source with a shelved book, one download task.
    void seedEveryDatabase()
    {
        insertRow(video_tables::Subscriptions, {{"dyname", "我的订阅"}, {"dyurl", "http://127.0.0.1:9/d.json"}, {"dyzz", "a@b.cn"}});
        QSqlDatabase db = novels::NovelDatabase::instance().connection();
        ASSERT_TRUE(QSqlQuery(db).exec(
            "INSERT INTO book_sources (bookSourceName, bookSourceUrl, enabled) VALUES ('笔趣阁', 'https://b.example', 1)"));
        ASSERT_TRUE(QSqlQuery(db).exec(
            "INSERT INTO book (name, author, inbookShelf, updatetime, lastReadPage) VALUES ('山河远方', '某人', 1, 1700000000000, 1)"));
        // Both ids are 1 because the book and the source above are the first rows of their tables.
        ASSERT_TRUE(QSqlQuery(db).exec(
            "INSERT INTO book_comb_source (bookid, sourceid, bookurl, used) VALUES (1, 1, 'https://b.example/1', 1)"));
        DownloadTask task("山河_第1集", "山河", "第1集", "http://127.0.0.1:9/1.mp4", tmp.filePath("Documents/downloads"),
                          "http://127.0.0.1:9/c.jpg");
        ASSERT_TRUE(await(DownloadDatabase::instance().insertTask(task)));
    }
    // Runs in set-up, between cases and in tear-down, so it has to cope with databases that are
    // already closed.
    static void closeEveryDatabase()
    {
        if (VideoDatabase::isOpen())
            await(VideoDatabase::close());
        // The database thread may keep its own connection to yuedu.db: every
        // page goes into the file itself before it is damaged.
        if (novels::NovelDatabase::instance().isOpen())
            QSqlQuery(novels::NovelDatabase::instance().connection()).exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // The checkpoint comes before this close because it runs on that connection. Its TRUNCATE
        // mode also cuts the -wal file to zero bytes, which the test asserts before it damages
        // anything.
        novels::NovelDatabase::closeForTests();
        DownloadDatabase::instance().close();
    }

    // The data of each file, read through its own layer after it opened again.
    static bool videoDataBack()
    {
        if (!await(VideoDatabase::open()))
            return false;
        for (const auto &row : rows(video_tables::Subscriptions))
            if (row["dyname"] == "我的订阅")
                return true;
        return false;
    }
    // Asks for exactly one source and one shelved book, so a lost row and a doubled one both fail.
    // An exception becomes a recorded failure with its message, and the caller just sees false.
    static bool novelDataBack()
    {
        try {
            return novels::NovelDatabase::instance().loadSources().size() == 1
                   && novels::NovelDatabase::instance().loadBookshelf(0).size() == 1;
        } catch (const novels::NovelError &e) {
            ADD_FAILURE() << e.message().toStdString();
            return false;
        }
    }
    static bool downloadDataBack()
    {
        const auto tasks = await(DownloadDatabase::instance().queryAllTasks());
        // A failed query gives no list and counts as data not back; the id is compared only once
        // there is exactly one task.
        return tasks && tasks->size() == 1 && tasks->first().id == "山河_第1集";
    }

    // The notice dialog that is open now, if any.
    static std::optional<DialogService::Request> openNotice()
    {
        // The history also keeps dialogs that were already answered, so the title alone is not
        // enough and isOpen() decides.
        for (const auto &d : DialogService::instance().history())
            if (d.title == QString::fromUtf8(UnreadableDataNotice::Title) && DialogService::instance().isOpen(d.id))
                return d;
        return std::nullopt;
    }

    // Held by pointer so that a test can destroy the loaded root and build a new one for the next
    // start.
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
};

// Three files times two kinds of damage make six starts. Each begins with intact, closed databases
// and has to leave them that way for the next.
TEST_F(UnreadableDataStartTest, TheUserIsToldOnceAndTheFileIsLeftAsItIs)
{
    struct File {
        QString name;
        const char *data; // the words the notice uses for it
    };
    const File files[] = {
        {VideoDatabase::filePath(), "视频数据"},
        {novels::NovelDatabase::filePath(), "小说数据"},
        {DownloadDatabase::filePath(), "下载任务"},
    };
    for (const File &file : files) {
        for (DbDamage damage : {DbDamage::Header, DbDamage::Truncated}) {
            const std::string where = QFileInfo(file.name).fileName().toStdString()
                                      + (damage == DbDamage::Header ? " (header)" : " (truncated)");
            SCOPED_TRACE(where);
            // QFileInfo gives size 0 for a missing file too, so this holds whether the log was
            // emptied or removed. Rows still in the log would escape both the damage and the
            // restore.
            ASSERT_EQ(QFileInfo(file.name + "-wal").size(), 0) << "every page is in the file itself";
            const QByteArray original = fileBytes(file.name);
            // Also catches the empty array that fileBytes() gives when the file cannot be opened;
            // withDamage() needs at least 100 bytes to overwrite.
            ASSERT_GT(original.size(), 4096);
            const QByteArray broken = withDamage(original, damage);
            putFileBytes(file.name, broken);

            // A start as the entry makes it: the download controller, then the root.
            SourcesFlag::instance().set(false);
            // Flag and configuration are process-wide and may still hold what the previous case
            // loaded.
            ConfigGlobals::instance().reset();
            ControllerRegistry::instance().findOrCreate<DownloadController>(ProcessScope);
            harness = std::make_unique<QmlPageHarness>();
            ASSERT_TRUE(harness->loadRoot());
            ASSERT_TRUE(spinUntil([&] { return openNotice().has_value(); }))
                << Navigator::instance().stackNames().join(",").toStdString();
            ASSERT_TRUE(harness->waitFor("standardDialog"));
            auto *message = harness->find("dialogMessage");
            ASSERT_NE(message, nullptr);
            const QString shown = message->property("text").toString();
            EXPECT_TRUE(shown.contains(QString::fromUtf8(file.data))) << shown.toStdString();
            EXPECT_TRUE(shown.contains(file.name)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QString::fromUtf8("原样保留"))) << shown.toStdString();
            // One entry only: the two databases that were not damaged must not be reported.
            EXPECT_EQ(UnreadableDatabases::instance().entries().size(), 1);
            // Emitting the signal stands in for a press on the button. The notice has to be gone
            // before the next steps, or the later check for a second one would find the first.
            QMetaObject::invokeMethod(harness->find("dialogButton0"), "clicked");
            ASSERT_TRUE(spinUntil([&] { return !openNotice(); }));

            // The rest of the start, and pages opened after it, bring no second notice.
            ASSERT_TRUE(spinUntil([&] { return harness->find("mainTabsPage") != nullptr; }))
                << Navigator::instance().stackNames().join(",").toStdString();
            Navigator::instance().push(QString::fromLatin1(routes::Downloads));
            ASSERT_TRUE(harness->waitFor("downloadManagerPage"));
            Navigator::instance().replaceAll(QString::fromLatin1(routes::MainTabs));
            ASSERT_TRUE(spinUntil([&] { return harness->find("mainTabsPage") != nullptr; }));
            EXPECT_FALSE(openNotice());
            // The comparison is with the damaged bytes, so a repair or a newly created file in its
            // place would fail here as well.
            EXPECT_EQ(fileBytes(file.name), broken) << "not a byte of the file changes";

            // Restoring the file brings everything back at the next start.
            harness.reset();
            // The same clean-up as in tear-down, needed here because the next case runs inside the
            // same test. The wait lets pending work finish before the databases are closed.
            StartupChain::instance().reset();
            Navigator::instance().reset();
            ControllerRegistry::instance().closeAll();
            spinUntil([] { return false; }, 20);
            for (const auto &d : DialogService::instance().history())
                if (DialogService::instance().isOpen(d.id))
                    DialogService::instance().answer(d.id, QString());
            closeEveryDatabase();
            // The navigator was reset above, so the routes are installed again before the next
            // case loads the root.
            AppRoutes::install(Navigator::instance());
            // Written only after every database was closed, so that no open connection has the
            // file replaced beneath it.
            putFileBytes(file.name, original);
            // Drops the entry of the damaged start, so that the isEmpty() check below speaks only
            // of the restored files.
            UnreadableDatabases::instance().reset();
            EXPECT_TRUE(videoDataBack());
            EXPECT_TRUE(novelDataBack());
            EXPECT_TRUE(downloadDataBack());
            EXPECT_TRUE(UnreadableDatabases::instance().entries().isEmpty());
            // The three checks opened the databases again, and the next case must damage a closed
            // file.
            closeEveryDatabase();
        }
    }
}

} // namespace
