/*
 * Builds an account set on the server: a row in the register, a database named after the next
 * number, its tables, and the first rows they need. Tables and menu entries are kept as static
 * data and turned into SQL text by small builder functions, which createTables() runs in a fixed
 * order through the caller's query. createAccountSet() wraps this with the registration and takes
 * both database and row back when a later step fails. The same builders supply the journal table
 * of a new year, and two readers serve the initial admin password and the list of registered
 * names.
 */
#include "waterhub/accountset/accountset.h"

#include "runtime/U_subsoft.h"
#include "runtime/billing/journal.h"
#include "runtime/indexes.h"

#include "platform/os/programfolder.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace accountset {

namespace {

// clang-format off
// Column lists as "name type" separated by ","; the types keep their usual SQL names
// and columnDefinition() turns them into the server's forms.
// Shared by C_日志备份 and C_日志临时.
const char16_t kLogCopyColumns[] =
    u"用户名 varchar(20),时间 datetime,备注 varchar(5000),"
    u"ID numeric(18,0)";

// Shared by F_销户营业 and F_暂停营业.
const char16_t kClosureColumns[] =
    u"用户编号 varchar(16),申请户主 varchar(16),"
    u"用水性质 varchar(16),水表编号 varchar(16),水表底数 int,"
    u"联系电话 varchar(16),联系地址 varchar(30),"
    u"申请理由 varchar(50),申请日期 datetime,水表示数 int,"
    u"勘查人员 char(15),勘查日期 datetime,"
    u"应缴水费 numeric(18,2),收款人员 varchar(16),"
    u"缴费日期 datetime,施工人员 varchar(16),"
    u"施工备注 varchar(30),施工日期 datetime,"
    u"归档备注 varchar(50),归档日期 datetime,"
    u"传票状态 varchar(8),传票ID int identity";

// The 43 columns that N_缴费查询 shares with K_欠费用户, which adds 贴补说明.
const char16_t kBillColumns[] =
    u"用户编号 varchar(16),水表编号 varchar(16),"
    u"用户姓名 varchar(30),所属总表 varchar(16),"
    u"用水性质 varchar(16),本组序号 int,始抄月份 int,终抄月份 int,"
    u"上期示数 numeric(18,0),本期示数 numeric(18,0),"
    u"抄表水量 numeric(18,0),贴补水量 numeric(18,0),"
    u"水费单价 numeric(19,2),抄表水费 numeric(19,2),"
    u"容量水费 numeric(19,2),水资源费 numeric(19,2),"
    u"最小需量 numeric(19,2),最低水费 numeric(19,2),"
    u"排污水费 numeric(19,2),上期欠费 numeric(19,2),"
    u"滞纳金 numeric(19,2),本期金额 numeric(10,2),"
    u"扣除预存 numeric(18,2),开票金额 numeric(10,2),"
    u"预存余额 numeric(18,2),累积欠费 numeric(19,2),"
    u"抄表人员 varchar(16),报修电话 varchar(16),"
    u"收费人员 varchar(16),时间跨度 varchar(16),"
    u"制据日期 varchar(16),票据编号 numeric(18,0),"
    u"票据状态 varchar(16),用户状态 varchar(10),"
    u"收费与否 varchar(10),收费模式 varchar(30),"
    u"水表型号 varchar(20),收费方式 varchar(10),"
    u"抄表计划 varchar(16),收滞与否 tinyint,收滞日期 datetime,"
    u"当前日期 datetime,收滞金额 numeric(18,2)";

// A null name stands for the journal, whose name depends on the year, and null columns mean the
// journal's shared column list. moreColumns, when set, is appended to columns, which lets two
// tables share one long list.
struct TableDefinition
{
    const char16_t *name;
    const char16_t *columns;
    const char16_t *moreColumns = nullptr;
};

// In creation order; the journal, named after the year, has no fixed name.
const TableDefinition kTables[] = {
    {u"A_菜单权限",
     u"主菜单 varchar(20),主序号 varchar(20),"
     u"MenuName varchar(20),PopName varchar(20),"
     u"子菜单 varchar(20),子序号 varchar(20),"
     u"权限人 varchar(300),filename varchar(50),"
     u"ID int identity"},
    {u"A_导入信息",
     u"用户编号 varchar(16),申请户主 varchar(30),"
     u"联系人 varchar(30),联系电话 varchar(16),"
     u"用水性质 varchar(16),家庭住址 varchar(50),"
     u"收费模式 varchar(30),申请日期 datetime,"
     u"所属总表 varchar(16),本组序号 int,水表编号 varchar(16),"
     u"初始示数 int,规格型号 varchar(16),初始日期 datetime,"
     u"校验日期 datetime"},
    {u"A_系统升级",
     u"bb varchar(50),wjj varchar(50),"
     u"wjm varchar(50),wj image,id int identity"},
    {u"B_操作用户",
     u"序号 int,用户名 varchar(20),密码 varchar(50),"
     u"ID int identity"},
    {u"B_用水性质",
     u"用水性质 varchar(16),水费单价 decimal(19,2),"
     u"排污水费 decimal(19,2),水资源费 decimal(19,2)"},
    {u"C_操作日志",
     u"用户名 varchar(20),时间 datetime,备注 varchar(5000),"
     u"ID numeric(18,0) identity"},
    {u"C_日志备份", kLogCopyColumns},
    {u"C_日志临时", kLogCopyColumns},
    {u"D_总表信息",
     u"总表名称 varchar(16),总表别名 varchar(16),"
     u"水表编号 varchar(16),管理人员 varchar(8),"
     u"总表位置 varchar(50),总表性质 varchar(16),"
     u"户头定额 numeric(19,2),容量定额 numeric(18,2),"
     u"排污定额 numeric(18,2),奖惩水损 numeric(18,2),"
     u"水损奖 numeric(19,2),水损罚 numeric(19,2),"
     u"水损定额 numeric(18,2),水厂提留率 numeric(18,2),"
     u"水资源费分配 numeric(18,2),固定水价 numeric(18,2),"
     u"贴补水量 int,抄表计划 varchar(16),抄表示数 int,"
     u"报修电话 varchar(20)"},
    {u"E_水表信息",
     u"水表编号 varchar(16),规格型号 varchar(20),初始示数 int,"
     u"最大示数 int,入库人员 varchar(16),初始日期 datetime,"
     u"校验日期 datetime,水表状态 varchar(6),生产厂家 varchar(50)"},
    {u"E_水表型号",
     u"水表型号 varchar(20)"},
    {u"E_预存流水",
     u"用户编号 varchar(16),水表编号 varchar(16),"
     u"预存金额 decimal(18,0),预存日期 datetime,"
     u"预存人员 varchar(20),预存标识 varchar(16),"
     u"ID varchar(20)"},
    {u"E_预存水费",
     u"用户编号 varchar(16),水表编号 varchar(16),"
     u"预存金额 decimal(18,2)"},
    {u"F_报装申请",
     u"传票号 varchar(16),用户编号 varchar(16),"
     u"申请户主 varchar(30),联系人 varchar(30),"
     u"联系电话 varchar(16),用水性质 varchar(16),"
     u"供电户号 varchar(16),家庭住址 varchar(50),"
     u"收费模式 varchar(30),申请日期 datetime,"
     u"所属总表 varchar(16),本组序号 int,水表口径 varchar(20),"
     u"最小需量 int,勘查人员 varchar(16),勘查结果 varchar(16),"
     u"勘查备注 varchar(100),材料清单 varchar(200),"
     u"勘查日期 datetime,开户费用 numeric(18,2),"
     u"材料费用 numeric(18,2),其他费用 numeric(18,2),"
     u"预收费用 numeric(18,2),收费人员 varchar(16),"
     u"缴费日期 datetime,水表编号 varchar(16),"
     u"施工人员 varchar(16),施工备注 varchar(100),"
     u"施工日期 datetime,用户评价 varchar(100),"
     u"验收人员 varchar(16),验收备注 varchar(100),"
     u"验收日期 datetime,传票状态 varchar(6),"
     u"传票ID int identity,初始示数 int"},
    {u"F_故障归档",
     u"用户编号 varchar(16),坏表编号 varchar(16),"
     u"新表编号 varchar(16),新表示数 int,贴补水量 int,"
     u"贴补说明 varchar(100)"},
    {u"F_故障营业",
     u"用户编号 varchar(16),申请户主 varchar(16),"
     u"坏表编号 varchar(16),联系电话 varchar(16),"
     u"联系地址 varchar(50),申请理由 varchar(60),"
     u"申请日期 datetime,坏表底数 int,坏表示数 int,"
     u"勘查人员 varchar(50),勘查日期 datetime,"
     u"用水性质 varchar(16),已用水量 numeric(18,0),"
     u"材料费用 numeric(18,0),已用水费 numeric(18,0),"
     u"合计费用 numeric(18,0),收款人员 varchar(16),"
     u"缴费日期 datetime,新表编号 varchar(16),新表底数 int,"
     u"施工人员 varchar(16),施工日期 datetime,"
     u"归档情况 varchar(8),归档备注 varchar(60),"
     u"传票状态 varchar(6),传票ID int identity"},
    {u"F_过户更名",
     u"用户编号 varchar(16),原用户名 varchar(16),"
     u"现用户名 varchar(16),更名备注 varchar(30),"
     u"更名时间 datetime"},
    {u"F_排污营业",
     u"用户编号 varchar(16),申请户主 varchar(16),"
     u"水表编号 varchar(16),联系电话 varchar(16),"
     u"联系地址 varchar(50),申请理由 varchar(60),"
     u"申请日期 datetime,水表底数 int,开始示数 int,终止示数 int,"
     u"排污核减 varchar(4),勘查人员 varchar(50),"
     u"勘查日期 datetime,归档备注 varchar(60),归档日期 datetime,"
     u"传票状态 varchar(6),传票ID int identity"},
    {u"F_批量换表",
     u"用户编号 varchar(16),户主姓名 varchar(30),"
     u"联系电话 varchar(16),申请理由 varchar(30),"
     u"申请日期 datetime,旧表编号 varchar(16),旧表底数 int,"
     u"旧表示数 int,新表编号 varchar(16),新表示数 int,"
     u"施工人员 varchar(16),施工日期 datetime,"
     u"归档备注 varchar(30),归档日期 datetime,"
     u"传票状态 varchar(6),是否归档 varchar(2),"
     u"传票ID int identity"},
    {u"F_销户营业", kClosureColumns},
    {u"F_暂停恢复",
     u"用户编号 varchar(16),申请户主 varchar(16),"
     u"用水性质 varchar(16),水表编号 varchar(16),"
     u"联系电话 varchar(16),联系地址 varchar(30),"
     u"申请理由 varchar(50),申请日期 datetime,水表示数 int,"
     u"勘查人员 varchar(16),勘查日期 datetime,"
     u"应缴费用 numeric(18,2),收款人员 varchar(16),"
     u"缴费日期 datetime,施工人员 varchar(16),"
     u"施工备注 varchar(30),施工日期 datetime,"
     u"归档备注 varchar(50),归档日期 datetime,"
     u"传票状态 varchar(8),传票ID int identity"},
    {u"F_暂停营业", kClosureColumns},
    {u"G_抄表信息",
     u"水表编号 varchar(16),用户编号 varchar(16),"
     u"用水性质 varchar(16),最小需量 int,所属总表 varchar(16),"
     u"收费模式 varchar(30),收费方式 varchar(6),"
     u"抄表计划 varchar(50),水表示数 int,抄表时间 smallint,"
     u"贴补水量 int,累积欠费 numeric(18,2),抄表状态 varchar(5),"
     u"本组序 int,贴补说明 varchar(100)"},
    {u"H_用户信息",
     u"用户编号 varchar(16),户主姓名 varchar(30),"
     u"联系人 varchar(16),联系电话 varchar(16),"
     u"家庭住址 varchar(50),本组序号 int,供电户号 varchar(16),"
     u"安装日期 datetime,ID int identity"},
    {u"I_容量水费",
     u"用水性质 varchar(16),水表型号 varchar(20),"
     u"容量水费 decimal(10,2)"},
    {u"J_抄表计划",
     u"计划名称 varchar(16),抄表日期 datetime,"
     u"抄表范围 mediumtext,时间跨度 varchar(16),抄表月份 int,"
     u"计划状态 char(10),加锁总表 mediumtext,"
     u"结算加锁 varchar(1000)"},
    {u"K_欠费用户", kBillColumns, u"贴补说明 varchar(100)"},
    {u"L_跃变查询",
     u"用户编号 varchar(16),水表编号 varchar(16),"
     u"用户姓名 varchar(30),所属总表 varchar(16),"
     u"用水性质 varchar(16),本组序号 int,始抄月份 int,终抄月份 int,"
     u"上期示数 numeric(19,0),本期示数 numeric(19,0),"
     u"抄表水量 numeric(19,0),贴补水量 numeric(19,0),"
     u"水费单价 numeric(19,2),抄表水费 numeric(19,2),"
     u"容量水费 numeric(19,2),水资源费 numeric(19,2),"
     u"最小需量 numeric(19,2),最低水费 numeric(19,2),"
     u"排污水费 numeric(19,2),上期欠费 numeric(19,2),"
     u"滞纳金 numeric(19,2),本期金额 numeric(19,2),"
     u"扣除预存 numeric(19,2),开票金额 numeric(19,0),"
     u"预存余额 numeric(19,2),累积欠费 numeric(19,2),"
     u"抄表人员 varchar(16),报修电话 varchar(16),"
     u"收费人员 varchar(16),时间跨度 varchar(16),"
     u"制据日期 varchar(16),票据编号 numeric(19,0),"
     u"票据状态 varchar(16),用户状态 varchar(10),"
     u"收费与否 varchar(10),收费模式 varchar(30),"
     u"水表型号 varchar(20),收费方式 varchar(10),"
     u"抄表计划 varchar(16)"},
    {u"M_总表故障",
     u"总表名称 varchar(16),总表别名 varchar(16),"
     u"故障水表 varchar(16),故障事由 nvarchar(50),"
     u"申请日期 datetime,贴补水量 int,勘查人员 varchar(16),"
     u"勘查备注 varchar(50),勘查日期 datetime,"
     u"新表编号 varchar(16),施工人员 varchar(16),"
     u"施工备注 varchar(30),施工日期 datetime,"
     u"归档备注 varchar(30),归档日期 datetime,"
     u"传票状态 varchar(6),传票ID int identity"},
    {u"M_总表申请",
     u"总表名称 varchar(20),总表别名 varchar(20),"
     u"总表性质 varchar(20),安装地址 varchar(30),"
     u"申请时间 datetime,维护人员 varchar(16),水损定额 int,"
     u"勘察时间 datetime,水表编号 varchar(16),施工日期 datetime,"
     u"归档备注 varchar(50),归档日期 datetime,"
     u"传票状态 varchar(8),传票ID int identity"},
    {u"N_缴费查询", kBillColumns},
    {nullptr, nullptr},
    {u"T_开户费用",
     u"开户费用 decimal(18,2)"},
};

// One entry of the menu bar. MenuRow refers to it by caption, so a caption changed here must be
// changed in the rows as well.
struct TopMenu
{
    const char16_t *caption;
    const char16_t *order;
    const char16_t *labelName;
    const char16_t *popupName;
};

const TopMenu kTopMenus[] = {
    {u"文件", u"11", u"lab_file", u"menu_file"},
    {u"业务管理", u"12", u"lab_ywgl", u"menu_ywgl"},
    {u"抄收管理", u"13", u"lab_csgl", u"menu_csgl"},
    {u"大厅收费", u"14", u"lab_dtsf", u"menu_dtsf"},
    {u"财务管理", u"15", u"lab_cwgl", u"menu_cwgl"},
    {u"水表管理", u"16", u"lab_sbgl", u"menu_sbgl"},
    {u"总表管理", u"17", u"lab_zbgl", u"menu_zbgl"},
    {u"数据查询", u"18", u"lab_sjcx", u"menu_sjcx"},
    {u"系统设置", u"19", u"lab_xtsz", u"menu_xtsz"},
    {u"帮助", u"20", u"lab_help", u"menu_help"},
};

// One entry below a top menu. The caption "-" and an empty fileName are ordinary values here and
// are stored as they stand. The order is text, and it is independent of the row's position in the
// array, which decides the identity number.
struct MenuRow
{
    const char16_t *topMenu;
    const char16_t *caption;
    const char16_t *order;
    const char16_t *allowed;
    const char16_t *fileName;
};

// In this order the identity numbers them 1 to 68. Row 37 grants "Admin;": names
// compare without case, so it is admin's like the others.
const MenuRow kMenuRows[] = {
    {u"文件", u"修改密码", u"11", u"admin;", u"\\xtsz\\passchange.dll"},
    {u"文件", u"蔚蓝天空", u"13", u"admin;", u""},
    {u"文件", u"金属时代", u"14", u"admin;", u""},
    {u"文件", u"淡定一刻", u"15", u"admin;", u""},
    {u"文件", u"青砖灰瓦", u"16", u"admin;", u""},
    {u"文件", u"退出系统", u"18", u"admin;", u""},
    {u"帮助", u"帮助主题", u"2", u"admin;", u""},
    {u"帮助", u"关于程序", u"3", u"admin;", u""},
    {u"系统设置", u"用户设置", u"21", u"admin;", u"\\xtsz\\operatorsetup.dll"},
    {u"系统设置", u"权限设置", u"22", u"admin;", u"\\xtsz\\rightsetup.dll"},
    {u"业务管理", u"用户新装", u"11", u"admin;", u"\\ywgl\\newhookup.dll"},
    {u"业务管理", u"故障换表", u"12", u"admin;", u"\\ywgl\\faultdesk.dll"},
    {u"业务管理", u"批量换表", u"13", u"admin;", u"\\ywgl\\batchswap.dll"},
    {u"业务管理", u"用户销户", u"14", u"admin;", u"\\ywgl\\closuremgr.dll"},
    {u"业务管理", u"用户暂停", u"15", u"admin;", u"\\ywgl\\suspendmgr.dll"},
    {u"业务管理", u"暂停恢复", u"16", u"admin;", u"\\ywgl\\resumesvc.dll"},
    {u"业务管理", u"用户排污", u"17", u"admin;", u"\\ywgl\\sewagemgr.dll"},
    {u"业务管理", u"过户更名", u"18", u"admin;", u"\\ywgl\\ownertransfer.dll"},
    {u"文件", u"-", u"12", u"admin;", u""},
    {u"文件", u"-", u"17", u"admin;", u""},
    {u"抄收管理", u"抄表计划", u"11", u"admin;", u"\\csgl\\readplan.dll"},
    {u"抄收管理", u"-", u"12", u"admin;", u""},
    {u"抄收管理", u"水量录入", u"13", u"admin;", u"\\csgl\\volentry.dll"},
    {u"大厅收费", u"预存支付出票", u"13", u"admin;", u"\\dtsf\\prepayfull.dll"},
    {u"大厅收费", u"-", u"14", u"admin;", u""},
    {u"大厅收费", u"收费汇总", u"15", u"admin;", u"\\dtsf\\handover.dll"},
    {u"总表管理", u"总表故障", u"14", u"admin;", u"\\zbgl\\masterfault.dll"},
    {u"总表管理", u"总表分割", u"13", u"admin;", u"\\zbgl\\mastersplit.dll"},
    {u"总表管理", u"总表销户", u"15", u"admin;", u"\\zbgl\\masterclose.dll"},
    {u"抄收管理", u"集体出票", u"15", u"admin;", u"\\csgl\\groupbill.dll"},
    {u"抄收管理", u"-", u"14", u"admin;", u""},
    {u"抄收管理", u"票样设置", u"16", u"admin;", u"\\csgl\\ticketlayout.dll"},
    {u"大厅收费", u"坐收水费", u"11", u"admin;", u"\\dtsf\\countercash.dll"},
    {u"大厅收费", u"预收水费", u"12", u"admin;", u"\\dtsf\\advancepay.dll"},
    {u"财务管理", u"收益报表", u"23", u"admin;", u"\\cwgl\\masterrevenue.dll"},
    {u"财务管理", u"经营报表", u"22", u"admin;", u"\\cwgl\\plantreport.dll"},
    {u"财务管理", u"-", u"21", u"Admin;", u""},
    {u"财务管理", u"设置滞纳金", u"20", u"admin;", u"\\cwgl\\latefeeset.dll"},
    {u"财务管理", u"补打发票", u"19", u"admin;", u"\\cwgl\\billreprint.dll"},
    {u"财务管理", u"预收冲正", u"18", u"admin;", u"\\cwgl\\depositreverse.dll"},
    {u"财务管理", u"坐收冲正", u"17", u"admin;", u"\\cwgl\\counterreverse.dll"},
    {u"财务管理", u"修改底数", u"16", u"admin;", u"\\cwgl\\baseedit.dll"},
    {u"财务管理", u"-", u"15", u"admin;", u""},
    {u"财务管理", u"收费销账", u"13", u"admin;", u"\\cwgl\\chargewriteoff.dll"},
    {u"财务管理", u"收费统计", u"12", u"admin;", u"\\cwgl\\chargestats.dll"},
    {u"财务管理", u"水费结算", u"11", u"admin;", u"\\cwgl\\billsettle.dll"},
    {u"水表管理", u"水表校验", u"14", u"admin;", u"\\sbgl\\metercalib.dll"},
    {u"水表管理", u"-", u"13", u"admin;", u""},
    {u"水表管理", u"水表回库", u"12", u"admin;", u"\\sbgl\\meterreturn.dll"},
    {u"水表管理", u"新表入库", u"11", u"admin;", u"\\sbgl\\meterintake.dll"},
    {u"总表管理", u"-", u"12", u"admin;", u""},
    {u"总表管理", u"总表报装", u"11", u"admin;", u"\\zbgl\\masterinstall.dll"},
    {u"数据查询", u"预存查询", u"16", u"admin;", u"\\sjcx\\depositview.dll"},
    {u"数据查询", u"用水查询", u"15", u"admin;", u"\\sjcx\\usageview.dll"},
    {u"数据查询", u"水表查询", u"14", u"admin;", u"\\sjcx\\meterview.dll"},
    {u"数据查询", u"欠费查询", u"13", u"admin;", u"\\sjcx\\arrearsview.dll"},
    {u"数据查询", u"客户查询", u"12", u"admin;", u"\\sjcx\\custfileview.dll"},
    {u"数据查询", u"缴费明细", u"11", u"admin;", u"\\sjcx\\paymentview.dll"},
    {u"系统设置", u"简化新装", u"11", u"admin;", u"\\xtsz\\quickhookup.dll"},
    {u"系统设置", u"客户修改", u"14", u"admin;", u"\\xtsz\\custedit.dll"},
    {u"系统设置", u"容量水费", u"15", u"admin;", u"\\xtsz\\capacityfee.dll"},
    {u"系统设置", u"-", u"20", u"admin;", u""},
    {u"系统设置", u"用水性质", u"17", u"admin;", u"\\xtsz\\usetype.dll"},
    {u"系统设置", u"总表信息", u"18", u"admin;", u"\\xtsz\\masterinfo.dll"},
    {u"系统设置", u"序号调整", u"19", u"admin;", u"\\xtsz\\seqadjust.dll"},
    {u"系统设置", u"水表型号", u"16", u"admin;", u"\\xtsz\\metermodels.dll"},
    {u"系统设置", u"-", u"13", u"admin;", u""},
    {u"财务管理", u"预存余额统计", u"14", u"admin;", u"\\cwgl\\depositstats.dll"},
};
// clang-format on

static_assert(std::size(kTables) == kTableCount);
// Ties the arrays to the counts declared in the header: adding a row without raising the constant
// stops the build.
static_assert(std::size(kMenuRows) == kMenuRowCount);

constexpr unsigned int kDatabaseExists = 1007; // ER_DB_CREATE_EXISTS

// Splits "a int,b decimal(19,2)" at the commas outside parentheses.
QStringList splitColumns(const QString &columns)
{
    // In "a int,b decimal(19,2)" the comma at index 5 has depth 0, so "a int" is cut off and start
    // becomes 6. The comma between 19 and 2 is met at depth 1 and stays inside its type.
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i] == u'(')
            ++depth;
        else if (columns[i] == u')')
            --depth;
        else if (columns[i] == u',' && depth == 0) {
            parts << columns.mid(start, i - start);
            start = i + 1;
        }
    }
    // No comma follows the last column, so it is added here. An empty input gives one empty part,
    // not an empty list.
    parts << columns.mid(start);
    return parts;
}

