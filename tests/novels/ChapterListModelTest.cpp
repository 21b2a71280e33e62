// Rows of the chapter list: the chapter being read by trimmed name (every
// such row), the stored-text mark for any present length, even 0.

#include "novels/reader/ChapterListModel.h"

#include <gtest/gtest.h>

using namespace yj::novels;

TEST(ChapterListModelTest, MarksReadingRowsAndStoredTexts)
{
    QList<BookChapterBean> chapters;
    for (int i = 0; i < 1000; ++i) {
        BookChapterBean c;
        c.id = i + 1;
        c.name = QStringLiteral("第%1章").arg(i);
        chapters.append(c);
    }
    chapters[5].length = 0;
    chapters[6].length = 1200;
    chapters[700].name = QStringLiteral(" 第300章 "); // a repeated name reads too
    chapters[800].name = std::nullopt;
    ChapterListModel model;
    model.setChapters(chapters, QStringLiteral("第300章  "));
    EXPECT_EQ(model.count(), 1000);
    EXPECT_EQ(model.readingRow(), 300);
    auto role = [&](int row, int r) { return model.data(model.index(row), r); };
    EXPECT_TRUE(role(300, ChapterListModel::ReadingRole).toBool());
    EXPECT_TRUE(role(700, ChapterListModel::ReadingRole).toBool());
    EXPECT_FALSE(role(299, ChapterListModel::ReadingRole).toBool());
    EXPECT_FALSE(role(800, ChapterListModel::ReadingRole).toBool());
    EXPECT_TRUE(role(5, ChapterListModel::StoredRole).toBool());
    EXPECT_TRUE(role(6, ChapterListModel::StoredRole).toBool());
    EXPECT_FALSE(role(7, ChapterListModel::StoredRole).toBool());

    // No current name: the text "null" matches nothing named otherwise.
    model.setChapters(chapters, std::nullopt);
    EXPECT_EQ(model.readingRow(), -1);
}
