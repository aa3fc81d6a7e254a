// The open dialog re-laid out by its host form: the form is the dialog's background, and each of
// the dialog's controls (location, list, name, type, buttons, read-only check, tool bar) takes
// the rectangle of a place holder drawn on the form, or is hidden with it.
#pragma once
#include "platform/controls/Controls.h"
#include "platform/streaming/Persistent.h"

#include <QDialog>
#include <QPointer>

#include <array>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QToolBar;

namespace pemtrix {

class TCustomOpenDialog;

// Slots 2 to 12 and 14 carry place holders; 0, 1 and 13 have no property.
enum TPlaceHolderSlot {
    phLabelLocation = 2,
    phLabelName = 3,
    phLabelKind = 4,
    phButtonOK = 5,
    phButtonCancel = 6,
    phButtonHelp = 7,
    phComboLocation = 8,
    phComboKind = 9,
    phEditName = 10,
    phCheckReadOnly = 11,
    phListFile = 12,
    phToolBar = 14
};

class TPlaceHolders : public TPersistent {
    PEMTRIX_CLASS(TPlaceHolders, TPersistent)
public:
    explicit TPlaceHolders(TCustomOpenDialog* owner = nullptr) : FOwner(owner) {}
    TControl* Slot(int i) const { return i >= 0 && i < 15 ? FSlots[size_t(i)] : nullptr; }
    // Takes a free notification on the control for the owning dialog.
    void SetSlot(int i, TControl* c);
    // Clears every slot that refers to the control.
    void Forget(TComponent* c);
    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPlaceHolders>& p);
    TCustomOpenDialog* FOwner;
    std::array<TControl*, 15> FSlots{};
};

// The dialog itself, made for one run; its controls are reached by slot.
class TOpenDialogWindow : public QDialog {
public:
    explicit TOpenDialogWindow(TCustomOpenDialog* owner, QWidget* parent);
    QWidget* Control(int slot) const;
    QString Folder() const;
    void SetFolder(const QString& folder);
    QString SelectedName() const;
    // OK: a typed folder is entered, otherwise the file is offered to OnFileOK.
    void Accept();

    QLabel *LabelLocation, *LabelName, *LabelKind;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonHelp;
    QComboBox *ComboLocation, *ComboKind;
    QLineEdit* EditName;
    QCheckBox* CheckReadOnly;
    QListView* ListFile;
    QToolBar* ToolBar;
    QFileSystemModel* Model;

private:
    void FillLocations();
    void ApplyFilter();
    TCustomOpenDialog* FOwner;
    QString FFolder;
};

using TFileOKEvent = std::function<void(TObject* Sender, bool& Accept)>;

class TCustomOpenDialog : public TComponent {
    PEMTRIX_CLASS(TCustomOpenDialog, TComponent)
public:
    explicit TCustomOpenDialog(TComponent* AOwner = nullptr);
    ~TCustomOpenDialog() override;
    TPlaceHolders* PlaceHolders() const { return const_cast<TPlaceHolders*>(&FPlaceHolders); }
    void SetPlaceHolders(TPlaceHolders* v) { FPlaceHolders.Assign(v); }
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& v) { FFileName = v; }
    const std::string& InitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& v) { FInitialDir = v; }
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& v) { FTitle = v; }
    // "説明|*.ext;*.ext2|..." pairs.
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& v) { FFilter = v; }
    bool ReadOnlyChecked() const { return FReadOnly; }

    // Runs the dialog modally; true when a file was chosen. A dialog already running answers false.
    bool Execute();
    bool Running() const { return FWindow != nullptr; }
    TOpenDialogWindow* Window() const { return FWindow; }
    // The place holders hidden for the run.
    const std::vector<QPointer<TControl>>& HiddenPlaceHolders() const { return FHidden; }

    TNotifyEvent OnInitDone, OnFolderChange, OnSelChange, OnTypeChange;
    TFileOKEvent OnFileOK;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TOpenDialogWindow;
    static void DeclareProperties(TPropertyBuilder<TCustomOpenDialog>& p);
    void Relayout(TOpenDialogWindow* w);
    TPlaceHolders FPlaceHolders;
    std::string FFileName, FInitialDir, FTitle, FFilter;
    bool FReadOnly = false;
    TOpenDialogWindow* FWindow = nullptr;
    std::vector<QPointer<TControl>> FHidden;
};

// The folder chooser: a host form with the place holders of a folder dialog (no name and type
// fields). Execute answers the chosen folder, or empty when cancelled.
class TfrmSelectDir : public TForm {
    PEMTRIX_CLASS(TfrmSelectDir, TForm)
public:
    explicit TfrmSelectDir(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    TCustomOpenDialog* CustomOpenDialog1() const { return FDialog; }
    TControl* Holder(int slot) const;
    std::string Execute(const std::string& initialFolder);

private:
    TCustomOpenDialog* FDialog;
};

} // namespace pemtrix