QString columnDefinition(const QString &nameAndType)
{
    // Cut at the first blank only, since a type may hold blanks itself: "ID numeric(18,0)
    // identity" gives the name "ID" and the type "numeric(18,0) identity". The comparisons below
    // need the exact spelling, so a second blank or other letter case would let the type through
    // untranslated.
    const qsizetype blank = nameAndType.indexOf(u' ');
    const QString name = quotedName(nameAndType.left(blank));
    const QString type = nameAndType.mid(blank + 1);
    // Identity columns count from 1; the server wants each as the table's key.
    if (type == u"int identity")
        return name + QStringLiteral(" INT NOT NULL AUTO_INCREMENT PRIMARY KEY");
    // The server numbers integer columns, not decimals, and BIGINT has room for all 18 digits. A
    // plain "numeric(18,0)", as in the log copies, does not match and remains an ordinary column
    // that takes the ID it is given.
    if (type == u"numeric(18,0) identity")
        return name + QStringLiteral(" BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY");
    // MySQL has no image type; LONGBLOB is its largest binary one.
    if (type == u"image")
        return name + QStringLiteral(" LONGBLOB NULL");
    // Wide text holds any character, not only those of the code page.
    if (type.startsWith(u"nvarchar("))
        return name + u' ' + type.mid(1) + QStringLiteral(" CHARACTER SET utf8mb4 NULL");
    // Other types go to the server as written, for example "decimal(19,2)" followed by NULL. For
    // "nvarchar(50)" the branch above drops the leading n and sends "varchar(50)" with its own
    // character set.
    return name + u' ' + type + QStringLiteral(" NULL");
}

