/*
 * Describes the resumption order to MeterServiceForm through one set of parameters: order kind,
 * search scope, captions, messages and the states to write. The class adds no handlers of its own,
 * so the base form runs the stages from application to archive.
 */
#include "modules/ywgl/resumesvc/U_resumesvc.h"

#include "runtime/meterstock.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/workorder.h"

// The initializers must stay in the order in which the parameter struct declares its fields. The
// seven subTabs are three pairs of entry and correction, then the archive. doneText follows the
// customer's name, as in "用户张三已经成功恢复！".
TResumesvcFrm::TResumesvcFrm()
    : MeterServiceForm({.formName = "ResumesvcFrm",
                        .kind = &workorder::resumption(),
                        .scope = workorder::SearchScope::Suspended,
                        .caption = QStringLiteral("暂停恢复"),
                        .tabs = {QStringLiteral("暂停恢复"), QStringLiteral("恢复勘查"),
                                 QStringLiteral("恢复缴费"), QStringLiteral("恢复施工"),
                                 QStringLiteral("检验归档")},
                        .subTabs = {QStringLiteral("录恢复信息"), QStringLiteral("修改恢复信息"),
                                    QStringLiteral("录入恢复信息"), QStringLiteral("修改恢复信息"),
                                    QStringLiteral("录入恢复信息"), QStringLiteral("修改恢复信息"),
                                    QStringLiteral("恢复归档")},
                        .applyMessage = QStringLiteral("请选择申请水表暂停的用户！"),
                        .payMessage = QStringLiteral("你还没选择需要交费的暂停用户！"),
                        .buildMessage = QStringLiteral("你还没选择需要施工的暂停用户！"),
                        .accountState = QStringLiteral("正常"),
                        .meterState = meterstock::kResumed,
                        .doneText = QStringLiteral("已经成功恢复！"),
                        .withBase = false,
                        .correctedAmountEditable = true})
{}

WATER_MODULE(TResumesvcFrm, "暂停恢复")
