#include "modules/ywgl/sewagemgr/U_sewagemgr.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/meteradvance.h"
#include "runtime/billing/registerlimit.h"
#include "runtime/billing/plantables.h"
#include "runtime/clock.h"
#include "runtime/dateentry.h"
#include "runtime/entrychecks.h"
#include "runtime/formhelpers.h"
#include "runtime/guardedbatch.h"
#include "runtime/moduleentry.h"
#include "runtime/workorder/customersearch.h"
#include "runtime/workorder/workorder.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/stringgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using entry::Rule;
using entry::dateOf;

namespace {

const workorder::OrderKind &kind()
{
    return workorder::sewage();
}

const QString kListColumns = QStringLiteral(
    "用户编号,申请户主,水表编号,%1,开始示数,终止示数,排污核减,勘查人员,勘查日期,传票ID");
const QString kArchiveColumns =
    QStringLiteral("用户编号,申请户主,水表编号,水表底数,开始示数,终止示数,排污核减,勘查人员,勘查日期,"
                   "归档备注,归档日期,传票ID");

const QString kPickCustomer = QStringLiteral("请选择申请水表暂停的用户！");
const QString kNoReadings = QStringLiteral("你还没有输入排污开始示数或终止示数！");
const QString kEndBelowStart =
    QStringLiteral("你输入的排污开始示数和终止示数不正确，请查实后重新输入！");
const QString kStartBelowBase =
    QStringLiteral("排污开始示数不能小于水表底数，请查实后重新输入！");
const QString kOpenOrder =
    QStringLiteral("该水表还有未归档的排污传票，不能再次申请！");
const QString kNoAccount =
    QStringLiteral("该用户水表已经销户或没有抄表档案，本次操作没有保存！");

// The reading account of a customer meter that an order may change: found by customer
// and meter together (a meter number can come back on another customer after a
// closure), and never a closed one. customer and meter are SQL (quoted values, columns
// or variables).
QString accountCondition(const QString &customer, const QString &meter)
{
    return QStringLiteral("用户编号=%1 and 水表编号=%2 and 抄表状态<>'销户'").arg(customer, meter);
}

QString openAccount(const QString &customer, const QString &meter)
{
    return QStringLiteral("G_抄表信息 where ") + accountCondition(quoted(customer), quoted(meter));
}

QString list(const QString &stage)
{
    return workorder::listStatement(kind(), kListColumns.arg(QStringLiteral("水表底数")), stage);
}

QString archiveList()
{
    return workorder::listStatement(kind(), kArchiveColumns, QStringLiteral("归档"));
}

// The account of the order whose customer and meter a batch read into these variables.
const QString kOrderAccount = QStringLiteral("G_抄表信息 where ")
                              + accountCondition(QStringLiteral("@sw_customer"),
                                                 QStringLiteral("@sw_meter"));

QString accountGuard(const QString &fromWhere)
{
    return guard::lockInto(QStringLiteral("@sw_accounts"), QStringLiteral("count(*)"), fromWhere)
        + guard::refuseUnless(QStringLiteral("@sw_accounts > 0"), kNoAccount);
}

// The water a register counted between two readings (SQL), the meter's largest reading
// read into @sw_largest.
QString advance(const QString &from, const QString &to)
{
    return billing::meterAdvance(from, to, QStringLiteral("@sw_largest"));
}

QString readLargest()
{
    return QStringLiteral("set @sw_largest=%1;\n")
        .arg(billing::largestReading(QStringLiteral("@sw_meter")));
}

// The water an order exempts (SQL): its discharge from start to end when it is not
// charged (排污核减 "否"), else none.
QString exemption(const QString &start, const QString &end, const QString &flag)
{
    return QStringLiteral("if(trim(%1)='否',coalesce(%2,0),0)").arg(flag, advance(start, end));
}

// The readings of a survey, checked against the order's base (@sw_base, the account's
// reading at the application) and the reading the account holds now, locked into
// @sw_held. The start counts from the account's reading when it lies at or after it
// (across a turn-over of the register as the reading entry counts one and
// billing/meteradvance.h allows it); a plan may have read past the start since the
// application, and then it counts from the base, up to the account's reading. Start and
// end then go round the register less than once.
QString surveyedReadings(const QString &start, const QString &end)
{
    const QString held = QStringLiteral("@sw_held");
    const QString base = QStringLiteral("@sw_base");
    const QString from = QStringLiteral("@sw_from");
    return guard::lockInto(held, QStringLiteral("coalesce(max(水表示数),@sw_base,0)"),
                           kOrderAccount)
           + QStringLiteral("set @sw_base=coalesce(@sw_base,@sw_held);\n") + readLargest()
           + QStringLiteral("set @sw_discharge=%1;\n").arg(advance(start, end))
           + QStringLiteral("set @sw_from=case when %1 is not null then @sw_held when %2<=%3 "
                            "then @sw_base end;\n")
                 .arg(advance(held, start), advance(base, start), advance(base, held))
           + guard::refuseUnless(QStringLiteral("@sw_discharge is not null"), kEndBelowStart)
           + guard::refuseUnless(QStringLiteral("@sw_from is not null"), kStartBelowBase)
           + guard::refuseUnless(QStringLiteral("%1 = %2 + @sw_discharge")
                                     .arg(advance(from, end), advance(from, start)),
                                 kEndBelowStart);
}

} // namespace

