/*
 * Shows a palette of colour cells and reports the one the user clicks, also as a popup form that
 * closes after a choice. TColGridLayout turns size and counts into rectangles, and painting, hit
 * testing and hints use those same rectangles by index. The chosen colour is held in one field,
 * where clNone stands for transparent. Mouse handlers keep a pressed and a hot cell, and a click
 * counts when the cursor is still on the pressed cell. The popup listens to the grid's change
 * event, passes the choice on and hides itself.
 */
#include "framework/controls/UColGrid.h"

#include "framework/UAppFrame.h"

#include <QColorDialog>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>

#include <algorithm>

namespace pemtrix {

namespace {
const char* const kOtherCaption = "その他の色";
const char* const kTransparentCaption = "透過";
const char* const kCustomColorsSetting = "CustomColors";
} // namespace

// ---- layout ------------------------------------------------------------------------------------

TColGridLayout TColGridLayout::Make(int CW, int CH, int colCount, int rowCount, bool useOther,
                                    bool useTrans) {
    TColGridLayout L;
    // With no columns or no rows the layout stays empty and both special indexes stay -1, so
    // callers have to check an index against Cells.
    if (colCount <= 0 || rowCount < 0) return L;
    const bool special = (useOther || useTrans) && rowCount > 0;
    const int rows = rowCount + (special ? 1 : 0);
    if (rows <= 0) return L;
    int h = CH / rows, top = 0;
    for (int r = 0; r < rowCount; ++r) {
        // From this row on, each row is one pixel higher, which uses up the remainder. With a
        // height of 105 and 6 rows, h is 17 and the remainder 3: rows 0 to 2 get 17, rows 3 and 4
        // get 18, and the special row takes the last 18.
        if (CH % rows == rows - r) ++h;
        int w = CW / colCount, left = 0;
        for (int c = 0; c < colCount; ++c) {
            // The same for columns: a width of 157 in 8 columns gives 19 for columns 0 to 2 and 20
            // for columns 3 to 7.
            if (CW % colCount == colCount - c) ++w;
            L.Cells.push_back(Rect(left, top, left + w, top + h));
            left += w;
        }
        top += h;
    }
    L.ColorCells = int(L.Cells.size());
    if (special) {
        // The special row takes the rest of the height, so that no pixel row stays uncovered.
        const int bottom = std::max(CH, top);
        if (useOther && useTrans) {
            // With a width of 157 the split is at 109, as the integer division drops the rest.
            // Both cells use the same expression, so they meet without a gap.
            L.Cells.push_back(Rect(0, top, CW * 7 / 10, bottom));
            L.Cells.push_back(Rect(CW * 7 / 10, top, CW, bottom));
            L.OtherIndex = L.ColorCells;
            L.TransparentIndex = L.ColorCells + 1;
        } else {
            L.Cells.push_back(Rect(0, top, CW, bottom));
            (useOther ? L.OtherIndex : L.TransparentIndex) = L.ColorCells;
        }
    }
    return L;
}

// The result counts the special cells too, so a caller that wants a colour has to compare it with
// ColorCells or the special indexes.
int TColGridLayout::CellAt(int x, int y) const {
    for (size_t i = 0; i < Cells.size(); ++i)
        if (PtInRect(Cells[i], {x, y})) return int(i);
    return -1;
}

std::optional<TColor> ColorOfEntry(const std::string& entry) {
    // The exception of an unreadable entry ends here, so one bad line in a list can't break off
    // painting or a click.
    try {
        return StringToColor(entry);
    } catch (const Exception&) {
        return std::nullopt;
    }
}

std::array<TColor, 16> ParseCustomColors(const std::string& text) {
    std::array<TColor, 16> out;
    out.fill(clWhite);
    size_t at = 0;
    // The last line may lack a line feed: its end is then the text's size, and at moves past that
    // and ends the loop. Empty text gives one empty line, which is skipped.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end + 1;
        // Eight characters are the seven of "ColorA=" and at least one digit. "ColorC=0000FF" sets
        // entry 2; when a letter comes twice, the later readable line wins.
        if (line.size() < 8 || line.compare(0, 5, "Color") != 0 || line[6] != '=') continue;
        const int index = line[5] - 'A';
        if (index < 0 || index >= 16) continue;
        const std::string hex = line.substr(7);
        // At most six hexadecimal digits reach stoul, so it can neither throw nor give more than
        // 24 bits.
        if (hex.empty() || hex.size() > 6 ||
            hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            continue;
        out[size_t(index)] = TColor(std::stoul(hex, nullptr, 16));
    }
    return out;
}

std::string FormatCustomColors(const std::array<TColor, 16>& colors) {
    std::string out;
    char buf[32];
    for (int i = 0; i < 16; ++i) {
        // The mask drops the high byte, which keeps the number at six digits, the most that
        // ParseCustomColors accepts.
        std::snprintf(buf, sizeof buf, "Color%c=%06X\r\n", 'A' + i, unsigned(colors[size_t(i)]) & 0xFFFFFFu);
        out += buf;
    }
    return out;
}

// ---- TColGrid ----------------------------------------------------------------------------------

std::function<bool(QWidget*, TColor&, std::array<TColor, 16>&)>& TColGrid::ColorDialogHook() {
    // One function shared by all grids. It is returned by reference, so assigning to the result
    // replaces the dialog everywhere.
    static std::function<bool(QWidget*, TColor&, std::array<TColor, 16>&)> hook =
        [](QWidget* parent, TColor& color, std::array<TColor, 16>& custom) {
            // Qt keeps the custom colours for all its dialogs in common, so they are put in before
            // the dialog is built and fetched after it is accepted. On cancel both arguments stay
            // as they were.
            for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ToQColor(custom[size_t(i)]));
            QColorDialog dialog(ToQColor(color), parent);
            dialog.setOption(QColorDialog::DontUseNativeDialog);
            if (dialog.exec() != QDialog::Accepted) return false;
            color = FromQColor(dialog.currentColor());
            for (int i = 0; i < 16; ++i) custom[size_t(i)] = FromQColor(QColorDialog::customColor(i));
            return true;
        };
    return hook;
}

