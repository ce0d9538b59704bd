/*
 * Has no logic of its own: the constructor hands MeterStateForm the captions, questions and
 * states, from kAwaitingCalibration to kInStock, it works with.
 */
#include "modules/sbgl/metercalib/U_metercalib.h"

#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"

TMetercalibFrm::TMetercalibFrm()
    : MeterStateForm(
        {"MetercalibFrm", QStringLiteral("待校验水表信息"), meterstock::kAwaitingCalibration,
         QStringLiteral("校为正品"), meterstock::kInStock,
         QStringLiteral("你确实要使选中的待回库水表成为正品吗？"), QStringLiteral("校为作废"),
         QStringLiteral("你确实要作废选中的待回库水表信息吗？")})
{}

WATER_MODULE(TMetercalibFrm, "水表校验")
