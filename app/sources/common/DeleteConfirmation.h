#pragma once

#include <QCoroTask>
#include <QString>

namespace yj {

// The confirmation before a deletion: the title, "确定要删除「name」吗？",
// "取消" and a red "删除". Gives true only for "删除"; a tap outside answers no.
QCoro::Task<bool> confirmDeletion(QString title, QString name);

} // namespace yj
