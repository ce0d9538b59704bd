#pragma once

#include "runtime/workorder/meterserviceform.h"

// 暂停恢复: a suspended customer meter comes back into the reading plans ("正常")
// from the reading found on site; the fee the cashier types is paid into the journal.
class TResumesvcFrm : public workorder::MeterServiceForm
{
    Q_OBJECT

public:
    TResumesvcFrm();
};
