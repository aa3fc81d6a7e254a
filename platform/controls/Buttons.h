// The class library's picture buttons: the bitmap button with its kinds (caption, glyph and modal
// result of each kind) and the speed button (flat or raised, grouped, down), and its tool bar.
#pragma once
#include "platform/controls/ButtonKinds.h"
#include "platform/controls/Controls.h"
#include "platform/graphics/Canvas.h"

#include <QImage>

namespace pemtrix {

const TTypeInfo* BitBtnKindTypeInfo();
// The caption of a kind: OK, キャンセル, ヘルプ, はい, いいえ, 閉じる, 中止, 再試行, 無視, すべて; empty for
// bkCustom.
std::string BitBtnKindCaption(TBitBtnKind kind);
// The modal result a kind gives: the frame's table, with bkClose giving Cancel and bkHelp none.
TModalResult BitBtnKindResult(TBitBtnKind kind);
// The glyph of a kind from the program's resources (null for bkCustom).
QImage BitBtnKindGlyph(TBitBtnKind kind);
// The platform's 4 x 3 strip of check-box pictures (columns: empty, checked, empty and checked
// pushed; rows: check box, radio button, flat check box).
QImage CheckBoxStrip();

class TBitBtn : public TControl {
    PEMTRIX_CLASS(TBitBtn, TControl)
public:
    explicit TBitBtn(TComponent* AOwner = nullptr);
    TBitBtnKind Kind() const { return FKind; }
    // Sets the caption, glyph and modal result of the kind.
    void SetKind(TBitBtnKind v);
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& v);
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult v) { FModalResult = v; }
    bool Default() const { return FDefault; }
    void SetDefault(bool v);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool v) { FCancel = v; }
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }

    void Click() override;
    bool DialogKey(int Key, TShiftState Shift) override;
    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyDown(int& Key, TShiftState Shift) override;

private:
    static void DeclareProperties(TPropertyBuilder<TBitBtn>& p);
    TBitBtnKind FKind = bkCustom;
    QImage FGlyph;
    TModalResult FModalResult = mrNone;
    bool FDefault = false, FCancel = false, FPressed = false;
    TFont FFont;
};

class TSpeedButton : public TControl {
    PEMTRIX_CLASS(TSpeedButton, TControl)
public:
    explicit TSpeedButton(TComponent* AOwner = nullptr);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int v) { FGroupIndex = v; }
    bool Down() const { return FDown; }
    void SetDown(bool v);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool v) { FAllowAllUp = v; }
    bool Flat() const { return FFlat; }
    void SetFlat(bool v);
    const QImage& Glyph() const { return FGlyph; }
    void SetGlyph(const QImage& v);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }
    bool MouseInControl() const { return FMouseIn; }

    void Click() override;
    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseEnter() override;
    void MouseLeave() override;
    // The pattern that fills the face of a down button (the platform's checker of button face and
    // highlight); null for none.
    virtual const QImage* DownPattern() const;

private:
    static void DeclareProperties(TPropertyBuilder<TSpeedButton>& p);
    int FGroupIndex = 0;
    bool FDown = false, FAllowAllUp = false, FFlat = false, FPressed = false, FMouseIn = false;
    QImage FGlyph;
    TFont FFont;
};

class TToolButton;

// A row of tool buttons; a character typed with Alt (or while the bar wants characters) clicks the
// button whose caption carries it after "&".
class TToolBar : public TControl {
    PEMTRIX_CLASS(TToolBar, TControl)
public:
    explicit TToolBar(TComponent* AOwner = nullptr);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    bool Flat() const { return FFlat; }
    void SetFlat(bool v) { FFlat = v; }
    bool WantsChars() const { return FWantsChars; }
    void SetWantsChars(bool v) { FWantsChars = v; }
    // The buttons in order; ArrangeButtons lays them out from the left.
    std::vector<TToolButton*> Buttons() const;
    void ArrangeButtons();
    // An accelerator character reaching the bar; true when a button took it.
    virtual bool DialogChar(char32_t ch, TShiftState Shift);
    void Paint(TCanvas& Canvas) override;

protected:
    bool ClickAccelerator(char32_t ch);

private:
    static void DeclareProperties(TPropertyBuilder<TToolBar>& p);
    bool FTransparent = false, FFlat = false, FWantsChars = false;
};

// What a tool button takes from an action.
struct TToolAction {
    std::string Caption, Hint;
    int ImageIndex = -1;
    bool Enabled = true;
};

class TToolButton : public TSpeedButton {
    PEMTRIX_CLASS(TToolButton, TSpeedButton)
public:
    explicit TToolButton(TComponent* AOwner = nullptr);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int v) { FImageIndex = v; }
    const TToolAction* Action() const { return FAction.get(); }
    // Links the action and takes its values (ActionChange with CheckDefaults False).
    void SetAction(const TToolAction& a);
    // The action's values go to the button; with CheckDefaults only those the button still has
    // at their defaults (empty caption and hint, image -1, enabled).
    virtual void ActionChange(const TToolAction& a, bool CheckDefaults);
    // A change of the linked action.
    void ActionChanged(const TToolAction& a);

private:
    static void DeclareProperties(TPropertyBuilder<TToolButton>& p);
    int FImageIndex = -1;
    std::unique_ptr<TToolAction> FAction;
};

} // namespace pemtrix
