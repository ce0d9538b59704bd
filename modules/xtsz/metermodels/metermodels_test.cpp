// 水表型号 through its real widgets on a fresh account set.
#include "tests/support/testsupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Must match the form's text character for character, including the ASCII comma, because the tests
// compare whole messages.
const QString kExists = QStringLiteral("你输入的水表型号已经存在,请重新输入水表型号!");

class MetermodelsTest : public ModuleTest
{
protected:
    // The rows go in before the module opens, since opening is what fills SGrid_A. M2 is stored as
    // dn20 to show that a rename reaches meters whatever their case, and the I_容量水费 row is there
    // to show that a rename leaves tariffs alone.
    void SetUp() override
    {
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表型号 values ('DN15'),('DN20'),('DN25')"));
        exec(m_database.checker(),
             QStringLiteral("insert into E_水表信息(水表编号,规格型号) values "
                            "('M1','DN20'),('M2','dn20'),('M3','DN15')"));
        exec(m_database.checker(),
             QStringLiteral("insert into I_容量水费 values ('居民','DN20',5)"));
        openModule(QStringLiteral("xtsz/metermodels.so"), QStringLiteral("MetermodelsFrm"));
    }
    // Brings the page to the front anew, which drops any pick.
    void reshowPage(const char *name)
    {
        // The detour makes the requested page a newly shown one even if it was already in front,
        // so its show handler runs and clears text and hint.
        showPage("Sheet_A");
        showPage(name);
    }
    QStringList models()
    {
        // Reads through the checker connection rather than the form, so the result is what was
        // really stored.
        return rows(m_database.checker(),
                    QStringLiteral("select 水表型号 from E_水表型号 order by 水表型号"));
    }
    QStringList meterModels()
    {
        return rows(m_database.checker(),
                    QStringLiteral("select 规格型号 from E_水表信息 order by 水表编号"));
    }
    QStringList gridColumn(const char *gridName)
    {
        auto *table = control<QTableView>(gridName);
        QStringList cells;
        // Row 0 holds the headings; the models start at row 1.
        for (int row = 1; row < gridRowCount(table); ++row)
            cells << cell(table, 1, row);
        return cells;
    }
};

TEST_F(MetermodelsTest, AddRefusesEmptyAndExistingNames)
{
    EXPECT_EQ(m_host.describe(), QStringLiteral("水表型号"));
    EXPECT_EQ(gridColumn("SGrid_A"), models());
    struct Case
    {
        const char *label;
        QString typed;
        QString message;
        bool errorBox;
        // Empty means that the table must be unchanged after the click.
        QString stored;
        QString editAfter;
    };
    // Blanks are trimmed before the checks: two blanks count as nothing typed and stay in the
    // edit, while " dn20 " becomes dn20, meets the stored DN20 and is cleared away. The last name
    // has 21 letters and has to fail in the database, not in the form.
    const Case cases[] = {
        {"nothing typed", QStringLiteral("  "), QStringLiteral("水表型号没有输入，请输入再添加!"),
         false, {}, QStringLiteral("  ")},
        {"exists, compared without case and blanks", QStringLiteral(" dn20 "), kExists, false,
         {}, QString()},
        {"a new model", QStringLiteral(" LXS-40E "), {}, false, QStringLiteral("LXS-40E"),
         QString()},
        {"quotes and backslashes", QStringLiteral("DN'50\\"), {}, false,
         QStringLiteral("DN'50\\"), QString()},
        {"longer than the column", QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), {}, true, {},
         QStringLiteral("ABCDEFGHIJKLMNOPQRSTU")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Read anew for each case, because models added by earlier cases stay in the table.
        const QStringList before = models();
        m_dialogs.clear();
        control("Edit_AA")->setText(c.typed);
        click("But_AA");
        if (c.errorBox) {
            ASSERT_EQ(m_dialogs.messages().size(), 1);
            // For a database error the box's flag is checked and its wording is left open.
            EXPECT_TRUE(m_dialogs.messages().first().flags & 0x10);
        } else {
            EXPECT_EQ(m_dialogs.messageTexts(),
                      c.message.isEmpty() ? QStringList() : QStringList{c.message});
        }
        EXPECT_EQ(control("Edit_AA")->text(), c.editAfter);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(models(), before);
        } else {
            EXPECT_EQ(models().size(), before.size() + 1);
            EXPECT_TRUE(models().contains(c.stored));
            EXPECT_EQ(gridColumn("SGrid_A"), models());
        }
    }
}

