/*
 * Tests the creation and the later upkeep of an account set against a running database server.
 * kSchema, kMenuRows and expectedIndexes state what a set must hold; describeColumns, tablesOf and
 * secondaryIndexes read the real state back from information_schema in the same text form, so that
 * a mismatch shows up as two differing strings. The schema and journal tests call the accountset
 * and schema functions directly. The CreationTest cases press the dialog's buttons instead, mostly
 * with an OwnRegister, and step into a running creation through the progress bar's valueChanged
 * signal, which reaches them between two steps.
 */
#include "waterhub/accountset/accountset.h"
#include "waterhub/accountset/U_creatdb.h"

#include "runtime/U_subsoft.h"
#include "runtime/indexes.h"
#include "tests/support/testsupport.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace testsupport;

namespace {

// --- What a new account set must hold, column by column ----------------------------
// Types as the server reports them: "identity" is an auto-numbered key column (the
// only key a table has), utf8mb4 a column outside the gbk code page.

struct ExpectedTable
{
    // The table's name as created, in creation order. "SF_" stands for the journal and gets the
    // year from tableName; TablesAreCreatedInTheirOrder takes its expected sequence from this
    // order, and a journal test picks the journal by its index 31.
    const char16_t *name;
    const char16_t *columns;
};

// clang-format off
const ExpectedTable kSchema[] = {
    {u"A_菜单权限",
     u"主菜单 varchar(20); 主序号 varchar(20); "
     u"MenuName varchar(20); PopName varchar(20); "
     u"子菜单 varchar(20); 子序号 varchar(20); "
     u"权限人 varchar(300); filename varchar(50); "
     u"ID int identity"},
    {u"A_导入信息",
     u"用户编号 varchar(16); 申请户主 varchar(30); "
     u"联系人 varchar(30); 联系电话 varchar(16); "
     u"用水性质 varchar(16); 家庭住址 varchar(50); "
     u"收费模式 varchar(30); 申请日期 datetime; "
     u"所属总表 varchar(16); 本组序号 int; 水表编号 varchar(16); "
     u"初始示数 int; 规格型号 varchar(16); 初始日期 datetime; "
     u"校验日期 datetime"},
    {u"A_系统升级",
     u"bb varchar(50); wjj varchar(50); "
     u"wjm varchar(50); wj longblob; id int identity"},
    {u"B_操作用户",
     u"序号 int; 用户名 varchar(20); 密码 varchar(50); "
     u"ID int identity"},
    {u"B_用水性质",
     u"用水性质 varchar(16); 水费单价 decimal(19,2); "
     u"排污水费 decimal(19,2); 水资源费 decimal(19,2)"},
    {u"C_操作日志",
     u"用户名 varchar(20); 时间 datetime; "
     u"备注 varchar(5000); ID bigint identity"},
    {u"C_日志备份",
     u"用户名 varchar(20); 时间 datetime; "
     u"备注 varchar(5000); ID decimal(18,0)"},
    {u"C_日志临时",
     u"用户名 varchar(20); 时间 datetime; "
     u"备注 varchar(5000); ID decimal(18,0)"},
    {u"D_总表信息",
     u"总表名称 varchar(16); 总表别名 varchar(16); "
     u"水表编号 varchar(16); 管理人员 varchar(8); "
     u"总表位置 varchar(50); 总表性质 varchar(16); "
     u"户头定额 decimal(19,2); 容量定额 decimal(18,2); "
     u"排污定额 decimal(18,2); 奖惩水损 decimal(18,2); "
     u"水损奖 decimal(19,2); 水损罚 decimal(19,2); "
     u"水损定额 decimal(18,2); 水厂提留率 decimal(18,2); "
     u"水资源费分配 decimal(18,2); 固定水价 decimal(18,2); "
     u"贴补水量 int; 抄表计划 varchar(16); 抄表示数 int; "
     u"报修电话 varchar(20)"},
    {u"E_水表信息",
     u"水表编号 varchar(16); 规格型号 varchar(20); 初始示数 int; "
     u"最大示数 int; 入库人员 varchar(16); 初始日期 datetime; "
     u"校验日期 datetime; 水表状态 varchar(6); "
     u"生产厂家 varchar(50)"},
    {u"E_水表型号",
     u"水表型号 varchar(20)"},
    {u"E_预存流水",
     u"用户编号 varchar(16); 水表编号 varchar(16); "
     u"预存金额 decimal(18,0); 预存日期 datetime; "
     u"预存人员 varchar(20); 预存标识 varchar(16); "
     u"ID varchar(20)"},
    {u"E_预存水费",
     u"用户编号 varchar(16); 水表编号 varchar(16); "
     u"预存金额 decimal(18,2)"},
    {u"F_报装申请",
     u"传票号 varchar(16); 用户编号 varchar(16); "
     u"申请户主 varchar(30); 联系人 varchar(30); "
     u"联系电话 varchar(16); 用水性质 varchar(16); "
     u"供电户号 varchar(16); 家庭住址 varchar(50); "
     u"收费模式 varchar(30); 申请日期 datetime; "
     u"所属总表 varchar(16); 本组序号 int; 水表口径 varchar(20); "
     u"最小需量 int; 勘查人员 varchar(16); 勘查结果 varchar(16); "
     u"勘查备注 varchar(100); 材料清单 varchar(200); "
     u"勘查日期 datetime; 开户费用 decimal(18,2); "
     u"材料费用 decimal(18,2); 其他费用 decimal(18,2); "
     u"预收费用 decimal(18,2); 收费人员 varchar(16); "
     u"缴费日期 datetime; 水表编号 varchar(16); "
     u"施工人员 varchar(16); 施工备注 varchar(100); "
     u"施工日期 datetime; 用户评价 varchar(100); "
     u"验收人员 varchar(16); 验收备注 varchar(100); "
     u"验收日期 datetime; 传票状态 varchar(6); "
     u"传票ID int identity; 初始示数 int"},
    {u"F_故障归档",
     u"用户编号 varchar(16); 坏表编号 varchar(16); "
     u"新表编号 varchar(16); 新表示数 int; 贴补水量 int; "
     u"贴补说明 varchar(100)"},
    {u"F_故障营业",
     u"用户编号 varchar(16); 申请户主 varchar(16); "
     u"坏表编号 varchar(16); 联系电话 varchar(16); "
     u"联系地址 varchar(50); 申请理由 varchar(60); "
     u"申请日期 datetime; 坏表底数 int; 坏表示数 int; "
     u"勘查人员 varchar(50); 勘查日期 datetime; "
     u"用水性质 varchar(16); 已用水量 decimal(18,0); "
     u"材料费用 decimal(18,0); 已用水费 decimal(18,0); "
     u"合计费用 decimal(18,0); 收款人员 varchar(16); "
     u"缴费日期 datetime; 新表编号 varchar(16); 新表底数 int; "
     u"施工人员 varchar(16); 施工日期 datetime; "
     u"归档情况 varchar(8); 归档备注 varchar(60); "
     u"传票状态 varchar(6); 传票ID int identity"},
    {u"F_过户更名",
     u"用户编号 varchar(16); 原用户名 varchar(16); "
     u"现用户名 varchar(16); 更名备注 varchar(30); "
     u"更名时间 datetime"},
    {u"F_排污营业",
     u"用户编号 varchar(16); 申请户主 varchar(16); "
     u"水表编号 varchar(16); 联系电话 varchar(16); "
     u"联系地址 varchar(50); 申请理由 varchar(60); "
     u"申请日期 datetime; 水表底数 int; 开始示数 int; 终止示数 int; "
     u"排污核减 varchar(4); 勘查人员 varchar(50); "
     u"勘查日期 datetime; 归档备注 varchar(60); "
     u"归档日期 datetime; 传票状态 varchar(6); "
     u"传票ID int identity"},
    {u"F_批量换表",
     u"用户编号 varchar(16); 户主姓名 varchar(30); "
     u"联系电话 varchar(16); 申请理由 varchar(30); "
     u"申请日期 datetime; 旧表编号 varchar(16); 旧表底数 int; "
     u"旧表示数 int; 新表编号 varchar(16); 新表示数 int; "
     u"施工人员 varchar(16); 施工日期 datetime; "
     u"归档备注 varchar(30); 归档日期 datetime; "
     u"传票状态 varchar(6); 是否归档 varchar(2); "
     u"传票ID int identity"},
    {u"F_销户营业",
     u"用户编号 varchar(16); 申请户主 varchar(16); "
     u"用水性质 varchar(16); 水表编号 varchar(16); 水表底数 int; "
     u"联系电话 varchar(16); 联系地址 varchar(30); "
     u"申请理由 varchar(50); 申请日期 datetime; 水表示数 int; "
     u"勘查人员 char(15); 勘查日期 datetime; "
     u"应缴水费 decimal(18,2); 收款人员 varchar(16); "
     u"缴费日期 datetime; 施工人员 varchar(16); "
     u"施工备注 varchar(30); 施工日期 datetime; "
     u"归档备注 varchar(50); 归档日期 datetime; "
     u"传票状态 varchar(8); 传票ID int identity"},
    {u"F_暂停恢复",
     u"用户编号 varchar(16); 申请户主 varchar(16); "
     u"用水性质 varchar(16); 水表编号 varchar(16); "
     u"联系电话 varchar(16); 联系地址 varchar(30); "
     u"申请理由 varchar(50); 申请日期 datetime; 水表示数 int; "
     u"勘查人员 varchar(16); 勘查日期 datetime; "
     u"应缴费用 decimal(18,2); 收款人员 varchar(16); "
     u"缴费日期 datetime; 施工人员 varchar(16); "
     u"施工备注 varchar(30); 施工日期 datetime; "
     u"归档备注 varchar(50); 归档日期 datetime; "
     u"传票状态 varchar(8); 传票ID int identity"},
    {u"F_暂停营业",
     u"用户编号 varchar(16); 申请户主 varchar(16); "
     u"用水性质 varchar(16); 水表编号 varchar(16); 水表底数 int; "
     u"联系电话 varchar(16); 联系地址 varchar(30); "
     u"申请理由 varchar(50); 申请日期 datetime; 水表示数 int; "
     u"勘查人员 char(15); 勘查日期 datetime; "
     u"应缴水费 decimal(18,2); 收款人员 varchar(16); "
     u"缴费日期 datetime; 施工人员 varchar(16); "
     u"施工备注 varchar(30); 施工日期 datetime; "
     u"归档备注 varchar(50); 归档日期 datetime; "
     u"传票状态 varchar(8); 传票ID int identity"},
    {u"G_抄表信息",
     u"水表编号 varchar(16); 用户编号 varchar(16); "
     u"用水性质 varchar(16); 最小需量 int; 所属总表 varchar(16); "
     u"收费模式 varchar(30); 收费方式 varchar(6); "
     u"抄表计划 varchar(50); 水表示数 int; 抄表时间 smallint; "
     u"贴补水量 int; 累积欠费 decimal(18,2); "
     u"抄表状态 varchar(5); 本组序 int; 贴补说明 varchar(100)"},
    {u"H_用户信息",
     u"用户编号 varchar(16); 户主姓名 varchar(30); "
     u"联系人 varchar(16); 联系电话 varchar(16); "
     u"家庭住址 varchar(50); 本组序号 int; 供电户号 varchar(16); "
     u"安装日期 datetime; ID int identity"},
    {u"I_容量水费",
     u"用水性质 varchar(16); 水表型号 varchar(20); "
     u"容量水费 decimal(10,2)"},
    {u"J_抄表计划",
     u"计划名称 varchar(16); 抄表日期 datetime; "
     u"抄表范围 mediumtext; 时间跨度 varchar(16); "
     u"抄表月份 int; 计划状态 char(10); 加锁总表 mediumtext; "
     u"结算加锁 varchar(1000)"},
    {u"K_欠费用户",
     u"用户编号 varchar(16); 水表编号 varchar(16); "
     u"用户姓名 varchar(30); 所属总表 varchar(16); "
     u"用水性质 varchar(16); 本组序号 int; 始抄月份 int; "
     u"终抄月份 int; 上期示数 decimal(18,0); "
     u"本期示数 decimal(18,0); 抄表水量 decimal(18,0); "
     u"贴补水量 decimal(18,0); 水费单价 decimal(19,2); "
     u"抄表水费 decimal(19,2); 容量水费 decimal(19,2); "
     u"水资源费 decimal(19,2); 最小需量 decimal(19,2); "
     u"最低水费 decimal(19,2); 排污水费 decimal(19,2); "
     u"上期欠费 decimal(19,2); 滞纳金 decimal(19,2); "
     u"本期金额 decimal(10,2); 扣除预存 decimal(18,2); "
     u"开票金额 decimal(10,2); 预存余额 decimal(18,2); "
     u"累积欠费 decimal(19,2); 抄表人员 varchar(16); "
     u"报修电话 varchar(16); 收费人员 varchar(16); "
     u"时间跨度 varchar(16); 制据日期 varchar(16); "
     u"票据编号 decimal(18,0); 票据状态 varchar(16); "
     u"用户状态 varchar(10); 收费与否 varchar(10); "
     u"收费模式 varchar(30); 水表型号 varchar(20); "
     u"收费方式 varchar(10); 抄表计划 varchar(16); "
     u"收滞与否 tinyint; 收滞日期 datetime; 当前日期 datetime; "
     u"收滞金额 decimal(18,2); 贴补说明 varchar(100)"},
    {u"L_跃变查询",
     u"用户编号 varchar(16); 水表编号 varchar(16); "
     u"用户姓名 varchar(30); 所属总表 varchar(16); "
     u"用水性质 varchar(16); 本组序号 int; 始抄月份 int; "
     u"终抄月份 int; 上期示数 decimal(19,0); "
     u"本期示数 decimal(19,0); 抄表水量 decimal(19,0); "
     u"贴补水量 decimal(19,0); 水费单价 decimal(19,2); "
     u"抄表水费 decimal(19,2); 容量水费 decimal(19,2); "
     u"水资源费 decimal(19,2); 最小需量 decimal(19,2); "
     u"最低水费 decimal(19,2); 排污水费 decimal(19,2); "
     u"上期欠费 decimal(19,2); 滞纳金 decimal(19,2); "
     u"本期金额 decimal(19,2); 扣除预存 decimal(19,2); "
     u"开票金额 decimal(19,0); 预存余额 decimal(19,2); "
     u"累积欠费 decimal(19,2); 抄表人员 varchar(16); "
     u"报修电话 varchar(16); 收费人员 varchar(16); "
     u"时间跨度 varchar(16); 制据日期 varchar(16); "
     u"票据编号 decimal(19,0); 票据状态 varchar(16); "
     u"用户状态 varchar(10); 收费与否 varchar(10); "
     u"收费模式 varchar(30); 水表型号 varchar(20); "
     u"收费方式 varchar(10); 抄表计划 varchar(16)"},
    {u"M_总表故障",
     u"总表名称 varchar(16); 总表别名 varchar(16); "
     u"故障水表 varchar(16); 故障事由 varchar(50) utf8mb4; "
     u"申请日期 datetime; 贴补水量 int; 勘查人员 varchar(16); "
     u"勘查备注 varchar(50); 勘查日期 datetime; "
     u"新表编号 varchar(16); 施工人员 varchar(16); "
     u"施工备注 varchar(30); 施工日期 datetime; "
     u"归档备注 varchar(30); 归档日期 datetime; "
     u"传票状态 varchar(6); 传票ID int identity"},
    {u"M_总表申请",
     u"总表名称 varchar(20); 总表别名 varchar(20); "
     u"总表性质 varchar(20); 安装地址 varchar(30); "
     u"申请时间 datetime; 维护人员 varchar(16); 水损定额 int; "
     u"勘察时间 datetime; 水表编号 varchar(16); "
     u"施工日期 datetime; 归档备注 varchar(50); "
     u"归档日期 datetime; 传票状态 varchar(8); "
     u"传票ID int identity"},
    {u"N_缴费查询",
     u"用户编号 varchar(16); 水表编号 varchar(16); "
     u"用户姓名 varchar(30); 所属总表 varchar(16); "
     u"用水性质 varchar(16); 本组序号 int; 始抄月份 int; "
     u"终抄月份 int; 上期示数 decimal(18,0); "
     u"本期示数 decimal(18,0); 抄表水量 decimal(18,0); "
     u"贴补水量 decimal(18,0); 水费单价 decimal(19,2); "
     u"抄表水费 decimal(19,2); 容量水费 decimal(19,2); "
     u"水资源费 decimal(19,2); 最小需量 decimal(19,2); "
     u"最低水费 decimal(19,2); 排污水费 decimal(19,2); "
     u"上期欠费 decimal(19,2); 滞纳金 decimal(19,2); "
     u"本期金额 decimal(10,2); 扣除预存 decimal(18,2); "
     u"开票金额 decimal(10,2); 预存余额 decimal(18,2); "
     u"累积欠费 decimal(19,2); 抄表人员 varchar(16); "
     u"报修电话 varchar(16); 收费人员 varchar(16); "
     u"时间跨度 varchar(16); 制据日期 varchar(16); "
     u"票据编号 decimal(18,0); 票据状态 varchar(16); "
     u"用户状态 varchar(10); 收费与否 varchar(10); "
     u"收费模式 varchar(30); 水表型号 varchar(20); "
     u"收费方式 varchar(10); 抄表计划 varchar(16); "
     u"收滞与否 tinyint; 收滞日期 datetime; 当前日期 datetime; "
     u"收滞金额 decimal(18,2)"},
    {u"SF_",
     u"类型 varchar(50); 用户编号 varchar(16); "
     u"户主姓名 varchar(30); 收费人 varchar(16); "
     u"结算方式 varchar(16); 收费类型 varchar(16); 收款金额 int; "
     u"票据编号 varchar(16); 票据状态 varchar(10); "
     u"销账人 varchar(16); 收款时间 datetime; "
     u"收款交接 varchar(16); 时间备注 datetime; "
     u"备注 varchar(50); 收费方式 varchar(16)"},
    {u"T_开户费用",
     u"开户费用 decimal(18,2)"},
};

// One string per row, its fields joined in the order ID, 主菜单, 主序号, MenuName, PopName, 子菜单, 子序号,
// 权限人, filename; an empty filename leaves a "|" at the end. The comparison is exact, so the
// capital in row 37's "Admin;" counts. The 子序号 runs within its main menu regardless of the ID:
// 财务管理 takes 11 to 23 from rows 46 down to 35, with row 68 at 14. A new row also changes
// kMenuRowCount, the step total of 106 and the literals 68 and 106 in the tests below.
const char16_t *const kMenuRows[] = {
    u"1|文件|11|lab_file|menu_file|修改密码|11|admin;|\\xtsz\\passchange.dll",
    u"2|文件|11|lab_file|menu_file|蔚蓝天空|13|admin;|",
    u"3|文件|11|lab_file|menu_file|金属时代|14|admin;|",
    u"4|文件|11|lab_file|menu_file|淡定一刻|15|admin;|",
    u"5|文件|11|lab_file|menu_file|青砖灰瓦|16|admin;|",
    u"6|文件|11|lab_file|menu_file|退出系统|18|admin;|",
    u"7|帮助|20|lab_help|menu_help|帮助主题|2|admin;|",
    u"8|帮助|20|lab_help|menu_help|关于程序|3|admin;|",
    u"9|系统设置|19|lab_xtsz|menu_xtsz|用户设置|21|admin;|\\xtsz\\operatorsetup.dll",
    u"10|系统设置|19|lab_xtsz|menu_xtsz|权限设置|22|admin;|\\xtsz\\rightsetup.dll",
    u"11|业务管理|12|lab_ywgl|menu_ywgl|用户新装|11|admin;|\\ywgl\\newhookup.dll",
    u"12|业务管理|12|lab_ywgl|menu_ywgl|故障换表|12|admin;|\\ywgl\\faultdesk.dll",
    u"13|业务管理|12|lab_ywgl|menu_ywgl|批量换表|13|admin;|\\ywgl\\batchswap.dll",
    u"14|业务管理|12|lab_ywgl|menu_ywgl|用户销户|14|admin;|\\ywgl\\closuremgr.dll",
    u"15|业务管理|12|lab_ywgl|menu_ywgl|用户暂停|15|admin;|\\ywgl\\suspendmgr.dll",
    u"16|业务管理|12|lab_ywgl|menu_ywgl|暂停恢复|16|admin;|\\ywgl\\resumesvc.dll",
    u"17|业务管理|12|lab_ywgl|menu_ywgl|用户排污|17|admin;|\\ywgl\\sewagemgr.dll",
    u"18|业务管理|12|lab_ywgl|menu_ywgl|过户更名|18|admin;|\\ywgl\\ownertransfer.dll",
    u"19|文件|11|lab_file|menu_file|-|12|admin;|",
    u"20|文件|11|lab_file|menu_file|-|17|admin;|",
    u"21|抄收管理|13|lab_csgl|menu_csgl|抄表计划|11|admin;|\\csgl\\readplan.dll",
    u"22|抄收管理|13|lab_csgl|menu_csgl|-|12|admin;|",
    u"23|抄收管理|13|lab_csgl|menu_csgl|水量录入|13|admin;|\\csgl\\volentry.dll",
    u"24|大厅收费|14|lab_dtsf|menu_dtsf|预存支付出票|13|admin;|\\dtsf\\prepayfull.dll",
    u"25|大厅收费|14|lab_dtsf|menu_dtsf|-|14|admin;|",
    u"26|大厅收费|14|lab_dtsf|menu_dtsf|收费汇总|15|admin;|\\dtsf\\handover.dll",
    u"27|总表管理|17|lab_zbgl|menu_zbgl|总表故障|14|admin;|\\zbgl\\masterfault.dll",
    u"28|总表管理|17|lab_zbgl|menu_zbgl|总表分割|13|admin;|\\zbgl\\mastersplit.dll",
    u"29|总表管理|17|lab_zbgl|menu_zbgl|总表销户|15|admin;|\\zbgl\\masterclose.dll",
    u"30|抄收管理|13|lab_csgl|menu_csgl|集体出票|15|admin;|\\csgl\\groupbill.dll",
    u"31|抄收管理|13|lab_csgl|menu_csgl|-|14|admin;|",
    u"32|抄收管理|13|lab_csgl|menu_csgl|票样设置|16|admin;|\\csgl\\ticketlayout.dll",
    u"33|大厅收费|14|lab_dtsf|menu_dtsf|坐收水费|11|admin;|\\dtsf\\countercash.dll",
    u"34|大厅收费|14|lab_dtsf|menu_dtsf|预收水费|12|admin;|\\dtsf\\advancepay.dll",
    u"35|财务管理|15|lab_cwgl|menu_cwgl|收益报表|23|admin;|\\cwgl\\masterrevenue.dll",
    u"36|财务管理|15|lab_cwgl|menu_cwgl|经营报表|22|admin;|\\cwgl\\plantreport.dll",
    u"37|财务管理|15|lab_cwgl|menu_cwgl|-|21|Admin;|",
    u"38|财务管理|15|lab_cwgl|menu_cwgl|设置滞纳金|20|admin;|\\cwgl\\latefeeset.dll",
    u"39|财务管理|15|lab_cwgl|menu_cwgl|补打发票|19|admin;|\\cwgl\\billreprint.dll",
    u"40|财务管理|15|lab_cwgl|menu_cwgl|预收冲正|18|admin;|\\cwgl\\depositreverse.dll",
    u"41|财务管理|15|lab_cwgl|menu_cwgl|坐收冲正|17|admin;|\\cwgl\\counterreverse.dll",
    u"42|财务管理|15|lab_cwgl|menu_cwgl|修改底数|16|admin;|\\cwgl\\baseedit.dll",
    u"43|财务管理|15|lab_cwgl|menu_cwgl|-|15|admin;|",
    u"44|财务管理|15|lab_cwgl|menu_cwgl|收费销账|13|admin;|\\cwgl\\chargewriteoff.dll",
    u"45|财务管理|15|lab_cwgl|menu_cwgl|收费统计|12|admin;|\\cwgl\\chargestats.dll",
    u"46|财务管理|15|lab_cwgl|menu_cwgl|水费结算|11|admin;|\\cwgl\\billsettle.dll",
    u"47|水表管理|16|lab_sbgl|menu_sbgl|水表校验|14|admin;|\\sbgl\\metercalib.dll",
    u"48|水表管理|16|lab_sbgl|menu_sbgl|-|13|admin;|",
    u"49|水表管理|16|lab_sbgl|menu_sbgl|水表回库|12|admin;|\\sbgl\\meterreturn.dll",
    u"50|水表管理|16|lab_sbgl|menu_sbgl|新表入库|11|admin;|\\sbgl\\meterintake.dll",
    u"51|总表管理|17|lab_zbgl|menu_zbgl|-|12|admin;|",
    u"52|总表管理|17|lab_zbgl|menu_zbgl|总表报装|11|admin;|\\zbgl\\masterinstall.dll",
    u"53|数据查询|18|lab_sjcx|menu_sjcx|预存查询|16|admin;|\\sjcx\\depositview.dll",
    u"54|数据查询|18|lab_sjcx|menu_sjcx|用水查询|15|admin;|\\sjcx\\usageview.dll",
    u"55|数据查询|18|lab_sjcx|menu_sjcx|水表查询|14|admin;|\\sjcx\\meterview.dll",
    u"56|数据查询|18|lab_sjcx|menu_sjcx|欠费查询|13|admin;|\\sjcx\\arrearsview.dll",
    u"57|数据查询|18|lab_sjcx|menu_sjcx|客户查询|12|admin;|\\sjcx\\custfileview.dll",
    u"58|数据查询|18|lab_sjcx|menu_sjcx|缴费明细|11|admin;|\\sjcx\\paymentview.dll",
    u"59|系统设置|19|lab_xtsz|menu_xtsz|简化新装|11|admin;|\\xtsz\\quickhookup.dll",
    u"60|系统设置|19|lab_xtsz|menu_xtsz|客户修改|14|admin;|\\xtsz\\custedit.dll",
    u"61|系统设置|19|lab_xtsz|menu_xtsz|容量水费|15|admin;|\\xtsz\\capacityfee.dll",
    u"62|系统设置|19|lab_xtsz|menu_xtsz|-|20|admin;|",
    u"63|系统设置|19|lab_xtsz|menu_xtsz|用水性质|17|admin;|\\xtsz\\usetype.dll",
    u"64|系统设置|19|lab_xtsz|menu_xtsz|总表信息|18|admin;|\\xtsz\\masterinfo.dll",
    u"65|系统设置|19|lab_xtsz|menu_xtsz|序号调整|19|admin;|\\xtsz\\seqadjust.dll",
    u"66|系统设置|19|lab_xtsz|menu_xtsz|水表型号|16|admin;|\\xtsz\\metermodels.dll",
    u"67|系统设置|19|lab_xtsz|menu_xtsz|-|13|admin;|",
    u"68|财务管理|15|lab_cwgl|menu_cwgl|预存余额统计|14|admin;|\\cwgl\\depositstats.dll",
};
// clang-format on

QString journal()
{
    // Read from the clock at each call, since createTables is expected to have made the journal of
    // the current year. In 2026 this gives SF_2026.
    return QStringLiteral("SF_%1").arg(QDate::currentDate().year());
}

QString tableName(const ExpectedTable &table)
{
    // The names are UTF-16 literals, so the Chinese text reaches QString without a conversion from
    // another code page.
    const QString name = QString::fromUtf16(table.name);
    // Just the bare prefix is replaced. The other 32 names pass through unchanged, in the mixed
    // case of their CREATE TABLE; callers that compare with server output lower-case them.
    return name == u"SF_" ? journal() : name;
}

QString expectedColumns(const ExpectedTable &table)
{
    // Trimming drops a blank left at the end by the way the literal is split over lines. The "; "
    // between columns must stay exactly as written, because describeColumns joins with the same
    // separator.
    return QString::fromUtf16(table.columns).trimmed();
}

// One table's columns in order, described in the form of kSchema.
QString describeColumns(db::Connection &connection, const QString &database, const QString &table)
{
    // Both names are compared in lower case, the form in which the server lists the tables here.
    // The seven selected fields arrive joined by "|" and are f[0] to f[6] below: name, type,
    // nullable, extra, key, character set, default. The two ifnull calls keep a null character set
    // or default from turning into something that cannot be compared.
    const QStringList columns = rows(
        connection,
        QStringLiteral("select column_name, column_type, is_nullable, extra, column_key, "
                       "ifnull(character_set_name,''), ifnull(column_default,'NULL') "
                       "from information_schema.columns where table_schema=%1 and table_name=%2 "
                       "order by ordinal_position")
            .arg(quoted(database.toLower()), quoted(table.toLower())));
    // The server may report integer types with a display width, which kSchema leaves out:
    // "int(11)" becomes "int" and "bigint(20)" becomes "bigint". The anchor and the type list
    // leave "decimal(19,2)" and "varchar(20)" alone, where the numbers are part of what is tested.
    static const QRegularExpression displayWidth(
        QStringLiteral("^(tinyint|smallint|int|bigint)\\(\\d+\\)"));
    QStringList described;
    // A column in the plain state (nullable, gbk or without a character set, no key, no default)
    // yields just name and type. Anything else adds words, so an entry of kSchema without such
    // words also asserts that the column is nullable and has no default.
    for (const QString &row : columns) {
        const QStringList f = row.split(u'|');
        QString text = f[0] + u' ' + QString(f[1]).replace(displayWidth, QStringLiteral("\\1"));
        // Numbers and dates have no character set and give an empty field. 故障事由 in M_总表故障 is the
        // one column expected to print " utf8mb4".
        if (!f[5].isEmpty() && f[5] != u"gbk")
            text += u' ' + f[5];
        // The three conditions belong together: an auto-numbered column that is not the primary
        // key, or a key that is not auto-numbered, falls into the other branch and prints its
        // parts. A plain primary key, for example, ends in " not null extra:PRI" and so cannot
        // pass as an identity.
        if (f[3] == u"auto_increment" && f[4] == u"PRI" && f[2] == u"NO")
            text += QStringLiteral(" identity");
        else {
            // A column that leads a secondary index (MUL) is checked with the indexes.
            const QString key = f[4] == u"MUL" ? QString() : f[4];
            // Reached by columns that are not identities. A NOT NULL here would make inserts that
            // name just some of the columns behave differently, so it is spelled out and fails the
            // comparison.
            if (f[2] != u"YES")
                text += QStringLiteral(" not null");
            if (!f[3].isEmpty() || !key.isEmpty())
                text += QStringLiteral(" extra:") + f[3] + key;
        }
        // MariaDB reports the default of a nullable column without one as the text NULL, and
        // ifnull turns a real null into the same text. One comparison therefore covers both.
        if (f[6] != u"NULL")
            text += QStringLiteral(" default ") + f[6];
        described << text;
    }
    return described.join(QStringLiteral("; "));
}

QStringList tablesOf(db::Connection &connection, const QString &database)
{
    // The result has no defined order. Callers take its size, compare a database that holds a
    // single table, or collect names as they appear.
    return rows(
        connection,
        QStringLiteral("select table_name from information_schema.tables where table_schema=%1")
            .arg(quoted(database.toLower())));
}

} // namespace

