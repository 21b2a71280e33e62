// What painting a laid-out reader page draws, and where.
#include "novels/reader/ReaderPagePainter.h"

#include <gtest/gtest.h>

#include <QTextLayout>

using namespace yj;

// Compares, case by case, the operations listed for a page: a title goes at the origin with the
// body at bodyTop, a body without a title goes at the origin even if bodyTop is 48, and a page
// with neither layout gives an empty list.
TEST(ReaderPagePainter, DrawOperationTable)
{
    auto text = [] { return std::make_shared<QTextLayout>(QStringLiteral("正文")); };
    const struct {
        const char *label;
        ReaderTextPage page;
        std::vector<ReaderDrawOp> ops;
    } cases[] = {
        {"with a title", {48, text(), text()}, {{ReaderDrawOp::Title, {0, 0}}, {ReaderDrawOp::Body, {0, 48}}}},
        {"without a title", {0, nullptr, text()}, {{ReaderDrawOp::Body, {0, 0}}}},
        {"without a title, bodyTop set", {48, nullptr, text()}, {{ReaderDrawOp::Body, {0, 0}}}},
        {"nothing laid out", {48, nullptr, nullptr}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(pageDrawOps(c.page), c.ops);
    }
}