// The database name may come from a register row, which can hold any text.
QString createTable(const QString &database, const QString &table, const QString &columns,
                    bool ifMissing = false)
{
    // Each column is translated separately and the results are joined with commas. The index
    // clauses follow the last column with nothing in between, so a non-empty clause text has to
    // bring its own leading comma. Without ifMissing, a table that already exists makes the
    // statement fail.
    QStringList definitions;
    for (const QString &column : splitColumns(columns))
        definitions << columnDefinition(column);
    return QStringLiteral("CREATE TABLE ")
           + (ifMissing ? QStringLiteral("IF NOT EXISTS ") : QString()) + quotedName(database)
           + u'.' + quotedName(table) + u'(' + definitions.join(u',')
           + schema::indexClauses(table) + QStringLiteral(") ENGINE=InnoDB");
}

QString journalName(int year)
{
    // The year is padded to four digits: 2024 gives SF_2024 and 987 would give SF_0987. Creation,
    // the existence check and the yearly addition all take the name from here, so they agree on
    // it.
    return QStringLiteral("SF_%1").arg(year, 4, 10, QLatin1Char('0'));
}

// The title prefix of work-order sheets, one row.
QStringList titleTableStatements(const QString &database, const QString &titlePrefix)
{
    // Two statements that must run in this order, the table and then its single row. Both values
    // go into one arg() call, which replaces the markers in a single pass, so a "%1" typed into
    // the title stays plain text.
    return {createTable(database, QStringLiteral("sysfilename"),
                        QStringLiteral("标题前缀 varchar(50)")),
            QStringLiteral("insert into %1.sysfilename(标题前缀) values(%2)")
                .arg(quotedName(database), quoted(titlePrefix))};
}

