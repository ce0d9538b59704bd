// The platform layer without a server: GBK, settings files, exact amounts, program
// paths, protected secrets and skin files.

#include "tests/support/testsupport.h"

#include "platform/db/decimal.h"
#include "platform/os/programfolder.h"
#include "platform/os/secretstore.h"
#include "platform/text/gbk.h"
#include "platform/text/inifile.h"
#include "platform/ui/printjob.h"
#include "platform/ui/skin.h"
#include "platform/ui/stringgrid.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The print scheduler asked through CUPS's own library, with no test responder: one that
// is not running, or one that takes the connection and never answers, is found unable
// within the hand-over bound, and a job handed to it is refused with nothing sent.
TEST(DirectPrinting, ASchedulerDownOrSilentIsFoundUnableWithinTheBound)
{
    // A loopback port that listens (connections wait in its backlog, never answered).
    const auto listening = [](int &fd) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one at bind; getsockname below then
        // writes the real port back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
        ::listen(fd, 8);
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        return "127.0.0.1:" + QByteArray::number(ntohs(address.sin_port));
    };
    int silent = -1;
    int closed = -1;
    const QByteArray quiet = listening(silent);
    // A port that was just listened on and then closed is a real number with nobody behind it, so
    // a connection there is refused at once, unlike the silent one, where the connection is made
    // and the caller is left waiting.
    const QByteArray down = listening(closed);
    ::close(closed);
    for (const QByteArray &server : {down, quiet}) {
        SCOPED_TRACE(server.constData());
        cupsSetServer(server.constData());
        QElapsedTimer asked;
        asked.start();
        EXPECT_EQ(ui::defaultPrinterProblem(),
                  u"无法连接打印服务（CUPS），打印服务没有启动或没有响应"_qs);
        EXPECT_LE(asked.elapsed(), (ui::kPrintHandOverSeconds + 2) * 1000);
    }
    cupsSetServer(down.constData());
    ui::DirectPrintJob job(u"票据"_qs);
    EXPECT_TRUE(job.render([](QPrinter &, QPainter &) {}));
    EXPECT_FALSE(job.submit());
    EXPECT_TRUE(job.refused());
    // The server name is CUPS state that outlives the test, so null puts the default back for
    // whatever runs next in the process.
    cupsSetServer(nullptr);
    ::close(silent);
}

TEST(Gbk, RoundTripsChineseAndRefusesWhatGbkCannotHold)
{
    const QString text = QStringLiteral("用水性质 abc");
    const auto bytes = text::toGbk(text);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 12); // four characters of two bytes, a blank, three letters
    EXPECT_EQ(text::fromGbk(*bytes), text);

    // The two Chinese characters before the emoji would convert, but one character without a GBK
    // code leaves the whole result empty; a caller who can accept loss uses toGbkLossy.
    EXPECT_FALSE(text::toGbk(QStringLiteral("水费😀")));
    EXPECT_FALSE(text::toGbk(QStringLiteral("€")));
    // The emoji is a surrogate pair, two UTF-16 units, yet it becomes a single question mark, not
    // two.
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
        // Written as raw GBK bytes without IniFile, so the reader meets input that its own writer
        // did not produce.
        file.write(*text::toGbk(QStringLiteral("[jszy.skn]\r\niFrmLeft=10\r\n备注=水表\r\n"
                                               "[other]\r\nkey=1\r\n")));
    }
    text::IniFile ini(path);
    EXPECT_EQ(ini.readInteger(QStringLiteral("JSZY.SKN"), QStringLiteral("ifrmleft")), 10);
    EXPECT_EQ(ini.readInteger(QStringLiteral("jszy.skn"), QStringLiteral("iFrmTop")), 0);
    EXPECT_EQ(ini.readInteger(QStringLiteral("missing"), QStringLiteral("x"), 7), 7);
    EXPECT_EQ(ini.readString(QStringLiteral("jszy.skn"), QStringLiteral("备注")), QStringLiteral("水表"));

    // The other spelling must hit the existing iFrmLeft line and replace its 10 with 12; a second
    // section or key would leave the outcome to which one is read first.
    ASSERT_TRUE(ini.writeString(QStringLiteral("Jszy.skn"), QStringLiteral("IFRMLEFT"), QStringLiteral("12")));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("new"), QStringLiteral("PJH"), 42));
    text::IniFile reread(path);
    EXPECT_EQ(reread.readInteger(QStringLiteral("jszy.skn"), QStringLiteral("iFrmLeft")), 12);
    EXPECT_EQ(reread.readString(QStringLiteral("jszy.skn"), QStringLiteral("备注")), QStringLiteral("水表"));
    EXPECT_EQ(reread.readInteger(QStringLiteral("other"), QStringLiteral("key")), 1);
    EXPECT_EQ(reread.readInteger(QStringLiteral("NEW"), QStringLiteral("pjh")), 42);
    // jszy.skn, other and the added new make three; a write that treated Jszy.skn as a section of
    // its own would make four.
    EXPECT_EQ(reread.sections().size(), 3);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared because a rewrite in UTF-8 must not pass: the untouched line has to
    // stay in GBK.
    EXPECT_TRUE(file.readAll().contains(*text::toGbk(QStringLiteral("备注=水表"))));
}

