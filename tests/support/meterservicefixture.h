#pragma once

// The tests of the suspension, closure and resumption screens: the books they start
// from and the steps that drive an order from the search to the archive through the
// real widgets.
//
// Books: category 居民 at 2.50 a ton in group 东区; customer 100001 张三 with meter M1
// (reading 100) and meter M2 (reading 40); customer 100002 李四 with meter M3 (reading
// 7). Every account is in the state the test file gives, every meter "在用". An earlier
// customer of meter M1, 100000 张三丰, closed that account long ago (销户, reading 555):
// the number went back to stock and on to 张三.

#include "tests/support/planfixture.h"
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/readingentry.h"

#include <QDate>
#include <QLineEdit>
#include <QComboBox>
#include <QTabWidget>

namespace testsupport {

class MeterServiceTest : public ModuleTest
{
protected:
    const QString kToday = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    const QString kMoved = QStringLiteral("该传票已经不在列表所示的阶段（可能已被其他工作站处理），"
                                          "本次操作没有保存，列表已经刷新，请重新选择！");

    // Seeds the books with the accounts in state and opens library.
    void start(const QString &library, const QString &formName, const QString &state)
    {
        db::Connection &books = m_database.connection();
        addCategories(books, {{QStringLiteral("居民"), QStringLiteral("2.50"), QStringLiteral("0"),
                               QStringLiteral("0")}});
        AccountRow m1(QStringLiteral("100001"), QStringLiteral("M1"), QStringLiteral("东区"),
                      QStringLiteral("居民"), state, QStringLiteral("100"));
        m1.holder = QStringLiteral("张三");
        m1.order = QStringLiteral("1");
        AccountRow m2(QStringLiteral("100001"), QStringLiteral("M2"), QStringLiteral("东区"),
                      QStringLiteral("居民"), state, QStringLiteral("40"));
        AccountRow m3(QStringLiteral("100002"), QStringLiteral("M3"), QStringLiteral("东区"),
                      QStringLiteral("居民"), state, QStringLiteral("7"));
        m3.holder = QStringLiteral("李四");
        m3.order = QStringLiteral("2");
        AccountRow earlier(QStringLiteral("100000"), QStringLiteral("M1"), QStringLiteral("东区"),
                           QStringLiteral("居民"), QStringLiteral("销户"), QStringLiteral("555"));
        earlier.holder = QStringLiteral("张三丰");
        addAccounts(books, {earlier, m1, m2, m3});
        exec(books, QStringLiteral("update H_用户信息 set 联系电话='13800000000',家庭住址='东区3栋' "
                                   "where 用户编号='100001'"));
        exec(books, QStringLiteral("insert into E_水表信息 (水表编号,水表状态) values ('M1','在用'),"
                                   "('M2','在用'),('M3','在用')"));
        openModule(library, formName);
    }

    db::MariaDbConnection &checker() { return m_database.checker(); }
    QStringList query(const QString &sql) { return rows(checker(), sql); }
    QString value(const QString &sql) { return scalar(checker(), sql); }

    void show(const char *page) { showIn(control<QWidget>(page)); }
    void set(const char *name, const QString &text)
    {
        if (auto *box = control<QComboBox>(name)) {
            // A pick-only box takes an item of its list, as a click on it does.
            if (box->isEditable())
                box->setEditText(text);
            else
                box->setCurrentIndex(box->findText(text));
        } else
            control(name)->setText(text);
    }
    QString text(const char *name) { return control(name)->text(); }

