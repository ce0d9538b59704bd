// The pieces of the work-order frame that the modules without a sheet rely on: the
// customer search and its scopes, the entry checks, and the payment correction across
// the years' journals.

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"
#include "runtime/entrychecks.h"
#include "runtime/workorder/customersearch.h"
#include "runtime/workorder/workorder.h"

#include "platform/db/dberror.h"
#include "platform/db/decimal.h"

#include <QDate>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::rows;

class CustomerSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The meters cover the states the scopes must tell apart: customer 1 has a normal and a
        // suspended one, customer 2 a closed one and one with a null state, customer 3 a normal
        // one.
        for (const char *sql : {
                 "insert into H_用户信息 (用户编号, 户主姓名, 联系人, 本组序号) values "
                 "('1','张三','甲',2),('2','张三丰','乙',1),('3','李四','丙',3)",
                 "insert into G_抄表信息 (水表编号, 用户编号, 抄表状态) values ('A1','1','正常'),"
                 "('A2','1','暂停'),('B1','2','销户'),('B2','2',null),('C1','3','正常')",
             })
            testsupport::exec(m_database.connection(), QString::fromUtf8(sql));
    }
    QStringList search(workorder::SearchScope scope, const QString &column, const QString &value)
    {
        // Meters of one customer share its place: their order is not fixed.
        QStringList found =
            rows(m_database.checker(), workorder::customerSearchStatement(scope, column, value));
        found.sort();
        return found;
    }

    testsupport::TestDatabase m_database;
};

TEST_F(CustomerSearchTest, ListsOneRowPerMeterOfTheScope)
{
    using workorder::SearchScope;
    // 张三 is also the start of 张三丰, but that customer's two meters are the closed one and the one
    // without a state, so only A1 and A2 of customer 1 remain.
    EXPECT_EQ(search(SearchScope::NotClosed, QStringLiteral("户主姓名"), QStringLiteral("张三")),
              QStringList({"1|张三|甲||A1|", "1|张三|甲||A2|"}))
        << "a closed account and one without a state are left out";
    // Part of a name is enough to match. 张 fits customers 1 and 2, and of their four meters only
    // A2 is suspended.
    EXPECT_EQ(search(SearchScope::Suspended, QStringLiteral("户主姓名"), QStringLiteral("张")),
              QStringList({"1|张三|甲||A2|"}));
    // The underscore fits each one-character contact, so the state alone decides: A1, A2 and C1
    // stay, B1 and B2 drop out.
    EXPECT_EQ(search(SearchScope::NotClosed, QStringLiteral("联系人"), QStringLiteral("_")).size(), 3)
        << "_ acts as a wildcard";
    // The quote must stay inside the searched text. If it ended the literal, the condition after
    // it would be true for every row and the list would not be empty.
    EXPECT_EQ(
        search(SearchScope::NotClosed, QStringLiteral("户主姓名"), QStringLiteral("x' or '1'='1")),
        QStringList());
    EXPECT_EQ(rows(m_database.checker(), workorder::emptySearchStatement(SearchScope::NotClosed)),
              QStringList());
    // The column is part of the statement's own text, where quoting as a value cannot help, so an
    // unlisted one is refused while the statement is being built and nothing reaches the server.
    EXPECT_THROW(workorder::customerSearchStatement(SearchScope::NotClosed,
                                                    QStringLiteral("1=1 or 户主姓名"), QString()),
                 std::invalid_argument)
        << "the column comes from the fixed list only";
}

