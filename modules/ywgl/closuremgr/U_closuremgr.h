#pragma once

#include "runtime/workorder/meterserviceform.h"

// 用户销户: a customer meter's account is closed for good ("销户") and the meter goes
// to calibration ("待校"); the final water charge is paid into the journal.
class TClosuremgrFrm : public workorder::MeterServiceForm
{
    Q_OBJECT

public:
    TClosuremgrFrm();
};
