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
    // Work orders, each stage (application, survey, payment, construction, archive) a
    // step of its own, plans made and submitted between them (sewage between plans
    // always):
    // off until the model books a discharge's exemption at its survey (a deduction of
    // extra volume carried by the plans) instead of at its archive
    bool sewage = false;      // 用户排污 at all
    bool sewageInPlan = true; // 用户排污 while a plan is open (its archive waits)
    // off until the model follows the survey moving the account's reading and the archive
    // waiting for a plan that read the meter after its valve was shut
    bool suspension = false;  // 用户暂停 and 暂停恢复
    bool closure = false;     // 用户销户 (off, as suspension)
    bool reprint = true;      // 补打发票
    bool meterSwap = true;         // 故障换表
    bool swapWithOpenBills = true; // ... of a meter with bills still open under its number
    bool newInstallation = true;   // 用户新装
    // A work-order archive that a plan refused, done after the plan's submission.
    bool archiveAfterSubmission = true;
    // 故障换表 of a suspended account: the swap counts from the reading the suspension
    // left on the account, which its archive must have moved to the survey reading; the
    // account stays suspended, its new meter with it.
    bool swapSuspended = true;
    // 故障换表 whose survey comes after a plan's submission moved the account's reading
    // since the application: the survey must count 已用水量 (the start of the payment's
    // total) from the reading the account holds, not from the one at the application,
    // or it charges water the plan billed.
    bool swapAcrossSubmission = true;
    // A work order whose meter turned over (a plan read it past its largest reading)
    // between the application and the survey: the survey must count across the turn-over
    // from the account's reading, or the order can never be surveyed.
    bool surveyAcrossTurnover = true;
    // A work order surveyed after its meter's register turned over since the account's
    // reading: the survey reading, below the account's, counts across the top when the
    // water there is at most half the register's range (the suspension's or closure's
    // charge, the swap's used volume, the sewage and swap extra volumes follow); a
    // reading typed below the account's that is no such turn-over is refused and changes
    // nothing. An account reading that stands at the register's largest reading (99 on a
    // register up to 99) turns over too: a survey reading of 39 counts 39 t across the
    // top, as reading entry counts it.
    bool surveyBelowAccountReading = true;
    // The plans' life: several plans of different groups open at once; a plan deleted
    // before its bills are made out (or while they are open) and made again; 客户修改 of
    // one meter and of a group, and 总表分割, while plans are open; 简化新装; prices
    // changed; 核加水损; 总表销户 of an emptied group.
    bool severalPlans = true;
    bool planDeletion = true;
    bool customerChanges = true;
    bool regroup = true;
    bool quickInstallation = true;
    bool priceChanges = true;
    bool lossAdjustment = true;
    bool masterClosure = true;
    // A plan whose bills were all collected asked to be deleted: refused, since made
    // again it would bill the same water twice.
    bool deleteCollectedPlan = true;
    // A meter moved to another group (客户修改, 总表分割) while a plan bills it: the
    // other group's next plan leaves it out, and says so, until that plan is submitted.
    bool regroupHeld = true;
    // Clocks and faults: the server's clock ahead of or behind the workstation's by
    // seconds to minutes, across the midnight of 31 December too; the session cut in the
    // middle of a plan's creation, settlement or submission and the step tried again;
    // another workstation making the same plan at the same moment.
    bool clockSkew = true;
    bool connectionCuts = true;
    bool sameNameRace = false; // off until the model follows: the second creation is told that another workstation is making the plan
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