TEST(Decimal, ParsesAndPrintsExactly)
{
    struct Case
    {
        const char *text;
        const char *shortest;
    };
    // Trailing zeros after the point go, but those of 100 stay; minus zero loses its sign, and
    // surrounding blanks are ignored.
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
    // At most four decimals are held, so 1.00001 with five is refused rather than rounded;
    // exponents, doubled signs and a lone point are no amounts either.
    for (const char *bad : {"", "abc", "1.2.3", "1.00001", "--1", "1e5", "."})
        EXPECT_FALSE(db::Decimal::parse(QString::fromLatin1(bad))) << bad;

    // 0.1 + 0.2 is exactly 0.3, unlike double.
    const auto sum = *db::Decimal::parse(QStringLiteral("0.1")) + *db::Decimal::parse(QStringLiteral("0.2"));
    EXPECT_EQ(sum, *db::Decimal::parse(QStringLiteral("0.3")));
    EXPECT_EQ(sum.toString(2), QStringLiteral("0.30"));
    EXPECT_LT(*db::Decimal::parse(QStringLiteral("-5")), db::Decimal());
}

TEST(Decimal, HoldsTheWidestColumnsAndTheirSums)
{
    // numeric(18,2) at its limits, and sums far beyond what 64 bits of ten-thousandths hold.
    const QString largest = QStringLiteral("9999999999999999.99");
    ASSERT_TRUE(db::Decimal::parse(largest));
    EXPECT_EQ(db::Decimal::parse(largest)->toString(), largest);
    EXPECT_EQ((-*db::Decimal::parse(largest)).toString(2), u'-' + largest);
    const QString serverSum = QStringLiteral("1234567890123456789012345678.99");
    ASSERT_TRUE(db::Decimal::parse(serverSum));
    EXPECT_EQ(db::Decimal::parse(serverSum)->toString(), serverSum);
    // The sum above has 28 digits before the point; a 29th is refused instead of overflowing.
    EXPECT_FALSE(db::Decimal::parse(u'1' + serverSum));

    db::Decimal total;
    for (int i = 0; i < 10; ++i)
        total += *db::Decimal::parse(QStringLiteral("99999999999999.99"));
    EXPECT_EQ(total.toString(), QStringLiteral("999999999999999.9"));
    // A thousand times 9999999999999999.99 is 9999999999999999990.00; with the 999999999999999.90
    // already there it makes 10000999999999999989.90. Counted in ten-thousandths that is about
    // 1e23, while 64 signed bits end near 9.2e18.
    for (int i = 0; i < 1000; ++i)
        total += *db::Decimal::parse(largest);
    EXPECT_EQ(total.toString(2), QStringLiteral("10000999999999999989.90"));
    EXPECT_GT(total, *db::Decimal::parse(largest));
    EXPECT_TRUE(db::Decimal::fromInt(-7).isWhole());
    EXPECT_FALSE(db::Decimal::parse(QStringLiteral("-7.01"))->isWhole());
}

