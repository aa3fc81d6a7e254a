// The schedule-file dialogs: choosing the current schedule file among those of
// "$(ScheduleFilePath)", creating one and deleting one. The setting "ScheduleFileName" changes at
// once, and the program's schedule is reloaded from the file it then names, so the schedule in
// memory always belongs to the file that the setting names.
#pragma once
#include "ui/calendar/UScheduleRules.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace pemtrix {

class TfrmAddScheduleFile : public QDialog {
public:
    explicit TfrmAddScheduleFile(QWidget* Parent = nullptr);
    QLineEdit* edtFileName() const { return FName; }
    QPushButton* btnOk() const { return FOk; }
    std::string TypedName() const;

private:
    void NameChanged();
    QLineEdit* FName;
    QPushButton* FOk;
};

class TfrmSelectScheduleFile : public QDialog {
public:
    explicit TfrmSelectScheduleFile(QWidget* Parent = nullptr);

    QListWidget* lstScheduleFile() const { return FList; }
    QPushButton* btnAdd() const { return FAdd; }
    QPushButton* btnDel() const { return FDel; }
    QPushButton* btnOk() const { return FOk; }
    QAction* actDelScheduleFile() const { return FDelAction; }
    const std::vector<TScheduleEntry>& Entries() const { return FEntries; }

    // The name typed into the add dialog (by default the dialog itself); none on Cancel.
    std::function<std::optional<std::string>()> AskName;

    void Add();
    void Delete();
    void accept() override;

private:
    void Fill();
    void Select(int Index);
    void UpdateActions();
    // Makes File the current schedule file and reloads the program's schedule from it.
    void SetCurrent(const std::string& File);

    std::vector<TScheduleEntry> FEntries;
    QListWidget* FList;
    QPushButton* FAdd;
    QPushButton* FDel;
    QPushButton* FOk;
    QPushButton* FCancel;
    QAction* FDelAction;
};

// The file name the current schedule is kept under when no schedule file exists yet.
extern const char* const DefaultScheduleFileName;

} // namespace pemtrix