// --- Schema and initial rows ----------------------------------------------------------

TEST(AccountSetSchema, EveryTableHasItsColumnsInOrderWithTheirTypes)
{
    TestDatabase database;
    // The loop below walks kSchema alone, so a table added to the code but not to the list would
    // go unnoticed here. The assertion ties the list to kTableCount, and the next schema test ties
    // kTableCount to the number of tables on the server.
    ASSERT_EQ(std::size(kSchema), size_t(accountset::kTableCount));
    for (const ExpectedTable &table : kSchema) {
        SCOPED_TRACE(tableName(table).toStdString());
        EXPECT_EQ(
            describeColumns(database.checker(), database.name(), tableName(table)).toStdString(),
            expectedColumns(table).toStdString());
    }
    // sysfilename is outside kSchema and kTableCount, so it needs a check of its own.
    EXPECT_EQ(describeColumns(database.checker(), database.name(), QStringLiteral("sysfilename")),
              QStringLiteral("标题前缀 varchar(50)"));
}

// table|index|columns of every index but the identity keys, in name order.
QStringList secondaryIndexes(db::Connection &connection, const QString &database)
{
    // group_concat puts the columns of an index into their key order, so an index over two columns
    // reads "抄表计划,水表编号" and a swapped order is a different string. The filter non_unique=1 leaves
    // out the primary keys and any unique index; the latter is looked for separately by the test
    // below.
    return rows(connection,
                QStringLiteral("select table_name, index_name, group_concat(column_name order by "
                               "seq_in_index) from information_schema.statistics where "
                               "table_schema=%1 and index_name<>'PRIMARY' and non_unique=1 "
                               "group by table_name, index_name order by table_name, index_name")
                    .arg(quoted(database)));
}

