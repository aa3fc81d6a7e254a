// The class library's standard controls as far as the program's own controls build on them: the
// paint box, the label, the panel, the scroll bar, the scroll box and the spin button. Each paints
// its whole surface itself.
#pragma once
#include "platform/controls/ControlTimer.h"
#include "platform/controls/Controls.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Classes.h"

#include <memory>

namespace pemtrix {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
const TTypeInfo* AlignmentTypeInfo();
enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
const TTypeInfo* BevelCutTypeInfo();
enum TScrollBarKind { sbHorizontal, sbVertical };
const TTypeInfo* ScrollBarKindTypeInfo();

// Draws a 3-D frame of width 1 in the two colours (top-left, bottom-right) and moves r inside it.
void Frame3D(TCanvas& canvas, TRect& r, TColor topLeft, TColor bottomRight, int width);

// A control that paints only what its OnPaint draws: the parent shows through elsewhere.
class TPaintBox : public TControl {
    PEMTRIX_CLASS(TPaintBox, TControl)
public:
    explicit TPaintBox(TComponent* AOwner = nullptr);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    void Paint(TCanvas& Canvas) override;
    std::function<void(TObject* Sender, TCanvas& Canvas)> OnPaint;

private:
    static void DeclareProperties(TPropertyBuilder<TPaintBox>& p);
    TFont FFont;
    TColor FColor = clBtnFace;
};

// A label: its caption in its font, aligned, optionally wrapped, on its colour unless transparent.
class TCustomLabel : public TControl {
    PEMTRIX_CLASS(TCustomLabel, TControl)
public:
    explicit TCustomLabel(TComponent* AOwner = nullptr);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout v);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool v);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    // The DrawText flags of the label's look.
    uint32_t TextFlags() const;
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCustomLabel>& p);
    void AdjustSize();
    TFont FFont;
    TColor FColor = clBtnFace;
    TAlignment FAlignment = taLeftJustify;
    TTextLayout FLayout = tlTop;
    bool FWordWrap = false, FTransparent = false, FShowAccelChar = true, FAutoSize = true;
};

class TLabel : public TCustomLabel {
    PEMTRIX_CLASS(TLabel, TCustomLabel)
public:
    explicit TLabel(TComponent* AOwner = nullptr) : TCustomLabel(AOwner) {}
};

// The bevelled panel with a centred caption.
class TCustomPanel : public TControl {
    PEMTRIX_CLASS(TCustomPanel, TControl)
public:
    explicit TCustomPanel(TComponent* AOwner = nullptr);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool v) { FFullRepaint = v; }
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCustomPanel>& p);
    TFont FFont;
    TColor FColor = clBtnFace;
    TBevelCut FBevelInner = bvNone, FBevelOuter = bvRaised;
    int FBevelWidth = 1, FBorderWidth = 0;
    TAlignment FAlignment = taCenter;
    bool FFullRepaint = true;
};

class TPanel : public TCustomPanel {
    PEMTRIX_CLASS(TPanel, TCustomPanel)
public:
    explicit TPanel(TComponent* AOwner = nullptr) : TCustomPanel(AOwner) {}
};

// The standard scroll bar: arrows that step by SmallChange, a track that pages by LargeChange,
// both repeating while held (400 ms, then every 100 ms), and a thumb that drags.
class TScrollBar : public TControl {
    PEMTRIX_CLASS(TScrollBar, TControl)
public:
    explicit TScrollBar(TComponent* AOwner = nullptr);
    ~TScrollBar() override;
    TScrollBarKind Kind() const { return FKind; }
    void SetKind(TScrollBarKind v);
    int Min() const { return FMin; }
    void SetMin(int v);
    int Max() const { return FMax; }
    void SetMax(int v);
    int Position() const { return FPosition; }
    void SetPosition(int v);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int v) { FSmallChange = v; }
    int LargeChange() const { return FLargeChange; }
    void SetLargeChange(int v) { FLargeChange = v; }
    // Thumb rectangle and the arrow size (client coordinates).
    TRect ThumbRect() const;
    int ArrowSize() const;
    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    TNotifyEvent OnChange;

private:
    static void DeclareProperties(TPropertyBuilder<TScrollBar>& p);
    void Tick();
    TScrollBarKind FKind = sbHorizontal;
    int FMin = 0, FMax = 100, FPosition = 0, FSmallChange = 1, FLargeChange = 1;
    int FStep = 0, FDragFrom = -1, FDragPos = 0;
    std::unique_ptr<TControlTimer> FTimer;
};

// A scrolling container: its children lie on a surface that the two bars move; the range reaches
// the right and bottom edges of the farthest child.
class TScrollBox : public TControl {
    PEMTRIX_CLASS(TScrollBox, TControl)
public:
    explicit TScrollBox(TComponent* AOwner = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor v);
    int HorzPosition() const { return FHorz; }
    int VertPosition() const { return FVert; }
    void SetHorzPosition(int v);
    void SetVertPosition(int v);
    int HorzRange() const { return FHorzRange; }
    int VertRange() const { return FVertRange; }
    // The client area without the bars that are shown.
    int ClientWidthEx() const;
    int ClientHeightEx() const;
    // Scales the children's bounds by M / D.
    void ScaleBy(int M, int D);
    // Recomputes the ranges and shows or hides the bars.
    void UpdateScrollBars();
    TScrollBar* HorzScrollBar() const { return FHBar; }
    TScrollBar* VertScrollBar() const { return FVBar; }
    void Paint(TCanvas& Canvas) override;
    void Resize() override;

protected:
    bool IsBar(const QObject* o) const { return o == FHBar || o == FVBar; }
    void ScrollChildren(int dx, int dy);

private:
    static void DeclareProperties(TPropertyBuilder<TScrollBox>& p);
    TColor FColor = clBtnFace;
    int FHorz = 0, FVert = 0, FHorzRange = 0, FVertRange = 0;
    bool FUpdating = false;
    TScrollBar* FHBar;
    TScrollBar* FVBar;
};

// Two arrow halves one above the other; a held half repeats its click (400 ms, then every 100 ms).
class TSpinButton : public TControl {
    PEMTRIX_CLASS(TSpinButton, TControl)
public:
    explicit TSpinButton(TComponent* AOwner = nullptr);
    ~TSpinButton() override;
    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* v) { FFocusControl = v; }
    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // 1 while the upper half is held, -1 the lower, 0 otherwise.
    int PressedHalf() const { return FPressed; }
    TNotifyEvent OnUpClick, OnDownClick;

private:
    void Fire();
    QWidget* FFocusControl = nullptr;
    int FPressed = 0;
    std::unique_ptr<TControlTimer> FTimer;
};

} // namespace pemtrix
