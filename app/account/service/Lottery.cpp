/*
 * Draws a number of reward days in two steps: a weighted choice of tier, then an even choice
 * within it. Both use a source that returns a number from 0 up to, but not including, a bound.
 */
#include "account/service/Lottery.h"

#include <QString>
#include <QtDebug>
#include <memory>
#include <random>

namespace yj {

namespace {
LotteryRandom &handedIn()
{
    static LotteryRandom random;
    return random;
}
} // namespace

const std::array<LotteryTier, 4> &lotteryTiers()
{
    // Each tier is lowest day, highest day, weight; the weights add up to 100.
    static const std::array<LotteryTier, 4> tiers{{{5, 10, 60}, {11, 20, 30}, {21, 28, 9}, {29, 30, 1}}};
    return tiers;
}

void setLotteryRandom(LotteryRandom random) { handedIn() = std::move(random); }

const LotteryTier &lotteryTierFor(int r)
{
    // The running sums are 60, 90, 99 and 100, so 59 picks the first tier, 60 the second and 99
    // the last.
    int sum = 0;
    for (const LotteryTier &tier : lotteryTiers()) {
        sum += tier.weight;
        if (sum > r)
            return tier;
    }
    return lotteryTiers().back();
}

int drawLotteryDays(const LotteryRandom &random)
{
    int total = 0;
    for (const LotteryTier &tier : lotteryTiers())
        total += tier.weight;
    const LotteryTier &tier = lotteryTierFor(random(total));
    // The + 1 makes the highest day reachable: 5 to 10 draws from six values.
    const int days = tier.min + random(tier.max - tier.min + 1);
    qInfo().noquote() << QStringLiteral("===== 抽奖结果：命中区间[%1, %2]，抽中 %3 天 =====").arg(tier.min).arg(tier.max).arg(days);
    return days;
}

int drawLotteryDays()
{
    if (handedIn())
        return drawLotteryDays(handedIn());
    // Held by pointer so both draws advance the same generator.
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    return drawLotteryDays([generator](int bound) {
        return std::uniform_int_distribution<int>(0, bound - 1)(*generator);
    });
}

} // namespace yj
