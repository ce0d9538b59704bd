#pragma once

// A receipt journal of two cashiers over two days, for the tests of the screens that
// list, sum and post it. The year is a past one (2023), so that the journals of the
// chosen date and of the workstation clock differ.
//
// Cashier "admin" (the fixture's operator) and "李四"; day 1 is 2023/03/01, day 2
// 2023/03/02. Amounts by kind:
//   day 1 admin: counter 20 (王五), 35 (赵六), 5 (钱七) of the plan; voided counter 50
//                (孙八); installation fee 120 (新装, 收款交接 empty); prepaid part 30
//                (收费方式 预存); collective 80 and 25 (托收 走收, 收费类型 托收水费)
//   day 1 李四:  counter 40
//   day 2 admin: counter 60;  day 2 李四: counter 70, voided 10
// A row of day 1 in the journal of 2024 tells a wrong year apart.

#include "tests/support/testsupport.h"

#include "runtime/billing/journal.h"

#include <QDate>
#include <QString>

namespace testsupport {

inline constexpr char16_t kPlan[] = u"2023N01_2023N02";
inline constexpr char16_t kDay1[] = u"2023/03/01";
inline constexpr char16_t kDay2[] = u"2023/03/02";

inline void seedJournal(db::Connection &connection)
{
    db::Query query(&connection);
    billing::ensureJournal(query, QDate(2023, 1, 1));
    billing::ensureJournal(query, QDate(2024, 1, 1));
    const QString plan = QString::fromUtf16(kPlan);
    struct Row
    {
        const char16_t *kind, *customer, *holder, *cashier, *settlement;
        QString chargeType;
        int amount;
        const char16_t *day, *handover, *method, *remark;
    };
    const Row journal[] = {
        {u"已收", u"100001", u"王五", u"admin", u"现金", plan, 20, kDay1, u"未入账", u"坐收", u"M001"},
        {u"已收", u"100002", u"赵六", u"admin", u"现金", plan, 35, kDay1, u"未入账", u"坐收", u"M002"},
        {u"已收", u"100003", u"钱七", u"admin", u"现金", plan, 5, kDay1, u"未入账", u"坐收", u"M003"},
        {u"作废", u"100004", u"孙八", u"admin", u"现金", plan, 50, kDay1, u"未入账", u"坐收", u"M004"},
        {u"已收", u"100005", u"周九", u"admin", u"现金", u"新装"_qs, 120, kDay1, u"", u"坐收",
         u"新装7"},
        {u"已收", u"100006", u"吴十", u"admin", u"预存", plan, 30, kDay1, u"未入账", u"预存", u"M006"},
        {u"托收", u"100007", u"郑一", u"admin", u"现金", u"托收水费"_qs, 80, kDay1, u"未入账",
         u"走收", u"M007"},
        {u"托收", u"100008", u"冯二", u"admin", u"现金", u"托收水费"_qs, 25, kDay1, u"未入账",
         u"走收", u"M008"},
        {u"已收", u"100009", u"陈三", u"李四", u"现金", plan, 40, kDay1, u"未入账", u"坐收", u"M009"},
        {u"已收", u"100001", u"王五", u"admin", u"现金", plan, 60, kDay2, u"未入账", u"坐收", u"M001"},
        {u"已收", u"100002", u"赵六", u"李四", u"现金", plan, 70, kDay2, u"未入账", u"坐收", u"M002"},
        {u"作废", u"100003", u"钱七", u"李四", u"现金", plan, 10, kDay2, u"未入账", u"坐收", u"M003"},
    };
    QString batch;
    for (const Row &row : journal) {
        billing::JournalRow r;
        r.kind = QString::fromUtf16(row.kind);
        r.customerNumber = QString::fromUtf16(row.customer);
        r.holderName = QString::fromUtf16(row.holder);
        r.cashier = QString::fromUtf16(row.cashier);
        r.settlement = QString::fromUtf16(row.settlement);
        r.chargeType = row.chargeType;
        r.amount = db::Decimal::fromInt(row.amount);
        r.receivedAt = QString::fromUtf16(row.day);
        r.handover = QString::fromUtf16(row.handover);
        r.method = QString::fromUtf16(row.method);
        r.remark = QString::fromUtf16(row.remark);
        batch += billing::journalInsert(QStringLiteral("SF_2023"), r);
    }
    billing::JournalRow wrongYear;
    wrongYear.kind = QStringLiteral("已收");
    wrongYear.cashier = QStringLiteral("admin");
    wrongYear.chargeType = plan;
    wrongYear.amount = db::Decimal::fromInt(999);
    wrongYear.receivedAt = QString::fromUtf16(kDay1);
    wrongYear.handover = QStringLiteral("未入账");
    wrongYear.method = QStringLiteral("坐收");
    batch += billing::journalInsert(QStringLiteral("SF_2024"), wrongYear);
    exec(connection, batch);
}

} // namespace testsupport