TEST(EntryChecks, EachRuleRefusesWhatItsColumnCannotHold)
{
    using entry::Rule;
    QLineEdit edit;
    // The same text can pass one rule and fail another: -12 is good as Text but refused as
    // WholeNumber. Reading goes by value and not by length, so a number padded with leading zeros
    // is still refused once it exceeds 2147483647.
    const struct
    {
        Rule rule;
        // For Text this counts characters, for Amount the digits before the point: 123 is too wide
        // for 2, while sixteen nines followed by .99 still fit 16.
        int width;
        const char *text;
        const char *problem; // empty: accepted
    } cases[] = {
        {Rule::Text, 4, "一二三四", ""},
        {Rule::Text, 4, "一二三四五", "字段太长，最多4个字！"},
        {Rule::Text, 4, "", ""},
        {Rule::WholeNumber, 0, "12", ""},
        {Rule::WholeNumber, 0, "-12", "字段不能是负数！"},
        {Rule::WholeNumber, 0, "-0", ""},
        {Rule::Amount, 16, "-0.01", "字段不能是负数！"},
        {Rule::Amount, 16, "-.5", "字段不能是负数！"},
        {Rule::WholeYuan, 16, "-1000", "字段不能是负数！"},
        {Rule::NotNegative, 0, "-0.004", "字段不能是负数！"},
        {Rule::NotNegative, 0, "1.235", ""},
        {Rule::NotNegative, 0, "abc", ""}, // the server refuses it with its own message
        {Rule::Text, 4, "-12", ""},
        {Rule::WholeNumber, 0, "1.5", "字段必须是整数！"},
        {Rule::WholeNumber, 0, "1234567890", "字段必须是整数！"},
        {Rule::Amount, 16, "12.34", ""},
        {Rule::Amount, 16, "12.345", "字段必须是数字，最多两位小数！"},
        {Rule::Amount, 2, "123", "字段必须是数字，最多两位小数！"},
        {Rule::Amount, 16, "9999999999999999.99", ""},
        {Rule::Amount, 16, "10000000000000000", "字段必须是数字，最多两位小数！"},
        {Rule::WholeYuan, 16, "200", ""},
        {Rule::WholeYuan, 16, "200.00", ""},
        {Rule::WholeYuan, 16, "199.99", "字段必须是整元金额（不能有角分）！"},
        {Rule::WholeYuan, 16, "1e3", "字段必须是数字！"},
        {Rule::Date, 0, "2024/2/9", ""},
        {Rule::Date, 0, "2024/02/30", "请输入正确的字段！"},
        // A reading is digits as typed, within what the int columns of readings hold.
        {Rule::Reading, 0, "0", ""},
        {Rule::Reading, 0, " 0130 ", ""},
        {Rule::Reading, 0, "2147483647", ""},
        {Rule::Reading, 0, "2147483648", "字段太大，不能大于2147483647！"},
        {Rule::Reading, 0, "00000000002147483648", "字段太大，不能大于2147483647！"},
        {Rule::Reading, 0, "12345678901234567", "字段太大，不能大于2147483647！"},
        {Rule::Reading, 0, "130.5", "字段必须是整数！"},
        {Rule::Reading, 0, "130.", "字段必须是整数！"},
        {Rule::Reading, 0, "+5", "字段必须是整数！"},
        {Rule::Reading, 0, "1 30", "字段必须是整数！"},
        {Rule::Reading, 0, "1e3", "字段必须是整数！"},
        {Rule::Reading, 0, "-5", "字段不能是负数！"},
    };
    for (const auto &c : cases) {
        // Names the typed text in a failure, since all rows share the same assertion.
        SCOPED_TRACE(c.text);
        edit.setText(QString::fromUtf8(c.text));
        const std::optional<QString> problem =
            entry::problem({&edit, c.rule, QStringLiteral("字段"), c.width});
        // An accepted entry gives nullopt, which becomes an empty string here and so equals the
        // empty problem of the table.
        EXPECT_EQ(problem.value_or(QString()), QString::fromUtf8(c.problem));
    }
    // An adjustment that may go either way says so.
    edit.setText(QStringLiteral("-2.5"));
    // The table shows Amount refusing -0.01 by default; with Sign::Any the same rule lets -2.5
    // through.
    EXPECT_FALSE(entry::problem({&edit, Rule::Amount, QStringLiteral("字段"), 16, entry::Sign::Any}));
}

