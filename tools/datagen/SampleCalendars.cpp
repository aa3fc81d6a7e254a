// Two documents written with the program's document classes: the ready-made twelve-month calendar
// "Data\Wizard\Sample\Scenery.qvd" (a scenery photo over each month's block, the preview of its
// first sheet's face stored), and the schedule template "Schedule.qvt" beside the executable, whose
// calendar block the schedule editor shows as its preview.
#include "calendar/ULOCalendar.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/objects/ULOCalObj.h"
#include "imaging/UImageData.h"
#include "papers/UPaperInfo.h"
#include "tools/datagen/DataGen.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix::datagen {

namespace {

// The year of both documents.
constexpr int kSampleYear = 2027;
// The scenery photos of the photo catalogue, in its order.
const char* const kScenery[] = {"Mountain.jpg", "Sea.jpg", "Sunset.jpg", "Forest.jpg"};

TLOCalendar* CalendarBlock(const TRect& Bounds, int Month) {
    auto* Calendar = new TLOCalendar(nullptr);
    Calendar->SetKind(ckCross);
    Calendar->SetLogBounds(Bounds);
    Calendar->SetYear(kSampleYear);
    Calendar->SetMonth(Month);
    return Calendar;
}

TLOCalendarPhoto* MonthPhoto(const TGenContext& ctx, const TRect& Bounds, const char* Photo) {
    auto* Object = new TLOCalendarPhoto(nullptr);
    Object->SetLogBounds(Bounds);
    Object->SetMonthOffset(0);
    Object->ImageData()->Picture()->LoadFromFile(ctx.Data(std::string("Photos\\Scenery\\") + Photo).string());
    return Object;
}

// Stores the objects (top-most first) as face 0 of the current sheet.
void StoreFace(TLabelData& Document, std::vector<TDrawObject*> Objects) {
    TDOList List;
    for (TDrawObject* Object : Objects) List.Add(Object);
    Document.SaveLabelObjects(0, List);
    List.FreeAll();
}

} // namespace

PEMTRIX_DATAGEN_ITEM(30, "sample calendar") {
    RegisterProgramClasses();
    TLabelData Document(nullptr);
    auto Paper = MakeDefaultPaper();
    Document.SetPaperInfo(Paper.get());
    for (int Month = 1; Month <= 12; ++Month) {
        if (Month > 1) Document.AddSheet("%d月");
        Document.SetSheetName(std::to_string(Month) + "月");
        Document.SetYear(kSampleYear);
        Document.SetMonth(Month);
        Document.SetMonthCount(1);
        StoreFace(Document,
                  {CalendarBlock({150, 1650, 1950, 2820}, Month),
                   MonthPhoto(ctx, {150, 150, 1950, 1500}, kScenery[(Month - 1) % std::size(kScenery)])});
    }
    // The document opens at its first sheet, whose face the stored preview shows.
    Document.SetCurrentSheet(0);
    Document.MakePreview(0);
    const std::filesystem::path File = ctx.Data("Wizard\\Sample\\Scenery.qvd");
    std::filesystem::create_directories(File.parent_path());
    Document.SaveToFile(File.string());
}

PEMTRIX_DATAGEN_ITEM(30, "schedule template") {
    RegisterProgramClasses();
    TLabelData Document(nullptr);
    auto Paper = MakeDefaultPaper();
    Document.SetPaperInfo(Paper.get());
    TLOCalendar* Block = CalendarBlock({100, 100, 1900, 1500}, 1);
    // The editor's preview shows what is entered: the comments and the stamps.
    Block->Schedule()->SetVisible(true);
    Block->Stamp()->SetVisible(true);
    StoreFace(Document, {Block});
    Document.SaveToFile((ctx.ProgramDir / "Schedule.qvt").string());
}

} // namespace pemtrix::datagen