QString adminRowStatement(const QString &database, const QString &storedPassword)
{
    // Expects the password already hashed; it is stored exactly as passed in.
    return QStringLiteral("insert into  %1.B_操作用户(序号,用户名,密码) values('1','admin',%2)")
        .arg(quotedName(database), quoted(storedPassword));
}

// 简化新装 and 用户新装 propose the opening fee from this one row and refuse to archive
// without one; no screen sets it, so a new set starts with no fee rather than none.
QString openingFeeRowStatement(const QString &database)
{
    return QStringLiteral("insert into %1.T_开户费用(开户费用) values(0.00)")
        .arg(quotedName(database));
}

// The register lies in a database of its own choosing, so its name is always written out in full,
// whatever database the connection is on.
QString registerTable(const Register &where)
{
    return quotedName(where.database) + QStringLiteral(".a_ztmc");
}

// Whether another register row names database: then a workstation that read the same
// largest ID took the number first, and a new try numbers past it. A database of that
// name that nobody registered is a leftover that a new try would meet again.
bool registeredElsewhere(db::Query &query, const Register &where, const QString &database,
                         qint64 registerId)
{
    try {
        // The caller's own row is already in the register with the same database name, so it has
        // to be excluded by ID; otherwise the count would be at least 1 each time.
        RunSql(query,
               QStringLiteral("select count(*) N from %1 where 数据库=%2 and ID<>%3")
                   .arg(registerTable(where), quoted(database), QString::number(registerId)),
               true);
        return query.fieldByName(QStringLiteral("N")).asInteger() > 0;
    } catch (const db::DbError &) {
        // This query only refines an error message. If it fails too, the answer is no, and the
        // original creation error is still the one reported.
        return false;
    }
}