TSewagemgrFrm::TSewagemgrFrm()
{
    setObjectName(QStringLiteral("SewagemgrFrm"));
    setWindowTitle(QStringLiteral("排污管理"));
    PageControl = named(new QTabWidget(this), "PageControl");
    (new QVBoxLayout(this))->addWidget(PageControl);
    createApplicationTab();
    createSurveyTab();
    createArchiveTab();
    connectHandlers();
}

// --- building the screen ----------------------------------------------------------------

void TSewagemgrFrm::createApplicationTab()
{
    const workorder::SearchTab page =
        workorder::addSearchTab(PageControl, QStringLiteral("排污申请"));
    Sheet_A = page.tab;
    CmbBox_AA = page.column;
    Edit_AA = page.value;
    Bt_AA = page.find;
    SGrid_A = page.grid;

    // Customer and meter come only from the picked row of the search.
    workorder::EntryArea area = workorder::addArea(page.holder, "Pan_AD", 3);
    Pan_AD = area.panel;
    area.addField(QStringLiteral("用户编号："), Edit_AB = newEdit(Pan_AD, "Edit_AB", true));
    area.addField(QStringLiteral("户主姓名："), Edit_AC = newEdit(Pan_AD, "Edit_AC"));
    area.addField(QStringLiteral("水表编号："), Edit_AD = newEdit(Pan_AD, "Edit_AD", true));
    area.addField(QStringLiteral("联系电话："), Edit_AE = newEdit(Pan_AD, "Edit_AE"));
    area.addField(QStringLiteral("申请日期："), DtEdit_AA = newDateEdit(Pan_AD, "DtEdit_AA"));
    area.addField(QStringLiteral("家庭住址："), Edit_AF = newEdit(Pan_AD, "Edit_AF"), 3);
    area.addField(QStringLiteral("申请理由："), Edit_AG = newEdit(Pan_AD, "Edit_AG"), 3);
    area.addButtons({Bt_AB = newButton(Pan_AD, "Bt_AB", QStringLiteral("提交勘查")),
                     Bt_AC = newButton(Pan_AD, "Bt_AC", QStringLiteral("关闭"))});
}

void TSewagemgrFrm::createSurveyTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_B", .caption = QStringLiteral("勘查施工"),
                      .listCaption = QStringLiteral("勘查施工信息汇总"), .grid = "SGrid_B",
                      .entry = "Sheet_BA", .entryCaption = QStringLiteral("录入勘查施工信息"),
                      .entryPanel = "Pan_BA", .correction = "Sheet_BB",
                      .correctionCaption = QStringLiteral("修改勘查施工信息"),
                      .correctionPanel = "Pan_BB"});
    Sheet_B = stage.tab;
    SGrid_B = stage.grid;
    Sheet_BA = stage.entry.page;
    Sheet_BB = stage.correction.page;
    addSurveyFields(stage.entry, "BA", {Edit_BAA, Edit_BAB, Edit_BAC, Edit_BAD, Edit_BAE,
                                        Edit_BAF, DtEdit_BAA, RadBox_BAA});
    addSurveyFields(stage.correction, "BB", {Edit_BBA, Edit_BBB, Edit_BBC, Edit_BBD, Edit_BBE,
                                             Edit_BBF, DtEdit_BBA, RadBox_BBA});
    QWidget *entryPanel = stage.entry.panel;
    QWidget *correctionPanel = stage.correction.panel;
    stage.entry.addButtons({Bt_BAB = newButton(entryPanel, "Bt_BAB", QStringLiteral("提交归档")),
                            Bt_BAA = newButton(entryPanel, "Bt_BAA", QStringLiteral("关闭"))});
    stage.correction.addButtons(
        {Bt_BBA = newButton(correctionPanel, "Bt_BBA", QStringLiteral("勘查修改")),
         Bt_BBB = newButton(correctionPanel, "Bt_BBB", QStringLiteral("关闭"))});
}

