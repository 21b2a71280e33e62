#pragma once

#include <QSqlDatabase>

namespace yj::novels {

// The statements of yuedu.db's schema. Both throw NovelError on failure; the
// caller runs them inside its transaction.
void createNovelSchema(QSqlDatabase &db);
void upgradeNovelSchema(QSqlDatabase &db, int from, int to);

} // namespace yj::novels
