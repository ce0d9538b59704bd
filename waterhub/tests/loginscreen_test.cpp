// The login's lists on a real display under a window manager: each opens where the
// operator sees it, above the login that stays on top of everything else, also when
// the login comes back after account-set creation.

#include "waterhub/Main.h"
#include "waterhub/Xtdl.h"
#include "waterhub/picklist.h"
#include "waterhub/startup.h"
#include "waterhub/tests/hubtest.h"

#include "tests/support/testsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// The share of the widget's pixels that the screen shows where the widget believes it
// is: near 1 when it is visible there, low when another window covers it or it stands
// elsewhere.
double shownShare(QWidget *widget)
{
    const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    const QImage shown = widget->screen()
                             ->grabWindow(0, at.x(), at.y(), own.width(), own.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    if (shown.size() != own.size())
        return 0;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y) {
        for (int x = 0; x < own.width(); ++x) {
            const QRgb a = own.pixel(x, y);
            const QRgb b = shown.pixel(x, y);
            if (qAbs(qRed(a) - qRed(b)) < 24 && qAbs(qGreen(a) - qGreen(b)) < 24
                && qAbs(qBlue(a) - qBlue(b)) < 24)
                ++same;
        }
    }
    return double(same) / double(own.width() * own.height());
}

// Lets the window manager and the server settle (map, stacking, focus).
void settle()
{
    for (int i = 0; i < 5; ++i) {
        processEvents();
        QTest::qWait(40);
    }
}

class LoginScreenTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        database = new TestDatabase;
        set = new hubtest::RegisteredSet(database->name());
    }

    static void TearDownTestSuite()
    {
        delete set;
        delete database;
    }

    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb")
            GTEST_SKIP() << "needs an X display (tests/support/on-display.sh)";
        folder.writeServerSettings();
    }

    void start()
    {
        login.reset();
        mainFrm.reset();
        mainFrm = std::make_unique<TMainFrm>();
        ASSERT_EQ(mainFrm->startState(), QStringLiteral("CONNETED"));
        login = std::make_unique<Txtdlfrm>(mainFrm.get());
        showLogin();
    }

    void showLogin()
    {
        login->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(login.get()));
        settle();
    }

    // Opens the box's list and checks that the operator sees it, and the box it
    // belongs to, where Qt placed them.
    void expectListShown(PickList *box, const char *what)
    {
        SCOPED_TRACE(what);
        EXPECT_GT(shownShare(box), 0.9) << "the box is not where Qt believes it is";
        box->showPopup();
        QWidget *list = box->view()->window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        settle();
        EXPECT_GT(shownShare(list), 0.9) << "the list is hidden or elsewhere";
        const QPoint boxBottom = box->mapToGlobal(QPoint(0, box->height()));
        const QRect listRect(list->mapToGlobal(QPoint(0, 0)), list->size());
        EXPECT_LE(qAbs(listRect.top() - boxBottom.y()), box->height() + 4) << "not at the box";
        EXPECT_LE(qAbs(listRect.left() - boxBottom.x()), 4) << "not at the box";
        box->hidePopup();
        settle();
    }

    static TestDatabase *database;
    static hubtest::RegisteredSet *set;
    ProgramFolder folder;
    DialogResponder responder;
    std::unique_ptr<TMainFrm> mainFrm;
    std::unique_ptr<Txtdlfrm> login;
};

TestDatabase *LoginScreenTest::database = nullptr;
hubtest::RegisteredSet *LoginScreenTest::set = nullptr;

TEST_F(LoginScreenTest, ListsOpenAboveTheLoginAtTheirBoxes)
{
    start();
    expectListShown(login->c_sjk, "account sets");
    hubtest::pickFromList(login->c_sjk, set->name());
    settle();
    expectListShown(login->c_user, "operators");

    // Account-set creation hides the login; it comes back in front.
    login->hide();
    settle();
    showLogin();
    expectListShown(login->c_user, "operators, login shown again");
}

} // namespace