// The lookups of daily work, by the columns they look up; the journal's by its year.
QStringList expectedIndexes(const QStringList &journals)
{
    // 14 indexes on fixed tables; the loop adds three for each journal passed in, so a new set
    // with one journal has 17. Table names are in lower case, as the server returns them.
    QStringList expected = {
        QStringLiteral("d_总表信息|ix_总表别名|总表别名"),
        QStringLiteral("e_水表信息|ix_水表编号|水表编号"),
        QStringLiteral("e_预存水费|ix_水表编号|水表编号"),
        QStringLiteral("e_预存水费|ix_用户编号|用户编号"),
        QStringLiteral("e_预存流水|ix_用户编号|用户编号"),
        QStringLiteral("f_暂停营业|ix_水表编号|水表编号"),
        QStringLiteral("f_销户营业|ix_水表编号|水表编号"),
        QStringLiteral("g_抄表信息|ix_所属总表|所属总表"),
        QStringLiteral("g_抄表信息|ix_水表编号|水表编号"),
        QStringLiteral("g_抄表信息|ix_用户编号|用户编号"),
        QStringLiteral("h_用户信息|ix_供电户号|供电户号"),
        QStringLiteral("h_用户信息|ix_用户编号|用户编号"),
        QStringLiteral("k_欠费用户|ix_抄表计划_水表编号|抄表计划,水表编号"),
        QStringLiteral("k_欠费用户|ix_用户编号|用户编号"),
    };
    for (const QString &journal : journals)
        expected << journal.toLower() + QStringLiteral("|ix_备注|备注")
                 << journal.toLower() + QStringLiteral("|ix_收款时间_收费人|收款时间,收费人")
                 << journal.toLower() + QStringLiteral("|ix_用户编号|用户编号");
    // Sorted by QString's code-unit order. The server sorts by its own collation, which can place
    // Chinese names differently, so callers sort the server's list in the same way before
    // comparing.
    expected.sort();
    return expected;
}