TColGrid::TColGrid(TComponent* AOwner) : TCustomPanel(AOwner) {
    SetCaption("");
    SetBevelOuter(bvNone);
    for (const char* c :
         {"clBlack", "clRed", "clYellow", "clLime", "clAqua", "clBlue", "clFuchsia", "clWhite", "clGray",
          "clMaroon", "clOlive", "clGreen", "clTeal", "clNavy", "clPurple", "clSilver"})
        FColorList.Add(c);
    // Set after the default colours are in, so that filling the list doesn't ask for a repaint
    // sixteen times.
    FColorList.OnChange = [this](TObject*) { Invalidate(); };
    UpdateLayout();
}

void TColGrid::DeclareProperties(TPropertyBuilder<TColGrid>& p) {
    p.Int("ColCount", &TColGrid::ColCount, &TColGrid::SetColCount);
    p.Int("RowCount", &TColGrid::RowCount, &TColGrid::SetRowCount);
    p.Object("ColorList", &TColGrid::ColorList, &TColGrid::SetColorList);
    p.Object("HintList", &TColGrid::HintList, &TColGrid::SetHintList);
    p.Bool("UseOtherColor", &TColGrid::UseOtherColor, &TColGrid::SetUseOtherColor);
    p.Bool("UseTransparent", &TColGrid::UseTransparent, &TColGrid::SetUseTransparent);
    p.Bool("Transparent", &TColGrid::Transparent, &TColGrid::SetTransparent);
    p.Color("DefaultColor", &TColGrid::DefaultColor, &TColGrid::SetDefaultColor);
    p.Event("OnChangeColor", &TColGrid::OnChangeColor, "TOnChangeEvent");
}

