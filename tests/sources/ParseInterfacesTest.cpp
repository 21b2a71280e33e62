/*
 * Checks how parse interface rows are added, listed, deleted and shown, by driving the controllers
 * and then reading back tables, toasts and dialogs. Rows are inserted straight into the user and
 * remote tables, and list tests wait until the list controller has loaded them before they act.
 * Saves and reloads finish in the event loop, so a test spins until a count or signal changes
 * instead of reading at once. Row positions passed to the list controller count the remote rows
 * first, then the user rows.
 */
#include "SourcesFixture.h"

#include "sources/MaskHost.h"
#include "sources/parsing/AddParseInterfaceController.h"
#include "sources/parsing/ParseInterfaceListController.h"

#include <QSignalSpy>

using namespace yj;
using namespace yj::test;
using json = nlohmann::ordered_json;

namespace {

TEST(MaskHost, HidesTheTextBetweenTheFirstTwoDots)
{
    const std::pair<QString, QString> cases[] = {
        {"LOCALHOST:8080/parse?url=", "localhost:8080/parse?url="},                 // no dot
        {"https://jx.example.com/?url=", "https://jx.****.com/?url="},             // three pieces
        {"https://example.com/api.php?url=", "https://example.****.php?url="},     // two labels, dot in the path
        {"HTTPS://JX.Example.COM/A?URL=", "https://jx.****.com/a?url="},           // upper case
        {"a.b.c.d", "a.****.c.d"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(maskHost(in), out) << in.toStdString();
}

class ParseInterfacesTest : public SourcesFixture {
protected:
    void TearDown() override
    {
        // The reader is static and outlives the test that set it. Left in place, a failing reader
        // would switch off the duplicate check for the tests that follow.
        AddParseInterfaceController::setRowReaderForTesting(nullptr);
        SourcesFixture::TearDown();
    }
    static json row(const std::string &code, const std::string &main, const std::string &backup)
    {
        return {{"bianma", code}, {"zhuurl", main}, {"beiurl", backup}};
    }
    static QStringList codes(ParseInterfaceListController *list)
    {
        // Joins code and origin, as in "R1/remote", so one comparison covers both the order and
        // the table a row came from.
        QStringList out;
        for (const auto &r : list->interfaces()->rows())
            out << r.value("bianma").toString() + "/" + r.value("origin").toString();
        return out;
    }
    AddParseInterfaceController *typed(const QString &code, const QString &main, const QString &backup)
    {
        // Fills in the form but does not submit it, so a caller can note the route id or attach a
        // spy first.
        auto *c = openDialog<AddParseInterfaceController>();
        c->setCode(code);
        c->setMainUrl(main);
        c->setBackupUrl(backup);
        return c;
    }
    // "添加" and wait for the save (or the refusal of the checks).
    void add(const QString &code, const QString &main, const QString &backup)
    {
        auto *c = typed(code, main, backup);
        // The spy and the toast count are both set up before the submit, so a quick result is not
        // missed. A save ends the wait through the signal, a refusal through its toast.
        QSignalSpy saved(c, &AddParseInterfaceController::saveFinished);
        const int before = toasts().size();
        c->validateParseInterfaceInput();
        spinUntil([&] { return !saved.isEmpty() || toasts().size() > before; });
    }
};

TEST_F(ParseInterfacesTest, RemoteRowsComeFirstAndAnAddReloads)
{
    // The inserts alternate between the tables, so the expected order cannot come from insertion
    // time. Inside one table the stored order is kept.
    insertRow(video_tables::UserParseInterfaces, row("U1", "http://u1/", "http://u1b/"));
    insertRow(video_tables::RemoteParseInterfaces, row("R1", "http://r1/", "http://r1b/"));
    insertRow(video_tables::UserParseInterfaces, row("U2", "http://u2/", "http://u2b/"));
    insertRow(video_tables::RemoteParseInterfaces, row("R2", "http://r2/", "http://r2b/"));
    openHub(false);
    auto *list = registerInHub<ParseInterfaceListController>();
    ASSERT_TRUE(spinUntil([list] { return list->interfaces()->count() == 4; }));
    EXPECT_EQ(codes(list), (QStringList{"R1/remote", "R2/remote", "U1/user", "U2/user"}));

    auto *dialog = typed("U3", "http://u3/", "http://u3b/");
    // Read before the submit, since a successful save closes the dialog and the pointer is not
    // used after that.
    const int dialogId = dialog->routeId();
    dialog->validateParseInterfaceInput();
    // Nothing here asks the list to reload: the count reaches 5 only because the save does.
    ASSERT_TRUE(spinUntil([list] { return list->interfaces()->count() == 5; }));
    EXPECT_EQ(codes(list), (QStringList{"R1/remote", "R2/remote", "U1/user", "U2/user", "U3/user"}));
    EXPECT_NE(Navigator::instance().topId(), dialogId) << "the dialog closed";
    EXPECT_EQ(stack(), (QStringList{"/", "SourceManagementPage"}));
}

TEST_F(ParseInterfacesTest, FieldChecksAndTheDuplicateScope)
{
    // The same code is stored in both tables with different addresses, which shows which table the
    // duplicate check reads.
    insertRow(video_tables::UserParseInterfaces, row("qq", "http://main/", "http://backup/"));
    insertRow(video_tables::RemoteParseInterfaces, row("qq", "http://remote-main/", "http://remote-backup/"));
    // An empty toast means that the input is accepted: one row more and no message.
    struct Case { const char *name; QString code, main, backup; std::optional<QString> toast; };
    const Case cases[] = {
        {"empty_code", "", "http://a/", "http://b/", QString("所有选项不可为空")},
        {"empty_backup", "qq", "http://a/", "", QString("所有选项不可为空")},
        {"main_not_web", "qq", "ftp://a/", "http://b/", QString("检查接口地址是否正确")},
        {"backup_not_web", "qq", "http://a/", "b", QString("检查接口地址是否正确")},
        {"same_main", "qq", "http://main/", "http://other-b/", QString("主解析已存在请更换")},
        {"same_backup", "qq", "http://other/", "http://backup/", QString("备用解析已存在请更换")},
        {"main_equals_stored_backup", "qq", "http://backup/", "http://x1/", std::nullopt},
        {"other_code_same_main", "mgtv", "http://main/", "http://backup/", std::nullopt},
        {"remote_rows_not_compared", "qq", "http://remote-main/", "http://remote-backup/", std::nullopt},
        {"upper_case_code", "QQ", "http://main/", "http://backup/", std::nullopt},
        {"trailing_space_code", "qq ", "http://main/", "http://backup/", std::nullopt},
        {"text_before_http", "iqiyi", "解析 http://a/", "备 https://b/", std::nullopt},
    };
    // The cases share one table and accepted rows stay in it, so their order matters and the row
    // count is taken anew for each. Main is compared with main and backup with backup, within user
    // rows of exactly the same code; "QQ" and "qq " count as other codes.
    for (const auto &c : cases) {
        ToastService::instance().clearHistory();
        const auto before = rows(video_tables::UserParseInterfaces).size();
        add(c.code, c.main, c.backup);
        EXPECT_EQ(toasts(), c.toast ? QStringList{*c.toast} : QStringList{}) << c.name;
        EXPECT_EQ(rows(video_tables::UserParseInterfaces).size(), before + (c.toast ? 0 : 1)) << c.name;
    }
    // The last case is an accepted one, so the last stored row is its row.
    const auto last = rows(video_tables::UserParseInterfaces).back();
    EXPECT_EQ(last, row("iqiyi", "解析 http://a/", "备 https://b/")) << "texts as typed";
}

TEST_F(ParseInterfacesTest, AFailedReadStillInserts)
{
    insertRow(video_tables::UserParseInterfaces, row("qq", "http://main/", "http://backup/"));
    // An empty optional stands for a failed read. With a working read the same input would be
    // refused for its main address; here it is stored a second time.
    AddParseInterfaceController::setRowReaderForTesting(
        [](const QString &) -> QCoro::Task<AddParseInterfaceController::Rows> { co_return std::nullopt; });
    add("qq", "http://main/", "http://backup/");
    EXPECT_TRUE(toasts().isEmpty());
    EXPECT_EQ(rows(video_tables::UserParseInterfaces).size(), 2u);
}

TEST_F(ParseInterfacesTest, DeletionRemovesTheRowOfItsOwnTable)
{
    // Positions in the list will be 0 to 2 for the remote rows and 3 and 4 for the user rows.
    insertRow(video_tables::RemoteParseInterfaces, row("qq", "http://r1/", "http://r1b/"));
    insertRow(video_tables::RemoteParseInterfaces, row("qq", "http://r2/", "http://r2b/"));
    insertRow(video_tables::RemoteParseInterfaces, row("mgtv", "http://r3/", "http://r3b/"));
    insertRow(video_tables::UserParseInterfaces, row("qq", "http://u1/", "http://u1b/"));
    insertRow(video_tables::UserParseInterfaces, {{"bianma", "qq"}, {"zhuurl", "http://u2/"}, {"beiurl", nullptr}});
    openHub(false);
    auto *list = registerInHub<ParseInterfaceListController>();
    ASSERT_TRUE(spinUntil([list] { return list->interfaces()->count() == 5; }));

    // "取消" keeps everything.
    auto kept = list->confirmAndDelete(3);
    // The task is kept while the dialog is answered. Awaiting it first would wait for an answer
    // that only the next step gives.
    ASSERT_TRUE(answerDialog("取消"));
    EXPECT_FALSE(await(std::move(kept)));
    EXPECT_EQ(DialogService::instance().history().last().title, "删除解析");
    EXPECT_EQ(DialogService::instance().history().last().message, "确定要删除「qq」吗？");

    // A user-only row goes (its null backup matched); the remote rows of the same code stay.
    auto user = list->confirmAndDelete(4);
    ASSERT_TRUE(answerDialog("删除"));
    EXPECT_TRUE(await(std::move(user)));
    ASSERT_TRUE(spinUntil([list] { return list->interfaces()->count() == 4; }));
    // The other user row has the same code and stays, so a user row is matched by more than its
    // code.
    EXPECT_EQ(rows(video_tables::UserParseInterfaces), (VideoTableAccess::Rows{row("qq", "http://u1/", "http://u1b/")}));
    EXPECT_EQ(rows(video_tables::RemoteParseInterfaces).size(), 3u);
    EXPECT_EQ(toasts().last(), "删除成功");

    // A remote row takes every remote row of its code and no user row.
    auto remote = list->confirmAndDelete(0);
    ASSERT_TRUE(answerDialog("删除"));
    EXPECT_TRUE(await(std::move(remote)));
    // Two of the three remote rows carry "qq", so the list falls from 4 to 2.
    ASSERT_TRUE(spinUntil([list] { return list->interfaces()->count() == 2; }));
    EXPECT_EQ(codes(list), (QStringList{"mgtv/remote", "qq/user"}));
}

TEST_F(ParseInterfacesTest, DetailsShowMaskedAddresses)
{
    insertRow(video_tables::RemoteParseInterfaces, {{"bianma", "qq"}, {"zhuurl", "https://JX.abc.com/?url="}, {"beiurl", nullptr}});
    openHub(false);
    auto *list = registerInHub<ParseInterfaceListController>();
    ASSERT_TRUE(spinUntil([list] { return list->interfaces()->count() == 1; }));
    list->showDetails(0);
    // No spinning is needed: the dialog is in the history when showDetails returns.
    ASSERT_FALSE(DialogService::instance().history().isEmpty());
    const auto d = DialogService::instance().history().last();
    EXPECT_EQ(d.title, "解析接口");
    // The stored capitals come out in lower case, and a null backup leaves its line empty after
    // the label.
    EXPECT_EQ(d.message, "接口1: https://jx.****.com/?url=\n\n接口2: ");
    EXPECT_EQ(d.buttons, QStringList{"知道了"});
}

} // namespace
