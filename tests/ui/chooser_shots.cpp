// Shows the schedule editor's stamp and mark chooser and the year and month heading dialogs over
// the generated data folder (the program folder given) on the display it is given, and saves each
// window as <folder>/<name>.png; prints "DONE" when all are written. Started by the choosers'
// screenshot test under Xvfb.
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalIndexList.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/ULOYearMonth.h"
#include "document/RegisterDocument.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "imaging/RegisterImaging.h"
#include "tests/ui/windowshot.h"
#include "ui/FImageBrowser.h"
#include "ui/calendar/FCalStampStyle.h"
#include "ui/calendar/FMonthProperty.h"
#include "ui/calendar/FYearProperty.h"
#include "ui/calendar/UHeadingForm.h"

#include <QApplication>

#include <cstdio>
#include <string>

using namespace pemtrix;

namespace {

// The thumbnails come from the browsers' workers, taken on idle passes.
constexpr int kSettle = 800;

bool Heading(bool IsYear, int YMStyle, const QString& Folder, const QString& Name) {
    TLOYearMonth h(nullptr);
    h.SetIsYear(IsYear);
    h.SetYMStyle(YMStyle);
    h.SetPicStrNum(0);
    h.SetPicNum(0);
    if (IsYear) {
        TfrmYearProperty d;
        d.SetHeading(&h);
        return test::ShootWindow(&d, Folder, Name, kSettle);
    }
    TfrmMonthProperty d;
    d.SetHeading(&h);
    return test::ShootWindow(&d, Folder, Name, kSettle);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const std::string program = argv[2];
    RegisterImaging();
    RegisterDocument();
    RegisterCalendar();
    RegisterImageBrowser();
    FrameSystemHooks().ExecutableFile = [program] { return program + "/pemtrix"; };
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
    TAppFrame frame;
    frame.AssignStoredValues();
    frame.Loaded();
    LoadStampIndex(std::string(kDataStamps) + kDataStampList);
    LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList);
    LoadPictureFontList(std::string(kDataYearMonth) + kDataYearMonthList);
    InstallCalendarHooks(nullptr); // the headings draw their pictures
    HeadingDateProvider() = [](int& Year, int& Month) {
        Year = 2024;
        Month = 5;
    };
    bool ok = true;
    {
        TfrmCalStampStyle d;
        d.SetMode(false);
        d.SetCode(1401);
        ok &= test::ShootWindow(&d, folder, "stamps", kSettle);
    }
    {
        TfrmCalStampStyle d;
        d.SetMode(true);
        d.SetCode(20);
        ok &= test::ShootWindow(&d, folder, "marks", kSettle);
    }
    ok &= Heading(true, 2, folder, "year");
    ok &= Heading(false, 0, folder, "monthtext");
    ok &= Heading(false, 1, folder, "monthpictures");
    ClearCalendarHooks();
    FreeStampIndex();
    FreeScheduleStyleList();
    FreePictureFontList();
    if (!ok) return 1;
    std::printf("DONE\n");
    return 0;
}
