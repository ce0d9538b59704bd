// 预收冲正 through its real widgets on seeded prepayments, balances and receipts.
#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The tests compare these texts whole with the dialogs. kQuestion names 张某, the household seeded
// for 100005, so it fits only a reversal of that customer's prepayments.
const QString kPickFirst = QStringLiteral("请先在列表中选择要冲正的预存记录！");
const QString kAlreadyReversed = QStringLiteral("该预存记录已经冲正，不能重复冲正！");
const QString kQuestion = QStringLiteral("冲正后数据不可恢复，你确实需要把张某的预存数据进行冲正？");

// Answers the question of a reversal after another workstation reversed it first.
class RacingResponder : public QObject
{
    Q_OBJECT

public:
    // Takes the place of the application's current responder and remembers it; the destructor puts
    // it back. The connection is held by reference, so it must outlive this object.
    RacingResponder(db::Connection &other, QString statement)
        : m_other(other), m_statement(std::move(statement))
    {
        m_previous = qApp->property("dialogResponder");
        qApp->setProperty("dialogResponder", QVariant::fromValue<QObject *>(this));
    }
    ~RacingResponder() override { qApp->setProperty("dialogResponder", m_previous); }

    Q_INVOKABLE int message(const QString &text, const QString &, int)
    {
        texts << text;
        // Only the first message runs the statement, before the answer is returned, so the rival
        // change lands between the form's question and its work. A later message, such as the
        // refusal, must not run it again.
        if (texts.size() == 1)
            exec(m_other, m_statement);
        return 6; // Yes, or OK
    }

    QStringList texts;

private:
    db::Connection &m_other;
    QString m_statement;
    QVariant m_previous;
};

class DepositreverseTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        db::Connection &db = m_database.checker();
        // E_预存流水 is filled by position: customer, meter, amount, date, collector, mark and ID.
        // 300001 has a prepayment but no balance row, and the numbers are chosen so that 210012
        // contains 1001 while 100005 does not. The IDs run from 8 to 13 so that text order differs
        // from number order.
        exec(db, QStringLiteral(
                     "insert into H_用户信息 (用户编号,户主姓名) values ('100005','张某'),"
                     "('1001','甲一'),('210012','乙二'),('300001','丙三'),('400001','丁四');"
                     "insert into E_预存水费 values ('100005','M51',350),('100005','M52',80),"
                     "('1001','M11',50),('210012','M21',20),('400001','M41',100);"
                     "insert into E_预存流水 values "
                     "('100005','M51',200,'2023-05-01','收款员','P1','9'),"
                     "('100005','M52',30,'2023-05-01','收款员','P2','10'),"
                     "('1001','M11',50,'2023-06-01','收款员','P3','11'),"
                     "('210012','M21',20,'2023-06-01','收款员','P4','8'),"
                     "('300001','M31',60,'2023-05-01','收款员','P5','12'),"
                     "('400001','M41',70,'2023-05-01','收款员','P6','13')"));
        db::Query query(&db);
        // Both journals must exist before the receipts go in. The tests need the current journal
        // to be another table than SF_2023, since they expect a single row in it.
        billing::ensureJournal(query, QDate(2023, 1, 1));
        const QString current = billing::ensureJournal(query);
        // P1 gets a second receipt in the current journal as a decoy that a reversal must leave
        // alone, and P6 gets no receipt at all.
        exec(db, QStringLiteral(
                     "insert into SF_2023 (类型,用户编号,收款金额,收款时间,备注,收费方式) values "
                     "('已收','100005',200,'2023-05-01','P1','预存'),"
                     "('已收','100005',30,'2023-05-01','P2','预存'),"
                     "('已收','300001',60,'2023-05-01','P5','预存');"
                     "insert into ")
                     + current
                     + QStringLiteral(" (类型,用户编号,收款金额,备注) values ('已收','100005',1,'P1')"));
        m_currentJournal = current;
        openModule(QStringLiteral("cwgl/depositreverse.so"), QStringLiteral("DepositreverseFrm"));
    }

    // Gives customer, mark and ID of each line. Row 0 holds the headings, so entry 0 of the result
    // is grid row 1, and callers add 1 to an index before clicking.
    QStringList listed()
    {
        auto *grid = control<QTableView>("SGrid_A");
        QStringList result;
        for (int row = 1; row < gridRowCount(grid); ++row)
            result << cell(grid, 1, row) + u'|' + cell(grid, 6, row) + u'|' + cell(grid, 7, row);
        return result;
    }
    // Sorted by customer and meter, so a whole list can be compared before and after a reversal
    // and entry 0 is meter M51 of 100005.
    QStringList balances()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 用户编号,水表编号,预存金额 from E_预存水费 "
                                   "order by 用户编号,水表编号"));
    }
    // Sorted by mark, which is why the last entry of SF_2023 is P5.
    QStringList receipts(const QString &journal)
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 备注,类型 from %1 order by 备注").arg(journal));
    }
    // Finds the prepayments of customer, picks the one marked mark and presses 冲正.
    void reverse(const QString &customer, const QString &mark)
    {
        control("Et_Yhbh")->setText(customer);
        click("Bt_CxA");
        // The expression must match the whole entry, hence the leading and trailing wildcards; the
        // bars keep P1 from matching a longer mark. A mark that is not listed gives -1 + 1 = 0,
        // the heading row, which the assertion stops. The assertion leaves only this helper, and
        // the calling test goes on.
        const int row = listed().indexOf(QRegularExpression(u".*\\|"_qs + mark + u"\\|.*"_qs)) + 1;
        ASSERT_GT(row, 0) << mark.toStdString();
        clickRow("SGrid_A", row);
        click("Bt_Cz");
    }

    QString m_currentJournal;
};

