/*
 * Decides from text alone, without touching the disk, whether a folder word and file name may be
 * installed. The word is first split into levels, each level and the file name must be a plain
 * name, and two reserved targets are then refused. The reserved check works on the split levels,
 * so "zcx" and the empty word are treated alike.
 */
#include "upgrade/signing/upgradeplaces.h"

namespace upgrade {

bool isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

std::optional<QStringList> folderLevels(const QString &folderWord)
{
    if (folderWord == QLatin1String("zcx") || folderWord.isEmpty())
        return QStringList();
    const QStringList levels = folderWord.split(u'\\');
    // split keeps empty parts, so "a\b" gives two levels, while "\a", "a\" and "a\\b" each hold an
    // empty level and are refused.
    for (const QString &level : levels) {
        if (!isPlainName(level))
            return std::nullopt;
    }
    return levels;
}

bool isStamp(const QString &stamp)
{
    if (stamp.size() != 12)
        return false;
    // Only digits are checked, not the calendar: "991399000000" passes.
    for (const QChar c : stamp) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString refusedPlace(const QString &folderWord, const QString &fileName)
{
    const auto levels = folderLevels(folderWord);
    if (!levels) {
        return QStringLiteral("文件夹“%1”会离开程序文件夹或不是有效的文件夹名（不能含 ..、.、"
                              "空的一级、/、:、控制字符，也不能是绝对路径）")
            .arg(folderWord);
    }
    if (!isPlainName(fileName)) {
        return QStringLiteral("文件名“%1”不是有效的文件名（不能为空，不能含 /、\\、:、"
                              "控制字符，也不能是 . 或 ..）")
            .arg(fileName);
    }
    // The launcher's own program and the key it trusts never come from the store.
    const bool launcher = levels->isEmpty()
                          && fileName.compare(QLatin1String("sysrenew"), Qt::CaseInsensitive) == 0;
    const bool publicKey =
        levels->size() == 1
        && levels->first().compare(QLatin1String("sjsz"), Qt::CaseInsensitive) == 0
        && fileName.compare(QLatin1String("upgradekey.pub"), Qt::CaseInsensitive) == 0;
    if (launcher || publicKey)
        return QStringLiteral("升级程序不会替换它自己和它信任的公钥文件");
    return {};
}

} // namespace upgrade