void TSewagemgrFrm::addSurveyFields(workorder::EntryArea &area, const char *letters,
                                    SurveyFields fields)
{
    QWidget *panel = area.panel;
    const auto name = [letters](const char *kindName, char letter) {
        return QByteArray(kindName) + '_' + letters + letter;
    };
    const auto edit = [&](char letter, bool readOnly = false) {
        return newEdit(panel, name("Edit", letter).constData(), readOnly);
    };
    area.addField(QStringLiteral("用户编号："), fields.customer = edit('A', true));
    area.addField(QStringLiteral("户主姓名："), fields.holder = edit('B', true));
    area.addField(QStringLiteral("水表底数："), fields.base = edit('C', true));
    area.addField(QStringLiteral("开始示数："), fields.start = edit('D'));
    area.addField(QStringLiteral("终止示数："), fields.end = edit('E'));
    area.addField(QStringLiteral("勘查人员："), fields.surveyor = edit('F', true));
    area.addField(QStringLiteral("勘查时间："),
                  fields.date = newDateEdit(panel, name("DtEdit", 'A').constData()));
    fields.charged = named(new QCheckBox(QStringLiteral("排污水量正常收费"), panel),
                           name("RadBox", 'A').constData());
    area.addField(QString(), fields.charged, 2);
}

void TSewagemgrFrm::createArchiveTab()
{
    workorder::StageTab stage = workorder::addStageTab(
        PageControl, {.tab = "Sheet_C", .caption = QStringLiteral("排污归档"),
                      .listCaption = QStringLiteral("归档信息汇总"), .grid = "SGrid_C",
                      .entry = "Sheet_CA", .entryCaption = QStringLiteral("排污信息归档"),
                      .entryPanel = "Pan_CA"});
    Sheet_C = stage.tab;
    SGrid_C = stage.grid;
    Sheet_CA = stage.entry.page;
    workorder::EntryArea &area = stage.entry;
    QWidget *pan = area.panel;
    area.addField(QStringLiteral("用户编号："), Edit_CAA = newEdit(pan, "Edit_CAA", true));
    area.addField(QStringLiteral("户主姓名："), Edit_CAB = newEdit(pan, "Edit_CAB", true));
    area.addField(QStringLiteral("归档备注："), Edit_CAC = newEdit(pan, "Edit_CAC"), 3);
    area.addButtons({Bt_CAA = newButton(pan, "Bt_CAA", QStringLiteral("归档")),
                     Bt_CAB = newButton(pan, "Bt_CAB", QStringLiteral("关闭"))});
}

void TSewagemgrFrm::connectHandlers()
{
    workorder::bindShow(this, Sheet_A, &TSewagemgrFrm::Sheet_AShow);
    workorder::bindShow(this, Sheet_BA, &TSewagemgrFrm::Sheet_BAShow);
    workorder::bindShow(this, Sheet_BB, &TSewagemgrFrm::Sheet_BBShow);
    workorder::bindShow(this, Sheet_C, &TSewagemgrFrm::Sheet_CShow);
    bind(Bt_AA, &QPushButton::clicked, &TSewagemgrFrm::Bt_AAClick);
    bind(SGrid_A, &ui::StringGrid::cellClicked, &TSewagemgrFrm::SGrid_AClick);
    bind(Bt_AB, &QPushButton::clicked, &TSewagemgrFrm::Bt_ABClick);
    bind(SGrid_B, &ui::StringGrid::cellClicked, &TSewagemgrFrm::SGrid_BClick);
    bind(Bt_BAB, &QPushButton::clicked, &TSewagemgrFrm::Bt_BABClick);
    bind(Bt_BBA, &QPushButton::clicked, &TSewagemgrFrm::Bt_BBAClick);
    bind(SGrid_C, &ui::StringGrid::cellClicked, &TSewagemgrFrm::SGrid_CClick);
    bind(Bt_CAA, &QPushButton::clicked, &TSewagemgrFrm::Bt_CAAClick);
    for (QPushButton *close : {Bt_AC, Bt_BAA, Bt_BBB, Bt_CAB})
        bind(close, &QPushButton::clicked, &TSewagemgrFrm::Bt_ACClick);
}

