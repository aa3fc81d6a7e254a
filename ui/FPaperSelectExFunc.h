// The maintenance commands of the paper library, shown by the paper selection dialog in the
// advanced paper mode: the update stamp, merging a system paper file, making every paper a system
// paper, the group, maker and purpose lists, the paper order, clearing and assigning purposes, and
// writing the group list to a text file; with the small editors they open. Every command works on
// the library in memory; the reset action refills the selection dialog afterwards.
#pragma once
#include "platform/base/DateUtils.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pemtrix {

class TExSpinEdit;
class TPapersV2;
class TPurposeList;

// A memo with OK and Cancel: the group and maker editors and the paper order.
class TfrmStringsEditor : public QDialog {
public:
    TfrmStringsEditor(QWidget* Parent, const std::string& Caption, const std::string& Label);
    void SetLines(const std::vector<std::string>& Lines);
    // The memo's lines (a final line break adds no empty line).
    std::vector<std::string> GetLines() const;
    QPlainTextEdit* Memo() const { return FMemo; }
    QPushButton* Button(const char* Name) const;

private:
    QPlainTextEdit* FMemo;
};

// The library's update stamp: a pattern number and the time of the last update.
class TfrmPaperUpdateInfo : public QDialog {
public:
    TfrmPaperUpdateInfo(QWidget* Parent, int PPRNo, TDateTime LastUpdate);
    int PPRNo() const;
    TDateTime LastUpdate() const { return FLastUpdate; }
    QLineEdit* NumberField() const { return FNumber; }
    QLineEdit* TimeField() const { return FTime; }
    QPushButton* Button(const char* Name) const;
    // The date-and-time text as DateTimeToStr writes it ("yyyy/m/d", optionally "h:n" or "h:n:s");
    // false for anything else or an impossible date or time.
    static bool ParseDateTime(const std::string& Text, TDateTime& Value);
    void accept() override;

private:
    QLineEdit *FNumber, *FTime;
    TDateTime FLastUpdate = 0;
};

// The used purpose IDs that the library's purpose list lacks.
class TfrmCheckPurpose : public QDialog {
public:
    TfrmCheckPurpose(QWidget* Parent, TPapersV2* Library);
    // Lists "paper:[ID]" for every face whose stored purpose the list lacks (case ignored).
    void Check();
    QPlainTextEdit* Memo() const { return FMemo; }
    QPushButton* Button(const char* Name) const;

private:
    TPapersV2* FLibrary;
    QPlainTextEdit* FMemo;
    QProgressBar* FProgress;
};

// A copy of the library's purpose list: IDs, display names, the shapes each allows and the order.
class TfrmEditPurpose : public QDialog {
public:
    TfrmEditPurpose(QWidget* Parent, TPapersV2* Library);
    ~TfrmEditPurpose() override;
    TPurposeList* List() const { return FList.get(); }
    QListWidget* Items() const { return FItems; }
    QListWidget* Shapes() const { return FShapes; }
    QLineEdit* IDField() const { return FID; }
    QLineEdit* NameField() const { return FName; }
    QPushButton* Button(const char* Name) const;
    void Select(int Index);
    void AddItem();
    void DeleteItem();
    void MoveItem(int Delta);

private:
    void ShowItem();
    void FillItems();
    void ShapesChanged();
    TPapersV2* FLibrary;
    std::unique_ptr<TPurposeList> FList;
    QListWidget *FItems, *FShapes;
    QLineEdit *FID, *FName;
    bool FUpdating = false;
};

class TframePaperSelectExFunc : public QWidget {
public:
    explicit TframePaperSelectExFunc(QWidget* Parent);
    void SetLibrary(TPapersV2* Library) { FLibrary = Library; }
    std::function<void()> OnReset;
    QMenu* Menu() const { return FMenu; }
    QPushButton* MenuButton() const { return FButton; }

    void UpdateInfo();
    void MergePapers();
    void SetAllSystemPaper();
    void EditGroup();
    void EditMaker();
    void EditPurpose();
    void ChangeOrder();
    void DelAllPurpose();
    void OptimumPurpose();
    void SaveGroupList();
    // The stored group list, then the groups of papers that it lacks.
    std::vector<std::string> GroupList() const;

private:
    void Reset();
    TPapersV2* FLibrary = nullptr;
    QPushButton* FButton;
    QMenu* FMenu;
};

} // namespace pemtrix
