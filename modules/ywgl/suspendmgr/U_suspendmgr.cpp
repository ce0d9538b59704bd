/*
 * Sets up the suspension order as a configuration of the shared MeterServiceForm: the constructor
 * passes in the order kind, captions, messages and end states, and the class adds no behaviour of
 * its own.
 */
#include "modules/ywgl/suspendmgr/U_suspendmgr.h"

#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/workorder.h"

// The order of subTabs matters: the application tab has none, the next three take an entry and a
// correction page each, and the archive takes the last, so 2 + 2 + 2 + 1 = 7. The archive follows
// doneText with the states set here, and the message puts the customer's name before doneText, as
// in "用户张三已经成功暂停！".
TSuspendmgrFrm::TSuspendmgrFrm()
    : MeterServiceForm({.formName = "SuspendmgrFrm",
                        .kind = &workorder::suspension(),
                        .scope = workorder::SearchScope::NotClosed,
                        .caption = QStringLiteral("暂停管理"),
                        .tabs = {QStringLiteral("暂停申请"), QStringLiteral("暂停勘查"),
                                 QStringLiteral("暂停缴费"), QStringLiteral("暂停施工"),
                                 QStringLiteral("检验归档")},
                        .subTabs = {QStringLiteral("录入暂停信息"), QStringLiteral("修改暂停信息"),
                                    QStringLiteral("录入暂停信息"), QStringLiteral("修改暂停信息"),
                                    QStringLiteral("录入暂停信息"), QStringLiteral("修改暂停信息"),
                                    QStringLiteral("暂停归档")},
                        .applyMessage = QStringLiteral("请选择申请水表暂停的用户！"),
                        .payMessage = QStringLiteral("你还没选择需要交费的暂停用户！"),
                        .buildMessage = QStringLiteral("你还没选择需要施工的暂停用户！"),
                        .accountState = QStringLiteral("暂停"),
                        .meterState = meterstock::kSuspended,
                        .doneText = QStringLiteral("已经成功暂停！"),
                        .withBase = true,
                        .correctedAmountEditable = true})
{}

WATER_MODULE(TSuspendmgrFrm, "用户暂停")
