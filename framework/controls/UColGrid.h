// The colour palette: equal cells for the colours of a list, optionally a cell that opens the
// colour dialog and a cell for no colour; the popup form that holds the shared palette.
#pragma once
#include "platform/controls/StdCtrls.h"

#include <array>
#include <optional>

namespace pemtrix {

// The cells of a grid, without a widget.
struct TColGridLayout {
    std::vector<TRect> Cells;
    int OtherIndex = -1;       // the "その他の色" cell, -1 without one
    int TransparentIndex = -1; // the "透過" cell, -1 without one
    int ColorCells = 0;        // colour cells come first
    // Rows of colour cells (the last rows and columns take the remainder pixels, one each), then
    // the special row with the rest of the height (7/10 of the width for the other-colour cell
    // when both special cells are there).
    static TColGridLayout Make(int clientW, int clientH, int colCount, int rowCount, bool useOther,
                               bool useTransparent);
    int CellAt(int x, int y) const;
};

// The colour of a list entry ("clRed", "$00BBGGRR", a number); none when it does not read.
std::optional<TColor> ColorOfEntry(const std::string& entry);

// The custom colours of the colour dialog as the "CustomColors" setting keeps them: lines
// "ColorA=BBGGRR" .. "ColorP=BBGGRR" in hexadecimal; unreadable lines and entries are white.
std::array<TColor, 16> ParseCustomColors(const std::string& text);
std::string FormatCustomColors(const std::array<TColor, 16>& colors);

using TOnChangeEvent = std::function<void(TObject* Sender, TColor color, bool trans)>;

class TColGrid : public TCustomPanel {
    PEMTRIX_CLASS(TColGrid, TCustomPanel)
public:
    explicit TColGrid(TComponent* AOwner = nullptr);
    int ColCount() const { return FColCount; }
    void SetColCount(int v);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int v);
    TStringList* ColorList() const { return const_cast<TStringList*>(&FColorList); }
    void SetColorList(TStrings* v) { FColorList.Assign(v); }
    TStringList* HintList() const { return const_cast<TStringList*>(&FHintList); }
    void SetHintList(TStrings* v) { FHintList.Assign(v); }
    bool UseOtherColor() const { return FUseOther; }
    void SetUseOtherColor(bool v);
    bool UseTransparent() const { return FUseTransparent; }
    void SetUseTransparent(bool v);
    bool Transparent() const { return FDefaultColor == clNone; }
    void SetTransparent(bool v);
    TColor DefaultColor() const { return FDefaultColor; }
    void SetDefaultColor(TColor v);

    void UpdateLayout();
    const TColGridLayout& Layout() const { return FLayout; }
    bool IsCellSelected(int Index) const;
    int CellAt(int X, int Y) const { return FLayout.CellAt(X, Y); }
    int PressedCell() const { return FPressed; }
    int HotCell() const { return FHot; }
    void SetHotCell(int Pressed, int Hot);
    // The colour dialog: answers true when the user accepted a colour; the custom colours are
    // read and given back. Replaceable for tests.
    static std::function<bool(QWidget* parent, TColor& color, std::array<TColor, 16>& custom)>&
    ColorDialogHook();

    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseLeave() override;
    void Click() override;
    void Resize() override;
    void Loaded() override;
    TOnChangeEvent OnChangeColor;

protected:
    bool event(QEvent* e) override;

private:
    static void DeclareProperties(TPropertyBuilder<TColGrid>& p);
    void DrawCell(TCanvas& c, int index, bool selected, bool hot);
    void RedrawCell(int index);
    TColor CellColor(int index) const;
    int FColCount = 8, FRowCount = 2, FPressed = -1, FHot = -1;
    TStringList FColorList, FHintList;
    bool FUseOther = false, FUseTransparent = false;
    TColor FDefaultColor = 0;
    TColGridLayout FLayout;
};

// The borderless popup with the shared palette (8 x 5 colours and the other-colour cell).
class TfrmColorGrid : public TForm {
    PEMTRIX_CLASS(TfrmColorGrid, TForm)
public:
    explicit TfrmColorGrid(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    TColGrid* ColGrid() const { return FGrid; }
    TCustomPanel* pnlBase() const { return FBase; }
    TColor SelectedColor() const { return FGrid->DefaultColor(); }
    void SetSelectedColor(TColor c) { FGrid->SetDefaultColor(c); }
    bool Transparent() const { return FGrid->Transparent(); }
    void SetTransparent(bool v) { FGrid->SetTransparent(v); }
    int Mode() const { return FMode; }
    void SetMode(int m);
    void SetColorOrTransparent(TColor c, bool transparent);
    // The 40 colours of the popup and of the fill dialogs, row by row.
    static const std::vector<std::string>& StandardColors();
    TNotifyEvent OnColorChosen, OnCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;

private:
    void Cancel();
    TCustomPanel* FBase;
    TColGrid* FGrid;
    int FMode = 0;
};

} // namespace pemtrix