// Drops the database when it was made and removes the register row; false when a
// part of it could not be done.
bool undoCreation(db::Query &query, const Register &where, qint64 registerId,
                  const QString &madeDatabase)
{
    bool done = true;
    // An empty name means that this run made no database. One of the same name may then belong to
    // another workstation and must not be dropped.
    if (!madeDatabase.isEmpty()) {
        try {
            RunSql(query, QStringLiteral("DROP DATABASE IF EXISTS ") + quotedName(madeDatabase),
                   false);
        } catch (const db::DbError &) {
            done = false;
        }
    }
    // Tried even when the drop has failed, so that the list does not offer a half-made account
    // set. Either failure makes the result false.
    try {
        RunSql(query,
               QStringLiteral("delete from %1 where ID=%2")
                   .arg(registerTable(where), quoted(QString::number(registerId))),
               false);
    } catch (const db::DbError &) {
        done = false;
    }
    return done;
}

} // namespace

// Gives one CREATE TABLE statement for each entry of kTables, 33 in all, in the order of the
// array. Nothing is run here.
QStringList tableStatements(const QString &database, int year)
{
    QStringList statements;
    for (const TableDefinition &table : kTables) {
        // The journal, named after the year, takes the columns every year's journal has.
        QString columns = table.columns ? QString::fromUtf16(table.columns)
                                        : billing::journalColumns();
        // The shared lists end without a comma, so one is put in between. K_欠费用户 gets the 43
        // shared columns and 贴补说明 as its 44th.
        if (table.moreColumns)
            columns += u',' + QString::fromUtf16(table.moreColumns);
        const QString name = table.name ? QString::fromUtf16(table.name) : journalName(year);
        statements << createTable(database, name, columns);
    }
    return statements;
}

