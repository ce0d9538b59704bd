// The change of holder: the search over customers with an open meter, one history row
// per change whose former name is the one the customer row held, and the entries refused
// before anything is written.

#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Written in the same year/month/day form in which the change stores 更名时间.
const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
const QString kPickCustomer = QStringLiteral("在上面列表中选择你需要过户更名的用户信息！");

// Drives the form through its widget names and checks the outcome in the tables through checker(),
// so a test does not rely on what the screen claims.
class OwnertransferTest : public ModuleTest
{
protected:
    // All three holders begin with 张, so a search for that character matches each of them and only
    // the meter state can keep 100003 out of the list.
    void SetUp() override
    {
        // 100001 has two open meters, 100003 only a closed one.
        for (const char *sql : {
                 "insert into H_用户信息 (用户编号,户主姓名,联系人,联系电话,家庭住址,本组序号,安装日期) "
                 "values ('100001','张三','张三妻','13800000001','东区1栋',2,'2015/06/01'),"
                 "('100002','张三丰','张君宝','13800000002','武当山',1,'2015/06/02'),"
                 "('100003','张无忌','张无忌','13800000003','光明顶',3,'2015/06/03')",
                 "insert into G_抄表信息 (水表编号,用户编号,抄表状态) values "
                 "('M001','100001','正常'),('M011','100001','暂停'),('M002','100002','正常'),"
                 "('M003','100003','销户')",
             })
            exec(m_database.connection(), QString::fromUtf8(sql));
        openModule(QStringLiteral("ywgl/ownertransfer.so"), QStringLiteral("OwnertransferFrm"));
    }

    db::MariaDbConnection &checker() { return m_database.checker(); }
    QStringList query(const QString &sql) { return rows(checker(), sql); }
    void set(const char *name, const QString &text) { control(name)->setText(text); }
    QString text(const char *name) { return control(name)->text(); }

    void search(const QString &column, const QString &value)
    {
        control<QComboBox>("CmbBox_A")->setCurrentText(column);
        set("Edit_A", value);
        click("Bt_A");
    }
    // Row 0 holds the titles, so reading starts at row 1. The search has no order by, hence the
    // sort before a comparison.
    QStringList listed()
    {
        QStringList numbers;
        auto *grid = control<QWidget>("SGrid_A");
        for (int row = 1; row < gridRowCount(grid); ++row)
            numbers << cell(grid, 1, row);
        numbers.sort();
        return numbers;
    }
    // The row has to be clicked before the new entries are set, because the click empties Edit_E
    // to Edit_H.
    void change(const QString &customer, const QString &holder)
    {
        search(QStringLiteral("用户编号"), customer);
        clickRow("SGrid_A", 1);
        set("Edit_E", holder);
        set("Edit_F", QStringLiteral("新联系人"));
        set("Edit_G", QStringLiteral("13900000000"));
        set("Edit_H", QStringLiteral("买卖过户"));
        click("Bt_B");
    }
    // Sorted by the new name, so that the expected rows can be listed in a fixed order when there
    // are several.
    QStringList history()
    {
        return query(QStringLiteral("select 用户编号,原用户名,现用户名,更名备注,更名时间 from F_过户更名 "
                                    "order by 现用户名"));
    }
};

TEST_F(OwnertransferTest, TheSearchListsOneRowPerOpenMeter)
{
    search(QStringLiteral("户主姓名"), QStringLiteral("张"));
    EXPECT_EQ(listed(), QStringList({"100001", "100001", "100002"}))
        << "two rows for two open meters, none for a customer whose meters are closed";
    // The text 0000 stands inside all three customer numbers, which shows that the search matches
    // a part of the value and still leaves the closed account out.
    search(QStringLiteral("用户编号"), QStringLiteral("0000"));
    EXPECT_EQ(listed(), QStringList({"100001", "100001", "100002"}));

    // Nothing chosen or nothing typed: the message, and the list stays.
    control<QComboBox>("CmbBox_A")->setCurrentIndex(-1);
    set("Edit_A", QStringLiteral("张"));
    click("Bt_A");
    EXPECT_EQ(m_dialogs.lastMessage(), QStringLiteral("选择好查询条件后输入对应的查询值后在查询！"));
    search(QStringLiteral("户主姓名"), QStringLiteral("  "));
    // The spaces are trimmed to nothing and refused like an empty value; this is the second
    // message after the one for the missing column.
    EXPECT_EQ(m_dialogs.messages().size(), 2);
    // Both refusals return before the query runs, so the three rows of the last good search are
    // still there.
    EXPECT_EQ(listed().size(), 3);

    // Enter in the value box searches, as the button does.
    control<QComboBox>("CmbBox_A")->setCurrentText(QStringLiteral("用户编号"));
    set("Edit_A", QStringLiteral("100002"));
    QTest::keyClick(control("Edit_A"), Qt::Key_Return);
    EXPECT_EQ(listed(), QStringList({"100002"}));
}

