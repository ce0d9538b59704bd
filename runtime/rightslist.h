#pragma once

// The rights of operators to menu rows. A right is one whole entry of
// A_菜单权限.权限人, the list "name;name;..."; an entry stands for an operator when
// it equals the name as the account set compares names (ASCII letters without
// regard to case, trailing blanks ignored), so "Admin;" counts for admin while
// "xadmin;" does not.
//
// MariaDB's REPLACE compares case-sensitively and LIKE would need its wildcards
// escaped, so an entry is matched by a regular expression built from the name's
// code points, with the case folding of gbk_chinese_ci (ASCII letters only)
// spelled out and the collation's own folding switched off. The pattern is pure
// ASCII, whatever the name holds.

#include <QString>

namespace rights {

// SQL condition on a row of A_菜单权限: its 权限人 holds name.
QString holdsCondition(const QString &name);
// SQL expression: the row's 权限人 without the entries of name, every other entry
// kept as it was and in its place.
QString withoutEntriesExpression(const QString &name);

// Appends "name;" to the row menuId unless the operator holds it already.
QString grantStatement(const QString &name, const QString &menuId);
// Removes the operator's entries from the row menuId.
QString revokeStatement(const QString &name, const QString &menuId);
// Removes the operator's entries from every row.
QString revokeEverywhereStatement(const QString &name);

} // namespace rights
