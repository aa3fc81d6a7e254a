// The program's panels: the framed panel with a drop shadow and a caption of one or two lines, the
// panel whose bevels are brushes, the tab strip shaped to its tabs, the panel that hosts a docked
// form, the label edited as lines, the drop shadow of another control, and the picture panel.
#pragma once
#include "framework/controls/UOriginalControl.h"
#include "platform/controls/StdCtrls.h"
#include "platform/formats/Graphic.h"

#include <QPointer>

namespace pemtrix {

enum TAlignmentEx { taeLeftJustify, taeRightJustify, taeCenter, taeLeftRight };
const TTypeInfo* AlignmentExTypeInfo();

class TShadowPanel : public TPaintPanel {
    PEMTRIX_CLASS(TShadowPanel, TPaintPanel)
public:
    explicit TShadowPanel(TComponent* AOwner = nullptr);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v);
    TPen* Pen() const { return const_cast<TPen*>(&FPen); }
    void SetPen(TPen* v);
    bool Shadow() const { return FShadow; }
    void SetShadow(bool v);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor v);
    int ShadowWidth() const { return FShadowWidth; }
    void SetShadowWidth(int v);
    TAlignmentEx Alignment() const { return FAlignment; }
    void SetAlignment(TAlignmentEx v);
    // The caption after N line feeds, cut before its first carriage return.
    std::string GetCaptionLine(int N) const;
    // The window shape: the two rectangles that the shadow leaves, or none.
    void UpdateRegion();
    bool HasRegion() const { return FHasRegion; }
    void Paint(TCanvas& Canvas) override;
    void Resize() override;
    void TextChanged() override { Invalidate(); }

private:
    static void DeclareProperties(TPropertyBuilder<TShadowPanel>& p);
    void DrawCaptionLine(TCanvas& c, TAlignmentEx a, const std::string& text, TRect r, int pw);
    TFont FFont;
    TPen FPen;
    bool FShadow = true, FHasRegion = false;
    TColor FShadowColor = clBlack;
    int FShadowWidth = 2;
    TAlignmentEx FAlignment = taeLeftJustify;
};

class TPanelEx : public TPaintPanel {
    PEMTRIX_CLASS(TPanelEx, TPaintPanel)
public:
    explicit TPanelEx(TComponent* AOwner = nullptr);
    TNoDefaultBrush* HighlightBrush() const { return const_cast<TNoDefaultBrush*>(&FHighlight); }
    void SetHighlightBrush(TBrush* v) { FHighlight.Assign(*v); }
    TNoDefaultBrush* ShadowBrush() const { return const_cast<TNoDefaultBrush*>(&FShadowBrush); }
    void SetShadowBrush(TBrush* v) { FShadowBrush.Assign(*v); }
    TNoDefaultBrush* BorderBrush() const { return const_cast<TNoDefaultBrush*>(&FBorder); }
    void SetBorderBrush(TBrush* v) { FBorder.Assign(*v); }
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment v);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int v);
    int BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(int v);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v) { FFont.Assign(*v); }
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPanelEx>& p);
    void DrawFrame(TCanvas& c, TRect& r, TBrush& tl, TBrush& br, int n);
    TNoDefaultBrush FHighlight, FShadowBrush, FBorder;
    TAlignment FAlignment = taCenter;
    TBevelCut FBevelInner = bvNone, FBevelOuter = bvRaised;
    int FBevelWidth = 1, FBorderWidth = 0, FBorderStyle = 0;
    TFont FFont;
};

class TTabbedPanel : public TPaintPanel {
    PEMTRIX_CLASS(TTabbedPanel, TPaintPanel)
public:
    explicit TTabbedPanel(TComponent* AOwner = nullptr);
    int StartMargin() const { return FStartMargin; }
    void SetStartMargin(int v);
    int EndMargin() const { return FEndMargin; }
    void SetEndMargin(int v);
    int TabIndex() const { return FTabIndex; }
    void SetTabIndex(int v);
    TStringList* Tabs() const { return const_cast<TStringList*>(&FTabs); }
    void SetTabs(TStrings* v);
    TFont* Font() const { return const_cast<TFont*>(&FFont); }
    void SetFont(TFont* v);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor v) { FBackgroundColor = v; }
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor v);
    TColor UnSelectedColor() const { return FUnSelectedColor; }
    void SetUnSelectedColor(TColor v);
    bool GetTabVisible(int Index) const;
    void SetTabVisible(int Index, bool Visible);
    // The rectangles of the tabs, one per entry; visible tabs use them in order.
    const std::vector<TRect>& TabRects();
    // The rectangle a visible tab is drawn in (empty for a hidden one).
    TRect VisibleTabRect(int Index);
    void BuildTabRects();
    void UpdateRegion();
    void Paint(TCanvas& Canvas) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Resize() override;
    void Loaded() override;
    TNotifyEvent OnChange;