TEST(EntryChecks, APrefilledMoneyBoxIsReplacedByWhatIsTypedAfterAClick)
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *box = new QLineEdit(&window);
    // The window has no layout, so both boxes would otherwise lie on the same spot.
    box->move(0, 40);
    entry::selectWholeOnFocus({box});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The focus has to start elsewhere, or the click would not bring it into the box and
    // selectWholeOnFocus would have nothing to react to.
    other->setFocus();
    box->setText(QStringLiteral("50"));
    // The click lands near the right edge, beyond the short text. An ordinary click there puts the
    // cursor behind 50 and selects nothing, so typing 50 would give 5050.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    ASSERT_TRUE(box->hasFocus());
    // Lets events still queued after the click run before the keys arrive, so a selection made
    // late is already in place.
    QTest::qWait(0);
    QTest::keyClicks(box, QStringLiteral("50"));
    EXPECT_EQ(box->text(), QStringLiteral("50"));
}

TEST(PaymentCorrection, RewritesTheOrdersRowInWhicheverYearHoldsIt)
{
    testsupport::TestDatabase database;
    const QString thisYear = YearTableName();
    const QString lastYear = YearTableName(QDate::currentDate().addYears(-1));
    // Copies the structure of this year's journal without its rows, so both tables start empty.
    testsupport::exec(database.connection(),
                      QStringLiteral("create table %1 like %2").arg(lastYear, thisYear));
    // Two of the rows are near misses: 故障57 has the same number under another kind, and 新装570
    // begins with the whole text looked for. Only 新装57 may change.
    testsupport::exec(database.connection(),
                      QStringLiteral("insert into %1 (类型,收款金额,备注) values ('已收',10,'新装57'),"
                                     "('已收',10,'故障57'),('已收',10,'新装570')")
                          .arg(lastYear));
    db::Query query(&database.connection());
    // Only the payment date varies between calls. The journal tables are looked up at each call,
    // after last year's table has been created.
    const auto correction = [&](const QDate &paidOn) {
        return workorder::paymentCorrection(
            workorder::journalTables(query), workorder::newInstallation(), QStringLiteral("57"),
            QStringLiteral("乙"), *db::Decimal::parse(QStringLiteral("30")),
            paidOn.toString(QStringLiteral("yyyy/MM/dd")));
    };
    // A date of another year than the row's journal would take the row out of its
    // year's totals: the whole batch is refused.
    EXPECT_THROW(RunSql(query, correction(QDate::currentDate()), false), db::DbError);
    // The collector is still empty after the refused batch, so no part of the correction was kept.
    EXPECT_EQ(testsupport::scalar(database.checker(),
                                  QStringLiteral("select 收费人 from %1 where 备注='新装57'")
                                      .arg(lastYear)),
              QString());
    // The last day of the previous year belongs to that year's journal on whatever day the test
    // runs.
    RunSql(query, correction(QDate(QDate::currentDate().year() - 1, 12, 31)), false);
    // All three rows are read back, which shows both the new collector and amount of 新装57 and that
    // its two neighbours kept 10 and no collector.
    EXPECT_EQ(rows(database.checker(),
                   QStringLiteral("select 备注,收费人,收款金额 from %1 order by 备注").arg(lastYear)),
              QStringList({"故障57||10", "新装57|乙|30", "新装570||10"}));
    EXPECT_EQ(rows(database.checker(), QStringLiteral("select count(*) from %1").arg(thisYear)),
              QStringList({"0"}))
        << "no row is added";
    // An amount of 30.5 has cents, so the call throws while building the statements; no query is
    // run for it.
    EXPECT_THROW(workorder::paymentCorrection({thisYear}, workorder::newInstallation(),
                                              QStringLiteral("57"), QString(),
                                              *db::Decimal::parse(QStringLiteral("30.5")),
                                              QString()),
                 billing::CentsRefused);
}

} // namespace
