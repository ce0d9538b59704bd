/*
 * Builds SQL text that tests for, adds or removes a name in a semicolon-separated list; nothing is
 * executed here. The statements share one pattern and one list expression, so the test and the
 * removal agree on what an entry is.
 */
#include "runtime/rightslist.h"

#include "runtime/U_subsoft.h"

namespace rights {

namespace {

// ";" + the name + any trailing blanks, followed by the ";" that ends the entry
// (not consumed, so that adjacent entries of the same name all match).
QString entryPattern(const QString &name)
{
    // For "a.b" the pattern is (?-i);(?:[Aa]\x{2e}[Bb])\x{20}*(?=;), so punctuation in a name
    // matches only itself.
    QString pattern = QStringLiteral("(?-i);(?:");
    for (const char32_t code : name.toUcs4()) {
        const QChar upper = QChar(code).toUpper();
        const QChar lower = QChar(code).toLower();
        if (code < 0x80 && upper != lower)
            pattern += QStringLiteral("[%1%2]").arg(upper, lower);
        else
            pattern += QStringLiteral("\\x{%1}").arg(static_cast<uint>(code), 0, 16);
    }
    return pattern + QStringLiteral(")\\x{20}*(?=;)");
}

// The added ';' lets the first entry match like the later ones, and IFNULL makes a NULL list an
// empty one.
const QString kListWithLeadingSeparator = QStringLiteral("CONCAT(';', IFNULL(权限人, ''))");

} // namespace

QString holdsCondition(const QString &name)
{
    return QStringLiteral("(%1 REGEXP %2)")
        .arg(kListWithLeadingSeparator, quoted(entryPattern(name)));
}

QString withoutEntriesExpression(const QString &name)
{
    // For name a, ";a;b;a;" shrinks to ";b;", and SUBSTRING from 2 drops the added separator,
    // leaving "b;".
    return QStringLiteral("SUBSTRING(REGEXP_REPLACE(%1, %2, ''), 2)")
        .arg(kListWithLeadingSeparator, quoted(entryPattern(name)));
}

QString grantStatement(const QString &name, const QString &menuId)
{
    // One arg call fills all the places at once, so a "%2" inside a name stays text.
    return QStringLiteral("update A_菜单权限 set 权限人=CONCAT(IFNULL(权限人, ''), %1) where ID=%2 "
                          "and not %3")
        .arg(quoted(name + u';'), quoted(menuId), holdsCondition(name));
}

QString revokeStatement(const QString &name, const QString &menuId)
{
    return QStringLiteral("update A_菜单权限 set 权限人=%1 where ID=%2 and %3")
        .arg(withoutEntriesExpression(name), quoted(menuId), holdsCondition(name));
}

QString revokeEverywhereStatement(const QString &name)
{
    return QStringLiteral("update A_菜单权限 set 权限人=%1 where %2")
        .arg(withoutEntriesExpression(name), holdsCondition(name));
}

} // namespace rights
