#pragma once

// The administrator's command that shows or sets the opening fee of an account set
// (T_开户费用, the fee 简化新装 and 用户新装 propose), so nobody needs SQL for it:
//
//     openingfee <账套名称或数据库名>            shows the fee
//     openingfee <账套名称或数据库名> <金额>     sets it (whole yuan, 0 or more)
//
// It sits in the program folder and reaches the server with that folder's
// sjsz/dlinfo.dt, like waterhub. A change is money the installations charge: it is
// made only by an operator of the account set, whose name and password are asked for
// (never on the command line) and checked as the login checks them, and it is logged
// under that operator's name.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTextStream;

namespace openingfee {

// Asks the administrator: shows prompt and gives the line typed (hidden while typed
// when secret), or nullopt when nothing more can be read.
using Ask = std::function<std::optional<QString>(const QString &prompt, bool secret)>;

// Why text cannot be the opening fee, or nullopt: a whole-yuan amount of 0 or more with
// at most 16 digits (the column's width; the installations take whole yuan only).
std::optional<QString> amountProblem(const QString &text);

// Runs the command with its arguments (without the program name), writing what it did
// to out and any refusal to err; a change first asks for the operator and password.
// Returns the exit code: 0 done, 1 refused or failed, 2 wrong arguments.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err, const Ask &ask);

} // namespace openingfee