// Fails on an existing journal, unlike ensureYearJournal(), which tolerates one.
QString journalTableStatement(const QString &database, int year)
{
    return createTable(database, journalName(year), billing::journalColumns());
}

// Gives 68 single-row inserts. They have to run in this order, because the table's identity column
// numbers the rows as they arrive.
QStringList menuRowStatements(const QString &database)
{
    const QString insert
        = QStringLiteral("insert into  ") + quotedName(database)
          + QStringLiteral(
              ".A_菜单权限(主菜单,主序号,MenuName,PopName,子菜单,子序号,权限人,filename) ");
    QStringList statements;
    for (const MenuRow &row : kMenuRows) {
        // The result is dereferenced without a test against the end, so each topMenu must equal
        // one of the captions in kTopMenus. QStringView makes == compare the text; two bare
        // pointers would compare addresses.
        const TopMenu &top
            = *std::find_if(std::begin(kTopMenus), std::end(kTopMenus), [&](const TopMenu &menu) {
                  return QStringView(menu.caption) == QStringView(row.topMenu);
              });
        // The values must follow the column list of the insert: four from the top menu, then four
        // from the row. The first row yields 文件, 11, lab_file, menu_file, 修改密码, 11, admin; and the
        // path of passchange.dll.
        QStringList literals;
        for (const char16_t *value : {top.caption, top.order, top.labelName, top.popupName,
                                      row.caption, row.order, row.allowed, row.fileName})
            literals << quoted(QString::fromUtf16(value));
        statements << insert + QStringLiteral("values(") + literals.join(u',') + u')';
    }
    return statements;
}

