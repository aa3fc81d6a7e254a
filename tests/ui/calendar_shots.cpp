// Shows the calendar editor on each of its pages, the style selector and the background selector
// as the editor opens them, the schedule editor and its schedule-file dialogs, over the generated data folder
// (the program folder given) on the display it is given, and saves each window as <folder>/<name>.png. For
// each window it prints its client size ("size <name> w h"), the places of its previews and its Cancel button
// ("place <name> <part> x y w h") and every caption or control that does not get the room it asks for or lies
// outside the window, and a preview that scrolls ("clipped <name> <control> ..."); "DONE" when
// all are written. Started by the calendar windows' test under Xvfb.
#include "calendar/RegisterCalendar.h"
#include "calendar/UCalIndexList.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/UHolidays.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/RegisterDocument.h"
#include "framework/UAppFrame.h"
#include "framework/UAppNames.h"
#include "imaging/RegisterImaging.h"
#include "tests/ui/windowshot.h"
#include "ui/FImageBrowser.h"
#include "ui/calendar/FCalendarEditSimple.h"
#include "ui/calendar/FCalendarEditor.h"
#include "ui/calendar/FScheduleEditor.h"
#include "ui/calendar/FSelectScheduleFile.h"
#include "ui/calendar/RegisterCalendarDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace pemtrix;

