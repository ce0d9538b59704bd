// The platform layer without a server: GBK, settings files, exact amounts, program
// paths, protected secrets and skin files.

#include "tests/support/testsupport.h"

#include "platform/db/decimal.h"
#include "platform/os/programfolder.h"
#include "platform/os/secretstore.h"
#include "platform/text/gbk.h"
#include "platform/text/inifile.h"
#include "platform/ui/skin.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Gbk, RoundTripsChineseAndRefusesWhatGbkCannotHold)
{
    const QString text = QStringLiteral("用水性质 abc");
    const auto bytes = text::toGbk(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 12); // four characters of two bytes, a blank, three letters
    EXPECT_EQ(text::fromGbk(*bytes), text);

    EXPECT_FALSE(text::toGbk(QStringLiteral("水费😀")));
    EXPECT_FALSE(text::toGbk(QStringLiteral("€")));
    EXPECT_EQ(text::toGbkLossy(QStringLiteral("水😀")), text::toGbkLossy(QStringLiteral("水")) + "?");
    EXPECT_FALSE(text::fromGbk(QByteArray("\x81", 1))); // a lead byte without its trail
}

TEST(IniFile, KeepsTheSemanticsOfTheSettingsFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("position.ini"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(*text::toGbk(QStringLiteral("[jszy.skn]\r\niFrmLeft=10\r\n备注=水表\r\n"
                                               "[other]\r\nkey=1\r\n")));
    }
    text::IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("JSZY.SKN"), QStringLiteral("ifrmleft")), 10);
    EXPECT_EQ(ini.readInteger(QStringLiteral("jszy.skn"), QStringLiteral("iFrmTop")), 0);
    EXPECT_EQ(ini.readInteger(QStringLiteral("missing"), QStringLiteral("x"), 7), 7);
    EXPECT_EQ(ini.readString(QStringLiteral("jszy.skn"), QStringLiteral("备注")), QStringLiteral("水表"));

    ASSERT_TRUE(ini.writeString(QStringLiteral("Jszy.skn"), QStringLiteral("IFRMLEFT"), QStringLiteral("12")));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("new"), QStringLiteral("PJH"), 42));
    text::IniFile reread(path);
    EXPECT_EQ(reread.readInteger(QStringLiteral("jszy.skn"), QStringLiteral("iFrmLeft")), 12);
    EXPECT_EQ(reread.readString(QStringLiteral("jszy.skn"), QStringLiteral("备注")), QStringLiteral("水表"));
    EXPECT_EQ(reread.readInteger(QStringLiteral("other"), QStringLiteral("key")), 1);
    EXPECT_EQ(reread.readInteger(QStringLiteral("NEW"), QStringLiteral("pjh")), 42);
    EXPECT_EQ(reread.sections().size(), 3);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(*text::toGbk(QStringLiteral("备注=水表"))));
}

TEST(Decimal, ParsesAndPrintsExactly)
{
    struct Case
    {
        const char *text;
        const char *shortest;
    };
    const Case cases[] = {
        {"7.00", "7"},   {"35.50", "35.5"}, {"0.2", "0.2"}, {"-1.25", "-1.25"},
        {"100", "100"},  {"0.0001", "0.0001"}, {"-0.00", "0"}, {" 12.340 ", "12.34"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = db::Decimal::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->toString(), QLatin1String(c.shortest));
    }
    for (const char *bad : {"", "abc", "1.2.3", "1.00001", "--1", "1e5", "."})
        EXPECT_FALSE(db::Decimal::parse(QString::fromLatin1(bad))) << bad;

    // 0.1 + 0.2 is exactly 0.3, unlike double.
    const auto sum = *db::Decimal::parse(QStringLiteral("0.1")) + *db::Decimal::parse(QStringLiteral("0.2"));
    EXPECT_EQ(sum, *db::Decimal::parse(QStringLiteral("0.3")));
    EXPECT_EQ(sum.toString(2), QStringLiteral("0.30"));
    EXPECT_LT(*db::Decimal::parse(QStringLiteral("-5")), db::Decimal());
}

TEST(ProgramPaths, MapStoredPathsAndRefuseWhatLeavesTheFolder)
{
    testsupport::ProgramFolder folder;
    const QString root = folder.path();
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("\\csgl\\volentry.dll")), root + QStringLiteral("/csgl/volentry.so"));
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("\\xtsz\\operatorsetup.DLL")), root + QStringLiteral("/xtsz/operatorsetup.so"));
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("sysrenew.exe")), root + QStringLiteral("/sysrenew"));
    for (const char *bad : {"", "\\..\\etc\\passwd.dll", "\\csgl\\..\\..\\x.dll", "C:\\x.dll",
                            "..", "\\xtsz\\..\\..\\secret"})
        EXPECT_FALSE(os::mapProgramPath(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(os::settingsPath(QStringLiteral("skin.dt")), root + QStringLiteral("/sjsz/skin.dt"));

    // Links are followed before the path is judged: out is refused, in is kept.
    QTemporaryDir outside;
    QFile outsideModule(outside.path() + QStringLiteral("/x.so"));
    ASSERT_TRUE(outsideModule.open(QIODevice::WriteOnly));
    QDir(root).mkpath(QStringLiteral("xtsz"));
    QFile module(root + QStringLiteral("/xtsz/real.so"));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/x.so"),
                            root + QStringLiteral("/xtsz/out.so")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/xtsz/real.so"),
                            root + QStringLiteral("/xtsz/in.so")));
    for (const char *bad : {"\\out\\x.dll", "\\out\\deeper\\x.dll", "\\xtsz\\out.dll"})
        EXPECT_FALSE(os::mapProgramPath(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("\\xtsz\\in.dll")),
              root + QStringLiteral("/xtsz/in.so"));
}

TEST(SecretStore, ProtectsForThisUserOnly)
{
    const auto first = os::protectSecret(QStringLiteral("pa;ss 密码"));
    const auto second = os::protectSecret(QStringLiteral("pa;ss 密码"));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second); // a fresh nonce each time
    EXPECT_TRUE(os::isProtected(*first));
    EXPECT_FALSE(first->contains(u';'));
    EXPECT_EQ(os::unprotectSecret(*first), QStringLiteral("pa;ss 密码"));
    EXPECT_EQ(QFile::permissions(os::secretKeyPath()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    QString tampered = *first;
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == u'A' ? u'B' : u'A';
    EXPECT_FALSE(os::unprotectSecret(tampered));
    EXPECT_FALSE(os::unprotectSecret(QStringLiteral("plain")));
}

TEST(Skins, CompiledSkinsOfTheBuildLoadAndDiffer)
{
    QStringList sheets;
    for (const char *skin : {"wltk.skn", "jszy.skn", "jsst.skn", "ddyk.skn"}) {
        const auto sheet = ui::loadSkinFile(testsupport::distFolder() + QStringLiteral("/sjsz/") + QLatin1String(skin));
        ASSERT_TRUE(sheet) << skin;
        EXPECT_TRUE(sheet->contains(QLatin1String("QPushButton"))) << skin;
        sheets << *sheet;
    }
    sheets.removeDuplicates();
    EXPECT_EQ(sheets.size(), 4);
    EXPECT_FALSE(ui::decompileSkin(QByteArray("not a skin")));
    EXPECT_EQ(ui::decompileSkin(ui::compileSkin(QStringLiteral("QWidget{}"))), QStringLiteral("QWidget{}"));
}

} // namespace