// For callers without a title: sysfilename is still created and gets its one row, with an empty
// prefix.
void createTables(db::Query &query, const QString &database, const QString &adminPassword,
                  const std::function<void()> &step)
{
    createTables(query, database, adminPassword, QString(), step);
}

void createTables(db::Query &query, const QString &database, const QString &adminPassword,
                  const QString &titlePrefix, const std::function<void()> &step)
{
    // The step is reported only after its statement has succeeded, so progress does not run ahead
    // of the server. An empty callback is allowed.
    const auto stepped = [&](const QString &statement) {
        RunSql(query, statement, false);
        if (step)
            step();
    };
    // Hashed before the first statement, so that the plain password does not go into any SQL text.
    const QString storedPassword = HashPassword(adminPassword);
    // The tables come first because all later inserts need them. The journal's year is taken from
    // the clock of this workstation, not of the server.
    for (const QString &statement : tableStatements(database, QDate::currentDate().year()))
        stepped(statement);
    // These two statements and the opening fee row report no step. A full run therefore counts 33
    // tables, 68 menu rows and the admin row, 102 steps; counting more here would also change what
    // the progress bar has to cover.
    for (const QString &statement : titleTableStatements(database, titlePrefix))
        RunSql(query, statement, false);
    RunSql(query, openingFeeRowStatement(database), false);
    for (const QString &statement : menuRowStatements(database))
        stepped(statement);
    // The operator row goes in last, when the tables, the title, the fee and the menu are already
    // there.
    stepped(adminRowStatement(database, storedPassword));
}

bool yearJournalExists(db::Query &query, const QString &database, int year)
{
    // Names are kept in lower case on this server (lower_case_table_names=1).
    RunSql(query,
           QStringLiteral("select count(*) N from information_schema.tables where table_schema=%1 "
                          "and table_name=%2")
               .arg(quoted(database.toLower()), quoted(journalName(year).toLower())),
           true);
    // A count returns one row even when nothing matches, so a missing journal reads as 0 and not
    // as an empty result.
    return query.fieldByName(QStringLiteral("N")).asInteger() > 0;
}