TEST_F(MetermodelsTest, RenameCarriesOverToTheMetersOnly)
{
    showPage("Sheet_B");
    // The list is sorted by name, DN15, DN20, DN25, so row 2 is DN20.
    clickRow("SGrid_B", 2);
    ASSERT_EQ(control("Edit_BA")->text(), QStringLiteral("DN20"));
    EXPECT_EQ(control("Edit_BA")->property("hint").toString(), QStringLiteral("DN20"));

    // Replaces the text but not the hint, just as typing does, so the form still knows that DN20
    // is the row to rename.
    control("Edit_BA")->setText(QStringLiteral(" LXS-20 "));
    click("But_BA");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(models(), (QStringList{QStringLiteral("DN15"), QStringLiteral("DN25"),
                                     QStringLiteral("LXS-20")}));
    // Listed by meter number: M1 and M2 had DN20 and dn20 and both follow the rename, while M3
    // keeps DN15.
    EXPECT_EQ(meterModels(), (QStringList{QStringLiteral("LXS-20"), QStringLiteral("LXS-20"),
                                          QStringLiteral("DN15")}))
        << "every meter of the model, whatever its case";
    EXPECT_EQ(scalar(m_database.checker(), QStringLiteral("select 水表型号 from I_容量水费")),
              QStringLiteral("DN20"))
        << "the tariff keeps the old name";
    EXPECT_EQ(gridColumn("SGrid_B"), models());
    EXPECT_TRUE(control("Edit_BA")->text().isEmpty());
    EXPECT_TRUE(control("Edit_BA")->property("hint").toString().isEmpty());
}

TEST_F(MetermodelsTest, RenameIsRefusedWithoutANewNameAPickOrAFreeName)
{
    showPage("Sheet_B");
    struct Case
    {
        const char *label;
        int row; // 0: nothing picked
        QString typed;
        QString message;
    };
    // Each case passes the checks before its own: the second has a new name but no pick, and the
    // third has both but meets DN25 when case is ignored.
    const Case cases[] = {
        {"new name empty", 1, QStringLiteral(" "), QStringLiteral("请输入需要修改的水表型号！")},
        {"nothing picked", 0, QStringLiteral("DN32"), QStringLiteral("请选择需要修改的水表型号！")},
        {"onto another model's name", 1, QStringLiteral("dn25"), kExists},
    };
    const QStringList before = models();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the pick of DN15 from the first case would survive into the second, and the
        // rename to DN32 would succeed instead of being refused.
        reshowPage("Sheet_B");
        if (c.row > 0)
            clickRow("SGrid_B", c.row);
        // Has to follow clickRow, which overwrites the text with the picked name.
        control("Edit_BA")->setText(c.typed);
        m_dialogs.clear();
        click("But_BA");
        EXPECT_EQ(m_dialogs.messageTexts(), QStringList{c.message});
        EXPECT_EQ(models(), before);
    }
    // Changing only the case of a model's own name is no clash.
    reshowPage("Sheet_B");
    clickRow("SGrid_B", 1);
    // The lookup leaves out the picked model itself, so dn15 does not collide with DN15. The new
    // spelling must reach both the model list and meter M3.
    control("Edit_BA")->setText(QStringLiteral("dn15"));
    m_dialogs.clear();
    click("But_BA");
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(models().first(), QStringLiteral("dn15"));
    EXPECT_EQ(meterModels().last(), QStringLiteral("dn15"));
}

TEST_F(MetermodelsTest, DeleteRemovesThePickedModelAfterOK)
{
    showPage("Sheet_C");
    clickRow("SGrid_C", 2);
    EXPECT_TRUE(control("Edit_CA")->isReadOnly());
    // Stands for the cancel button: the form deletes on OK alone.
    m_dialogs.queueMessageAnswer(2);
    click("But_CA");
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList{QStringLiteral("删除后数据不可恢复！你确实需要删除水表型号[DN20]?")});
    EXPECT_EQ(models().size(), 3) << "cancel deletes nothing";
    EXPECT_TRUE(control("Edit_CA")->text().isEmpty());
    EXPECT_TRUE(control("Edit_CA")->property("hint").toString().isEmpty());

    // The cancel dropped the pick, so the row is clicked again. No answer is queued this time and
    // the model still goes, which shows that the dialog double answers OK by default.
    clickRow("SGrid_C", 2);
    click("But_CA");
    EXPECT_EQ(models(), (QStringList{QStringLiteral("DN15"), QStringLiteral("DN25")}));
    // M1 is the first meter by number and still carries the name of the deleted model.
    EXPECT_EQ(meterModels().first(), QStringLiteral("DN20")) << "meters keep their model";
    EXPECT_EQ(gridColumn("SGrid_C"), models());
}

} // namespace
