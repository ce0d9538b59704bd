/*
 * Sets up the shared MeterStateForm with one source state, the states and texts for keeping or
 * scrapping a meter, and registers the module.
 */
#include "modules/sbgl/meterreturn/U_meterreturn.h"

#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"

TMeterreturnFrm::TMeterreturnFrm()
    : MeterStateForm(
        {"MeterreturnFrm", QStringLiteral("待回库水表信息"), meterstock::kAwaitingReturn,
         QStringLiteral("回库待校"), meterstock::kAwaitingCalibration,
         QStringLiteral("你确实要待校选中的待回库水表信息吗？"), QStringLiteral("回库作废"),
         QStringLiteral("你确实要作废选中的待回库水表信息吗？")})
{}

WATER_MODULE(TMeterreturnFrm, "水表回库")
