#pragma once

#include "runtime/meterstateform.h"

// 水表校验: meters awaiting calibration (待校) go back to stock or to scrap.
class TMetercalibFrm : public MeterStateForm
{
    Q_OBJECT

public:
    TMetercalibFrm();
};