void TSewagemgrFrm::openModule()
{
    PageControl->setCurrentWidget(Sheet_A);
    Sheet_AShow();
}

void TSewagemgrFrm::Bt_ACClick()
{
    close();
}

// --- application ------------------------------------------------------------------------

void TSewagemgrFrm::Sheet_AShow()
{
    workorder::resetSearchGrid(SGrid_A);
    entry::clear({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG});
}

void TSewagemgrFrm::Bt_AAClick()
{
    workorder::runCustomerSearch(*this, CmbBox_AA, Edit_AA, SGrid_A,
                                 workorder::SearchScope::NotClosed);
}

void TSewagemgrFrm::SGrid_AClick()
{
    workorder::copySearchRow(SGrid_A, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF);
}

void TSewagemgrFrm::Bt_ABClick()
{
    const QString customer = trimmedText(Edit_AB);
    const QString meter = trimmedText(Edit_AD);
    if (customer.isEmpty() || meter.isEmpty()) {
        ShowMessageBox(kPickCustomer, QString(), ui::MbOk);
        return;
    }
    if (!entry::checkFields({{Edit_AC, Rule::Text, QStringLiteral("户主姓名"), 16},
                             {Edit_AE, Rule::Text, QStringLiteral("联系电话"), 16},
                             {Edit_AF, Rule::Text, QStringLiteral("家庭住址"), 50},
                             {Edit_AG, Rule::Text, QStringLiteral("申请理由"), 60},
                             {DtEdit_AA, Rule::Date, QStringLiteral("申请日期")}}))
        return;
    // The account must still be open and the meter without another order in progress
    // when the batch runs; the base reading is the account's last reading then. An order
    // left by an earlier customer of a reused meter number (its account closed, so it is
    // never archived into it) does not count.
    const QString batch =
        accountGuard(openAccount(customer, meter))
        + workorder::noOtherOpenOrderGuard(kind(), QStringLiteral("水表编号"), meter,
                                           QStringLiteral("用户编号<>") + quoted(customer),
                                           kOpenOrder)
        + QStringLiteral("insert into F_排污营业 (用户编号,申请户主,水表编号,联系电话,联系地址,"
                         "申请理由,申请日期,传票状态) values (%1,'勘查');\n")
              .arg(QStringList{quoted(customer), quoted(trimmedText(Edit_AC)), quoted(meter),
                               quoted(trimmedText(Edit_AE)), quoted(trimmedText(Edit_AF)),
                               quoted(trimmedText(Edit_AG)), quoted(dateOf(DtEdit_AA))}
                       .join(u','))
        + QStringLiteral("update F_排污营业 set 水表底数=(select max(水表示数) from %1) "
                         "where 传票ID=last_insert_id();\n")
              .arg(openAccount(customer, meter))
        + workorder::emptySearchStatement(workorder::SearchScope::NotClosed);
    if (!guard::runGuarded(OperatorName, *pQuery, batch, true))
        return;
    FillGridFromDataSet(*pQuery, SGrid_A);
    entry::clear({Edit_AA, Edit_AB, Edit_AC, Edit_AD, Edit_AE, Edit_AF, Edit_AG});
}

// --- survey and construction ----------------------------------------------------------

void TSewagemgrFrm::clearSurvey(bool correction)
{
    const SurveyFields f =
        correction ? SurveyFields{Edit_BBA, Edit_BBB, Edit_BBC, Edit_BBD, Edit_BBE, Edit_BBF,
                                  DtEdit_BBA, RadBox_BBA}
                   : SurveyFields{Edit_BAA, Edit_BAB, Edit_BAC, Edit_BAD, Edit_BAE, Edit_BAF,
                                  DtEdit_BAA, RadBox_BAA};
    workorder::clearPick(f.customer);
    entry::clear({f.customer, f.holder, f.base, f.start, f.end, f.surveyor});
    f.charged->setChecked(false);
}