void TColGrid::SetColCount(int v) {
    FColCount = v;
    UpdateLayout();
}
void TColGrid::SetRowCount(int v) {
    FRowCount = v;
    UpdateLayout();
}
void TColGrid::SetUseOtherColor(bool v) {
    FUseOther = v;
    UpdateLayout();
}
void TColGrid::SetUseTransparent(bool v) {
    if (v == FUseTransparent) return;
    FUseTransparent = v;
    UpdateLayout();
}
void TColGrid::SetDefaultColor(TColor v) {
    if (v == FDefaultColor) return;
    FDefaultColor = v;
    Invalidate();
}
void TColGrid::SetTransparent(bool v) {
    if (v == Transparent()) return;
    // Transparency has no flag of its own. Switching it off has to put some colour in place of
    // clNone, and that is black, not the colour held before.
    FDefaultColor = v ? clNone : clBlack;
    Invalidate();
}

void TColGrid::UpdateLayout() {
    FLayout = TColGridLayout::Make(Width(), Height(), FColCount, FRowCount, FUseOther, FUseTransparent);
}

void TColGrid::Resize() {
    UpdateLayout();
    TCustomPanel::Resize();
}

void TColGrid::Loaded() {
    TCustomPanel::Loaded();
    UpdateLayout();
}

TColor TColGrid::CellColor(int index) const {
    // clNone stands both for a cell beyond the end of the list and for an entry that can't be
    // read; such cells are drawn empty and can't be chosen.
    if (index < 0 || index >= FColorList.Count()) return clNone;
    return ColorOfEntry(FColorList.Strings(index)).value_or(clNone);
}

bool TColGrid::IsCellSelected(int index) const {
    if (index < 0 || index >= int(FLayout.Cells.size())) return false;
    if (index == FLayout.OtherIndex) {
        if (FDefaultColor == clNone) return false;
        // The other-colour cell is selected when the colour matches no entry. The whole list is
        // searched, including entries that have no cell.
        for (int i = 0; i < FColorList.Count(); ++i)
            if (CellColor(i) == FDefaultColor) return false;
        return true;
    }
    if (index == FLayout.TransparentIndex) return FDefaultColor == clNone;
    // The clNone test keeps empty cells from being marked while transparent is chosen. Colours are
    // compared by value, so two equal entries are both marked.
    return index < FColorList.Count() && CellColor(index) != clNone && CellColor(index) == FDefaultColor;
}

