#pragma once

// The simulation's own tariff: what every bill and every work-order fee of the small
// utility should come to, worked out from the readings the simulation typed and the
// tariff in force, never from what the system stored. Plain arithmetic on exact
// decimals; every rounding halves away from zero, as the server's ROUND on DECIMAL does.

#include "platform/db/decimal.h"

#include <QDate>
#include <QMap>
#include <QString>

#include <optional>

namespace simulation::model {

using db::Decimal;

// --- money -------------------------------------------------------------------------

Decimal times(Decimal rate, qint64 count);
// A product of two amounts of at most two places each (exact in four).
Decimal times(Decimal left, Decimal right);
// To places (0 to 4), halves away from zero.
Decimal rounded(Decimal value, int places);
// The whole yuan at or below value.
Decimal floorYuan(Decimal value);

// The volume between two readings as reading entry counts it: a turn-over of a register
// whose largest reading is largest goes on from 0 (largest, not largest + 1).
qint64 advance(qint64 previous, qint64 current, qint64 largest);

// The reading a register whose largest reading is largest shows once volume more (less
// than its range) went through it after reading.
qint64 readingAfter(qint64 reading, qint64 volume, qint64 largest);

// The volume a work order's survey counts from the account's reading previous to a
// reading current taken on site. Nobody is asked whether a lower reading is a turn-over:
// it is one only when the water across the top (largest - previous + current) is at
// most half the register's range; otherwise it is a misread, and the survey counts none.
std::optional<qint64> surveyAdvance(qint64 previous, qint64 current, qint64 largest);

// --- the tariff --------------------------------------------------------------------

struct Rates
{
    Decimal price;    // 水费单价, yuan a ton
    Decimal sewage;   // 排污水费 (billed by no step)
    Decimal resource; // 水资源费, yuan a ton
};

// The rates in force: per water-use category, and the capacity charge a month per
// category and meter model.
struct Tariff
{
    QMap<QString, Rates> categories;
    QMap<QString, Decimal> capacity; // "category|model"

    std::optional<Decimal> capacityOf(const QString &category, const QString &model) const;
};

// The charge modes of an account.
inline constexpr char16_t kModeBase[] = u"基数*用水单价";
inline constexpr char16_t kModeBaseAndVolume[] = u"(基数+用水量)*用水单价";
inline constexpr char16_t kModeVolume[] = u"用水量*用水单价";

// Months a plan covers: end - start + 1, or + 13 across the new year.
int planMonths(int startMonth, int endMonth);

// --- a bill ------------------------------------------------------------------------

// What an account is billed on when a plan takes it: its reading account as it stands.
struct Account
{
    QString customer, meter, group, category, model, mode;
    qint64 reading = 0;  // 水表示数
    qint64 largest = 0;  // 最大示数 of the meter
    qint64 extra = 0;    // 贴补水量
    int baseVolume = 0;  // 最小需量 a month
    Decimal carried;     // 累积欠费
};

// One bill of a plan: its plan row (CB_<plan>_A) and, while it is open, its open bill
// (K_欠费用户), both as they should stand.
struct Bill
{
    // Taken when the plan was made.
    QString customer, group, category, model, mode;
    qint64 previous = 0, extra = 0, largest = 0;
    int months = 1;
    Decimal price, base, carriedIn;

    // Reading entry and correction.
    bool read = false;
    qint64 current = 0, volume = 0;
    Decimal water, capacity, resource;

    // The bill on the plan row: paid is empty until it is billed, then 未收, 已收 or
    // 不出票 (a total below 0, which nobody could collect).
    QString paid;
    Decimal lateFee; // 滞纳金 of the plan row: the open bill's, once collected
    Decimal total, deducted, invoice, remainder;

    // The open bill: 未收, or 已收 when the balance paid it all; empty when none.
    QString open;
    bool lateFeeOn = false;
    Decimal openBase, openLateFee, openTotal, openInvoice, openRemainder;

    bool extraCharged() const;
    // What the bill charges for: the volume read and the extra volume it charges.
    qint64 chargedVolume() const;
};

// The row a plan of months months makes for account with the tariff in force.
Bill planned(const Account &account, int months, const Tariff &tariff);

// A reading committed on the reading screen: the volume (a lower reading taken for a
// turn-over), its water charge, and the capacity charge and the water-resource fee at
// the rates in force now (a rate that is gone leaves its charge as it was).
void enterReading(Bill &bill, qint64 reading, const Tariff &tariff);

// The correction of the current reading: the volume without a turn-over and its water
// charge; the capacity charge and the water-resource fee stay as reading entry left
// them.
void correctReading(Bill &bill, qint64 reading);

// The total by the charge mode: the charges, the carried arrears and the late fee of
// the plan row, to the cent.
Decimal billTotal(const Bill &bill);

// The bill formula: the total by the charge mode, the invoice in whole yuan with the
// remainder carried, and whole yuan taken from balance (the prepaid balance the meter
// has now plus what an earlier bill of the row took), never more than the invoice
// and only from an invoice above 0. balance comes back less what was taken. False,
// and nothing billed, when the total is below 0.
bool billFormula(Bill &bill, Decimal &balance);

// The late fee of an open bill from start to today: 0.5 % of the base a day, at most
// half the base, at least 1 yuan; or none (switched off). The invoice, less the
// prepaid part, and the remainder follow.
void lateFeeOn(Bill &bill, const QDate &start, const QDate &today);
void lateFeeOff(Bill &bill);
Decimal lateFee(Decimal base, qint64 days);

// Collected at the counter: the plan row takes the open bill's figures.
void collect(Bill &bill);

// --- work-order fees ---------------------------------------------------------------

// A suspension's or closure's charge of the water from the account's reading to the
// survey reading (across a turn-over of a register whose largest reading is largest) at
// the category's price.
Decimal serviceCharge(qint64 accountReading, qint64 surveyReading, qint64 largest, Decimal price);

} // namespace simulation::model
