// The printer's paper forms from the test scheduler's queue (its PPD's media): names, sizes in
// 0.1 mm rounded from CUPS's 1/100 mm, and the search by exact size with the orientation counting.
#include "papers/UPrinterForm.h"

#include "platform/base/SysUtils.h"
#include "platform/print/Printers.h"
#include "tests/cupsfixture.h"

#include <gtest/gtest.h>

using namespace pemtrix;

TEST(PrinterForm, RoundingToTenths) {
    struct Case {
        int In, Out;
    } cases[] = {{21000, 2100}, {21590, 2159}, {18204, 1820}, {18205, 1821}, {0, 0}, {-15, -2}};
    for (const Case& c : cases) EXPECT_EQ(TPrinterForm::TenthsOf(c.In), c.Out) << c.In;
}

TEST(PrinterForm, TheQueuesMediaAreTheForms) {
    test::CupsServer Server;
    Server.AddQueue("pmxforms", true);
    Printer().Refresh();
    Printer().SetPrinterIndex(-1);
    TPrinterForm Forms;
    ASSERT_EQ(Forms.Count(), 3);
    // The PPD's sizes in points, as CUPS gives them in 1/100 mm, rounded to 0.1 mm.
    struct Expect {
        const char* Name;
        int W, H;
    } forms[] = {{"A4", 2099, 2970}, {"Letter", 2159, 2794}, {"B5", 1820, 2572}};
    for (const Expect& e : forms) {
        int Found = -1;
        for (int i = 0; i < Forms.Count(); ++i)
            if (Forms.Items(i).Name == e.Name) Found = i;
        ASSERT_GE(Found, 0) << e.Name;
        EXPECT_EQ(Forms.Items(Found).Width, e.W) << e.Name;
        EXPECT_EQ(Forms.Items(Found).Height, e.H) << e.Name;
        EXPECT_EQ(Forms.Items(Found).PaperID, Found + 1);
        EXPECT_EQ(Forms.FindPaperFormBySize(e.W, e.H), Found);
        EXPECT_EQ(Forms.FindPaperFormBySize(e.H, e.W), -1) << "the orientation counts";
    }
    EXPECT_EQ(Forms.FindPaperFormBySize(2100, 2970), -1);
    Server.Stop();
    try {
        Printer().Refresh();
    } catch (const Exception&) {
        // no scheduler: no queues
    }
    EXPECT_EQ(TPrinterForm().Count(), 0);
}
