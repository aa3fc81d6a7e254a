// The small dialogs of the layout editor and the sheet commands: where a page goes, a page's name
// and calendar date, an object's position and size, the grid, lining up and locating objects;
// each is made for one use and run modally.
#pragma once
#include "platform/base/Types.h"
#include "ui/ULayoutDialogRules.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace pemtrix {

class TComponent;
class TExSpinEdit;
class TGrid;
class TLabelData;

class TfrmSheetPos : public QDialog {
public:
    explicit TfrmSheetPos(QWidget* Parent = nullptr);
    void SetDocument(TLabelData* Document, bool Adding);
    int GetPosition() const { return FRules.Selected(); }
    const TSheetPosRules& Rules() const { return FRules; }
    QPushButton* UpButton() const { return FUp; }
    QPushButton* DownButton() const { return FDown; }

private:
    void Refresh();
    TSheetPosRules FRules;
    QListWidget* FList;
    QLabel* FGuide;
    QPushButton *FUp, *FDown;
};

class TfrmSheetName : public QDialog {
public:
    explicit TfrmSheetName(QWidget* Parent = nullptr);
    void SetDocument(TLabelData* Document);
    QLineEdit* Edit() const { return FEdit; }
    QPushButton* OkButton() const { return FOk; }
    void OkClick();

private:
    TLabelData* FDocument = nullptr;
    QLineEdit* FEdit;
    QPushButton* FOk;
};

class TfrmSheetDate : public QDialog {
public:
    explicit TfrmSheetDate(QWidget* Parent = nullptr);
    int Year() const;
    void SetYear(int Value);
    int Month() const;
    void SetMonth(int Value);
    QSpinBox* YearEdit() const { return FYear; }
    QSpinBox* MonthEdit() const { return FMonth; }
    void OkClick();

private:
    QSpinBox* FYear;
    QSpinBox* FMonth;
};

class TfrmPositionProperty : public QDialog {
public:
    explicit TfrmPositionProperty(QWidget* Parent = nullptr);
    ~TfrmPositionProperty() override;
    void SetPage(int Page);
    void LoadRect(int Left, int Top, int Width, int Height);
    void LoadLine(int StartX, int StartY, int EndX, int EndY);
    // The fields' values; a field that does not hold a valid value gives what was loaded.
    void GetRect(int& Left, int& Top, int& Width, int& Height) const;
    void GetLine(int& StartX, int& StartY, int& EndX, int& EndY) const;
    TExSpinEdit* Field(const std::string& Name) const;

private:
    int Value(const char* Name, int Old) const;
    std::unique_ptr<TComponent> FOwner;
    QStackedWidget* FPages;
    int FOld[8] = {};
};

class TfrmGrid : public QDialog {
public:
    explicit TfrmGrid(QWidget* Parent = nullptr);
    ~TfrmGrid() override;
    void LoadFromGrid(const TGrid* Grid);
    void StoreToGrid(TGrid* Grid) const;
    QCheckBox* chkVisible() const { return FVisible; }
    QCheckBox* chkEnabled() const { return FEnabled; }
    TExSpinEdit* esSize() const { return FSize; }
    QRadioButton* Shape(int Index) const { return Index == 0 ? FDot : FLine; }

private:
    std::unique_ptr<TComponent> FOwner;
    QCheckBox *FVisible, *FEnabled;
    TExSpinEdit* FSize;
    QWidget* FShapeBox;
    QRadioButton *FDot, *FLine;
    int FOldSize = 0;
};

// The mode dialogs: a radio group whose buttons carry their mode, and a sample per mode.
class TfrmModeChoice : public QDialog {
public:
    TfrmModeChoice(QWidget* Parent, const char* Name, const char* Caption, const char* Group,
                   const std::vector<std::string>& Buttons, int& Remembered, int Shown);
    int Result() const { return FResult; }
    QRadioButton* ModeButton(int Mode) const;
    int ShownPage() const;

private:
    int& FRemembered;
    int FResult = 0;
    QButtonGroup* FGroup;
    QStackedWidget* FSamples;
};

class TfrmAlign : public TfrmModeChoice {
public:
    explicit TfrmAlign(QWidget* Parent = nullptr);
};

class TfrmLocation : public TfrmModeChoice {
public:
    explicit TfrmLocation(QWidget* Parent = nullptr);
};

} // namespace pemtrix
