/*
 * Fills the NovelDatabase singleton with a predictable shelf: each book goes in as a search hit
 * first, because the id that upsertSearchedBook returns keys its shelving, chapters and reading
 * progress.
 */
#pragma once

#include "novels/database/NovelDatabase.h"

#include <QList>
#include <QString>
#include <functional>

namespace yj::novels::bench {

// Stores `books` shelved books of `chapters` chapters each ("第N章 标题"),
// every book read up to the chapter that `lastRead(book)` names.
inline void storeShelf(int books, int chapters, const std::function<QString(int book)> &lastRead)
{
    NovelDatabase &db = NovelDatabase::instance();
    for (int b = 0; b < books; ++b) {
        BookInfoBean hit;
        hit.name = QStringLiteral("书架上的书%1").arg(b);
        // Seven authors are shared in turn, so books 0 and 7 have the same one.
        hit.author = QStringLiteral("作者%1").arg(b % 7);
        hit.sourceId = 1;
        hit.bookUrl = QStringLiteral("http://site/%1").arg(b);
        const qint64 id = db.upsertSearchedBook(hit);
        db.loadBookWithSource(id, -1);
        db.addBookToShelf(id);
        QList<BookChapterBean> list;
        list.reserve(chapters);
        // Chapters count from 1, so `chapters` = 3 gives 第1章 to 第3章; with 0 an empty list is still
        // inserted.
        for (int c = 1; c <= chapters; ++c) {
            BookChapterBean ch;
            ch.bookId = id;
            ch.sourceId = 1;
            ch.name = QStringLiteral("第%1章 标题").arg(c);
            ch.url = QStringLiteral("http://site/%1/%2.html").arg(b).arg(c);
            list << ch;
        }
        db.insertChapters(list);
        db.saveReadingProgress(id, lastRead(b), 1);
    }
}

} // namespace yj::novels::bench
