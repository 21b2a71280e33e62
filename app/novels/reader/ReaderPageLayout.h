#pragma once

#include "novels/records/BookRecords.h"

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QThreadPool;

namespace yj::novels {

// A text with the style the reader lays it out in. lineHeight > 0 fixes the
// height of every line (the body); 0 keeps the font's own line height (the title).
struct ReaderStyledText {
    QString text;
    QFont font;
    QColor color;
    qreal lineHeight = 0;
    bool centred = false;
};

// A text laid out once at a page width. Painting uses the same lines that
// measuring made, so a page never draws other than it was measured.
class ReaderLaidOutText {
public:
    ReaderLaidOutText(const ReaderStyledText &style, qreal width);
    const QString &text() const { return m_text; }
    qreal height() const { return m_height; }
    int lineCount() const { return m_layout.lineCount(); }
    QColor color() const { return m_color; }
    void draw(QPainter *painter, QPointF topLeft) const;

private:
    QString m_text;
    QColor m_color;
    QTextLayout m_layout;
    qreal m_height = 0;
};

// One laid-out page of a chapter: the title block (first page only) and the
// page's share of the chapter text.
struct ReaderTextPage {
    qreal bodyTop = 0; // ceil(title height) + titleMargin on a first page, else 0
    std::shared_ptr<const ReaderLaidOutText> titleText;
    std::shared_ptr<const ReaderLaidOutText> bodyText;
};

// What the painter draws, in page coordinates: pure, for tests.
struct ReaderDrawOp {
    const ReaderLaidOutText *text = nullptr;
    QPointF topLeft;
};
std::vector<ReaderDrawOp> pageDrawOps(const ReaderTextPage &page);

// Paints one page at the painter's origin. Keeps no state.
class ReaderPagePainter {
public:
    explicit ReaderPagePainter(const ReaderTextPage &page) : m_page(page) {}
    void paint(QPainter *painter) const;

private:
    const ReaderTextPage &m_page;
};

struct PaginationInput {
    ReaderStyledText body;
    ReaderStyledText title;
    QSizeF contentSize;
    qreal titleMargin = 0;
};

// The font family of a font key ("fz_song", "fz_kai", "handwrite" …); a key
// whose family is not installed (or none) gives the default family.
QString readerFontFamily(const OptText &fontKey);

// Collapses line breaks, shortens long runs of spaces and indents paragraphs.
QString normalizeParagraphs(const QString &text, const DisplayConfig &config);
// The size of one page's text for a page area of the given size.
QSizeF pageContentSize(QSizeF area, const DisplayConfig &config);
ReaderStyledText readerTitleText(const OptText &chapterName, const DisplayConfig &config);
ReaderStyledText readerBodyText(const QString &text, const DisplayConfig &config);
// Cuts the body into pages that fit the content size.
std::vector<ReaderTextPage> paginateChapter(const PaginationInput &input);

// The same cut, a few pages at a time: the reader shows a long chapter's
// first pages while the rest are still being laid out. Used by one thread at
// a time (the layout thread's jobs, one after the other).
class ChapterPaginator {
public:
    explicit ChapterPaginator(PaginationInput input);
    // The body text is normalised from `raw` by the first call of next().
    ChapterPaginator(PaginationInput input, QString raw, DisplayConfig config);

    // Lays out up to `maxPages` further pages (fewer at the chapter's end).
    std::vector<ReaderTextPage> next(int maxPages);
    bool finished() const { return m_finished; }

private:
    void prepare();
    bool tooHigh(qsizetype m, qreal available, qsizetype &knownOverflow) const;

    PaginationInput m_input;
    std::optional<std::pair<QString, DisplayConfig>> m_raw;
    bool m_prepared = false;
    bool m_finished = false;
    QString m_text; // the body text and one space
    qsizetype m_offset = 0; // where the next page starts in m_text
    qsizetype m_previousCut = 0;
    bool m_firstPage = true;
    qreal m_lineHeight = 0;
    qreal m_width = 0;
    qreal m_height = 0;
    qsizetype m_overflowGuess = 0;
};

// The reader's layout thread (a pool of one that never expires: layouts run
// in the order queued and its font cache stays warm).
QThreadPool &readerLayoutPool();
// paginator->next(maxPages) on the layout thread. Keep the future in a local
// and await that; the caller keeps the paginator and touches it only between
// such calls.
QFuture<std::vector<ReaderTextPage>> paginateMoreAsync(std::shared_ptr<ChapterPaginator> paginator, int maxPages);

} // namespace yj::novels