TEST(AccountSetSchema, TablesAreInnoDbKeyedOnlyByTheIdentityAndIndexedForLookups)
{
    TestDatabase database;
    // The 33 tables of kTableCount plus sysfilename make 34.
    EXPECT_EQ(tablesOf(database.checker(), database.name()).size(), accountset::kTableCount + 1);
    // Counting the tables with another engine, rather than those with InnoDB, gives zero whatever
    // the number of tables, so this line needs no change when the schema grows.
    EXPECT_EQ(scalar(database.checker(),
                     QStringLiteral("select count(*) from information_schema.tables where "
                                    "table_schema=%1 and engine<>'InnoDB'")
                         .arg(quoted(database.name()))),
              u"0");
    // No unique key but the identity columns: the indexes only speed lookups up.
    EXPECT_EQ(rows(database.checker(),
                   QStringLiteral("select distinct index_name from information_schema.statistics "
                                  "where table_schema=%1 and non_unique=0")
                       .arg(quoted(database.name()))),
              QStringList{QStringLiteral("PRIMARY")});
    QStringList sorted = secondaryIndexes(database.checker(), database.name());
    sorted.sort();
    EXPECT_EQ(sorted, expectedIndexes({journal()}));
}

// An account set made before the indexes existed gets them at the login, the
// journals of earlier years and the plans' tables included; an account set that has
// them is left alone.
TEST(AccountSetSchema, MissingIndexesAreAddedAndPresentOnesKept)
{
    TestDatabase database;
    auto &checker = database.checker();
    const QString oldJournal = QStringLiteral("SF_2019");
    // CREATE TABLE ... LIKE copies the indexes along with the columns, so SF_2019 starts with the
    // three journal indexes and loses them in the loop below like the other tables.
    exec(checker, QStringLiteral("create table %1 like %2").arg(oldJournal, journal()));
    // The list is fetched in full before the first drop, so dropping does not disturb the
    // iteration. Each entry is "table|index|columns": parts[0] is the table and parts[1] the
    // index.
    for (const QString &index : secondaryIndexes(checker, database.name())) {
        const QStringList parts = index.split(u'|');
        exec(checker, QStringLiteral("drop index %1 on %2")
                          .arg(quotedName(parts[1]), quotedName(parts[0])));
    }
    // A table of the schema that an old account set may lack is passed over.
    exec(checker, QStringLiteral("drop table E_预存水费"));
    // A plan's bill and summary tables as an older version made them; its master
    // table takes none.
    const QString plan = QStringLiteral("CB_2026N01_2026N02_");
    // The A table has the columns that its three indexes need, 所属总表 with 本组序号, 水表编号 and 用户编号;
    // without them the index statements would fail.
    exec(checker, QStringLiteral("create table %1A (水表编号 varchar(20), 所属总表 varchar(20), "
                                 "本组序号 int, 用户编号 varchar(20))")
                      .arg(plan));
    exec(checker, QStringLiteral("create table %1B (总表名称 varchar(20))").arg(plan));
    // The same single column as the B table, yet no index is expected on it. This shows that
    // ensureIndexes decides by the table's name and not by the columns it finds.
    exec(checker, QStringLiteral("create table %1C (总表名称 varchar(20))").arg(plan));
    // The count below is meaningful only from zero: an index left over here would not be added
    // again and the sum would come out lower.
    ASSERT_TRUE(secondaryIndexes(checker, database.name()).isEmpty());

    db::Query query(&database.connection());
    // The return value is the number of indexes added. Of the 14 fixed ones, two go with the
    // dropped E_预存水费, which leaves 12; two journals add 6, the plan's A table 3 and its B table 1,
    // together 22.
    EXPECT_EQ(schema::ensureIndexes(query, database.name()), 22);
    QStringList expected = expectedIndexes({journal(), oldJournal});
    // The table was dropped above, so its two entries must go from the list that expectedIndexes
    // builds for a complete schema.
    expected.removeAll(QStringLiteral("e_预存水费|ix_水表编号|水表编号"));
    expected.removeAll(QStringLiteral("e_预存水费|ix_用户编号|用户编号"));
    expected << QStringLiteral("cb_2026n01_2026n02_a|ix_所属总表_本组序号|所属总表,本组序号")
             << QStringLiteral("cb_2026n01_2026n02_a|ix_水表编号|水表编号")
             << QStringLiteral("cb_2026n01_2026n02_a|ix_用户编号|用户编号")
             << QStringLiteral("cb_2026n01_2026n02_b|ix_总表名称|总表名称");
    expected.sort();
    QStringList sorted = secondaryIndexes(checker, database.name());
    sorted.sort();
    EXPECT_EQ(sorted, expected);
    // The function runs at each login, so a second call on the same database must find nothing to
    // do and must not fail on index names that already exist.
    EXPECT_EQ(schema::ensureIndexes(query, database.name()), 0);
}

