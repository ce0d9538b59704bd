#pragma once

// A small utility run month by month through the real module libraries, its books
// checked after every step (see cycle_simulation_test.cpp for the settings).

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace simulation {

// Step kinds that can be turned on or off by name (WATER_SIM_ENABLE, WATER_SIM_DISABLE).
// A kind that still makes the books go wrong is off by default until its mend is in;
// a run with it on shows the fault (see the comments).
struct Kinds
{
    bool lateFees = true;            // late fees switched on and off on open bills
    bool heldListChanged = true;     // a cashier's list held while the bill changes elsewhere
    bool postingListChanged = true;  // a posting list held while other receipts change
    bool correctBeforeLock = true;     // 修改底数 while the meter's group is still read
    bool correctAcrossYearEnd = true;  // 修改底数 of a bill collected in an earlier year
    bool unreadMeters = true;          // groups locked and plans submitted with meters unread
    // Work orders, at any moment (sewage between plans always):
    bool sewageInPlan = true; // 用户排污 while a plan is open (its archive waits)
    // 用户暂停 and 暂停恢复; 用户销户. The archive must move the account's reading to the
    // survey reading the order charged up to: otherwise the next bill after a resumption
    // (or the books of a closed account) count that water again.
    bool suspension = false;
    bool closure = false;
    bool reprint = true;      // 补打发票
    bool meterSwap = true;         // 故障换表
    bool swapWithOpenBills = true; // ... of a meter with bills still open under its number
    bool newInstallation = true;   // 用户新装
    // A work-order archive that a plan refused, done after the plan's submission.
    bool archiveAfterSubmission = true;
    // 故障换表 of a suspended account: the swap counts from the reading the suspension
    // left on the account, so that needs the suspension's archive to move it.
    bool swapSuspended = false;
    // 故障换表 whose survey comes after a plan's submission moved the account's reading
    // since the application: the survey counts 已用水量 (the start of the payment's
    // total) from the reading at the application, water the plan billed.
    bool swapAcrossSubmission = false;
    // A meter left unread while its account holds extra volume (a sewage order's): its
    // bill charges none of it, and the account keeps it for the next reading.
    bool unreadWithExtraVolume = true;

    // false for an unknown name.
    bool set(const QString &name, bool on);
    static QStringList names();
    QStringList disabled() const;
    // The WATER_SIM_ENABLE / WATER_SIM_DISABLE settings that differ from the defaults.
    QString replay() const;
};

struct Settings
{
    std::vector<quint64> cases; // the case numbers to run
    int months = 4;
    int steps = 24;
    Kinds kinds;
    bool keepGoing = false; // WATER_SIM_KEEP_GOING: report every failing case, not the first

    static Settings fromEnvironment();
    QString describe() const;
};

class Simulation
{
public:
    Simulation(quint64 caseNumber, const Settings &settings);
    ~Simulation();
    Simulation(const Simulation &) = delete;
    Simulation &operator=(const Simulation &) = delete;

    // Runs every month; empty when the books balanced after every step, else the case number,
    // what was wrong and the steps that led to it.
    QString run();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace simulation