namespace {

// The width a control needs to show its caption or current text whole; a box's text is drawn in
// its edit field.
int NeededWidth(QWidget* W) {
    if (auto* Combo = qobject_cast<QComboBox*>(W)) {
        QStyleOptionComboBox Opt;
        Opt.initFrom(Combo);
        Opt.editable = Combo->isEditable();
        const QRect Field =
            Combo->style()->subControlRect(QStyle::CC_ComboBox, &Opt, QStyle::SC_ComboBoxEditField, Combo);
        return Combo->width() - Field.width() + Combo->fontMetrics().horizontalAdvance(Combo->currentText()) +
               2;
    }
    if (qobject_cast<QLineEdit*>(W) || qobject_cast<QListWidget*>(W) || qobject_cast<QGroupBox*>(W))
        return W->minimumSizeHint().width();
    return W->sizeHint().width();
}

// Prints every visible caption or control of Window that is narrower or lower than it asks for,
// or reaches outside the window.
void ReportClipped(QWidget* Window, const char* Name) {
    const QRect Client = Window->rect();
    for (QWidget* W : Window->findChildren<QWidget*>()) {
        if (!W->isVisibleTo(Window) || W->window() != Window) continue;
        // The parts of a box are the box's own affair.
        if (qobject_cast<QComboBox*>(W->parentWidget()) || qobject_cast<QAbstractSpinBox*>(W->parentWidget()))
            continue;
        // A preview shows its whole object, with no scroll bar.
        if (auto* Area = qobject_cast<QScrollArea*>(W);
            Area && Area->objectName() == "scrBoxPreview" &&
            (Area->horizontalScrollBar()->isVisibleTo(Area) || Area->verticalScrollBar()->isVisibleTo(Area)))
            std::printf("clipped %s %s scrolled\n", Name, qPrintable(W->objectName()));
        const bool Caption = qobject_cast<QLabel*>(W) || qobject_cast<QAbstractButton*>(W) ||
                             qobject_cast<QGroupBox*>(W) || qobject_cast<QComboBox*>(W) ||
                             qobject_cast<QAbstractSpinBox*>(W) || qobject_cast<QTabBar*>(W) ||
                             qobject_cast<QLineEdit*>(W) || qobject_cast<QListWidget*>(W);
        if (!Caption) continue;
        // Images shown in labels are scaled into their place.
        if (auto* L = qobject_cast<QLabel*>(W); L && L->text().isEmpty()) continue;
        const QRect At(W->mapTo(Window, QPoint(0, 0)), W->size());
        const int MinHeight = W->minimumSizeHint().height();
        const bool Narrow = W->width() < NeededWidth(W);
        const bool Low = W->height() < MinHeight;
        const bool Outside = !Client.contains(At);
        if (Narrow || Low || Outside) {
            const QString Text = qobject_cast<QGroupBox*>(W) ? W->property("title").toString()
                                                             : W->property("text").toString();
            const QString What = W->objectName().isEmpty()
                                     ? QString(W->metaObject()->className()) + ":" + Text
                                     : W->objectName();
            std::printf("clipped %s %s%s%s%s w=%d need=%d hint=%d\n", Name, qPrintable(What),
                        Narrow ? " narrow" : "", Low ? " low" : "", Outside ? " outside" : "", W->width(),
                        NeededWidth(W), W->sizeHint().width());
        }
    }
}

// Shoots Window, then reports its size, the places of its previews and its clipped controls.
bool Shoot(QWidget* Window, const QString& Folder, const char* Name, int SettleMillis = 300) {
    // Thumbnails are loaded by the browsers' workers and taken on idle passes.
    const bool Saved = test::ShootWindow(Window, Folder, Name, SettleMillis);
    std::printf("size %s %d %d\n", Name, Window->width(), Window->height());
    ReportClipped(Window, Name);
    for (const char* Part : {"scrBoxPreview", "pnlCalBase", "imgStamp", "FormPanel1", "lstScheduleFile",
                             "edtFileName", "btnCancel"})
        if (auto* W = Window->findChild<QWidget*>(Part); W && W->isVisibleTo(Window)) {
            const QPoint At = W->mapTo(Window, QPoint(0, 0));
            std::printf("place %s %s %d %d %d %d\n", Name, Part, At.x(), At.y(), W->width(), W->height());
        }
    return Saved;
}

// Clicks Button and shoots the modal window it opens, then closes that window.
bool ShootModal(QAbstractButton* Button, const QString& Folder, const char* Name) {
    bool Ok = false;
    QTimer::singleShot(0, [&] {
        QWidget* Modal = QApplication::activeModalWidget();
        if (!Modal) return;
        Ok = Shoot(Modal, Folder, Name, 800);
        // Hidden by the shot, which ends its modal run; the reject makes that a Cancel.
        if (auto* D = qobject_cast<QDialog*>(Modal)) D->reject();
    });
    Button->click();
    return Ok;
}

// The almanac tables of the program folder, installed while the program runs.
struct TTables {
    explicit TTables(const std::string& Program) {
        Moon.LoadFromFile(Program + "/MoonAge.tbl");
        W6.LoadFromFile(Program + "/W6Z24.tbl");
        Holidays.LoadFromFile(Program + "/Holiday.tbl");
        MoonAgeData = &Moon;
        W6Z24Data = &W6;
        HolidayData = &Holidays;
    }
    ~TTables() {
        MoonAgeData = nullptr;
        W6Z24Data = nullptr;
        HolidayData = nullptr;
    }
    TYMDCacheData Moon, W6;
    THolidays Holidays;
};

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    if (argc < 3) return 2;
    const QString Folder = QString::fromLocal8Bit(argv[1]);
    const std::string Program = argv[2];
    RegisterImaging();
    RegisterDocument();
    RegisterCalendar();
    RegisterImageBrowser();
    RegisterCalendarDialogs();
    FrameSystemHooks().ExecutableFile = [Program] { return Program + "/pemtrix"; };
    FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
    TAppFrame Frame;
    Frame.AssignStoredValues();
    Frame.Loaded();
    TTables Tables(Program);
    LoadScheduleStyleList(std::string(kDataScheduleStyles) + kDataScheduleStyleList);
    LoadStampIndex(std::string(kDataStamps) + kDataStampList);
    // The program's schedule: a comment, a stamp and a mark in March 2005.
    TCalSchedule Shared(nullptr);
    InstallCalendarHooks(&Shared);
    {
        QDir().mkpath(QString::fromStdString(Frame.ExpandMacroText("$(ScheduleFilePath)")));
        WriteSettingString("ScheduleFileName", "shots.sch");
        auto* Item = new TCalScheduleItem(nullptr);
        Item->SetDate(2005, 3, 10);
        Item->SetDescription("会議");
        Item->SetHowToDisplay(21);
        Item->SetIcon(1401);
        Shared.AddItem(Item);
        SaveCurrentSchedule(&Shared);
        // A second file for the file dialog's list.
        WriteSettingString("ScheduleFileName", "家族.sch");
        SaveCurrentSchedule(&Shared);
        WriteSettingString("ScheduleFileName", "shots.sch");
    }
    bool Ok = true;
    {
        // A cross block of March 2005 with a blue weekday and a green Saturday colour.
        TLOCalendar Block(nullptr);
        Block.SetLogBounds({0, 0, 1400, 1000});
        Block.SetYear(2005);
        Block.SetMonth(3);
        Block.SetWeekdayCol(0xC00000);
        Block.SetSatdayCol(0x00A000);
        Block.SetSundayCol(0x0000FF);
        Block.SetUserWkHoliday(true);
        Block.SetUserWkHolidayDay(3);
        Block.SetUserWkHolidayCol(0x00A0FF);
        TfrmCalendarEditor Editor;
        Editor.SetCalendar(&Block);
        TfrmCalendarEditSimple* Page = Editor.Page();
        Page->TabbedPanel1()->setCurrentIndex(0);
        Ok &= Shoot(&Editor, Folder, "editor_cross");
        Ok &= ShootModal(Page->btnCalStyle(), Folder, "styleselector");
        Ok &= ShootModal(Page->btnCalBackGround(), Folder, "backselector");
        Page->TabbedPanel1()->setCurrentIndex(1);
        Ok &= Shoot(&Editor, Folder, "editor_fonts");
    }
    for (const auto& [Kind, Name] :
         {std::pair{ckVertical, "editor_vertical"}, {ckHorizontal, "editor_horizontal"}}) {
        TLOCalendar Block(nullptr);
        Block.SetKind(Kind);
        Block.SetLogBounds(Kind == ckVertical ? TRect{0, 0, 500, 1800} : TRect{0, 0, 1800, 400});
        Block.SetYear(2005);
        Block.SetMonth(3);
        TfrmCalendarEditor Editor;
        Editor.SetCalendar(&Block);
        Editor.Page()->TabbedPanel1()->setCurrentIndex(0);
        Ok &= Shoot(&Editor, Folder, Name);
    }
    {
        TfrmScheduleEditor Editor;
        Editor.SetDate(2005, 3, 10);
        Ok &= Shoot(&Editor, Folder, "scheduleeditor", 500);
        Ok &= ShootModal(Editor.btnSelectScheduleFile(), Folder, "schedulefiles");
    }
    {
        TfrmAddScheduleFile Add;
        Add.edtFileName()->setText(QStringLiteral("旅行"));
        Ok &= Shoot(&Add, Folder, "addschedulefile");
    }
    ClearCalendarHooks();
    std::printf("%s\n", Ok ? "DONE" : "FAILED");
    std::fflush(stdout);
    return Ok ? 0 : 1;
}