TEST(AccountSetSchema, LoginWidensTheGroupListsOfAnOlderAccountSet)
{
    TestDatabase database;
    db::Connection &checker = database.checker();
    // Takes the two columns back to the width of an older set. createTables makes them mediumtext,
    // as kSchema lists them, so without this step there would be nothing to widen.
    exec(checker, QStringLiteral("ALTER TABLE J_抄表计划 MODIFY 抄表范围 varchar(1000), "
                  "MODIFY 加锁总表 varchar(1000)"));
    exec(checker, QStringLiteral("insert into J_抄表计划(计划名称,抄表范围,加锁总表) "
                  "values('2017N01_2017N02','G1;G2;','G1&')"));
    // Relies on the checker connection having the test database as its current one, because
    // database() is resolved by the server. The two types are joined in column-name order, but
    // both are expected to be equal, so that order does not affect the result.
    const QString types = QStringLiteral("select group_concat(data_type order by column_name) from "
                          "information_schema.columns where table_schema=database() and "
                          "table_name='j_抄表计划' and column_name in ('抄表范围','加锁总表')");
    db::Query query(&database.connection());
    // Counts the columns changed: 抄表范围 and 加锁总表, one each.
    EXPECT_EQ(schema::ensureWidePlanColumns(query, database.name()), 2);
    EXPECT_EQ(scalar(checker, types), QStringLiteral("mediumtext,mediumtext"));
    // Changing the type must keep the stored lists, including their separators ";" and "&".
    EXPECT_EQ(rows(checker, QStringLiteral("select 抄表范围,加锁总表 from J_抄表计划")),
              QStringList{QStringLiteral("G1;G2;|G1&")});
    // 2 500 group names fit now.
    exec(checker, QStringLiteral("update J_抄表计划 set 抄表范围=repeat('总表名称总表名称总表名称;',2500)"));
    // The text just stored has 2500 times 13, that is 32,500 characters, far beyond the former
    // 1000. With both columns at mediumtext already, a repeated call changes nothing and returns
    // 0.
    EXPECT_EQ(schema::ensureWidePlanColumns(query, database.name()), 0);
}

TEST(AccountSetSchema, TablesAreCreatedInTheirOrder)
{
    // The fixture must come without tables here; with a schema already in place, the first
    // callback would see the whole list at once and createTables would meet existing names.
    TestDatabase database(false);
    auto admin = connect();
    db::Query query(admin.get());
    QStringList seen;
    QStringList order;
    // The callback runs inside createTables, between its statements, and looks at the database
    // through the checker's connection rather than the one doing the work. CREATE TABLE commits by
    // itself, so a new table is visible there at once. A name is noted at the first callback that
    // sees it, which turns an unordered listing into the order of creation. The later callbacks,
    // for the menu rows and the operator, find no new names.
    accountset::createTables(query, database.name(), QStringLiteral("135790"), [&] {
        for (const QString &table : tablesOf(database.checker(), database.name())) {
            if (!seen.contains(table)) {
                seen << table;
                order << table;
            }
        }
    });
    // Built from kSchema in lower case, because the names collected above come from
    // information_schema.
    QStringList expected;
    for (const ExpectedTable &table : kSchema)
        expected << tableName(table).toLower();
    // sysfilename comes with the last table, before the rows.
    expected << QStringLiteral("sysfilename");
    EXPECT_EQ(order, expected);
}

TEST(AccountSetRows, MenuRowsAdminAndTheOpeningFeeAndNothingElse)
{
    TestDatabase database;
    QStringList expected;
    for (const char16_t *row : kMenuRows)
        expected << QString::fromUtf16(row);
    // Selecting the fields by name keeps the comparison independent of the table's column order,
    // in which ID comes last. Including ID also shows that the numbering starts at 1 and has no
    // gaps up to 68.
    EXPECT_EQ(rows(database.checker(),
                   QStringLiteral("select ID,主菜单,主序号,MenuName,PopName,子菜单,子序号,权限人,"
                                  "filename from A_菜单权限 order by ID")),
              expected);
    // The password is left out because it is stored as a hash;
    // AdminLogsInWithTheConfiguredPasswordOnly checks it.
    EXPECT_EQ(rows(database.checker(), QStringLiteral("select 序号,用户名,ID from B_操作用户")),
              QStringList{QStringLiteral("1|admin|1")});
    // The title prefix is the account set's name here, so the fixture's tables carry one; the
    // createTables overload without a prefix leaves it empty.
    EXPECT_EQ(rows(database.checker(), QStringLiteral("select * from sysfilename")),
              QStringList{QString::fromUtf8(kAccountSetName)});
    EXPECT_EQ(rows(database.checker(), QStringLiteral("select 开户费用 from T_开户费用")),
              QStringList{QStringLiteral("0")})
        << "the installations find an opening fee to propose";
    // Three of the 33 tables are expected to hold rows and were checked above. The other 30 must
    // be empty, the journal among them, which is why the name goes through tableName.
    for (const ExpectedTable &table : kSchema) {
        const QString name = tableName(table);
        if (name == u"A_菜单权限" || name == u"B_操作用户" || name == u"T_开户费用")
            continue;
        EXPECT_EQ(scalar(database.checker(), QStringLiteral("select count(*) from ") + name), u"0")
            << name.toStdString();
    }
}