    // Searches by holder name and picks the meter's row of the result.
    void pick(const QString &holder, const QString &meter)
    {
        show("Sheet_A");
        set("CmbBox_AA", QStringLiteral("户主姓名"));
        set("Edit_AA", holder);
        click("Bt_AA");
        QWidget *grid = control<QWidget>("SGrid_A");
        for (int row = 1; row < gridRowCount(grid); ++row) {
            if (cell(grid, 2, row) == holder && cell(grid, 5, row) == meter) {
                clickRow("SGrid_A", row);
                return;
            }
        }
        ADD_FAILURE() << "meter " << meter.toStdString() << " not found";
    }
    void apply(const QString &holder = QStringLiteral("张三"),
               const QString &meter = QStringLiteral("M1"))
    {
        pick(holder, meter);
        set("Edit_AG", QStringLiteral("外出"));
        click("Bt_AB");
    }
    void survey(const QString &reading, int row = 1)
    {
        show("Sheet_BA");
        clickRow("SGrid_B", row);
        set("Edit_BAC", reading);
        set("DtEdit_BAA", kToday);
        click("Bt_BAB");
    }
    void pay(const QString &amount = QString(), int row = 1)
    {
        show("Sheet_CA");
        clickRow("SGrid_C", row);
        if (!amount.isNull())
            set("Edit_CAD", amount);
        set("DtEdit_CAA", kToday);
        click("Bt_CAB");
    }
    void construct(int row = 1)
    {
        show("Sheet_DA");
        clickRow("SGrid_D", row);
        set("Edit_DAD", QStringLiteral("已关阀"));
        click("Bt_DAB");
    }
    void archive(int row = 1)
    {
        show("Sheet_EA");
        clickRow("SGrid_E", row);
        set("Edit_EAC", QStringLiteral(" 完成 "));
        click("bsSkinButton1");
    }

    QStringList journal()
    {
        return query(QStringLiteral("select 类型,用户编号,户主姓名,收费人,收款金额,收款时间,收费方式,"
                                    "结算方式,收费类型,备注 from %1 order by 备注")
                         .arg(YearTableName()));
    }
    QStringList accounts()
    {
        return query(QStringLiteral("select 用户编号,水表编号,抄表状态,水表示数 from G_抄表信息 "
                                    "order by 用户编号,水表编号"));
    }
    QStringList meters()
    {
        return query(QStringLiteral("select 水表编号,水表状态 from E_水表信息 order by 水表编号"));
    }
    // A plan of 东区 made now; the test fails without it.
    billing::Plan makeEastPlan(const QString &name)
    {
        const std::optional<billing::Plan> plan =
            makePlan(m_database.connection(), name, {QStringLiteral("东区")}, 1, 2);
        EXPECT_TRUE(plan) << name.toStdString();
        return plan.value();
    }
    // Enters reading into plan's bill of meter as the reading entry does: false, with
    // the refusal shown, when it is refused.
    bool read(const billing::Plan &plan, const QString &reading,
              const QString &meter = QStringLiteral("M1"))
    {
        billing::Reading typed;
        typed.key = meter;
        typed.previous = value(QStringLiteral("select 上期示数 from %1 where 水表编号=%2")
                                   .arg(plan.billTable(), quoted(meter)))
                             .toLongLong();
        typed.current = reading.toLongLong();
        db::Query query(&m_database.connection());
        return billing::Runner{QStringLiteral("admin")}.guarded(
            query, billing::customerReading(plan, typed), true);
    }
    bool submit(const billing::Plan &plan)
    {
        db::Query query(&m_database.connection());
        const billing::Runner run{QString(), false};
        return run.guarded(query, billing::planSubmission(
                                      plan, billing::summaryCategories(run, query, plan)));
    }
    // A plan made now reads meter at reading and is submitted.
    void readAndSubmit(const QString &name, const QString &reading,
                       const QString &meter = QStringLiteral("M1"))
    {
        const billing::Plan plan = makeEastPlan(name);
        EXPECT_TRUE(read(plan, reading, meter)) << m_dialogs.lastMessage().toStdString();
        EXPECT_TRUE(submit(plan)) << m_dialogs.lastMessage().toStdString();
    }

    // The customer meters a plan created now takes.
    QStringList planned(const QString &name)
    {
        const std::optional<billing::Plan> plan =
            makePlan(m_database.connection(), name, {QStringLiteral("东区")}, 1, 2);
        if (!plan)
            return {};
        return query(QStringLiteral("select 用户编号,水表编号,上期示数 from %1 order by 水表编号")
                         .arg(plan->billTable()));
    }
};

} // namespace testsupport