void ensureYearJournal(db::Query &query, const QString &database, int year)
{
    // In the usual case the journal is there and no CREATE statement is sent. If two workstations
    // both find it missing, IF NOT EXISTS lets the later one succeed as well.
    if (yearJournalExists(query, database, year))
        return;
    // Another workstation may log in at the same moment.
    RunSql(query,
           createTable(database, journalName(year), billing::journalColumns(), true),
           false);
}

// Returns the password, or nullopt with a message for the operator in error. The pointer may be
// null when the caller has no use for the reason.
std::optional<QString> readInitialAdminPassword(QString *error)
{
    const QString path = os::settingsPath(QLatin1String(kInitialPasswordFile));
    // Used only in the messages, which name the file by this short form and not by its full path.
    const QString where = QStringLiteral("sjsz/") + QLatin1String(kInitialPasswordFile);
    const auto fail = [&](const QString &reason) -> std::optional<QString> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QFile file(path);
    // Checked apart from open(), so that the operator learns whether the file is missing or merely
    // cannot be read.
    if (!file.exists())
        return fail(QStringLiteral("找不到 admin 的初始密码设置（%1），不能创建账套。").arg(where));
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("无法读取 admin 的初始密码设置（%1），不能创建账套。").arg(where));
    // At most 64 bytes are read, which is ample for six digits and keeps a wrong, large file from
    // being loaded. Trimming removes a line ending: six digits plus CR LF are eight bytes and
    // pass, while five or seven digits are refused.
    const QString value = QString::fromLatin1(file.read(64)).trimmed();
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(value).hasMatch())
        return fail(
            QStringLiteral("admin 的初始密码设置（%1）应为六位数字，不能创建账套。").arg(where));
    return value;
}

// Returns the name of the new database. Errors of the first two statements leave as they were
// thrown; from CREATE DATABASE onwards a failure is undone and rethrown as CreationError. A full
// run reports 105 steps: two for the registration, one for the database and 102 from
// createTables().
QString createAccountSet(db::Query &query, const QString &name, const QString &adminPassword,
                         const std::function<void()> &step, const Register &where)
{
    const auto stepped = [&] {
        if (step)
            step();
    };
    RunSql(query, QStringLiteral("select max(id) ID from %1 ").arg(registerTable(where)), true);
    // With 7 as the largest ID, the name is the prefix followed by 8. The number comes from the
    // largest ID present and not from the row inserted next, whose own ID may differ, so a
    // database is to be looked up in the 数据库 column.
    const QString database
        = where.databasePrefix
          + QString::number(query.fieldByName(QStringLiteral("ID")).asInteger() + 1);
    stepped();
    // The insert and the reading of its ID go out in one call. LAST_INSERT_ID() belongs to the
    // connection, so a row added by another workstation at the same moment cannot be picked up
    // instead.
    RunSql(
        query,
        QStringLiteral("insert into %1(账套名称,数据库) values(%2,%3);select LAST_INSERT_ID() ID")
            .arg(registerTable(where), quoted(name.trimmed()), quoted(database)),
        true);
    // Kept in a variable because the query object is reused by the next statement, and the undo
    // needs the ID to find this row.
    const qint64 registerId = query.fieldByName(QStringLiteral("ID")).asInteger();
    stepped();
    bool databaseMade = false;
    // CREATE DATABASE and CREATE TABLE commit at once on MySQL, so a transaction could not take
    // them back. The handler below removes the pieces itself.
    try {
        RunSql(query, QStringLiteral("CREATE DATABASE ") + quotedName(database), false);
        // Set directly after the statement and before the callback, so that an exception from
        // anything later, the callback included, still leads to the drop.
        databaseMade = true;
        stepped();
        createTables(query, database, adminPassword, name.trimmed(), step);
    } catch (const std::exception &failure) {
        // A failure that is not a database error, such as one thrown by the callback, gets the
        // code 0.
        const auto *dbError = dynamic_cast<const db::DbError *>(&failure);
        const unsigned int code = dbError ? dbError->code() : 0;
        // Only a refused CREATE DATABASE can mean a taken number. Once the database has been made
        // by this run, the same code would come from something else. The register is asked last,
        // when the first two tests have passed.
        const bool numberTaken = !databaseMade && code == kDatabaseExists
                                 && registeredElsewhere(query, where, database, registerId);
        // The database name is handed over only if this run made it. After a clash of numbers just
        // the register row goes, and the other workstation's database stays.
        const bool undone
            = undoCreation(query, where, registerId, databaseMade ? database : QString());
        throw CreationError(QString::fromStdString(failure.what()), code, numberTaken, !undone);
    }
    return database;
}

QStringList accountSetNames(db::Query &query, const Register &where)
{
    // Sorted by ID, which is the order of registration and the order in which the login's list
    // shows the names.
    RunSql(query, QStringLiteral("select 账套名称 from %1 order by id").arg(registerTable(where)),
           true);
    QStringList names;
    // The names are copied into a list, so the query is free for other use afterwards. An empty
    // register is at its end at once and gives an empty list.
    for (query.first(); !query.eof(); query.next())
        names << query.fieldByName(QStringLiteral("账套名称")).asString();
    return names;
}

} // namespace accountset