TEST(AccountSetRows, AdminLogsInWithTheConfiguredPasswordOnly)
{
    TestDatabase database;
    const QString stored = scalar(
        database.checker(), QStringLiteral("select 密码 from B_操作用户 where 用户名='admin'"));
    // Three things are needed together: the stored value has the form of a hash, it does not
    // contain the plain password, and CheckPassword accepts the password for it.
    EXPECT_TRUE(isPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QLatin1String(kAdminPassword)));
    EXPECT_TRUE(CheckPassword(QLatin1String(kAdminPassword), stored));
    // The counter-check. Without it a CheckPassword that accepted any input would pass this test.
    EXPECT_FALSE(CheckPassword(QStringLiteral("000000"), stored));
}

TEST(AccountSetRows, IdentitiesCountFromOne)
{
    TestDatabase database;
    // Nothing may have used up a number during creation: InnoDB does not hand out an identity
    // again after its row is deleted, so an insert undone by a delete would make the first ID 2.
    // One bigint and one int identity are tried.
    exec(database.checker(), QStringLiteral("insert into C_操作日志(用户名) values('a')"));
    exec(database.checker(), QStringLiteral("insert into H_用户信息(用户编号) values('100001')"));
    EXPECT_EQ(scalar(database.checker(), QStringLiteral("select ID from C_操作日志")), u"1");
    EXPECT_EQ(scalar(database.checker(), QStringLiteral("select ID from H_用户信息")), u"1");
}

// --- The year's journal ---------------------------------------------------------------

TEST(YearJournal, AMissingYearIsCreatedOnceWithTheJournalColumns)
{
    TestDatabase database;
    db::Query query(&database.connection());
    // Next year, because the fixture's tables already include the current year's journal.
    // ensureYearJournal would find that one present and the creation would not be tested.
    const int year = QDate::currentDate().year() + 1;
    const QString table = QStringLiteral("SF_%1").arg(year);
    // Stops the test if the journal exists beforehand, since the checks after the call would then
    // pass without anything having been created.
    ASSERT_FALSE(accountset::yearJournalExists(query, database.name(), year));

    accountset::ensureYearJournal(query, database.name(), year);
    EXPECT_TRUE(accountset::yearJournalExists(query, database.name(), year));
    // Taken by position, so a table inserted before the journal in kSchema shifts it. The
    // assertion on the next line catches this before columns of a different table are compared.
    const ExpectedTable &journalTable = kSchema[31];
    ASSERT_EQ(tableName(journalTable), journal());
    EXPECT_EQ(describeColumns(database.checker(), database.name(), table),
              expectedColumns(journalTable));

    // A second login leaves the table and its rows alone.
    exec(database.checker(), QStringLiteral("insert into %1(类型) values('已收')").arg(table));
    // The row inserted above is the marker: if the second call dropped and remade the table, the
    // count below would be 0 instead of 1.
    accountset::ensureYearJournal(query, database.name(), year);
    EXPECT_EQ(scalar(database.checker(), QStringLiteral("select count(*) from ") + table), u"1");
    // 33 tables, sysfilename and the additional journal: 35.
    EXPECT_EQ(tablesOf(database.checker(), database.name()).size(), accountset::kTableCount + 2);
}

// The login hands over the database name of a register row, which may need quoting.
TEST(YearJournal, ADatabaseNameOutsideTheNumberedFormIsQuoted)
{
    auto admin = connect();
    // The hyphen is the point of the name: without quoting, the server reads it as a minus sign
    // and rejects the statement. The process id keeps test programs that run at the same time
    // apart.
    const QString database = QStringLiteral("zls_test_%1-q").arg(getpid());
    exec(*admin, QStringLiteral("CREATE DATABASE ") + quotedName(database));
    db::Query query(admin.get());
    const int year = QDate::currentDate().year() + 1;
    // This database does not belong to a fixture, so the test has to drop it itself. Catching
    // DbError here records the failure and still lets control reach the DROP DATABASE at the end.
    try {
        accountset::createTables(query, database, QStringLiteral("135790"));
        accountset::ensureYearJournal(query, database, year);
        EXPECT_TRUE(accountset::yearJournalExists(query, database, year));
    } catch (const db::DbError &error) {
        ADD_FAILURE() << error.message().toStdString();
    }
    // Two more than kTableCount: sysfilename and next year's journal. The journal of the current
    // year is part of the 33.
    EXPECT_EQ(tablesOf(*admin, database).size(), accountset::kTableCount + 2);
    EXPECT_EQ(scalar(*admin, QStringLiteral("select count(*) from %1.A_菜单权限")
                                 .arg(quotedName(database))),
              u"68");
    exec(*admin, QStringLiteral("DROP DATABASE ") + quotedName(database));
}

// --- The initial password setting -----------------------------------------------------

