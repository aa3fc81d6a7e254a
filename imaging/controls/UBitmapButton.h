// Buttons drawn from an image pack, one image per state, with a caption that can be shadowed,
// emboldened or set vertically: push, toggle or radio buttons; and the button whose reacting area
// is an ellipse or decided by an event.
#pragma once
#include "imaging/controls/UBitmapControl.h"
#include "platform/controls/ButtonKinds.h"

class QAction;

namespace pemtrix {

enum TBitmapButtonState { bbsUp, bbsDown, bbsPushed, bbsHot, bbsDisabled };

// The rules of the buttons, without a widget.
struct TBitmapButtonRules {
    struct TInput {
        bool Enabled, Capture, Flat, MouseIn, HotExists, PushExists, Down;
    };
    // The first rule that holds: disabled, hot (flat, hovered, not pressed, with a hot image),
    // pushed (pressed inside, with a push image), down, up.
    static TBitmapButtonState State(const TInput& in);
    // The inverted frame: flat, hovered and not showing the hot image.
    static bool HoverFrame(const TInput& in, TBitmapButtonState state) {
        return in.Flat && in.MouseIn && state != bbsHot;
    }
    // Half way to black (dark) or white, per byte; a system colour is taken as its fixed RGB.
    static TColor ShadeColor(bool dark, TColor color);
    // Inside the ellipse filling R; rectangles of no more than one pixel across never hit.
    static bool InEllipse(const TRect& R, int X, int Y);
    // The characters of a vertical caption, one each (a double-byte character is one).
    static std::vector<std::string> Characters(const std::string& caption);
};

class TBitmapButton : public TBitmapControl {
    PEMTRIX_CLASS(TBitmapButton, TBitmapControl)
public:
    explicit TBitmapButton(TComponent* AOwner = nullptr);
    TButtonIndex* ImageIndex() const { return const_cast<TButtonIndex*>(&FImageIndex); }
    void SetImageIndex(TButtonIndex* v) { FImageIndex.Assign(v); }
    TOffsetCaption* TextPosition() const { return const_cast<TOffsetCaption*>(&FTextPosition); }
    void SetTextPosition(TOffsetCaption* v) { FTextPosition.Assign(v); }
    QAction* ExecMenu() const { return FExecMenu; }
    void SetExecMenu(QAction* v) { FExecMenu = v; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool v);
    bool Down() const { return FDown; }
    void SetDown(bool v);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v);
    bool Default() const { return FDefault; }
    void SetDefault(bool v) { FDefault = v; }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    bool Shadow() const { return FShadow; }
    void SetShadow(bool v);
    int ShadowSize() const { return FShadowSize; }
    void SetShadowSize(int v);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor v);
    bool ExtraBold() const { return FExtraBold; }
    void SetExtraBold(bool v);
    bool Vertical() const { return FVertical; }
    void SetVertical(bool v);
    bool TextOffset() const { return FTextOffset; }
    void SetTextOffset(bool v);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }

    TBitmapButtonState State() const { return FState; }
    bool HoverFrame() const { return FHoverFrame; }
    bool MouseInControl() const { return FMouseIn; }
    void UpdateState(bool Immediate);
    // The cursor lies in the reacting area.
    virtual bool IsInRect();
    void UpdateGroup();
    // The state's image index, -1 for none.
    int StateImageIndex(TBitmapButtonState s) const;

    void Click() override;
    void DblClick() override;
    bool DialogKey(int Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void EnabledChanged() override;
    void Paint(TCanvas& Canvas) override;

protected:
    void SetMouseIn(bool v) { FMouseIn = v; }

private:
    static void DeclareProperties(TPropertyBuilder<TBitmapButton>& p);
    void DrawBevel(TCanvas& c);
    void DrawCaption(TCanvas& c);
    void TextOutBold(TCanvas& c, int x, int y, const std::string& s);
    TButtonIndex FImageIndex;
    TOffsetCaption FTextPosition;
    QAction* FExecMenu = nullptr;
    bool FAutoSize = true, FDown = false, FFlat = false, FAllowAllUp = false, FDefault = false,
         FCancel = false;
    bool FShadow = false, FExtraBold = false, FVertical = false, FTextOffset = false;
    int FGroupIndex = 0, FShadowSize = 0;
    TColor FShadowColor = 0;
    TModalResult FModalResult = mrNone;
    TFont FFont;
    TBitmapButtonState FState = bbsUp;
    bool FHoverFrame = false, FMouseIn = false;
};

enum TButtonStyle { bsRect, bsEllipse, bsCustom };
using TCustomIsInRect = std::function<void(TObject* sender, TPoint mousePos, bool& isInRect)>;

class TImageButton : public TBitmapButton {
    PEMTRIX_CLASS(TImageButton, TBitmapButton)
public:
    explicit TImageButton(TComponent* AOwner = nullptr) : TBitmapButton(AOwner) {}
    TButtonStyle ButtonStyle() const { return FStyle; }
    void SetButtonStyle(TButtonStyle v) { FStyle = v; }
    bool IsInRect() override;
    void Click() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    TCustomIsInRect OnCustomIsInRect;

private:
    static void DeclareProperties(TPropertyBuilder<TImageButton>& p);
    TButtonStyle FStyle = bsRect;
};

} // namespace pemtrix
