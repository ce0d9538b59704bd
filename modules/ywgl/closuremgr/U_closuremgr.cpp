/*
 * Sets up the five-stage screen for closing a customer's meter account by handing
 * workorder::MeterServiceForm its texts, states and switches; the class adds no behaviour of its
 * own.
 */
#include "modules/ywgl/closuremgr/U_closuremgr.h"

#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/workorder.h"

// The seven sub-tab captions are an entry and a correction page for each of the three middle
// stages, and one page for the archive. In the form's test an archived order leaves the account at
// 销户 and the meter at 待校, and the corrected payment shows its amount read-only.
TClosuremgrFrm::TClosuremgrFrm()
    : MeterServiceForm({.formName = "ClosuremgrFrm",
                        .kind = &workorder::closure(),
                        .scope = workorder::SearchScope::NotClosed,
                        .caption = QStringLiteral("销户管理"),
                        .tabs = {QStringLiteral("销户申请"), QStringLiteral("销户勘查"),
                                 QStringLiteral("销户缴费"), QStringLiteral("销户施工"),
                                 QStringLiteral("检验归档")},
                        .subTabs = {QStringLiteral("录入销户勘查信息"),
                                    QStringLiteral("修改销户勘查信息"),
                                    QStringLiteral("录入故障缴费信息"),
                                    QStringLiteral("修改故障缴费信息"),
                                    QStringLiteral("录入销户施工信息"),
                                    QStringLiteral("修改销户施工信息"),
                                    QStringLiteral("销户用户归档")},
                        .applyMessage = QStringLiteral("请选择申请水表销户的用户！"),
                        .payMessage = QStringLiteral("你还没选择需要交费的销户用户！"),
                        .buildMessage = QStringLiteral("你还没选择需要施工的销户用户！"),
                        .accountState = QStringLiteral("销户"),
                        .meterState = meterstock::kAwaitingCalibration,
                        .doneText = QStringLiteral("已经成功销户！"),
                        .withBase = true,
                        .correctedAmountEditable = false})
{}

WATER_MODULE(TClosuremgrFrm, "用户销户")