TEST(InitialPassword, OnlySixDigitsAreAccepted)
{
    ProgramFolder folder;
    const QString path = folder.settingsPath(QLatin1String(accountset::kInitialPasswordFile));
    struct Case
    {
        const char *name;
        const char *content;  // nullptr: no file
        const char *expected; // nullptr: refused
    };
    // Blanks and line ends around the digits are accepted, so a file saved by an editor works. The
    // full-width case has six characters that Unicode classes as digits, so a check with
    // QChar::isDigit would let them through; only 0 to 9 may pass.
    const Case cases[] = {
        {"six digits with a line end", "314159\n", "314159"},
        {"six digits with blanks", "  271828 \r\n", "271828"},
        {"no file", nullptr, nullptr},
        {"empty", "", nullptr},
        {"five digits", "31415", nullptr},
        {"seven digits", "3141592", nullptr},
        {"a letter", "31415a", nullptr},
        {"full-width digits", "３１４１５９", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the previous case must go, or the case without a file would read the old
        // digits and succeed.
        QFile::remove(path);
        // An empty string still creates a file, of zero length; nullptr is what means that there
        // is none. The two are separate cases.
        if (c.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        QString error;
        const std::optional<QString> password = accountset::readInitialAdminPassword(&error);
        if (c.expected) {
            EXPECT_EQ(password, QString::fromLatin1(c.expected));
        } else {
            EXPECT_FALSE(password);
            // The operator has to be told which file to correct, so the message must name it in
            // each refused case.
            EXPECT_TRUE(error.contains(u"sjsz/initpass.dt")) << error.toStdString();
            // The rejected content may be a mistyped password and must not appear in a message.
            // Missing and empty files are skipped because each string contains the empty string,
            // so the check would fail for them.
            if (c.content && *c.content) {
                EXPECT_FALSE(error.contains(QString::fromUtf8(c.content).trimmed()));
            }
        }
    }
}

// --- Creation through the dialog --------------------------------------------------------

namespace {

// Must be six digits, or readInitialAdminPassword would refuse it and the creations below would
// stop before the first step.
constexpr char kCreationPassword[] = "864209";

// A register of its own, so that numbering can be checked while other test programs
// use zls_ts_0; the databases it numbers are dropped with it.
class OwnRegister
{
public:
    OwnRegister()
    {
        // The counter separates the registers within one process and the process id those of
        // parallel test programs. For process 4711 the second object has the register
        // zls_test_4711_r2, and its first account set is zls_test_4711_r2_ts_1.
        static int counter = 0;
        const QString base = QStringLiteral("zls_test_%1_r%2").arg(getpid()).arg(++counter);
        m_where.database = base;
        // The "_ts_" after the number keeps prefixes from overlapping: databases() of register r1
        // does not match those of r10. The register's own name does not start with the prefix
        // either, so it is not in that list.
        m_where.databasePrefix = base + QStringLiteral("_ts_");
        exec(*m_admin, QStringLiteral("CREATE DATABASE ") + base);
        // The table that createAccountSet registers in. Its AUTO_INCREMENT matters to the tests on
        // numbering, because the IDs it has used up are not given out again.
        exec(*m_admin, QStringLiteral("CREATE TABLE %1.a_ztmc (ID INT NOT NULL AUTO_INCREMENT "
                                      "PRIMARY KEY, 账套名称 varchar(50), 数据库 varchar(50)) "
                                      "ENGINE=InnoDB")
                           .arg(base));
    }
    ~OwnRegister()
    {
        // Finds the databases by prefix instead of keeping a list, so those left by a failed test
        // are dropped too. The register goes last and separately, as databases() does not include
        // it.
        for (const QString &database : databases())
            exec(*m_admin, QStringLiteral("DROP DATABASE ") + database);
        exec(*m_admin, QStringLiteral("DROP DATABASE ") + m_where.database);
    }
    const accountset::Register &where() const { return m_where; }
    db::Connection &admin() { return *m_admin; }
    QString numbered(int n) const { return m_where.databasePrefix + QString::number(n); }
    // ID|账套名称|数据库 in ID order.
    QStringList registered()
    {
        // Rows come back as "1|城东水厂|<database>", following the column order of the CREATE TABLE in
        // the constructor; another column there would change the expected strings in the tests.
        return rows(*m_admin,
                    QStringLiteral("select * from %1.a_ztmc order by ID").arg(m_where.database));
    }
    QStringList databases()
    {
        // left() with an equals sign instead of LIKE, because the underscores in the prefix would
        // be wildcards in LIKE. The result is in text order, so number 10 comes before 8.
        return rows(*m_admin,
                    QStringLiteral("select schema_name from information_schema.schemata where "
                                   "left(schema_name,%1)=%2 order by schema_name")
                        .arg(m_where.databasePrefix.size())
                        .arg(quoted(m_where.databasePrefix)));
    }

private:
    // A connection apart from the dialog's. Tests use it to change the database in the middle of a
    // creation without getting between the dialog's own statements, and it is still open when the
    // destructor drops the databases.
    std::unique_ptr<db::MariaDbConnection> m_admin = connect();
    accountset::Register m_where;
};

// The login's side: a program folder with the password setting, an open connection
// and the account-set list the dialog refills.
class CreationTest : public ::testing::Test
{
protected:
    CreationTest()
    {
        // Written before a dialog exists; the members are constructed before this body runs, so
        // the program folder is already there. Tests about refusals replace the file case by case.
        QFile file(m_folder.settingsPath(QLatin1String(accountset::kInitialPasswordFile)));
        if (file.open(QIODevice::WriteOnly))
            file.write(kCreationPassword);
        // A marker for the refill: a successful creation must replace it with the registered
        // names, and a refused or failed one must leave it.
        m_list.addItem(QStringLiteral("旧列表"));
    }

    // A fresh dialog without pauses, numbering in the test's own register.
    std::unique_ptr<Tfrm_creatdb> dialog()
    {
        // The dialog gets pointers to the connection and to the list, both members of the fixture.
        // The tests hold the form in a local variable, so it is gone before either of them.
        auto form = std::make_unique<Tfrm_creatdb>(m_connection.get(), &m_list);
        form->setStepPause(0);
        // Must be set before the button is pressed; otherwise the set would be numbered and
        // registered in the real zls_ts_0.
        form->setRegister(m_register.where());
        form->show();
        return form;
    }

    // Types the name and presses 创建账套.
    void create(Tfrm_creatdb &form, const QString &name)
    {
        form.et_zt->setText(name);
        // mouseClick delivers the event directly, so the whole creation runs inside this call,
        // message boxes included, which m_responder answers. When create returns, the outcome can
        // be checked at once.
        QTest::mouseClick(widget<QPushButton>(&form, QStringLiteral("bt_dl")), Qt::LeftButton);
    }

    QStringList listed() const
    {
        QStringList items;
        for (int i = 0; i < m_list.count(); ++i)
            items << m_list.itemText(i);
        return items;
    }

    // Members are destroyed in reverse order, so m_connection closes before m_register drops the
    // databases that the dialog worked in. Keep m_connection declared after m_register.
    ProgramFolder m_folder;
    DialogResponder m_responder;
    OwnRegister m_register;
    std::unique_ptr<db::MariaDbConnection> m_connection = connect(QStringLiteral("zls_ts_0"));
    QComboBox m_list;
};

} // namespace

TEST_F(CreationTest, AnEmptyRegisterGivesNumberOneWithACompleteAccountSet)
{
    auto form = dialog();
    create(*form, QStringLiteral("  城东水厂 "));

    EXPECT_EQ(m_responder.messageTexts(), QStringList{QStringLiteral("账套创建成功！")});
    // Reaching the maximum means that all 106 steps were counted: number, register row and
    // database make 3, then 33 tables, 68 menu rows, the operator and the refilled list. The next
    // line repeats the figure as a literal, so a changed constant does not pass silently.
    EXPECT_EQ(form->PgBar->value(), accountset::kCreationSteps);
    EXPECT_EQ(form->PgBar->maximum(), 106);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    const QString database = m_register.numbered(1);
    // The blanks typed around the name are gone in the register, in the list and in sysfilename,
    // which is checked further down.
    EXPECT_EQ(m_register.registered(), QStringList{QStringLiteral("1|城东水厂|") + database});
    EXPECT_EQ(listed(), QStringList{QStringLiteral("城东水厂")});

    EXPECT_EQ(tablesOf(m_register.admin(), database).size(), accountset::kTableCount + 1);
    EXPECT_EQ(scalar(m_register.admin(),
                     QStringLiteral("select count(*) from %1.A_菜单权限").arg(database)),
              u"68");
    EXPECT_EQ(
        rows(m_register.admin(), QStringLiteral("select * from %1.sysfilename").arg(database)),
        QStringList{QStringLiteral("城东水厂")});
    const QString stored = scalar(
        m_register.admin(),
        QStringLiteral("select 密码 from %1.B_操作用户 where 用户名='admin'").arg(database));
    EXPECT_TRUE(CheckPassword(QLatin1String(kCreationPassword), stored));
}

TEST_F(CreationTest, NumberFollowsTheLargestIdAndNamesAreStoredAsTyped)
{
    // The gap between 3 and 7 tells two rules apart: counting the rows would give 3 as the next
    // number, the largest ID gives 8.
    exec(m_register.admin(), QStringLiteral("insert into %1.a_ztmc(ID,账套名称,数据库) values "
                                            "(3,'甲','x3'),(7,'乙','x7')")
                                 .arg(m_register.where().database));
    struct Case
    {
        const char *name;
        QString typed;
        QString stored;
        int number;
    };
    // The cases build on each other in one register, which explains the numbers 8, 9 and 10. The
    // quote would end the SQL string if it were not escaped, and the last case shows that a name
    // may be registered twice.
    const Case cases[] = {
        {"largest ID 7", QStringLiteral("丙"), QStringLiteral("丙"), 8},
        {"a quote", QStringLiteral("O'Neil's 水厂"), QStringLiteral("O'Neil's 水厂"), 9},
        {"a name already registered", QStringLiteral("丙"), QStringLiteral("丙"), 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_responder.clear();
        auto form = dialog();
        create(*form, c.typed);
        EXPECT_EQ(m_responder.lastMessage(), QStringLiteral("账套创建成功！"));
        EXPECT_EQ(
            m_register.registered().last(),
            QStringLiteral("%1|%2|%3").arg(c.number).arg(c.stored, m_register.numbered(c.number)));
        EXPECT_EQ(listed().last(), c.stored);
    }
    // Text order places 10 before 8 and 9. The rows 甲 and 乙 name x3 and x7, which do not exist as
    // databases, so three are found.
    EXPECT_EQ(m_register.databases(), (QStringList{m_register.numbered(10), m_register.numbered(8),
                                                   m_register.numbered(9)}));
}

TEST_F(CreationTest, WhatIsRefusedWritesNothing)
{
    struct Case
    {
        const char *name;
        QString typed;
        const char *setting; // content of the password setting; nullptr: no file
        QString message;
    };
    const Case cases[] = {
        {"empty name", QString(), "864209", QStringLiteral("请录入账套名称")},
        {"blank name", QStringLiteral("   "), "864209", QStringLiteral("请录入账套名称")},
        {"no password setting", QStringLiteral("城西"), nullptr,
         QStringLiteral("找不到 admin 的初始密码设置（sjsz/initpass.dt），不能创建账套。")},
        {"password setting of five digits", QStringLiteral("城西"), "86420",
         QStringLiteral("admin 的初始密码设置（sjsz/initpass.dt）应为六位数字，不能创建账套。")},
    };
    const QString path = m_folder.settingsPath(QLatin1String(accountset::kInitialPasswordFile));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for each case, so the one without a setting really has no file. The setting is
        // complete before the dialog is made, whatever the moment at which it is read.
        QFile::remove(path);
        if (c.setting) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.setting);
        }
        m_responder.clear();
        auto form = dialog();
        create(*form, c.typed);
        // Exactly one message: a refusal must not be followed by a second box from a creation that
        // went on regardless. An assertion, because the next lines index the first message.
        ASSERT_EQ(m_responder.messages().size(), 1);
        EXPECT_EQ(m_responder.messages()[0].text, c.message);
        EXPECT_EQ(m_responder.messages()[0].caption, u"提示");
        EXPECT_TRUE(form->isVisible());
        // A value of 0 shows that the refusal came before the first step, the choice of a number.
        // The window stays open so that the input can be corrected.
        EXPECT_EQ(form->PgBar->value(), 0);
    }
    // Checked once after the loop, since the register is shared by the cases and a row written by
    // one of them would still be there.
    EXPECT_TRUE(m_register.registered().isEmpty());
    EXPECT_TRUE(m_register.databases().isEmpty());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("旧列表")});
}

