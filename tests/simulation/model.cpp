/*
 * Works out in exact decimals what a water bill and a work-order fee should come to, so that
 * simulated results can be compared with it. A bill starts in planned, which copies the account
 * and the price; enterReading or correctReading then sets its charges, and billFormula turns them
 * into a total, an invoice and the open figures. While it is open, lateFeeOn and lateFeeOff rework
 * those open figures, and collect copies them back to the plan row. The steps share only the Bill
 * passed in, so they must run in that order.
 */
#include "tests/simulation/model.h"

namespace simulation::model {

namespace {

using Units = Decimal::Units;

constexpr Units kUnitsPerYuan = 10000;

Units power10(int exponent)
{
    Units value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

// numerator / denominator (denominator above 0), halves away from zero.
Units dividedRounded(Units numerator, Units denominator)
{
    const Units quotient = numerator / denominator;
    const Units rest = numerator % denominator;
    const Units twice = (rest < 0 ? -rest : rest) * 2;
    if (twice >= denominator)
        return quotient + (numerator < 0 ? -1 : 1);
    return quotient;
}

Decimal yuan(qint64 whole)
{
    return Decimal::fromInt(whole);
}

} // namespace

Decimal times(Decimal rate, qint64 count)
{
    return Decimal::fromUnits(rate.units() * count);
}

Decimal times(Decimal left, Decimal right)
{
    // Both factors carry the scale of 10000, so their product has it twice and one is divided out:
    // 2.15 * 3.20 is 21500 * 32000 / 10000 = 68800 units, or 6.88.
    return Decimal::fromUnits(dividedRounded(left.units() * right.units(), kUnitsPerYuan));
}

Decimal rounded(Decimal value, int places)
{
    const Units step = power10(Decimal::kPlaces - places);
    return Decimal::fromUnits(dividedRounded(value.units(), step) * step);
}

Decimal floorYuan(Decimal value)
{
    Units whole = value.units() / kUnitsPerYuan;
    // Truncation has already rounded a negative amount up, so a fraction needs one yuan less:
    // -1.50 gives -1, then -2.
    if (value.units() < 0 && value.units() % kUnitsPerYuan != 0)
        --whole;
    return Decimal::fromUnits(whole * kUnitsPerYuan);
}

qint64 advance(qint64 previous, qint64 current, qint64 largest)
{
    // With largest 99999, going from 99990 to 5 counts 99999 - 99990 + 5 = 14; readingAfter must
    // wrap the same way, so 99990 plus 14 shows 5 again.
    return current >= previous ? current - previous : largest - previous + current;
}

qint64 readingAfter(qint64 reading, qint64 volume, qint64 largest)
{
    return reading + volume > largest ? reading + volume - largest : reading + volume;
}

std::optional<qint64> surveyAdvance(qint64 previous, qint64 current, qint64 largest)
{
    if (current >= previous)
        return current - previous;
    // With largest 99999, 99990 to 5 gives 14 and is accepted, while 500 to 480 gives 99979, over
    // half the range, and counts as a misread.
    const qint64 acrossTheTop = largest - previous + current;
    if (acrossTheTop >= 0 && 2 * acrossTheTop <= largest)
        return acrossTheTop;
    return std::nullopt;
}

std::optional<Decimal> Tariff::capacityOf(const QString &category, const QString &model) const
{
    const auto found = capacity.constFind(category + u'|' + model);
    if (found == capacity.cend())
        return std::nullopt;
    return *found;
}

int planMonths(int startMonth, int endMonth)
{
    // November to February is 2 - 11 + 13 = 4 months; equal months give 1, not 13.
    return endMonth - startMonth + (endMonth >= startMonth ? 1 : 13);
}

bool Bill::extraCharged() const
{
    // Must agree with billTotal: base mode adds the extra volume itself, while the other modes
    // charge it only through water, which stays zero until a reading is entered.
    return extra == 0 || read || mode == QStringView(kModeBase);
}

qint64 Bill::chargedVolume() const
{
    return (read ? volume : 0) + (extraCharged() ? extra : 0);
}

Bill planned(const Account &account, int months, const Tariff &tariff)
{
    Bill bill;
    bill.customer = account.customer;
    bill.group = account.group;
    bill.category = account.category;
    bill.model = account.model;
    bill.mode = account.mode;
    bill.previous = account.reading;
    bill.extra = account.extra;
    bill.largest = account.largest;
    bill.months = months;
    bill.price = tariff.categories.value(account.category).price;
    // A volume, not money, despite the helper's name: 3 a month over 2 months is 6, and billTotal
    // multiplies it by the price.
    bill.base = yuan(qint64(account.baseVolume) * months);
    bill.carriedIn = account.carried;
    return bill;
}

void enterReading(Bill &bill, qint64 reading, const Tariff &tariff)
{
    bill.read = true;
    bill.current = reading;
    bill.volume = advance(bill.previous, reading, bill.largest);
    const qint64 charged = bill.volume + bill.extra;
    bill.water = times(bill.price, charged);
    if (const auto capacity = tariff.capacityOf(bill.category, bill.model))
        bill.capacity = times(*capacity, bill.months);
    const auto rates = tariff.categories.constFind(bill.category);
    if (rates != tariff.categories.cend())
        bill.resource = times(rates->resource, charged);
}

void correctReading(Bill &bill, qint64 reading)
{
    bill.read = true;
    bill.current = reading;
    // A reading below the previous one gives a negative volume here, which lowers the water charge
    // and can bring the total below 0, where billFormula refuses it.
    bill.volume = reading - bill.previous;
    bill.water = times(bill.price, bill.volume + bill.extra);
}

Decimal billTotal(const Bill &bill)
{
    const Decimal others = bill.capacity + bill.resource + bill.carriedIn + bill.lateFee;
    if (bill.mode == QStringView(kModeBase))
        return rounded(times(bill.base + yuan(bill.extra), bill.price) + others, 2);
    if (bill.mode == QStringView(kModeBaseAndVolume))
        return rounded(times(bill.base, bill.price) + bill.water + others, 2);
    return rounded(bill.water + others, 2);
}

bool billFormula(Bill &bill, Decimal &balance)
{
    const Decimal total = billTotal(bill);
    if (total < Decimal())
        return false;
    // What an earlier billing of this row took is given back first, so billing it again does not
    // deduct twice.
    Decimal available = balance + bill.deducted;
    Decimal invoice = rounded(total, 0);
    // Taken before the prepaid deduction, so the balance never alters it: a total of 37.60 gives
    // invoice 38 and remainder -0.40, and a balance of 20.75 then pays 20, leaving 18 to collect
    // and 0.75 in the balance.
    const Decimal remainder = total - invoice;
    Decimal taken;
    if (invoice > Decimal())
        taken = std::max(Decimal(), std::min(invoice, floorYuan(available)));
    invoice -= taken;
    available -= taken;
    bill.total = total;
    bill.deducted = taken;
    bill.invoice = invoice;
    bill.remainder = remainder;
    bill.paid = invoice == Decimal() ? QStringLiteral("已收") : QStringLiteral("未收");
    bill.open = bill.paid;
    bill.lateFeeOn = false;
    bill.openBase = total;
    bill.openLateFee = bill.lateFee;
    bill.openTotal = total;
    bill.openInvoice = invoice;
    bill.openRemainder = remainder;
    balance = available;
    return true;
}

Decimal lateFee(Decimal base, qint64 days)
{
    // base has two places: base * 0.005 * days in ten-millionths, to the cent.
    const Units cents = dividedRounded(base.units() * 5 * days, 100000);
    Decimal fee = Decimal::fromUnits(cents * 100);
    const Decimal half = Decimal::fromUnits(base.units() / 2);
    if (fee > half)
        fee = rounded(half, 2);
    // Applied after the cap, so the minimum wins on small bills: a base of 1.00 is capped at 0.50
    // and still charged 1 yuan.
    if (fee < yuan(1))
        fee = yuan(1);
    return fee;
}

namespace {

void retotal(Bill &bill)
{
    bill.openTotal = bill.openBase + bill.openLateFee;
    const Decimal whole = rounded(bill.openTotal, 0);
    bill.openRemainder = bill.openTotal - whole;
    // The deduction stays as billFormula fixed it: base 37.60 with a late fee of 7.50 is 45.10, so
    // whole 45, remainder 0.10, and 25 to collect after 20 prepaid.
    bill.openInvoice = whole - bill.deducted;
}

} // namespace

void lateFeeOn(Bill &bill, const QDate &start, const QDate &today)
{
    bill.lateFeeOn = true;
    bill.openLateFee = lateFee(bill.openBase, start.daysTo(today));
    retotal(bill);
}

void lateFeeOff(Bill &bill)
{
    bill.lateFeeOn = false;
    bill.openLateFee = Decimal();
    retotal(bill);
}

void collect(Bill &bill)
{
    bill.lateFee = bill.openLateFee;
    bill.total = bill.openTotal;
    bill.invoice = bill.openInvoice;
    bill.remainder = bill.openRemainder;
    bill.paid = QStringLiteral("已收");
    bill.open.clear();
}

Decimal serviceCharge(qint64 accountReading, qint64 surveyReading, qint64 largest, Decimal price)
{
    // Uses advance, not surveyAdvance, so any lower survey reading is charged as a turn-over.
    return rounded(times(price, advance(accountReading, surveyReading, largest)), 2);
}

} // namespace simulation::model
