#pragma once

#include "novels/records/BookSource.h"

#include <QHash>
#include <QString>
#include <optional>

namespace yj::novels {

// A text compared as a book's name or author: trimmed, a leading author label
// (作者： or 作 者: …) removed, every run of white space removed.
QString normalizeBookText(const OptText &text);

// Identity of a book by its normalised name and author.
struct BookKey {
    QString name;
    QString author;
    bool operator==(const BookKey &other) const = default;
};
size_t qHash(const BookKey &key, size_t seed = 0) noexcept;

// A book (a row of book plus its current source).
struct BookInfoBean {
    qint64 id = -1; // _id
    OptText name, author, bookUrl, coverUrl, intro, kind, lastChapter, wordCount, lastReadChapter;
    qint64 inbookShelf = 0;
    qint64 lastReadPage = 1;
    qint64 sourceId = -1;
    std::optional<BookSourceBean> source;
    qint64 sourceCount = 0;

    static BookInfoBean fromMap(const Json &map);
    BookKey key() const { return {normalizeBookText(name), normalizeBookText(author)}; }
    // Equal by key: ids and sources play no part.
    bool sameBook(const BookInfoBean &other) const { return key() == other.key(); }
    QString toString() const;
};

// A chapter (a row of book_chapter).
struct BookChapterBean {
    qint64 id = 0;
    OptText name, url, content;
    qint64 bookId = 0;
    qint64 sourceId = 0;
    std::optional<qint64> length;

    static BookChapterBean fromMap(const Json &map);
    // Equal by url (two absent urls are equal).
    bool sameChapter(const BookChapterBean &other) const { return url == other.url; }
    QString toString() const;
};

// One line of the bookshelf.
struct BookshelfEntry {
    qint64 bookid = 0;
    QString name, author, coverUrl;
    OptText lastChapter, lastReadChapter;
    qint64 sourceid = 0;
    qint64 unreadCount = 0;

    // A NULL coverUrl reads as "" (the shelf stays readable).
    static BookshelfEntry fromMap(const Json &map);
};

// A book_comb_source row with its enabled source.
struct BookSourceLink {
    std::optional<qint64> id; // unset for a candidate found by a new search
    qint64 bookid = 0;
    qint64 sourceid = 0;
    std::optional<qint64> used;
    BookSourceBean source;
    OptText latestChapter;

    // From a row of the links query (the source read from the same row).
    static BookSourceLink fromRow(const Json &row);
};

// The reader's display settings (row _id 1 of display_config).
struct DisplayConfig {
    qint64 isSinglePage = 1;
    qint64 isVertical = 0;
    double marginLeft = 20.0, marginTop = 20.0, marginRight = 20.0, marginBottom = 20.0;
    double inSizeMargin = 40.0;
    qint64 backgroundColor = 0xFFF5F5F5LL;
    double textSize = 18.0;
    qint64 textColor = 0xFF000000LL;
    double titleSize = 24.0;
    qint64 titleColor = 0xFF000000LL;
    double titleMargin = 0.0;
    qint64 spaceParagraph = 4;
    double lineSpace = 1.2;
    qint64 isTitleBold = 1;
    qint64 isTextBold = 0;
    OptText fontPath = QString();
    qint64 direction = 0;
    bool animPage = true;
    bool paragraphSpace = false;

    // Reads a display row; the result becomes the current settings. Throws
    // NovelError on a missing or mistyped column (the current settings stay).
    static DisplayConfig fromMap(const Json &map);
    // The eighteen columns and extConfig, in column order.
    Json toMap() const;
    QString extConfigText() const;
};

// The process-wide current display settings (the built-in defaults until the
// first row is read). Callers edit it in place.
DisplayConfig &defaultDisplayConfig();
void resetDisplayConfigForTests();

} // namespace yj::novels