void TSewagemgrFrm::Sheet_BAShow()
{
    workorder::showList(*this, SGrid_B, list(QStringLiteral("勘查")));
    clearSurvey(false);
}

void TSewagemgrFrm::Sheet_BBShow()
{
    workorder::showList(*this, SGrid_B, list(QStringLiteral("归档")));
    clearSurvey(true);
}

void TSewagemgrFrm::SGrid_BClick()
{
    if (workorder::isCurrentPage(Sheet_BA)) {
        workorder::pickOrder(SGrid_B, Edit_BAA);
        workorder::copyCells(SGrid_B, {{1, Edit_BAA}, {2, Edit_BAB}, {4, Edit_BAC}});
        Edit_BAF->setText(OperatorName);
        return;
    }
    workorder::pickOrder(SGrid_B, Edit_BBA);
    workorder::copyCells(SGrid_B, {{1, Edit_BBA}, {2, Edit_BBB}, {4, Edit_BBC}, {5, Edit_BBD},
                                   {6, Edit_BBE}, {8, Edit_BBF}, {9, DtEdit_BBA}});
    const int row = pickedRow(SGrid_B);
    if (row >= 0)
        RadBox_BBA->setChecked(SGrid_B->cell(7, row).trimmed() == QStringLiteral("是"));
}

void TSewagemgrFrm::commitSurvey(bool correction)
{
    const SurveyFields f =
        correction ? SurveyFields{Edit_BBA, Edit_BBB, Edit_BBC, Edit_BBD, Edit_BBE, Edit_BBF,
                                  DtEdit_BBA, RadBox_BBA}
                   : SurveyFields{Edit_BAA, Edit_BAB, Edit_BAC, Edit_BAD, Edit_BAE, Edit_BAF,
                                  DtEdit_BAA, RadBox_BAA};
    const QString orderId = workorder::pickedOrder(f.customer);
    if (orderId.isEmpty()) {
        showTip(workorder::noOrderPickedMessage());
        return;
    }
    if (entry::text(f.start).isEmpty() || entry::text(f.end).isEmpty()) {
        showTip(kNoReadings);
        return;
    }
    if (!entry::checkFields({{f.start, Rule::Reading, QStringLiteral("开始示数")},
                             {f.end, Rule::Reading, QStringLiteral("终止示数")},
                             {f.surveyor, Rule::Text, QStringLiteral("勘查人员"), 50},
                             {f.date, Rule::Date, QStringLiteral("勘查时间")}}))
        return;
    const QString start = QString::number(entry::text(f.start).toLongLong());
    const QString end = QString::number(entry::text(f.end).toLongLong());
    const QString flag =
        quoted(f.charged->isChecked() ? QStringLiteral("是") : QStringLiteral("否"));
    // The survey books the exemption: the discharge not charged comes off the extra volume
    // of the account and of the bill of an open plan that can still change, so that the
    // bill that charges the water takes it off, or else the next one (a deduction no bill
    // takes below 0). A correction books what it changes of the exemption booked before,
    // taken from the order as it stands.
    const billing::UnsubmittedPlans open =
        billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery);
    const QString booked =
        correction ? exemption(QStringLiteral("@sw_old_start"), QStringLiteral("@sw_old_end"),
                               QStringLiteral("@sw_old_flag"))
                   : QStringLiteral("0");
    const QString changes =
        billing::refuseAboveRegister(
            QStringLiteral("(select 水表编号 from F_排污营业 where %1)").arg(workorder::byId(orderId)),
            QStringLiteral("greatest(%1,%2)").arg(start, end))
        + QStringLiteral("select 用户编号,水表编号,水表底数,开始示数,终止示数,排污核减 into "
                         "@sw_customer,@sw_meter,@sw_base,@sw_old_start,@sw_old_end,@sw_old_flag "
                         "from F_排污营业 where %1;\n")
              .arg(workorder::byId(orderId))
        + billing::lockUnsubmittedPlans(open) + surveyedReadings(start, end)
        + QStringLiteral("set @sw_change=%1-%2;\n").arg(exemption(start, end, flag), booked)
        + billing::extraVolumeChange(open, QStringLiteral("@sw_customer"),
                                     QStringLiteral("@sw_meter"), QStringLiteral("@sw_change"))
        + QStringLiteral("update F_排污营业 set 开始示数=%1,终止示数=%2,排污核减=%3,"
                         "勘查人员=%4,勘查日期=%5,传票状态='归档' where %6;\n")
              .arg(start, end, flag, quoted(entry::text(f.surveyor)), quoted(dateOf(f.date)),
                   workorder::byId(orderId));
    // An entry takes orders that wait for the survey, a correction those waiting for the
    // archive.
    const QString stage = correction ? QStringLiteral("归档") : QStringLiteral("勘查");
    workorder::commitStage(*this, kind(), orderId, stage, changes, list(stage), SGrid_B);
    clearSurvey(correction);
}