TEST(ProgramPaths, MapStoredPathsAndRefuseWhatLeavesTheFolder)
{
    testsupport::ProgramFolder folder;
    const QString root = folder.path();
    // Stored paths use backslashes from the program folder down; they become slashes, and a .dll
    // in either case becomes .so. An .exe loses its extension altogether.
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("\\csgl\\volentry.dll")), root + QStringLiteral("/csgl/volentry.so"));
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("\\xtsz\\operatorsetup.DLL")), root + QStringLiteral("/xtsz/operatorsetup.so"));
    EXPECT_EQ(os::mapProgramPath(QStringLiteral("sysrenew.exe")), root + QStringLiteral("/sysrenew"));
    // Each of these is empty, names a drive or climbs with two dots. In \csgl\..\..\x.dll the
    // first step up only returns to the root and the second leaves it.
    for (const char *bad : {"", "\\..\\etc\\passwd.dll", "\\csgl\\..\\..\\x.dll", "C:\\x.dll",
                            "..", "\\xtsz\\..\\..\\secret"})
        EXPECT_FALSE(os::mapProgramPath(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(os::settingsPath(QStringLiteral("skin.dt")), root + QStringLiteral("/sjsz/skin.dt"));

    // Links are followed before the path is judged: out is refused, in is kept.
    QTemporaryDir outside;
    // The module outside really exists, so a refusal below comes from where the link leads and not
    // from a missing target.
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
    // The deeper folder does not exist, so the link above it has to be resolved even though the
    // full path cannot be.
    for (const char *bad : {"\\out\\x.dll", "\\out\\deeper\\x.dll", "\\xtsz\\out.dll"})
        EXPECT_FALSE(os::mapProgramPath(QString::fromLatin1(bad))) << bad;
    // The path returned is that of the link itself, in.so, and not its target real.so.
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
    // The key file may be read and written by its owner alone. On Unix Qt reports the owner's
    // rights again as the current user's, hence both pairs of flags.
    EXPECT_EQ(QFile::permissions(os::secretKeyPath()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    QString tampered = *first;
    // A is written, or B where A already stands, so the changed text surely differs from the
    // protected one.
    tampered[tampered.size() - 2] = tampered[tampered.size() - 2] == u'A' ? u'B' : u'A';
    EXPECT_FALSE(os::unprotectSecret(tampered));
    // Text that was never protected gives no result; it is not passed through as if it were the
    // secret.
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

// --- What the skins show ----------------------------------------------------------

using SkinRules = QMap<QString, QMap<QString, QString>>; // selector -> property -> value

const char *const kSkins[] = {"wltk.skn", "jszy.skn", "jsst.skn", "ddyk.skn"};

// Loads a compiled skin and splits its sheet with two patterns, not a full parser. A skin that
// does not load gives an empty map, so callers check for that before they use the rules.
SkinRules skinRules(const char *skin)
{
    QString sheet = ui::loadSkinFile(testsupport::distFolder() + QStringLiteral("/sjsz/")
                                     + QLatin1String(skin))
                        .value_or(QString());
    // Comments go first, as one standing before a rule would otherwise become part of its
    // selector. The shortest match stops at the first end mark, and the dot also has to cross line
    // breaks.
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                    QRegularExpression::DotMatchesEverythingOption));
    SkinRules rules;
    // Whatever stands before a brace is the selector, so rules must not be nested; a list such as
    // A, B stays one key.
    const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    for (const auto &match : rule.globalMatch(sheet)) {
        const QString selector = match.captured(1).simplified();
        for (const QString &declaration : match.captured(2).split(u';')) {
            // Only the first colon separates name from value, and the empty piece after the last
            // semicolon has none and is skipped. A property given twice for a selector keeps its
            // last value.
            const qsizetype colon = declaration.indexOf(u':');
            if (colon > 0)
                rules[selector][declaration.left(colon).trimmed()] =
                    declaration.mid(colon + 1).trimmed();
        }
    }
    return rules;
}

double luminance(const QColor &colour)
{
    auto channel = [](double c) {
        // Undoes the screen's gamma curve, since light adds up only in linear values: a channel of
        // 0.5 gives about 0.214.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

// The contrast ratio of the web's accessibility guidelines, 1 to 21.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter one goes on top, so the order of the arguments does not matter. White and black
    // give 1.05 / 0.05 = 21, and the 0.05 keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A module form keeps the skin it was opened with while the main window takes another,
// and Qt fills what the form's sheet leaves unsaid from the window's sheet: a property
// styled by one skin and not another gave a dark skin's light tab captions to a light
// form. So every skin says the same things, each in its own colours.
TEST(Skins, EverySkinStylesTheSameProperties)
{
    // Collects the union of selectors and properties over all the skins; the second pass can run
    // only once it is complete, since a later skin may add to it.
    QMap<QString, QSet<QString>> said;
    QList<SkinRules> skins;
    for (const char *skin : kSkins) {
        skins << skinRules(skin);
        ASSERT_FALSE(skins.last().isEmpty()) << skin;
        for (auto rule = skins.last().cbegin(); rule != skins.last().cend(); ++rule) {
            for (const QString &property : rule.value().keys())
                said[rule.key()].insert(property);
        }
    }
    for (qsizetype i = 0; i < skins.size(); ++i) {
        for (auto rule = said.cbegin(); rule != said.cend(); ++rule) {
            for (const QString &property : rule.value())
                EXPECT_TRUE(skins[i].value(rule.key()).contains(property))
                    << kSkins[i] << ": " << rule.key().toStdString() << " lacks "
                    << property.toStdString();
        }
    }
}

// Text, selected text and the grid's header cells stand out from what they are drawn
// on in every skin (disabled controls are meant to fade).
TEST(Skins, TextIsReadableInEverySkin)
{
    const QRegularExpression hex(QStringLiteral("#[0-9a-fA-F]{6}"));
    for (const char *skin : kSkins) {
        const SkinRules rules = skinRules(skin);
        const QString window = rules.value(QStringLiteral("QWidget")).value("background-color");
        ASSERT_FALSE(window.isEmpty()) << skin;
        for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule) {
            if (rule.key().contains(QLatin1String(":disabled")))
                continue;
            const auto &p = rule.value();
            QList<std::pair<QString, QString>> pairs;
            if (p.contains("color")) {
                // A gradient holds several colours, and the text has to stand out from each of its
                // stops, so each makes a pair.
                const QString under = p.value("background-color", p.value("background", window));
                for (const auto &stop : hex.globalMatch(under))
                    pairs.append({stop.captured(), p.value("color")});
            }
            if (p.contains("selection-color"))
                pairs.append({p.value("selection-background-color"), p.value("selection-color")});
            if (p.contains("qproperty-fixedTextColor"))
                pairs.append(
                    {p.value("qproperty-fixedColor"), p.value("qproperty-fixedTextColor")});
            for (const auto &[background, text] : pairs) {
                EXPECT_GE(contrast(QColor(background), QColor(text)), 4.5)
                    << skin << ": " << rule.key().toStdString() << " " << text.toStdString()
                    << " on " << background.toStdString();
            }
        }
    }
}

// 蔚蓝天空 (wltk) is azure: its window and its selections are sky blue.
TEST(Skins, AzureSkyIsBlue)
{
    const SkinRules rules = skinRules("wltk.skn");
    const QStringList colours = {
        rules.value(QStringLiteral("QWidget")).value("background-color"),
        rules.value(QStringLiteral("QTableView")).value("selection-background-color"),
        rules.value(QStringLiteral("QMenu::item:selected")).value("background-color"),
    };
    for (const QString &colour : colours) {
        SCOPED_TRACE(colour.toStdString());
        const QColor c(colour);
        ASSERT_TRUE(c.isValid());
        EXPECT_GE(c.hslHue(), 190);
        EXPECT_LE(c.hslHue(), 225);
    }
}

TEST(Skins, GridHeaderCellsTakeTheSkinsColours)
{
    const SkinRules dark = skinRules("ddyk.skn");
    const QColor fixed(dark.value("ui--StringGrid").value("qproperty-fixedColor"));
    const QColor fixedText(dark.value("ui--StringGrid").value("qproperty-fixedTextColor"));
    ASSERT_TRUE(fixed.isValid() && fixedText.isValid());

    QWidget form;
    auto *grid = new ui::StringGrid(&form);
    grid->setColCount(3);
    grid->setCell(1, 0, QStringLiteral("用户名"));
    ASSERT_TRUE(ui::applySkinFile(&form, testsupport::distFolder() + "/sjsz/ddyk.skn"));
    // Qt sets qproperty values when it polishes a widget, which normally happens on showing; this
    // form is never shown, so it is asked for.
    form.ensurePolished();
    grid->ensurePolished();
    grid->setRowCount(4); // cells made after the skin came
    // Column before row: a header cell with text, an empty header cell, and a cell of the fixed
    // column in a row added after polishing.
    for (const auto &[col, row] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{0, 3}}) {
        SCOPED_TRACE(testing::Message() << col << "," << row);
        const QModelIndex at = grid->model()->index(row, col);
        EXPECT_EQ(at.data(Qt::BackgroundRole).value<QBrush>().color(), fixed);
        EXPECT_EQ(at.data(Qt::ForegroundRole).value<QBrush>().color(), fixedText);
    }
}

} // namespace
