// The month of a small utility as it really runs: plans (several at once, deleted and
// made again), readings, corrections, locks, settlement, late fees, two cashiers,
// prepaid balances, reversals and postings, work orders stage by stage, customers
// moved and their tariff changed, prices changed, the server's clock off the
// workstation's and the session cut mid-batch, in a random but legal order, driven
// through the real module libraries. After every step the books are checked from the
// database with a connection of their own: no cent or ton may appear, vanish or be
// counted twice; every bill and every work-order fee is what the simulation's own
// tariff gives, to the cent; and every ton through a meter is billed exactly once.
//
// Each case number gives the same run again. A failure prints its case number and the
// steps that led to it.
//   WATER_SIM_CASE=<n>     run that case alone (to replay a failure)
//   WATER_SIM_CASES=<n>    run n cases (a soak; CI runs a few), from WATER_SIM_FIRST_CASE
//                          (default 1), so a soak can be split over several processes
//   WATER_SIM_MONTHS=<n>   months per case (default 4, starting in October, so one
//                          plan's bills are collected across the year end)
//   WATER_SIM_STEPS=<n>    steps per month besides the month's close (default 24)
//   WATER_SIM_ENABLE / WATER_SIM_DISABLE = comma-separated step kinds (see Kinds)
//   WATER_SIM_KEEP_GOING=1 report every failing case, not only the first

#include "tests/simulation/simulation.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace simulation;

namespace {

TEST(CycleSimulation, TheBooksBalanceUnderEveryInterleavingOfTheMonthsSteps)
{
    const Settings settings = Settings::fromEnvironment();
    std::cout << settings.describe().toStdString() << std::endl;
    for (const quint64 caseNumber : settings.cases) {
        Simulation run(caseNumber, settings);
        const QString failure = run.run();
        if (!failure.isEmpty()) {
            ADD_FAILURE() << failure.toStdString();
            if (!settings.keepGoing)
                return;
        }
    }
}

} // namespace