void TSewagemgrFrm::Bt_BABClick()
{
    commitSurvey(false);
}

void TSewagemgrFrm::Bt_BBAClick()
{
    commitSurvey(true);
}

// --- archive ----------------------------------------------------------------------------

void TSewagemgrFrm::Sheet_CShow()
{
    workorder::showList(*this, SGrid_C, archiveList());
    workorder::clearPick(Edit_CAA);
    entry::clear({Edit_CAA, Edit_CAB, Edit_CAC});
}

void TSewagemgrFrm::SGrid_CClick()
{
    workorder::pickOrder(SGrid_C, Edit_CAA);
    workorder::copyCells(SGrid_C, {{1, Edit_CAA}, {2, Edit_CAB}});
    entry::clear({Edit_CAC});
}

void TSewagemgrFrm::Bt_CAAClick()
{
    const QString orderId = workorder::pickedOrder(Edit_CAA);
    if (orderId.isEmpty()) {
        showTip(workorder::noOrderPickedMessage());
        return;
    }
    if (!entry::checkFields({{Edit_CAC, Rule::Text, QStringLiteral("归档备注"), 60}}))
        return;
    // The survey booked the exemption. The archive moves the account's last reading to the
    // end of the discharge and adds the water from the reading it held to there as extra
    // volume, which changes no bill (with no plan read since the application: the reading
    // at the end and the water from the base to the start, or to the end when the discharge
    // is charged, on top); once a plan has read past the end there is nothing to move. It
    // waits while a plan still to be submitted bills the meter, whose submission would roll
    // its own reading over the moved one.
    const QString base = QStringLiteral("@sw_base");
    const QString changes =
        billing::refuseWhilePlanHolds(
            billing::unsubmittedPlans(billing::Runner{OperatorName}, *pQuery),
            workorder::planBillOfOrder(kind(), orderId))
        + QStringLiteral("select 用户编号,水表编号,水表底数,终止示数 into @sw_customer,@sw_meter,"
                         "@sw_base,@sw_end from F_排污营业 where %1;\n")
              .arg(workorder::byId(orderId))
        + accountGuard(kOrderAccount)
        + guard::lockInto(QStringLiteral("@sw_held"), QStringLiteral("max(coalesce(水表示数,0))"),
                          kOrderAccount)
        + QStringLiteral("set @sw_base=coalesce(@sw_base,@sw_held);\n") + readLargest()
        + QStringLiteral("set @sw_to_held=%1,@sw_to_end=%2;\n")
              .arg(advance(base, QStringLiteral("@sw_held")),
                   advance(base, QStringLiteral("@sw_end")))
        + QStringLiteral("set @sw_moves=coalesce(@sw_to_held<=@sw_to_end,0);\n")
        + QStringLiteral("update F_排污营业 set 水表底数=if(@sw_moves,@sw_held,水表底数),归档备注=%1,"
                         "归档日期=%2,传票状态='已归档' where %3;\n")
              .arg(quoted(Edit_CAC->text()), quoted(shortDate(workstation::today())),
                   workorder::byId(orderId))
        + QStringLiteral("update G_抄表信息 set 水表示数=@sw_end,贴补水量=ifnull(贴补水量,0)"
                         "+@sw_to_end-@sw_to_held where %1 and @sw_moves;\n")
              .arg(accountCondition(QStringLiteral("@sw_customer"), QStringLiteral("@sw_meter")));
    workorder::commitStage(*this, kind(), orderId, QStringLiteral("归档"), changes,
                           archiveList(), SGrid_C);
    workorder::clearPick(Edit_CAA);
    entry::clear({Edit_CAA, Edit_CAB, Edit_CAC});
}

WATER_MODULE(TSewagemgrFrm, "用户排污")
