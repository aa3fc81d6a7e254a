/*
 * Chooses, adds and deletes schedule files, and asks for the name of a new one. The setting
 * "ScheduleFileName" decides which file the save and load calls work on, so it is written first
 * and the program's schedule saved or reloaded after it. FEntries and the rows of FList run
 * parallel, and a row number indexes both. A selected row becomes current only in accept, whereas
 * Add and Delete can change the current file at once, even if the dialog is cancelled later.
 */
#include "ui/calendar/FSelectScheduleFile.h"

#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "framework/UAppFrame.h"
#include "framework/UDataLocator.h"
#include "framework/UMiscUtils.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pemtrix {

const char* const DefaultScheduleFileName = "マイスケジュール.sch";

namespace {

// A message with its one "%s" filled by our code (the name may hold a "%" of its own).
std::string WithName(const char* Message, const std::string& Name) {
    std::string text = Message;
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, Name);
    return text;
}

// The folder as a native path: the program's folder macros are written with backslashes.
std::string ScheduleFolder() {
    return DataPathToNative(ExpandMacros("$(ScheduleFilePath)"));
}

// Null without a provider or when the provider gives none; the callers here handle both.
TCalSchedule* SharedSchedule() {
    return CalendarHooks().ScheduleProvider ? CalendarHooks().ScheduleProvider() : nullptr;
}

// The program's schedule read again from the current file; a file that cannot be read leaves it
// empty with the loader's message.
void ReloadSharedSchedule() {
    TCalSchedule* shared = SharedSchedule();
    if (!shared) return;
    ClearSchedule(shared);
    try {
        LoadCurrentSchedule(shared);
    } catch (const EScheduleFileError& e) {
        AppInform(e.what());
    }
}

} // namespace