TEST_F(OwnertransferTest, EachChangeWritesOneHistoryRowWithTheFormerNameOfTheCustomerRow)
{
    search(QStringLiteral("用户编号"), QStringLiteral("100001"));
    // Takes the second of the two rows for 100001 to show that either meter's row leads to the
    // same customer.
    clickRow("SGrid_A", 2);
    EXPECT_EQ(text("Edit_B") + u'/' + text("Edit_C") + u'/' + text("Edit_D"),
              QStringLiteral("100001/张三/张三妻"));
    for (const char *name : {"Edit_B", "Edit_C", "Edit_D"})
        EXPECT_TRUE(control(name)->isReadOnly()) << name;

    // Another workstation renames the customer after the pick: the history records the
    // name the row held, not the one the screen showed.
    exec(checker(), QStringLiteral("update H_用户信息 set 户主姓名='张三(旧)' where 用户编号='100001'"));
    set("Edit_E", QStringLiteral("李四"));
    set("Edit_H", QStringLiteral("继承"));
    // Edit_C still shows 张三 at this point, while the row already holds 张三(旧).
    click("Bt_B");
    EXPECT_EQ(history(), QStringList({"100001|张三(旧)|李四|继承|" + kToday}));
    EXPECT_EQ(query(QStringLiteral("select 户主姓名,联系人,联系电话 from H_用户信息 where 用户编号='100001'")),
              QStringList({"李四||"})) << "an empty contact and telephone are written as empty";
    auto *grid = control<QWidget>("SGrid_A");
    // Title row plus one: the list after a change reads H_用户信息 without the join to the meters, so
    // the two meters of 100001 no longer give two rows.
    ASSERT_EQ(gridRowCount(grid), 2) << "the list shows the changed customer";
    EXPECT_EQ(cell(grid, 2, 1), QStringLiteral("李四"));
    for (const char *name : {"Edit_A", "Edit_B", "Edit_C", "Edit_E", "Edit_H"})
        EXPECT_TRUE(text(name).isEmpty()) << name;

    // A second press has no customer any more.
    click("Bt_B");
    // The first change emptied Edit_B, so the press is refused before any SQL is sent.
    EXPECT_EQ(m_dialogs.lastMessage(), kPickCustomer);
    EXPECT_EQ(history().size(), 1);

    // The next change starts from the name the first one wrote.
    change(QStringLiteral("100001"), QStringLiteral("王五"));
    EXPECT_EQ(history(), QStringList({"100001|张三(旧)|李四|继承|" + kToday,
                                      "100001|李四|王五|买卖过户|" + kToday}));
    EXPECT_EQ(query(QStringLiteral("select 户主姓名,联系人,联系电话 from H_用户信息 where 用户编号='100001'")),
              QStringList({"王五|新联系人|13900000000"}));
    // 张三丰 also begins with 张三 but keeps his name, as the update goes by the customer number.
    EXPECT_EQ(scalar(checker(), QStringLiteral("select 户主姓名 from H_用户信息 where 用户编号='100002'")),
              QStringLiteral("张三丰"));
}

TEST_F(OwnertransferTest, NamesTheHistoryCannotHoldAreRefused)
{
    // The cases follow the order of the checks. The new name of 17 characters is one too long and
    // is stopped on the form; the former name of 18 fits the customer row, so only the batch can
    // find it.
    const struct
    {
        const char *customer;
        const char *formerName; // written into the customer row before the change
        const char *newName;
        const char *message;
    } cases[] = {
        {"", nullptr, "李四", "在上面列表中选择你需要过户更名的用户信息！"},
        {"100001", nullptr, "", "输入更名后的用户名称，这是必要信息！"},
        {"100001", nullptr, "一二三四五六七八九十一二三四五六七", "现户主姓名太长，最多16个字！"},
        {"100002", "一二三四五六七八九十一二三四五六七八",
         "李四", "该用户现在的户主姓名超过16个字，过户记录中存不下，本次过户更名没有保存！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        if (c.formerName)
            exec(checker(),
                 QStringLiteral("update H_用户信息 set 户主姓名='%1' where 用户编号='%2'")
                     .arg(QString::fromUtf8(c.formerName), QString::fromLatin1(c.customer)));
        // Without a customer nothing is searched or picked; the name is typed straight into the
        // box, so the missing pick is the only thing left to refuse.
        if (*c.customer) {
            change(QString::fromLatin1(c.customer), QString::fromUtf8(c.newName));
        } else {
            set("Edit_E", QString::fromUtf8(c.newName));
            click("Bt_B");
        }
        EXPECT_EQ(m_dialogs.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(m_dialogs.messages().last().caption, QStringLiteral("提示"));
        // The history is not emptied between cases, so a row written by an earlier one would show
        // up here as well.
        EXPECT_TRUE(history().isEmpty());
        // The customer row must be untouched too: a refusal may leave neither half of the change
        // behind.
        EXPECT_EQ(scalar(checker(), QStringLiteral("select count(*) from H_用户信息 where 户主姓名='李四'")),
                  QStringLiteral("0"));
    }
}

} // namespace