private:
    static void DeclareProperties(TPropertyBuilder<TTabbedPanel>& p);
    void RebuildWhenStale();
    void DrawTab(TCanvas& c, const TRect& r, TColor color);
    void DrawTabCaption(TCanvas& c, const TRect& r, const std::string& text);
    int FStartMargin = 0, FEndMargin = 0, FTabIndex = -1;
    TStringList FTabs;
    TFont FFont;
    TColor FBackgroundColor = 0, FSelectedColor = clWhite, FUnSelectedColor = clWhite;
    std::vector<TRect> FRects;
    std::vector<bool> FVisible;
};

// Hosts one docked form filling it; the form is reparented, not merged (menus and dock drops of
// the platform are not used by the program).
class TFormPanel : public TCustomPanel {
    PEMTRIX_CLASS(TFormPanel, TCustomPanel)
public:
    explicit TFormPanel(TComponent* AOwner = nullptr);
    ~TFormPanel() override;
    bool TrapHelp() const { return FTrapHelp; }
    void SetTrapHelp(bool v);
    QWidget* DockedForm() const { return FForm.data(); }
    // Hides and closes the form docked before, then docks Form (none for null), filling the
    // panel, and calls its OnActivate when it is a TForm.
    void DockForm(QWidget* Form);
    void Paint(TCanvas& Canvas) override;
    void Resize() override;
    // The help key on the parent form while a docked form has help: answers true when it took it.
    bool HelpRequested();
    // Help topics of widgets (the platform's help context).
    static int HelpContextOf(const QWidget* w);
    static void SetHelpContext(QWidget* w, int context);
    // Called with the docked form's help context when help would open; by default it says that
    // help is unavailable.
    static std::function<void(int HelpContext)>& HelpHook();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void DeclareProperties(TPropertyBuilder<TFormPanel>& p);
    bool FTrapHelp = false;
    QPointer<QWidget> FForm;
};

class TLabelEx : public TCustomLabel {
    PEMTRIX_CLASS(TLabelEx, TCustomLabel)
public:
    explicit TLabelEx(TComponent* AOwner = nullptr);
    TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }
    void SetLines(TStrings* v) { FLines.Assign(v); }
    void TextChanged() override;

private:
    static void DeclareProperties(TPropertyBuilder<TLabelEx>& p);
    void LinesChanged();
    TStringList FLines;
    bool FSyncing = false;
};

class TShadow : public TPaintBox {
    PEMTRIX_CLASS(TShadow, TPaintBox)
public:
    explicit TShadow(TComponent* AOwner = nullptr);
    int ShadowWidth() const { return FShadowWidth; }
    void SetShadowWidth(int v);
    TControl* ParentControl() const { return FParentControl.data(); }
    void SetParentControl(TControl* v);
    TColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TColor v);
    bool Border() const { return FBorder; }
    void SetBorder(bool v);
    void Paint(TCanvas& Canvas) override;

private:
    static void DeclareProperties(TPropertyBuilder<TShadow>& p);
    int FShadowWidth = 5;
    QPointer<TControl> FParentControl;
    TColor FShadowColor = clGray;
    bool FBorder = false;
};

// The placement of a picture in the panel's area (the picture's own width and height): scaled to
// touch the area in single precision with halves to even, both margins made equal, centred.
TRect FitImageRect(int areaW, int areaH, int pictureW, int pictureH, bool border);

class TImagePanel : public TPaintPanel {
    PEMTRIX_CLASS(TImagePanel, TPaintPanel)
public:
    explicit TImagePanel(TComponent* AOwner = nullptr);
    TPicture* Picture() const { return const_cast<TPicture*>(&FPicture); }
    void SetPicture(TPicture* v) { FPicture.Assign(v); }
    bool Border() const { return FBorder; }
    void SetBorder(bool v);
    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor v);
    bool ImageBorder() const { return FImageBorder; }
    void SetImageBorder(bool v);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool v);
    TRect ImageRect() const { return FImageRect; }
    void UpdateImageRect();
    // The JPEG decoding scale (1, 2, 4 or 8) for a picture W pixels wide in the panel.
    int JpegScaleFor(int W) const;
    void Paint(TCanvas& Canvas) override;
    void Resize() override;

private:
    static void DeclareProperties(TPropertyBuilder<TImagePanel>& p);
    void PictureChanged();
    void PaintBackground(TCanvas& c);
    TPicture FPicture;
    bool FBorder = true, FImageBorder = false, FTransparent = false;
    TColor FBorderColor = clBlack;
    TRect FImageRect{};
};

} // namespace pemtrix
