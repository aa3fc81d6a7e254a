// The schedule editor: the comment, holiday flag, stamp and mark of one day, entered into a
// private copy of the current schedule file with a preview block that shows the copy as it is
// typed; OK writes the copy to the file and reloads the program's schedule from it.
#pragma once
#include "ui/calendar/UScheduleRules.h"

#include <QDialog>
#include <QSpinBox>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace pemtrix {

class TCalSchedule;
class TCalScheduleItem;
class TDrawSite;
class TGlobalNotify;
class TLOCalendar;

// A date box whose up and down steps are first offered to the editor, which may refuse them and
// show another date (the rollovers of the day and month boxes).
class TScheduleDateBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Answers true when the step was handled and the box's own step is refused.
    std::function<bool(int Steps)> OnStep;
    void stepBy(int Steps) override;
};

class TfrmScheduleEditor : public QDialog {
public:
    // Reads the current schedule file into the working copy; EScheduleFileError when it cannot be
    // read (the editor is then not shown). The preview's template is "Schedule.qvt" of the data
    // folder unless TemplateFile names another.
    explicit TfrmScheduleEditor(QWidget* Parent = nullptr, const std::string& TemplateFile = {});
    ~TfrmScheduleEditor() override;

    // Runs the editor on a date; a schedule file that cannot be read gives the loader's message
    // and no editor. True after OK.
    static bool Execute(QWidget* Parent, int Year, int Month, int Day = 1);

    // Shows a date with every change handler muted.
    void SetDate(int Year, int Month, int Day);
    // Commits the working item (once the editor is active) and shows the date.
    void ShowDate(int Year, int Month, int Day);

    TScheduleDate DateShown() const { return FDate; }
    TCalSchedule* WorkingSchedule() const { return FSchedule.get(); }
    TCalScheduleItem* WorkingItem() const { return FItem.get(); }
    TLOCalendar* PreviewBlock() const { return FPreview; }
    TDrawSite* Site() const { return FSite; }
    bool Active() const { return FActive; }
    // The idle pass that makes the editor active (the program's idle notification calls it).
    void BecomeActive() { FActive = true; }

    // The controls, by their names.
    TScheduleDateBox* edYear() const { return FYear; }
    TScheduleDateBox* edMonth() const { return FMonth; }
    TScheduleDateBox* edDay() const { return FDay; }
    QLineEdit* edComment() const { return FComment; }
    QCheckBox* cbHoliday() const { return FHoliday; }
    QLabel* imgStamp() const { return FStampImage; }
    QLabel* imgStyle() const { return FMarkImage; }
    QPushButton* btnPrevtSchedule() const { return FPrev; }
    QPushButton* btnNextSchedule() const { return FNext; }
    QPushButton* btnStamp() const { return FStampButton; }
    QPushButton* btnDelStamp() const { return FDelStamp; }
    QPushButton* btnMark() const { return FMarkButton; }
    QPushButton* btnDelStyle() const { return FDelMark; }
    QPushButton* btnOK() const { return FOK; }
    QPushButton* btnSelectScheduleFile() const { return FSelectFile; }

    // The stamp and mark choosers (the stamp dialog by default); tests replace them. They answer
    // the chosen code, or nothing on Cancel.
    std::function<std::optional<int>(bool Mark, int Code)> ChooseCode;
    // The schedule-file dialog (by default the file dialog); answers whether it closed with OK.
    std::function<bool()> ChooseScheduleFile;

    // The handlers of the controls, callable by tests as the controls call them.
    void DayPicked(int X, int Y);
    void GoNext(bool Next);
    void ChangeCode(bool Mark);
    void ClearCode(bool Mark);
    void SelectScheduleFile();

    void accept() override;

private:
    void BuildControls();
    void LoadPreview(const std::string& TemplateFile);
    void FitPreview();
    void Commit();
    void LoadItem();
    void ShowItem();
    TScheduleDate BoxDate() const;
    void DayCheck();
    void Edited();
    void DateEdited();
    void ReloadWorkingCopy();
    bool Muted() const { return FMute > 0; }
    void Muting(const std::function<void()>& Body);

    std::unique_ptr<TCalSchedule> FSchedule;
    std::unique_ptr<TCalScheduleItem> FItem;
    std::string FReadFile;
    TScheduleDate FDate{ScheduleFirstYear, 1, 1};
    TLOCalendar* FPreview = nullptr;
    TDrawSite* FSite = nullptr;
    QWidget* FCalBase = nullptr;
    std::unique_ptr<TGlobalNotify> FNotify;
    bool FActive = false;
    int FMute = 0;

    TScheduleDateBox* FYear = nullptr;
    TScheduleDateBox* FMonth = nullptr;
    TScheduleDateBox* FDay = nullptr;
    QLineEdit* FComment = nullptr;
    QCheckBox* FHoliday = nullptr;
    QLabel* FStampImage = nullptr;
    QLabel* FMarkImage = nullptr;
    QPushButton* FPrev = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FStampButton = nullptr;
    QPushButton* FDelStamp = nullptr;
    QPushButton* FMarkButton = nullptr;
    QPushButton* FDelMark = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
    QPushButton* FSelectFile = nullptr;
};

} // namespace pemtrix
