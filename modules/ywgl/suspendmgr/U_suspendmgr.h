#pragma once

#include "runtime/workorder/meterserviceform.h"

// 用户暂停: a customer meter leaves the reading plans ("暂停") until a resumption
// brings it back; the final water charge is paid into the journal.
class TSuspendmgrFrm : public workorder::MeterServiceForm
{
    Q_OBJECT

public:
    TSuspendmgrFrm();
};
