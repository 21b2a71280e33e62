// Page layout of the reader: paragraphs, content size, pagination on real
// QTextLayout with the pinned CJK font, and the painter's offsets.

#include "novels/reader/ReaderPageLayout.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

using namespace yj::novels;

namespace {

// Checks how a chapter becomes pages: raw text is normalised into paragraphs, joined with a title
// and a page size into a PaginationInput, cut into pages, and each page turned into draw
// operations. Cuts depend on glyph metrics, so the fixture sets one named font for the
// application. Tests change the fixture's config before calling input(), which reads it at that
// moment. Expected cuts are not written down as numbers but measured again with bodyHeight() or
// compared with a second pagination.
class ReaderLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt quietly substitutes another font for a missing family, so its absence is reported
        // here rather than as odd measurements later.
        ASSERT_TRUE(QFontDatabase::hasFamily(QStringLiteral("WenQuanYi Micro Hei")));
        saved = QGuiApplication::font();
        QGuiApplication::setFont(QFont(QStringLiteral("WenQuanYi Micro Hei")));
    }
    void TearDown() override { QGuiApplication::setFont(saved); }

    // Takes the text as it is: a caller that wants indents and collapsed breaks normalises it
    // first.
    PaginationInput input(const QString &text, QSizeF size, const QString &title = QStringLiteral("第一章 开始"))
    {
        return {readerBodyText(text, config), readerTitleText(title, config), size, config.titleMargin};
    }
    // Height of a text laid out alone at the width, as the paginator measures it.
    qreal bodyHeight(const QString &text, qreal width)
    {
        // Rounded up to whole units, so 812.3 counts as 813. Without the same rounding as the
        // paginator, the fit checks could disagree by a fraction at a page's edge.
        return std::ceil(ReaderLaidOutText(readerBodyText(text, config), width).height());
    }

    DisplayConfig config;
    QFont saved;
};

QString chapterText(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QStringLiteral("第%1段：夜色渐深，山间的风带着松针的气味吹过石阶，他提着灯慢慢往上走，"
                               "心里想着明天的事。Some English words mixed in, too.\n")
                    .arg(i);
    return text;
}

} // namespace

TEST_F(ReaderLayoutTest, NormalizeParagraphsCollapsesBreaksAndIndents)
{
    struct Case {
        QString in;
        qint64 indent;
        bool paragraphSpace;
        QString out;
    };
    // A run of breaks with the blanks around it becomes one break, or two with paragraphSpace. The
    // first paragraph is indented as well, the six spaces inside a line shrink to two, and empty
    // text still yields its indent.
    const Case cases[] = {
        {QStringLiteral("a\n\n\nb"), 4, false, QStringLiteral("    a\n    b")},
        {QStringLiteral("a\n\n\nb"), 4, true, QStringLiteral("    a\n\n    b")},
        {QStringLiteral("a      b"), 0, false, QStringLiteral("a  b")},
        {QStringLiteral("a \n  \n b"), 2, false, QStringLiteral("  a\n  b")},
        {QString(), 2, false, QStringLiteral("  ")},
    };
    for (const Case &c : cases) {
        config.spaceParagraph = c.indent;
        config.paragraphSpace = c.paragraphSpace;
        EXPECT_EQ(normalizeParagraphs(c.in, config), c.out) << c.in.toStdString();
    }
}

TEST_F(ReaderLayoutTest, ContentSizeHalvesTheWidthInDoublePageMode)
{
    config.marginTop = 10;
    config.marginBottom = 30;
    EXPECT_EQ(pageContentSize({820, 1180}, config), QSizeF(780, 1140));
    config.isSinglePage = 0;
    // Each half loses the same 40 in width as the single page did: 820 / 2 - 40 = 370, not 780 / 2
    // = 390.
    EXPECT_EQ(pageContentSize({820, 1180}, config), QSizeF(370, 1140));
}

TEST_F(ReaderLayoutTest, ShortChapterIsOnePageWithTitleAndEveryCharacter)
{
    config.titleMargin = 12;
    const QString text = QStringLiteral("    短短的一章。\n    只有两段。");
    const auto pages = paginateChapter(input(text, {350, 800}));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_TRUE(pages[0].titleText);
    EXPECT_EQ(pages[0].bodyText->text(), text);
    EXPECT_EQ(pages[0].titleText->text(), QStringLiteral("第一章 开始"));
    // The title's height is rounded up before the margin is added: a title 30.4 high would put the
    // body at 31 + 12 = 43.
    EXPECT_EQ(pages[0].bodyTop, std::ceil(pages[0].titleText->height()) + 12);
}

TEST_F(ReaderLayoutTest, PagesCoverTheTextAndEachCutIsTheLongestThatFits)
{
    for (const bool single : {true, false}) {
        config.isSinglePage = single ? 1 : 0;
        const QSizeF size = pageContentSize({390, 844}, config);
        const QString text = normalizeParagraphs(chapterText(40), config);
        const auto pages = paginateChapter(input(text, size));
        // Guarantees pages in the middle, besides the first with its title and the last with its
        // remainder.
        ASSERT_GT(pages.size(), 3u);

        QString joined;
        // Position in the text just after the bodies seen so far, that is, where the next page
        // must begin.
        qsizetype at = 0;
        for (size_t i = 0; i < pages.size(); ++i) {
            const ReaderTextPage &page = pages[i];
            EXPECT_EQ(bool(page.titleText), i == 0);
            EXPECT_EQ(page.bodyTop > 0, i == 0);
            // The title and its margin shorten the first page only; later pages have a bodyTop of
            // 0 and the full height.
            const qreal available = size.height() - page.bodyTop;
            const QString body = page.bodyText->text();
            EXPECT_LE(bodyHeight(body, size.width()), available) << "page " << i;
            at += body.size();
            if (at < text.size()) // one more character would not have fitted
                EXPECT_GT(bodyHeight(body + text.at(at), size.width()), available) << "page " << i;
            joined += body;
        }
        // No character may be lost or repeated at a cut, blanks and line breaks included.
        EXPECT_EQ(joined, text);
    }
}