TEST_F(DepositreverseTest, FindsPrepaymentsByCustomerNumberOrDate)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("预收冲正"));
    EXPECT_EQ(cell(control<QTableView>("SGrid_A"), 7, 0), QStringLiteral("ID"));

    // The number is searched for as a part: 1001 also finds 210012. As text, ID 11 comes before 8.
    control("Et_Yhbh")->setText(QStringLiteral("1001"));
    click("Bt_CxA");
    EXPECT_EQ(listed(), (QStringList{u"1001|P3|11"_qs, u"210012|P4|8"_qs})) << "ID as text";

    control("DtEt_A")->setText(QStringLiteral("2023/05/01"));
    click("Bt_CxB");
    EXPECT_EQ(listed(), (QStringList{u"100005|P2|10"_qs, u"300001|P5|12"_qs,
                                     u"400001|P6|13"_qs, u"100005|P1|9"_qs}));

    // May has no 32nd day. The list holds this one message, so the two searches before it raised
    // none.
    control("DtEt_A")->setText(QStringLiteral("2023/05/32"));
    click("Bt_CxB");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{QStringLiteral("请输入正确的预存日期！")});
}

TEST_F(DepositreverseTest, ReversesOnlyThePrepaymentsMeterAndOnlyOnce)
{
    const QStringList before = balances();
    // Queued because an unqueued question is answered with consent, as the second press below
    // shows.
    m_dialogs.queueMessageAnswer(7); // No
    reverse(QStringLiteral("100005"), QStringLiteral("P1"));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kQuestion});
    EXPECT_EQ(m_dialogs.messages().first().caption, QStringLiteral("警告"));
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(control("Et_Bs")->text(), QStringLiteral("P1")) << "No leaves the edits filled";

    // The amount typed over is not what is reversed.
    control("Et_Je")->setText(QStringLiteral("5000"));
    m_dialogs.clear();
    click("Bt_Cz");
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList{kQuestion, QStringLiteral("预存数据已经成功进行冲正！")}));
    // 350 - 200 = 150 on M51, from the stored amount; the typed 5000 would have left -4650. M52 of
    // the same customer stays at 80.
    EXPECT_EQ(balances(), (QStringList{u"100005|M51|150"_qs, u"100005|M52|80"_qs,
                                       u"1001|M11|50"_qs, u"210012|M21|20"_qs,
                                       u"400001|M41|100"_qs}));
    EXPECT_EQ(scalar(m_database.checker(),
                     QStringLiteral("select count(*) from E_预存流水 where 预存标识='P1'")),
              QStringLiteral("0"));
    EXPECT_EQ(receipts(QStringLiteral("SF_2023")),
              (QStringList{u"P1|作废"_qs, u"P2|已收"_qs, u"P5|已收"_qs}));
    EXPECT_EQ(receipts(m_currentJournal), QStringList{u"P1|已收"_qs})
        << "the receipt is voided in the journal of the year it was paid";
    EXPECT_TRUE(control("Et_Bs")->text().isEmpty());
    EXPECT_TRUE(listed().contains(u"100005|P1|9"_qs)) << "the list is not refreshed";

    // Pressed again with the edits emptied, and again from the stale list.
    m_dialogs.clear();
    // With the edits empty the press is refused before the question is put, so the message list
    // holds nothing else.
    click("Bt_Cz");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kPickFirst});
    m_dialogs.clear();
    // The stale line still fills the edits, and the refusal again comes without a question: the
    // missing record is noticed first. A second reversal would have taken M51 from 150 to -50.
    clickRow("SGrid_A", listed().indexOf(u"100005|P1|9"_qs) + 1);
    click("Bt_Cz");
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList{kAlreadyReversed});
    EXPECT_EQ(balances()[0], QStringLiteral("100005|M51|150"));
}

