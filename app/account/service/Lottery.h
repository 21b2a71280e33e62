#pragma once

#include <array>
#include <functional>

namespace yj {

// The first-login lottery: a tier drawn by weight, then a day count of the
// tier, each equally likely.
struct LotteryTier {
    int min = 0;
    int max = 0;
    int weight = 0;
};

const std::array<LotteryTier, 4> &lotteryTiers();

// A source of uniform draws: given n > 0, a whole number from 0 to n - 1.
using LotteryRandom = std::function<int(int bound)>;

// Tests hand in their own draws; null goes back to a new pseudo-random
// generator per lottery.
void setLotteryRandom(LotteryRandom random);

// The tier of a first draw r (0 to 99).
const LotteryTier &lotteryTierFor(int r);

// Draws the tier, then the days (logged); uses the handed-in source when set.
int drawLotteryDays();
int drawLotteryDays(const LotteryRandom &random);

} // namespace yj
