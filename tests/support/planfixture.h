#pragma once

// Rows of the reading cycle for tests: water-use categories, master meters, reading
// accounts with their customers and meters, and plans made through the plan-table
// unit (as every module does). Values are written as given; empty texts are NULL.

#include "runtime/billing/plantables.h"

#include "platform/db/connection.h"

#include <QString>

#include <initializer_list>
#include <optional>

namespace testsupport {

struct CategoryRow
{
    QString name;
    QString price;    // 水费单价
    QString sewage;   // 排污水费
    QString resource; // 水资源费
};

struct MasterRow
{
    MasterRow(QString group, QString alias, QString keeper,
              QString kind = QStringLiteral("一级总表"), QString reading = QStringLiteral("0"))
        : group(group), alias(alias), keeper(keeper), kind(kind), reading(reading)
    {}

    QString group;  // 总表名称
    QString alias;  // 总表别名
    QString keeper; // 管理人员
    QString kind;   // 总表性质
    QString reading; // 抄表示数
    QString extra = QStringLiteral("0"); // 贴补水量
    QString phone;                       // 报修电话
    QString meter;                       // 水表编号
};

// One reading account (G_抄表信息) with its customer (H_用户信息, when holder is
// given) and its meter (E_水表信息, when model is given).
struct AccountRow
{
    AccountRow(QString customer, QString meter, QString group, QString category,
               QString state = QStringLiteral("正常"), QString reading = QStringLiteral("0"))
        : customer(customer), meter(meter), group(group), category(category), state(state),
          reading(reading)
    {}

    QString customer; // 用户编号
    QString meter;    // 水表编号
    QString group;    // 所属总表
    QString category; // 用水性质
    QString state;    // 抄表状态
    QString reading;  // 水表示数
    QString extra = QStringLiteral("0");      // 贴补水量
    QString arrears = QStringLiteral("0");    // 累积欠费
    QString baseVolume = QStringLiteral("0"); // 最小需量 per month
    QString holder;                           // 户主姓名
    QString order = QStringLiteral("0");      // 本组序号
    QString model;                            // 规格型号
    QString chargeMode = QStringLiteral("按月"); // 收费模式
    QString extraNote;                          // 贴补说明
};

void addCategories(db::Connection &connection, std::initializer_list<CategoryRow> rows);
void addMasters(db::Connection &connection, std::initializer_list<MasterRow> rows);
void addAccounts(db::Connection &connection, std::initializer_list<AccountRow> rows);

// Creates the plan through billing::createPlan (reading date 2017/05/20, unlogged);
// a refusal or an error fails the test and gives nullopt.
std::optional<billing::Plan> makePlan(db::Connection &connection, const QString &name,
                       const QStringList &groups, int startMonth, int endMonth);

} // namespace testsupport