TEST_F(DepositreverseTest, SaysWhatItDidWithoutABalanceRowOrAReceipt)
{
    // With no balance row to lower, the reversal adds one of 0 - 60 = -60 and still voids the
    // receipt.
    reverse(QStringLiteral("300001"), QStringLiteral("P5"));
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("预存记录已经删除，请注意：\n该水表原来没有预存余额记录，已记入余额 -60。"));
    EXPECT_TRUE(balances().contains(u"300001|M31|-60"_qs));
    EXPECT_EQ(receipts(QStringLiteral("SF_2023")).last(), QStringLiteral("P5|作废"));

    m_dialogs.clear();
    // The missing receipt does not hold back the rest: the balance goes from 100 to 100 - 70 = 30,
    // and the message names the journal that was searched.
    reverse(QStringLiteral("400001"), QStringLiteral("P6"));
    EXPECT_EQ(m_dialogs.lastMessage(),
              QStringLiteral("预存记录已经删除，请注意：\n在SF_2023中没有找到该预存的收款记录，"
                             "没有收款记录被作废。"));
    EXPECT_TRUE(balances().contains(u"400001|M41|30"_qs));
}

TEST_F(DepositreverseTest, AReversalThatAnotherWorkstationMadeFirstIsRefused)
{
    control("Et_Yhbh")->setText(QStringLiteral("1001"));
    click("Bt_CxA");
    // Row 1 is P3, because its ID 11 sorts as text before the 8 of P4.
    clickRow("SGrid_A", 1);
    const QStringList before = balances();
    // Set up after the search and the pick, so that the first message it gets is the question of
    // the reversal. It deletes only the prepayment record, so any change in the balances would
    // come from the form.
    RacingResponder racer(m_database.checker(),
                          QStringLiteral("delete from E_预存流水 where 预存标识='P3'"));
    click("Bt_Cz");
    // Two messages, the question and then the refusal, show that the record is checked again after
    // the answer and not only before it.
    EXPECT_EQ(racer.texts.size(), 2);
    EXPECT_EQ(racer.texts.last(), kAlreadyReversed);
    EXPECT_EQ(balances(), before);
    EXPECT_EQ(control("Et_Bs")->text(), QStringLiteral("P3"));
}

} // namespace

#include "depositreverse_test.moc"
