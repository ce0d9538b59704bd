/*
 * Fills an account set's base tables for tests and makes reading plans on top of them. The row
 * helpers turn each struct into an insert statement of its own and run it through exec on the
 * caller's connection, while plans go through billing::createPlan, so their tables come from the
 * billing code rather than from SQL written here. Categories, master meters and accounts are
 * seeded first, then plans are made over the group names that the accounts carry.
 */
#include "tests/support/planfixture.h"

#include "tests/support/testsupport.h"

#include "runtime/U_subsoft.h"

#include "platform/db/dberror.h"

namespace testsupport {

namespace {

QString value(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : quoted(text);
}

// Builds one parenthesised row in the order given, which must match the column list of the insert
// it is appended to. Four texts with the last one empty give three quoted values and NULL.
QString values(std::initializer_list<QString> texts)
{
    QStringList parts;
    for (const QString &text : texts)
        parts << value(text);
    return u'(' + parts.join(u',') + u')';
}

} // namespace

void addCategories(db::Connection &connection, std::initializer_list<CategoryRow> rows)
{
    for (const CategoryRow &row : rows) {
        exec(connection, QStringLiteral("insert into B_用水性质(用水性质,水费单价,排污水费,水资源费) "
                                        "values")
                             + values({row.name, row.price, row.sewage, row.resource}));
    }
}

void addMasters(db::Connection &connection, std::initializer_list<MasterRow> rows)
{
    for (const MasterRow &row : rows) {
        exec(connection,
             QStringLiteral("insert into D_总表信息(总表名称,总表别名,管理人员,总表性质,抄表示数,贴补水量,"
                            "报修电话,水表编号) values")
                 + values({row.group, row.alias, row.keeper, row.kind, row.reading, row.extra,
                           row.phone, row.meter}));
    }
}

void addAccounts(db::Connection &connection, std::initializer_list<AccountRow> rows)
{
    for (const AccountRow &row : rows) {
        exec(connection,
             QStringLiteral("insert into G_抄表信息(用户编号,水表编号,所属总表,用水性质,抄表状态,水表示数,"
                            "贴补水量,累积欠费,最小需量,收费模式,贴补说明) values")
                 + values({row.customer, row.meter, row.group, row.category, row.state,
                           row.reading, row.extra, row.arrears, row.baseVolume, row.chargeMode,
                           row.extraNote}));
        // A customer with several meters has one account row per meter, so only one of them should
        // carry the holder; MeterServiceTest leaves it empty on M2 of customer 100001.
        if (!row.holder.isEmpty()) {
            exec(connection, QStringLiteral("insert into H_用户信息(用户编号,户主姓名,本组序号) values")
                                 + values({row.customer, row.holder, row.order}));
        }
        if (!row.model.isEmpty()) {
            exec(connection, QStringLiteral("insert into E_水表信息(水表编号,规格型号,水表状态) values")
                                 + values({row.meter, row.model, QStringLiteral("使用")}));
        }
    }
}

std::optional<billing::Plan> makePlan(db::Connection &connection, const QString &name,
                       const QStringList &groups, int startMonth, int endMonth)
{
    db::Query query(&connection);
    billing::PlanRequest request;
    request.name = name;
    request.readingDate = QStringLiteral("2017/05/20");
    request.groups = groups;
    request.startMonth = startMonth;
    request.endMonth = endMonth;
    // Fixtures lay down a history of plans over the same groups, some of them still
    // open, as account sets kept from before creation refused a group an open plan
    // reads: the open plans are set aside for the creation and put back after it.
    const QString aside = QStringLiteral("wh_fixture_open_plans");
    try {
        // A temporary table lasts as long as its connection, so a second plan made on the same one
        // would otherwise fail at the create below.
        exec(connection, QStringLiteral("drop temporary table if exists %1").arg(aside));
        // coalesce makes a plan whose state is NULL count as open; a bare NULL not in (...) is not
        // true and would leave that plan out.
        exec(connection, QStringLiteral("create temporary table %1 select 计划名称,计划状态 from "
                                        "J_抄表计划 where coalesce(计划状态,'') not in "
                                        "('完成','已经提交')").arg(aside));
        exec(connection, QStringLiteral("update J_抄表计划 j join %1 t on t.计划名称=j.计划名称 "
                                        "set j.计划状态='完成'").arg(aside));
        const billing::PlanCreated created
            = billing::createPlan(billing::Runner{QString(), false}, query, request);
        // Runs before the result is looked at, so a refused creation restores the states too. The
        // new plan is not in the set-aside table and keeps the state createPlan gave it.
        exec(connection, QStringLiteral("update J_抄表计划 j join %1 t on t.计划名称=j.计划名称 "
                                        "set j.计划状态=t.计划状态").arg(aside));
        if (created.plan)
            return created.plan;
        ADD_FAILURE() << "plan " << name.toStdString() << " refused: "
                      << created.refusal.toStdString();
    } catch (const db::DbError &error) {
        ADD_FAILURE() << "plan " << name.toStdString() << ": " << error.what();
    }
    // Reached after a refusal or a DbError. ADD_FAILURE does not stop the test, so callers must
    // check the result before using it.
    return std::nullopt;
}

} // namespace testsupport