TEST_F(ReaderLayoutTest, PagesCutAFewAtATimeAreThePagesCutAtOnce)
{
    // A raw chapter ending in a line break: normalised, it ends in blank
    // space, and the batch with its last page already counts as the end.
    const QString raw = chapterText(60);
    const QString text = normalizeParagraphs(raw, config);
    const auto whole = paginateChapter(input(text, {350, 600}));
    ASSERT_GT(whole.size(), 7u);

    // Here the paginator gets the raw chapter and the config and normalises it itself, so the
    // input's own body stays empty.
    ChapterPaginator paginator(input(QString(), {350, 600}), raw, config);
    std::vector<ReaderTextPage> pages;
    while (!paginator.finished()) {
        const auto batch = paginator.next(3);
        // An empty batch before the end would keep this loop running for ever.
        ASSERT_FALSE(batch.empty());
        ASSERT_LE(batch.size(), 3u);
        // A batch may fall short of three pages only when it is the last.
        EXPECT_TRUE(batch.size() == 3u || paginator.finished());
        pages.insert(pages.end(), batch.begin(), batch.end());
    }
    EXPECT_TRUE(paginator.next(3).empty());
    ASSERT_EQ(pages.size(), whole.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        EXPECT_EQ(pages[i].bodyText->text(), whole[i].bodyText->text()) << "page " << i;
        EXPECT_EQ(bool(pages[i].titleText), i == 0);
        EXPECT_EQ(pages[i].bodyTop, whole[i].bodyTop);
    }

    ChapterPaginator blank(input(QStringLiteral("  \n "), {350, 600}));
    EXPECT_TRUE(blank.next(3).empty());
    EXPECT_TRUE(blank.finished());
}

TEST_F(ReaderLayoutTest, PaginationEndsWhenNothingFits)
{
    // A huge text size under a tall title on a tiny page: still one line per page.
    config.textSize = 120;
    config.titleSize = 200;
    const QString text = QStringLiteral("一二三四五六");
    // Not even one character fits 50 by 40 at size 120. Each page must still take some text, or
    // the cutting would never move forward.
    const auto pages = paginateChapter(input(text, {50, 40}));
    ASSERT_FALSE(pages.empty());
    QString joined;
    for (const auto &page : pages)
        joined += page.bodyText->text();
    EXPECT_EQ(joined, text);
}

TEST_F(ReaderLayoutTest, BlankTextGivesNoPageButLeadingBlanksDoNotHideText)
{
    EXPECT_TRUE(paginateChapter(input(QString(), {350, 800})).empty());
    EXPECT_TRUE(paginateChapter(input(QStringLiteral("   \n  \n "), {350, 800})).empty());

    // A page area of one line whose first line is only spaces.
    const QString text = QString(200, QLatin1Char(' ')) + QStringLiteral("字");
    const auto pages = paginateChapter(input(text, {100, 10}, QString()));
    ASSERT_FALSE(pages.empty());
    // Pages holding only spaces must not be taken for the end of the chapter: the last page has to
    // reach the character after them.
    EXPECT_TRUE(pages.back().bodyText->text().contains(QStringLiteral("字")));
}

TEST_F(ReaderLayoutTest, PainterOffsetsFollowTheTitle)
{
    const auto pages = paginateChapter(input(chapterText(30), {350, 700}));
    ASSERT_GE(pages.size(), 2u);
    const auto first = pageDrawOps(pages[0]);
    ASSERT_EQ(first.size(), 2u);
    // The operations point at the page's own layouts and do not own them, so the page must outlive
    // them.
    EXPECT_EQ(first[0].text, pages[0].titleText.get());
    EXPECT_EQ(first[0].topLeft, QPointF(0, 0));
    EXPECT_EQ(first[1].text, pages[0].bodyText.get());
    EXPECT_EQ(first[1].topLeft, QPointF(0, pages[0].bodyTop));

    ReaderTextPage untitled = pages[1];
    untitled.bodyTop = 37; // ignored without a title
    const auto later = pageDrawOps(untitled);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].topLeft, QPointF(0, 0));

    // The painter draws those layouts: ink below bodyTop on the first page,
    // none where only the title margin lies.
    config.titleMargin = 60;
    const auto titled = paginateChapter(input(chapterText(3), {350, 700}));
    QImage image(350, 700, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ReaderPagePainter(titled[0]).paint(&painter);
    painter.end();
    // Looks at rows from `from` up to but not including `to`. Only pixels darker than mid-grey
    // count, so faint smoothed edges are not taken for ink.
    auto inkInRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    return true;
        return false;
    };
    const int titleBottom = int(std::ceil(titled[0].titleText->height()));
    EXPECT_TRUE(inkInRows(0, titleBottom));
    // Skips two rows under the title as tolerance; with a margin of 60 that leaves 58 rows that
    // must be blank.
    EXPECT_FALSE(inkInRows(titleBottom + 2, int(titled[0].bodyTop)));
    EXPECT_TRUE(inkInRows(int(titled[0].bodyTop), int(titled[0].bodyTop) + 30));
}
