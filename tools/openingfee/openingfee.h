#pragma once

// The administrator's command that shows or sets the opening fee of an account
// set (T_开户费用, the fee 简化新装 and 用户新装 propose), so nobody needs SQL
// for it:
//
//     openingfee <账套名称或数据库名>            shows the fee
//     openingfee <账套名称或数据库名> <金额>     sets it (whole yuan, 0 or
//     more)
//
// It sits in the program folder and reaches the server with that folder's
// sjsz/dlinfo.dt, like waterhub: no password ever appears on its command line.

#include <QString>
#include <QStringList>

#include <optional>

class QTextStream;

namespace openingfee {

// Why text cannot be the opening fee, or nullopt: a whole-yuan amount of 0 or
// more with at most 16 digits (the column's width; the installations take whole
// yuan only).
std::optional<QString> amountProblem(const QString &text);

// Runs the command with its arguments (without the program name), writing what
// it did to out and any refusal to err. Returns the exit code: 0 done, 1
// refused or failed, 2 wrong arguments.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace openingfee
