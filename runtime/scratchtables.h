#pragma once

// The result tables that the payment details (N_缴费查询) and the usage-jump query
// (L_跃变查询) empty and refill at each run. The account set has one of each, shared by
// every workstation, so one workstation's run could empty or mix into another's. Each
// session therefore works on a temporary table of the same name and columns: it hides
// the shared table from this connection only, lives as long as the connection, and
// no other session can see it.

#include <QString>

namespace scratch {

// "create temporary table if not exists N_缴费查询 (...)" with the 43 columns of the
// account set's table. Run it before each batch that uses the table: a connection
// opened again has lost it. A temporary table commits nothing.
QString paymentResultTable();
// The same for L_跃变查询, 39 columns.
QString jumpResultTable();

} // namespace scratch