TfrmAddScheduleFile::TfrmAddScheduleFile(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmAddScheduleFile");
    setWindowTitle(QStringLiteral("スケジュールファイルの作成"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("スケジュール名："), this));
    FName = new QLineEdit(this);
    FName->setObjectName("edtFileName");
    row->addWidget(FName);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName("btnOk");
    FOk->setDefault(true);
    // Disabled from the start, as textChanged does not fire for the empty text the box begins
    // with.
    FOk->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(FOk);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    SetupStandardForm(this);
    connect(FName, &QLineEdit::textChanged, this, [this] { NameChanged(); });
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::string TfrmAddScheduleFile::TypedName() const {
    return FName->text().toStdString();
}

// One forbidden character drops the whole name. The clear() fires textChanged and so enters this
// method again with an empty name before the outer call goes on; the last line reads the text
// anew, so both calls leave OK disabled.
void TfrmAddScheduleFile::NameChanged() {
    if (HasForbiddenScheduleNameChar(TypedName())) {
        AppInform(ScheduleNameCharsMessage);
        FName->clear();
    }
    FOk->setEnabled(!FName->text().isEmpty());
}

TfrmSelectScheduleFile::TfrmSelectScheduleFile(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmSelectScheduleFile");
    setWindowTitle(QStringLiteral("スケジュールファイルの選択"));
    auto* layout = new QHBoxLayout(this);
    FList = new QListWidget(this);
    FList->setObjectName("lstScheduleFile");
    FList->setToolTip(QStringLiteral("使用したいスケジュールファイルを選択して下さい"));
    layout->addWidget(FList);
    auto* buttons = new QVBoxLayout;
    FOk = new QPushButton(QStringLiteral("OK"), this);
    FOk->setObjectName("btnOk");
    FOk->setDefault(true);
    FCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    FCancel->setObjectName("btnCancel");
    FAdd = new QPushButton(QStringLiteral("追加(&A)..."), this);
    FAdd->setObjectName("btnAdd");
    FAdd->setToolTip(QStringLiteral("スケジュールファイルを追加します"));
    FDelAction = new QAction(QStringLiteral("削除(&D)"), this);
    FDelAction->setObjectName("actDelScheduleFile");
    FDelAction->setToolTip(QStringLiteral("選択したスケジュールファイルを削除します"));
    FDel = new QPushButton(FDelAction->text(), this);
    FDel->setObjectName("btnDel");
    FDel->setToolTip(FDelAction->toolTip());
    for (QPushButton* b : {FOk, FCancel, FAdd, FDel}) buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    SetupStandardForm(this);
    AskName = [this]() -> std::optional<std::string> {
        TfrmAddScheduleFile dlg(this);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.TypedName();
    };
    connect(FOk, &QPushButton::clicked, this, [this] { accept(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FAdd, &QPushButton::clicked, this, [this] { Add(); });
    connect(FDel, &QPushButton::clicked, FDelAction, &QAction::trigger);
    connect(FDelAction, &QAction::triggered, this, [this] { Delete(); });
    connect(FDelAction, &QAction::changed, this, [this] { FDel->setEnabled(FDelAction->isEnabled()); });
    Fill();
}

// Leaves at least one row. An empty folder first gets the default file; if that cannot be saved,
// an entry for it is listed all the same, and as the single row it cannot be deleted.
void TfrmSelectScheduleFile::Fill() {
    FEntries = ListScheduleEntries(ScheduleFolder());
    if (FEntries.empty()) {
        // The first schedule file holds the schedule the program has now.
        WriteSettingString("ScheduleFileName", DefaultScheduleFileName);
        TCalSchedule empty(nullptr);
        TCalSchedule* shared = SharedSchedule();
        try {
            SaveCurrentSchedule(shared ? shared : &empty);
        } catch (const std::exception& e) {
            AppInform(e.what());
        }
        FEntries = ListScheduleEntries(ScheduleFolder());
        if (FEntries.empty())
            FEntries.push_back({ScheduleEntryOf(DefaultScheduleFileName), DefaultScheduleFileName});
    }
    FList->clear();
    for (const TScheduleEntry& e : FEntries) FList->addItem(QString::fromStdString(e.Name));
    const std::string current = ReadSettingString("ScheduleFileName", "");
    // Row 0 stands in when the setting names none of the listed files; selecting it here does not
    // change the setting.
    int selected = 0;
    for (size_t i = 0; i < FEntries.size(); ++i)
        if (FEntries[i].FileName == current) selected = int(i);
    Select(selected);
}

void TfrmSelectScheduleFile::Select(int Index) {
    if (Index >= 0 && Index < FList->count()) FList->setCurrentRow(Index);
    UpdateActions();
}

void TfrmSelectScheduleFile::UpdateActions() {
    // One file must remain, so a single row cannot be deleted; Delete makes the same test.
    FDelAction->setEnabled(FList->count() > 1);
    // QAction emits changed only when its state really changes, so the button is also set
    // directly.
    FDel->setEnabled(FDelAction->isEnabled());
}

// Naming the current file again skips the reload. Otherwise the setting is written first, because
// the reload reads the file it names.
void TfrmSelectScheduleFile::SetCurrent(const std::string& File) {
    if (ReadSettingString("ScheduleFileName", "") == File) return;
    WriteSettingString("ScheduleFileName", File);
    ReloadSharedSchedule();
}

void TfrmSelectScheduleFile::Add() {
    const std::optional<std::string> typed = AskName ? AskName() : std::nullopt;
    if (!typed || typed->empty()) return;
    if (ScheduleNameTaken(FEntries, *typed)) {
        AppInform(WithName("スケジュールファイル「%s」はすでにあります。別の名前を付けてください", *typed));
        return;
    }
    const std::string file = ScheduleFileNameOf(*typed);
    const std::string previous = ReadSettingString("ScheduleFileName", "");
    // Switched before the save, because SaveCurrentSchedule writes the file named by the setting;
    // the former value is kept so that a failed save can put it back.
    WriteSettingString("ScheduleFileName", file);
    TCalSchedule empty(nullptr);
    try {
        SaveCurrentSchedule(&empty);
    } catch (const std::exception&) {
        // A name the file system refuses (too long, no permission): nothing is created.
        WriteSettingString("ScheduleFileName", previous);
        AppInform(WithName("スケジュールファイル「%s」を作成できませんでした。", *typed));
        return;
    }
    ReloadSharedSchedule();
    // Listed afresh, since the new file's place in the order is not known here; its row is found
    // by file name.
    FEntries = ListScheduleEntries(ScheduleFolder());
    FList->clear();
    int selected = 0;
    for (size_t i = 0; i < FEntries.size(); ++i) {
        FList->addItem(QString::fromStdString(FEntries[i].Name));
        if (FEntries[i].FileName == file) selected = int(i);
    }
    Select(selected);
}

void TfrmSelectScheduleFile::Delete() {
    const int row = FList->currentRow();
    if (FList->count() <= 1 || row < 0 || row >= int(FEntries.size())) return;
    // A copy and not a reference: the erase below removes the element, and its file name is still
    // compared with the setting afterwards.
    const TScheduleEntry entry = FEntries[size_t(row)];
    if (!AppConfirm(WithName("スケジュールファイル「%s」を削除してもよろしですか？", entry.Name))) return;
    const QString path =
        QDir(QString::fromStdString(ScheduleFolder())).filePath(QString::fromStdString(entry.FileName));
    if (!QFile::remove(path)) {
        AppInform(WithName("スケジュールファイル「%s」は削除できませんでした。", entry.Name));
    } else {
        // Both lists lose the same row and stay parallel: from A, B, C with row 1 deleted, each
        // keeps A, C. takeItem hands the item to the caller, who must delete it.
        FEntries.erase(FEntries.begin() + row);
        delete FList->takeItem(row);
    }
    // Runs after a refused removal too, and works out again whether another file may be deleted.
    Select(0);
    // The setting must not go on naming a file that is gone.
    if (ReadSettingString("ScheduleFileName", "") == entry.FileName && !FEntries.empty() &&
        !QFile::exists(path))
        SetCurrent(FEntries.front().FileName);
}

// With no row selected (-1) the setting stays as it is. The chosen file is made current before the
// dialog closes, so the caller finds the new setting when exec returns.
void TfrmSelectScheduleFile::accept() {
    const int row = FList->currentRow();
    if (row >= 0 && row < int(FEntries.size())) SetCurrent(FEntries[size_t(row)].FileName);
    QDialog::accept();
}

} // namespace pemtrix
