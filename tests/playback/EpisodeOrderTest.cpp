#include "catalogue/detail/EpisodeOrder.h"

#include <gtest/gtest.h>

using namespace yj;

namespace {

struct KeyCase {
    const char *title;
    std::optional<qint64> number;
    std::optional<QDate> date;
};

class EpisodeKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(EpisodeKey, ReadsTheTitle)
{
    const auto &c = GetParam();
    const auto key = parseEpisodeNumber(QString::fromUtf8(c.title));
    EXPECT_EQ(key.number, c.number) << c.title;
    EXPECT_EQ(key.date, c.date) << c.title;
}

const std::optional<qint64> none;
const std::optional<QDate> noDate;

INSTANTIATE_TEST_SUITE_P(
    Titles, EpisodeKey,
    ::testing::Values(
        KeyCase{"第 12 集", 12, noDate}, KeyCase{"EP03", 3, noDate}, KeyCase{"ep3", 3, noDate},
        KeyCase{"12", 12, noDate}, KeyCase{" 12 ", 12, noDate}, KeyCase{"[12]", 12, noDate},
        KeyCase{"(12)", 12, noDate}, KeyCase{"更新至120期", 120, noDate},
        // the run before 集 holds 百: the second Chinese pattern reads 第一
        KeyCase{"第一百集", 1, noDate},
        // 三十一 is outside the table: on to the dates, which find none
        KeyCase{"三十一集", none, noDate}, KeyCase{"十一话", 11, noDate}, KeyCase{"二十九集", 29, noDate},
        KeyCase{"第〇期", 0, noDate}, KeyCase{"十〇集", none, noDate},
        // trailing digits never reach the dates
        KeyCase{"2024-05-01", 1, noDate}, KeyCase{"2024年5月1日", none, QDate(2024, 5, 1)},
        KeyCase{"2024-13-01 特别篇", none, QDate(2025, 1, 1)},
        KeyCase{"2024-03-00 加更", none, QDate(2024, 2, 29)},
        KeyCase{"20240501期特辑", none, QDate(2024, 5, 1)},
        // leftmost match, first pattern wins
        KeyCase{"第3集 EP7", 3, noDate}, KeyCase{"EP2 第9集", 9, noDate},
        // an ideographic space is white space; full-width digits are not digits
        KeyCase{"第\u300012\u3000集", 12, noDate}, KeyCase{"第１２集", none, noDate},
        // too long for 64 bits: no number and the later patterns are skipped
        // ("EP..." would otherwise give 5); the Chinese reading and the dates
        // still follow (its first eight digits read as 9999-99-99, rolled over)
        KeyCase{"第99999999999999999999集 EP5", none, QDate(10007, 3, 1).addDays(98)},
        KeyCase{"第99999999999999999999集 第二集", 2, noDate},
        KeyCase{"12\n", 12, noDate}, KeyCase{"花絮", none, noDate}));

TEST(EpisodeOrder, NumbersThenDatesThenKeylessInInputOrder)
{
    const QStringList titles = {"花絮B", "2024年5月2日", "第10集", "预告", "EP2", "2023年12月31日", "第二集", "花絮A"};
    const QStringList sorted = sortEpisodes(titles, [](const QString &t) { return t; });
    EXPECT_EQ(sorted, (QStringList{"EP2", "第二集", "第10集", "2023年12月31日", "2024年5月2日", "花絮B", "预告", "花絮A"}));
    EXPECT_TRUE(sortEpisodes(QStringList{}, [](const QString &t) { return t; }).isEmpty());
}

TEST(EpisodeOrder, CompareIsAConsistentOrderForNumberAgainstDate)
{
    const EpisodeSortItem number{5, std::nullopt, 1};
    const EpisodeSortItem date{std::nullopt, QDate(2020, 1, 1), 0};
    const EpisodeSortItem keyless{std::nullopt, std::nullopt, 0};
    EXPECT_LT(compareEpisodes(number, date), 0);
    EXPECT_GT(compareEpisodes(date, number), 0);
    EXPECT_LT(compareEpisodes(date, keyless), 0);
    EXPECT_GT(compareEpisodes(keyless, number), 0);
}

TEST(EpisodeOrder, AFailureKeepsTheInputOrder)
{
    const QStringList titles = {"第2集", "第1集"};
    testing::internal::CaptureStderr();
    const auto sorted = sortEpisodes(titles, [](const QString &t) -> QString {
        if (t == "第1集")
            throw std::runtime_error("bad title");
        return t;
    });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sorted, titles);
    EXPECT_NE(log.find("===== 排序失败，保持原顺序: bad title ====="), std::string::npos) << log;
}

} // namespace