void TColGrid::DrawCell(TCanvas& c, int index, bool selected, bool hot) {
    if (index < 0 || index >= int(FLayout.Cells.size())) return;
    const TRect R = FLayout.Cells[size_t(index)];
    // A selected cell has a lighter ground, which goes back to the button face while the mouse is
    // over it.
    const TColor frame = selected && !hot ? 0xE0E0E0 : FixedColorToRGB(clBtnFace);
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(frame);
    c.FillRect(R);
    TRect e = R;
    if (selected)
        Frame3D(c, e, clBtnShadow, clBtnHighlight, 1);
    else if (hot)
        Frame3D(c, e, clBtnHighlight, clBtnShadow, 1);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetWidth(1);
    c.Pen()->SetColor(0x808080);
    const bool special = index == FLayout.OtherIndex || index == FLayout.TransparentIndex;
    if (!special) {
        const TColor col = CellColor(index);
        // A cell without a colour takes the ground's colour, so only its grey outline shows.
        c.Brush()->SetColor(col == clNone ? frame : col);
        c.Rectangle(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
        return;
    }
    c.Brush()->SetColor(frame);
    c.Rectangle(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
    if (index == FLayout.OtherIndex && IsCellSelected(index)) {
        c.Brush()->SetColor(FixedColorToRGB(FDefaultColor));
        // A square sample of the chosen colour at the left end. In a cell 18 high it runs from 4
        // to 14 in both directions, so it is 10 by 10.
        c.FillRect(Rect(R.Left + 4, R.Top + 4, R.Left + (R.Bottom - R.Top) - 4, R.Bottom - 4));
    }
    TFont f;
    f.SetName("MS UI Gothic");
    f.SetSize(9);
    c.SetFont(f);
    c.Font()->SetColor(clBlack);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    TRect t = R;
    c.DrawText(index == FLayout.OtherIndex ? kOtherCaption : kTransparentCaption, t,
               DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void TColGrid::Paint(TCanvas& c) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(Color()));
    c.FillRect(ClientRect());
    for (int i = 0; i < int(FLayout.Cells.size()); ++i) {
        // A pressed cell is drawn sunken even when it isn't the selected one, and stays so while
        // the mouse is dragged off it with the button down.
        const bool pressed = i == FPressed, hot = i == FHot;
        if (pressed && hot)
            DrawCell(c, i, true, true);
        else if (pressed)
            DrawCell(c, i, true, false);
        else if (hot)
            DrawCell(c, i, IsCellSelected(i), true);
        else
            DrawCell(c, i, IsCellSelected(i), false);
    }
}

void TColGrid::RedrawCell(int index) {
    if (index < 0 || index >= int(FLayout.Cells.size())) return;
    const TRect r = FLayout.Cells[size_t(index)];
    update(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TColGrid::SetHotCell(int pressed, int hot) {
    if (pressed == FPressed && hot == FHot) return;
    // The old cells are marked for redrawing before the fields change and the new ones after, so
    // both the cell left and the cell entered are painted. RedrawCell ignores -1.
    RedrawCell(FPressed);
    RedrawCell(FHot);
    FPressed = pressed;
    FHot = hot;
    RedrawCell(FPressed);
    RedrawCell(FHot);
}

void TColGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        const int cell = CellAt(X, Y);
        SetHotCell(cell, cell);
    }
    TCustomPanel::MouseDown(Button, Shift, X, Y);
}

void TColGrid::MouseMove(TShiftState Shift, int X, int Y) {
    // The pressed cell is kept while the mouse moves, so that Click can tell whether the cursor
    // came back to it.
    SetHotCell(FPressed, CellAt(X, Y));
    TCustomPanel::MouseMove(Shift, X, Y);
}

void TColGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) SetHotCell(-1, CellAt(X, Y));
    TCustomPanel::MouseUp(Button, Shift, X, Y);
}

void TColGrid::MouseLeave() {
    SetHotCell(FPressed, -1);
}

void TColGrid::Click() {
    const TPoint p = CursorPos();
    const int cell = CellAt(p.X, p.Y);
    // Click needs FPressed, so it has to run before MouseUp sets it to -1. Pressing one cell and
    // letting go over another chooses nothing.
    if (cell >= 0 && cell == FPressed) {
        if (cell == FLayout.OtherIndex) {
            std::array<TColor, 16> custom = ParseCustomColors(ReadSettingString(kCustomColorsSetting, ""));
            // The dialog needs a real colour to start from, so transparent opens it on black.
            TColor color = FDefaultColor == clNone ? clBlack : FDefaultColor;
            if (ColorDialogHook() && ColorDialogHook()(this, color, custom)) {
                // The custom colours are saved only when the dialog is accepted; a cancel leaves
                // the setting and the selected colour alone.
                WriteSettingString(kCustomColorsSetting, FormatCustomColors(custom));
                SetDefaultColor(color);
                if (OnChangeColor) OnChangeColor(this, color, false);
            }
        } else if (cell == FLayout.TransparentIndex) {
            SetDefaultColor(clNone);
            if (OnChangeColor) OnChangeColor(this, clNone, true);
        } else if (cell < FColorList.Count() && CellColor(cell) != clNone) {
            // The colour is stored before the event, so a handler that reads DefaultColor gets the
            // new one. The event comes even when the same colour is clicked again.
            SetDefaultColor(CellColor(cell));
            if (OnChangeColor) OnChangeColor(this, FDefaultColor, Transparent());
        }
    }
    TCustomPanel::Click();
}

