// The outside check of schedule files: Free Pascal's component streaming with mirror classes of
// the schedule and its items (fpc/schedulefile.pas, built with fpc when the test runs) writes the
// same bytes as we do for the same schedule, and each side reads what the other wrote.
#include "calendar/UCalSchedule.h"
#include "platform/streaming/Classes.h"
#include "tests/cupsfixture.h"
#include "tests/imaging/TestFiles.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

void Add(TCalSchedule& S, const std::string& Text, int y, int m, int d, bool Holiday, int Mark, int Stamp) {
    auto* item = new TCalScheduleItem(nullptr);
    item->SetDescription(Text);
    item->SetDate(y, m, d);
    item->SetAsHoliday(Holiday);
    item->SetHowToDisplay(Mark);
    item->SetIcon(Stamp);
    S.AddItem(item);
}

} // namespace

TEST(FreePascal, ReadsAndWritesTheSameScheduleFiles) {
    std::string why;
    const std::string program = PascalProgram("tests/calendar/fpc/schedulefile.pas", &why);
    ASSERT_FALSE(program.empty()) << why;
    const std::string dir = ScratchDir();

    TCalSchedule ours(nullptr);
    ours.SetMemo("家族の予定");
    Add(ours, "歯医者", 2003, 5, 10, true, 3, 1203);
    Add(ours, "", 2151, 12, 31, false, -1, -1);
    TMemoryStream m;
    WriteScheduleStream(&ours, &m);
    const std::string ourBytes(static_cast<const char*>(m.Memory()), size_t(m.Size()));

    int rc = -1;
    const std::string pascalFile = dir + "/pascal.sch";
    std::string out = RunProgram({program, "write", pascalFile}, &rc);
    ASSERT_EQ(rc, 0) << out;
    const Bytes raw = ReadFile(pascalFile);
    const std::string pascalBytes(raw.begin(), raw.end());
    EXPECT_EQ(ourBytes.size(), pascalBytes.size());
    EXPECT_EQ(FirstDifference(ourBytes, pascalBytes), ourBytes.size()) << "files differ at this offset";

    // Pascal reads ours.
    const std::string ourFile = dir + "/ours.sch";
    WriteFile(ourFile, Bytes(ourBytes.begin(), ourBytes.end()));
    out = RunProgram({program, "dump", ourFile}, &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_EQ(out, "memo 89C691B082CC975C92E8 items 2\n"
                   "TCalScheduleItem 8E9588E38ED2 2003-5-10 holiday True mark 3 stamp 1203\n"
                   "TCalScheduleItem  2151-12-31 holiday False mark -1 stamp -1\n");

    // We read Pascal's.
    TCalSchedule back(nullptr);
    TMemoryStream in;
    in.WriteBuffer(pascalBytes.data(), int64_t(pascalBytes.size()));
    in.SetPosition(0);
    ReadScheduleStream(&back, &in);
    EXPECT_EQ(back.Memo(), "家族の予定");
    ASSERT_EQ(back.ItemCount(), 2);
    const TCalScheduleItem* a = back.GetItem(0);
    EXPECT_EQ(a->Description(), "歯医者");
    EXPECT_EQ((std::vector<int>{a->Year(), a->Month(), a->Day(), a->HowToDisplay(), a->Icon()}),
              (std::vector<int>{2003, 5, 10, 3, 1203}));
    EXPECT_TRUE(a->AsHoliday());
    EXPECT_EQ(back.GetItem(1)->Day(), 31);
    EXPECT_EQ(back.IndexOfDate(2151, 12, 31), 1);
}