TEST_F(CreationTest, AFailedTableLeavesNothingListedAndNothingMade)
{
    auto form = dialog();
    const QString database = m_register.numbered(1);
    // Once the first tables exist, a table of the same name as one still to come
    // appears in the new database, so its CREATE TABLE fails on the server.
    QObject::connect(form->PgBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        // The slot runs directly inside the dialog's setValue, so creation waits for it. Value 8
        // stands for number, register row, database and five tables, the last being B_用水性质. C_日志临时
        // is the eighth table and would come at step 11, so its name is taken before its turn, and
        // some tables already exist for the undo to deal with.
        if (value == 8)
            exec(m_register.admin(),
                 QStringLiteral("CREATE TABLE %1.C_日志临时 (a int) ENGINE=InnoDB").arg(database));
    });
    create(*form, QStringLiteral("城南"));

    ASSERT_EQ(m_responder.messages().size(), 1);
    const QString message = m_responder.lastMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("账套创建失败，本次创建已撤销。")))
        << message.toStdString();
    // The server's own text must reach the operator behind the general sentence, as it is what
    // tells the cause.
    EXPECT_TRUE(message.contains(QStringLiteral("already exists"))) << message.toStdString();
    EXPECT_TRUE(form->isVisible());
    // The button is disabled while a creation runs and has to be enabled again on this path too,
    // or a new try would need a new dialog.
    EXPECT_TRUE(form->bt_dl->isEnabled());
    EXPECT_TRUE(m_register.registered().isEmpty());
    EXPECT_TRUE(m_register.databases().isEmpty());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("旧列表")});
}

TEST_F(CreationTest, ANumberTakenMeanwhileIsGivenBackAndTheNextTryWorks)
{
    auto form = dialog();
    const QString taken = m_register.numbered(1);
    // Another workstation read the same largest ID and was quicker.
    bool otherWorkstation = true;
    QObject::connect(form->PgBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        // Value 1 is the moment after the number is chosen and before the register row is written,
        // the gap in which another workstation can take it. The flag limits this to the first try;
        // the second passes value 1 again and must run undisturbed.
        if (value == 1 && otherWorkstation) {
            otherWorkstation = false;
            exec(m_register.admin(),
                 QStringLiteral("insert into %1.a_ztmc(账套名称,数据库) values('别处',%2)")
                     .arg(m_register.where().database, quoted(taken)));
            exec(m_register.admin(), QStringLiteral("CREATE DATABASE ") + taken);
            // The table marks the database as the other workstation's, so that a check afterwards
            // can tell it was neither dropped nor made anew.
            exec(m_register.admin(), QStringLiteral("CREATE TABLE %1.mark (a int)").arg(taken));
        }
    });
    create(*form, QStringLiteral("城北"));

    const QString message = m_responder.lastMessage();
    EXPECT_TRUE(message.contains(QStringLiteral("重试"))) << message.toStdString();
    // The row of the failed try has been removed and the other workstation's row stays. Removing
    // rows by database name would have taken both, since both name the same database.
    EXPECT_EQ(m_register.registered(), QStringList{QStringLiteral("1|别处|") + taken});
    // The other workstation's database is not ours to drop.
    EXPECT_EQ(tablesOf(m_register.admin(), taken), QStringList{QStringLiteral("mark")});

    m_responder.clear();
    QTest::mouseClick(form->bt_dl, Qt::LeftButton);
    EXPECT_EQ(m_responder.lastMessage(), QStringLiteral("账套创建成功！"));
    // ID and number part ways here. The other workstation's row has ID 1 and the failed try used
    // up ID 2. The largest ID left is 1, so the new database gets number 2, while the server gives
    // its row ID 3.
    EXPECT_EQ(m_register.registered().last(), QStringLiteral("3|城北|") + m_register.numbered(2));
}

// A database of the chosen number that no register row names is a leftover, not
// another workstation's: a new try would meet it again, so it is not offered.
TEST_F(CreationTest, ALeftoverDatabaseOfTheNumberIsReportedAsSuch)
{
    const QString leftover = m_register.numbered(1);
    // Made without a register row. That is the difference from the previous test: there a row
    // names the database, here none does, and the message must not suggest trying again.
    exec(m_register.admin(), QStringLiteral("CREATE DATABASE ") + leftover);
    exec(m_register.admin(), QStringLiteral("CREATE TABLE %1.mark (a int)").arg(leftover));
    auto form = dialog();
    create(*form, QStringLiteral("城北"));

    const QString message = m_responder.lastMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("账套创建失败，本次创建已撤销。")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("重试"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("exists"))) << message.toStdString();
    EXPECT_TRUE(m_register.registered().isEmpty());
    // The undo may drop a database only if this creation made it. CREATE DATABASE failed here, so
    // the leftover and its table must still exist.
    EXPECT_EQ(tablesOf(m_register.admin(), leftover), QStringList{QStringLiteral("mark")});
}

namespace {

struct PaintCounter : QObject
{
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event go on to the progress bar; true would swallow it and the
        // bar would not be painted.
        return false;
    }
};

} // namespace

TEST_F(CreationTest, ThePausesKeepTheWindowPaintingAndItCannotBeClosedMeanwhile)
{
    auto form = dialog();
    // The other tests run without pauses. Here they are needed, because events are handled during
    // them and the timer below has to fire while the creation is still running.
    form->setStepPause(2);
    PaintCounter counter;
    form->PgBar->installEventFilter(&counter);
    bool triedToClose = false;
    // create() blocks until the creation ends, so this timer can fire only from an event loop that
    // runs inside it. It tries the three ways of interfering: closing the window, pressing cancel
    // and pressing create again.
    QTimer::singleShot(30, form.get(), [&] {
        triedToClose = true;
        form->close();
        QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
        QTest::mouseClick(form->bt_dl, Qt::LeftButton);
    });
    create(*form, QStringLiteral("城郊"));

    EXPECT_TRUE(triedToClose);
    EXPECT_GT(counter.paints, 10);
    // One message, an accepted result and a single register row show together that none of the
    // three attempts took effect: a close or cancel would have changed the result, a second start
    // would have added a message or a row.
    EXPECT_EQ(m_responder.messageTexts(), QStringList{QStringLiteral("账套创建成功！")});
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(m_register.registered().size(), 1);
}

TEST_F(CreationTest, CancelClosesWithoutAStatement)
{
    auto form = dialog();
    // A valid name is typed first, so that an empty register afterwards is due to the cancel
    // button and not to a refused name.
    form->et_zt->setText(QStringLiteral("城中"));
    QTest::mouseClick(form->bsSkinButton2, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(m_register.registered().isEmpty());
}

// The register every installation uses: the creation numbers from it and lists it.
TEST_F(CreationTest, TheInstallationRegisterNumbersAndListsTheNewSet)
{
    const QString name = QStringLiteral("测试登记%1").arg(getpid());
    // Built without the fixture's dialog(), which would redirect it to the test's own register;
    // left alone, the form uses the default, zls_ts_0.
    auto form = std::make_unique<Tfrm_creatdb>(m_connection.get(), &m_list);
    form->setStepPause(0);
    form->show();
    // Other test programs may number at the same moment: one more try then.
    for (int attempt = 0; attempt < 3 && form->isVisible(); ++attempt)
        create(*form, name);
    // Found by name, which carries the process id, because the number cannot be known beforehand
    // in a shared register. The loop above ends as soon as a success hides the form, so one row is
    // expected even after several tries.
    const QStringList row
        = rows(m_register.admin(),
               QStringLiteral("select ID, 数据库 from zls_ts_0.a_ztmc where 账套名称=%1")
                   .arg(quoted(name)));
    ASSERT_EQ(row.size(), 1);
    const QString id = row[0].section(u'|', 0, 0);
    const QString database = row[0].section(u'|', 1);
    // OwnRegister does not cover zls_ts_0, so the database and its row are removed here. This
    // comes before the checks that follow, so what they find has no bearing on the cleanup.
    exec(m_register.admin(), QStringLiteral("DROP DATABASE ") + database);
    exec(m_register.admin(), QStringLiteral("delete from zls_ts_0.a_ztmc where ID=") + id);

    EXPECT_EQ(m_responder.lastMessage(), QStringLiteral("账套创建成功！"));
    EXPECT_TRUE(database.startsWith(u"zls_ts_"));
    // "zls_ts_" has 7 characters, so "zls_ts_12" gives 12. toInt returns 0 for anything that is
    // not a number, which fails the check as well.
    EXPECT_GE(database.mid(7).toInt(), 1);
    // Looks for the name instead of comparing the whole list, since the shared register may hold
    // sets from elsewhere. The row is already deleted by now, but the list was filled during the
    // creation.
    EXPECT_TRUE(listed().contains(name));
}