bool TColGrid::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const int cell = CellAt(he->pos().x(), he->pos().y());
        // The special cells have no hint, and the hint list may be shorter than the colours; both
        // cases go on to the base class.
        if (cell >= 0 && cell < FLayout.ColorCells && cell < FHintList.Count()) {
            const TRect r = FLayout.Cells[size_t(cell)];
            // Given the cell's rectangle, Qt takes the hint away when the mouse leaves that cell.
            QToolTip::showText(he->globalPos(), QString::fromStdString(FHintList.Strings(cell)), this,
                               QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
            return true;
        }
    }
    return TCustomPanel::event(e);
}

// ---- TfrmColorGrid -----------------------------------------------------------------------------

const std::vector<std::string>& TfrmColorGrid::StandardColors() {
    // Forty entries fill the popup's 8 by 5 cells exactly. The position in this list is the
    // position in the grid, so a new order moves the colours on screen.
    static const std::vector<std::string> colors = {
        "clBlack",   "clRed",     "clYellow",  "clLime",    "clAqua",    "clBlue",    "clFuchsia",
        "clWhite",   "clGray",    "clMaroon",  "clOlive",   "clGreen",   "clTeal",    "clNavy",
        "clPurple",  "clSilver",  "$003f3f3f", "$007f7fff", "$007fffff", "$007fff7f", "$00ffff7f",
        "$00ff7f7f", "$00ff7fff", "$00bf3f7f", "$00bf7f3f", "$007f7fbf", "$007fbfbf", "$007fbf7f",
        "$00bfbf7f", "$00bf7f7f", "$00bf7fbf", "$003f7fbf", "$007fbf3f", "$007fbfff", "$007fffbf",
        "$00bfff7f", "$00ffbf7f", "$00ff7fbf", "$00bf7fff", "$007f3fbf"};
    return colors;
}

TfrmColorGrid::TfrmColorGrid(TComponent* AOwner, QWidget* parent) : TForm(AOwner, parent) {
    SetName("frmColorGrid");
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setFixedSize(169, 122);
    FBase = new TCustomPanel();
    FBase->SetName("pnlBase");
    FBase->SetParent(this);
    FBase->SetAlign(alClient);
    FBase->SetBounds(0, 0, 169, 122);
    FGrid = new TColGrid();
    FGrid->SetName("ColGrid");
    FGrid->SetParent(FBase);
    FGrid->SetBounds(6, 8, 157, 105);
    FGrid->ColorList()->Clear();
    for (const std::string& c : StandardColors()) FGrid->ColorList()->Add(c);
    FGrid->SetColCount(8);
    FGrid->SetRowCount(5);
    FGrid->SetUseOtherColor(true);
    FGrid->SetUseTransparent(false);
    FGrid->SetDefaultColor(clBlack);
    FGrid->OnChangeColor = [this](TObject*, TColor color, bool trans) {
        // The grid has stored the colour already, so this setter finds it unchanged and returns.
        // OnColorChosen runs before the popup is hidden.
        SetSelectedColor(trans ? clNone : color);
        if (OnColorChosen) OnColorChosen(this);
        hide();
    };
}

void TfrmColorGrid::SetMode(int m) {
    FMode = m;
    // Modes above 0 add the transparent cell, which then shares the last row with the other-colour
    // cell.
    FGrid->SetUseTransparent(m > 0);
}

void TfrmColorGrid::SetColorOrTransparent(TColor c, bool transparent) {
    if (transparent)
        SetTransparent(true);
    else
        SetSelectedColor(c);
}

void TfrmColorGrid::Cancel() {
    if (OnCancel) OnCancel(this);
    hide();
}

void TfrmColorGrid::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        Cancel();
        return;
    }
    TForm::keyPressEvent(e);
}

bool TfrmColorGrid::event(QEvent* e) {
    // The popup losing activation counts as a cancel. The visibility test keeps a deactivation
    // that arrives after hiding from raising OnCancel again.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) Cancel();
    return TForm::event(e);
}

} // namespace pemtrix
