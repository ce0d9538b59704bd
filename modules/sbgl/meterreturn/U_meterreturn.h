#pragma once

#include "runtime/meterstateform.h"

// 水表回库: meters a replacement took off a customer (待回) go to calibration
// or scrap.
class TMeterreturnFrm : public MeterStateForm
{
    Q_OBJECT

public:
    TMeterreturnFrm();
};
