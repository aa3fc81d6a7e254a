// The calendar's registration: its classes are the ones documents and schedule files are read
// with, and the object creator makes and places real calendar blocks and headings.
#include "calendar/UCalSchedule.h"
#include "calendar/ULOYearMonth.h"
#include "document/UAction.h"
#include "document/UDODesigner.h"
#include "document/UDrawSite.h"
#include "document/ULOCreator.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/calendar/calfixture.h"
#include "tests/document/doshapes.h"

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

// Property dialogs that are accepted at once.
class TAcceptingDesigner : public TDODesigner {
public:
    bool Edit(TLabelObject*, bool& Cancelled) override {
        Cancelled = false;
        return true;
    }
};

struct CalendarCreation : ::testing::Test {
    static void SetUpTestSuite() {
        test::RegisterCalendarOnce();
        DesignerList().Add(std::make_unique<TAcceptingDesigner>());
    }
    void SetUp() override {
        UndoList().Clear();
        test::MakePixelPage(site, 2000, 2000);
        site.resize(2000, 2000);
    }
    void TearDown() override { UndoList().Clear(); }
    TDrawSite site{nullptr};
};

} // namespace

TEST_F(CalendarCreation, ClassesAreTheCalendarsOwn) {
    EXPECT_EQ(GetClass("TLOCalendar"), TLOCalendar::StaticClass());
    EXPECT_EQ(GetClass("TLOYearMonth"), TLOYearMonth::StaticClass());
    EXPECT_EQ(GetClass("TCalSchedule"), TCalSchedule::StaticClass());
    EXPECT_EQ(GetClass("TCalScheduleItem"), TCalScheduleItem::StaticClass());

    // A block streamed out is read back as a block by its class name.
    TLOCalendar block(nullptr);
    block.SetKind(ckHorizontal);
    TMemoryStream m;
    m.WriteComponent(&block);
    m.SetPosition(0);
    std::unique_ptr<TComponent> read(m.ReadComponent(nullptr));
    auto* again = dynamic_cast<TLOCalendar*>(read.get());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Kind(), ckHorizontal);
}

TEST_F(CalendarCreation, TheCreatorPlacesBlocksAndHeadings) {
    ASSERT_TRUE(DesignerList().InsertObject(&site, "TLOCalendar"));
    ASSERT_EQ(site.DrawObjectCount(), 1);
    auto* block = dynamic_cast<TLOCalendar*>(site.DrawObjects(0));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Width(), 600);
    EXPECT_EQ(block->Height(), 600);
    EXPECT_EQ(UndoList().UndoCaption(), "追加");

    // Year and month kinds make headings sized to their captions, as a heading fits itself.
    for (const auto& [kind, isYear] : {std::pair{"TLOYear", true}, std::pair{"TLOMonth", false}}) {
        SCOPED_TRACE(kind);
        const int before = site.DrawObjectCount();
        ASSERT_TRUE(DesignerList().InsertObject(&site, kind));
        ASSERT_EQ(site.DrawObjectCount(), before + 1);
        auto* heading = dynamic_cast<TLOYearMonth*>(site.DrawObjects(before));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->IsYear(), isYear);
        TLOYearMonth fitted(nullptr);
        fitted.SetIsYear(isYear);
        fitted.FitToContent();
        EXPECT_EQ(heading->Width(), fitted.Width());
        EXPECT_EQ(heading->Height(), fitted.Height());
        EXPECT_NE(fitted.Width(), TLOYearMonth(nullptr).Width()); // fitting changes the size
    }
}

} // namespace pemtrix
