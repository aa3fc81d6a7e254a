/*
 * Implements the picture buttons and their tool bar on top of TControl. The mouse handlers record
 * pressed and hover state, and Paint derives the look from it. Click is where a press takes
 * effect: a TBitBtn hands its modal result to the form, a TSpeedButton toggles within its group,
 * and both then call the inherited Click. Captions, glyphs and results of the kinds come from one
 * table indexed by the enum. The tool bar keeps no button list but reads Qt's children, and a tool
 * button holds its own copy of its action.
 */
#include "platform/controls/Buttons.h"
#include "platform/controls/StdCtrls.h"

#include <QPainter>

#include <algorithm>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to be global.
static void InitControlResources() {
    Q_INIT_RESOURCE(controls);
}

namespace pemtrix {

namespace {

struct TKindInfo {
    const char* Caption;
    const char* Glyph;
    TModalResult Result;
};

// Indexed by the TBitBtnKind value, so the rows must stay in the order of the enum. A null glyph
// name means the kind has no picture.
const TKindInfo kKinds[] = {
    {"", nullptr, mrNone},         {"OK", "ok", mrOk},         {"キャンセル", "cancel", mrCancel},
    {"ヘルプ", "help", mrNone},    {"はい", "yes", mrYes},     {"いいえ", "no", mrNo},
    {"閉じる", "close", mrCancel}, {"中止", "abort", mrAbort}, {"再試行", "retry", mrRetry},
    {"無視", "ignore", mrIgnore},  {"すべて", "all", mrAll},
};

// Guards the indexing of kKinds, as an enum variable can hold a value that is none of its
// enumerators.
bool ValidKind(TBitBtnKind k) {
    return k >= bkCustom && k <= bkAll;
}

// Draws a glyph with its lower-left pixel's colour left out, greyed when disabled.
void DrawGlyph(TCanvas& c, const QImage& glyph, int x, int y, bool enabled) {
    if (glyph.isNull()) return;
    // Works on a copy, so the button's own glyph keeps its colours for when it is enabled again.
    // ARGB32 gives the pixels an alpha channel, in which 0 is fully transparent.
    QImage img = glyph.convertToFormat(QImage::Format_ARGB32);
    // Read before the loop, which clears this very pixel along with the others of its colour.
    const QRgb key = img.pixel(0, img.height() - 1);
    for (int yy = 0; yy < img.height(); ++yy)
        for (int xx = 0; xx < img.width(); ++xx) {
            const QRgb p = img.pixel(xx, yy);
            // The masks drop the alpha byte, so only red, green and blue decide what is left out.
            if ((p & 0xFFFFFF) == (key & 0xFFFFFF))
                img.setPixel(xx, yy, 0);
            else if (!enabled)
                img.setPixel(xx, yy, qRgb(128, 128, 128));
        }
    c.PaintDirect([&](QPainter& p) { p.drawImage(QPoint(x, y), img); });
}

// Leaves the canvas brush solid, which is why the button Paint methods set bsClear before they
// write text.
void FillFace(TCanvas& c, const TRect& r, TColor color) {
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.Brush()->SetColor(FixedColorToRGB(color));
    c.FillRect(r);
}

} // namespace

const TTypeInfo* BitBtnKindTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("TBitBtnKind", {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo", "bkClose",
                                     "bkAbort", "bkRetry", "bkIgnore", "bkAll"});
    return t;
}

std::string BitBtnKindCaption(TBitBtnKind kind) {
    return ValidKind(kind) ? kKinds[kind].Caption : "";
}

TModalResult BitBtnKindResult(TBitBtnKind kind) {
    return ValidKind(kind) ? kKinds[kind].Result : mrNone;
}

// bkOK loads ":/controls/glyphs/ok.png". The resources have to be registered before the path can
// be found.
QImage BitBtnKindGlyph(TBitBtnKind kind) {
    if (!ValidKind(kind) || !kKinds[kind].Glyph) return {};
    InitControlResources();
    return QImage(QString(":/controls/glyphs/%1.png").arg(kKinds[kind].Glyph));
}

QImage CheckBoxStrip() {
    InitControlResources();
    return QImage(":/controls/glyphs/checkboxes.png");
}

// ---- TBitBtn -----------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TControl(AOwner) {
    resize(75, 25);
    setFocusPolicy(Qt::StrongFocus);
    // Font() hands out a pointer to FFont, so callers can change it without going through a
    // setter; this callback gets the button redrawn.
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TBitBtn::DeclareProperties(TPropertyBuilder<TBitBtn>& p) {
    p.Bool("Cancel", &TBitBtn::Cancel, &TBitBtn::SetCancel).Default(false);
    p.Str("Caption", &TBitBtn::Caption, &TBitBtn::SetCaption);
    p.Bool("Default", &TBitBtn::Default, &TBitBtn::SetDefault).Default(false);
    p.Object("Font", &TBitBtn::Font, &TBitBtn::SetFont);
    p.Enum("Kind", BitBtnKindTypeInfo(), &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    p.Int("ModalResult", &TBitBtn::ModalResult, &TBitBtn::SetModalResult).Default(0);
}

void TBitBtn::SetKind(TBitBtnKind v) {
    if (!ValidKind(v)) return;
    FKind = v;
    // bkCustom leaves the caption, glyph and result as they are; the other kinds overwrite all
    // three.
    if (v != bkCustom) {
        SetCaption(kKinds[v].Caption);
        FGlyph = BitBtnKindGlyph(v);
        FModalResult = kKinds[v].Result;
        if (v == bkOK || v == bkYes) FDefault = true;
        if (v == bkCancel || v == bkNo) FCancel = true;
    }
    Invalidate();
}

void TBitBtn::SetGlyph(const QImage& v) {
    FGlyph = v;
    Invalidate();
}

void TBitBtn::SetDefault(bool v) {
    FDefault = v;
    Invalidate();
}

void TBitBtn::Click() {
    // The form's result is set before the inherited Click, so whatever that runs finds it in
    // place. mrNone leaves the form's result untouched.
    if (TForm* f = ParentForm(); f && FModalResult != mrNone) f->SetModalResult(FModalResult);
    TControl::Click();
}

// Focus plays no part here: Enter reaches the default button and Escape the cancel button wherever
// the focus is. With Shift, Ctrl or Alt held the key is refused. True means the button took the
// key.
bool TBitBtn::DialogKey(int Key, TShiftState Shift) {
    if (Shift & (ssShift | ssCtrl | ssAlt)) return false;
    if ((Key == VK_RETURN && FDefault) || (Key == VK_ESCAPE && FCancel)) {
        Click();
        return true;
    }
    return false;
}

void TBitBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        // Set before Repaint, since Paint picks the sunken frame and the shifted content from it.
        FPressed = true;
        Repaint();
    }
    TControl::MouseDown(Button, Shift, X, Y);
}

void TBitBtn::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        FPressed = false;
        Invalidate();
    }
    TControl::MouseUp(Button, Shift, X, Y);
}

void TBitBtn::KeyDown(int& Key, TShiftState Shift) {
    // The inherited handler gets Key by reference and runs first, so if it changes Key, say to 0,
    // Space no longer clicks.
    TControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE) Click();
}

void TBitBtn::Paint(TCanvas& c) {
    TRect r = ClientRect();
    FillFace(c, r, clBtnFace);
    const bool framed = FDefault || hasFocus();
    if (framed) Frame3D(c, r, cl3DDkShadow, cl3DDkShadow, 1);
    if (FPressed)
        Frame3D(c, r, clBtnShadow, clBtnShadow, 1);
    else {
        Frame3D(c, r, clBtnHighlight, cl3DDkShadow, 1);
        Frame3D(c, r, cl3DLight, clBtnShadow, 1);
    }
    c.SetFont(FFont);
    // With a clear brush the text is written over the face without a box behind it.
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    // Set after SetFont, so that the colour for the enabled or grey state wins over the one in
    // FFont.
    c.Font()->SetColor(FixedColorToRGB(Enabled() ? clBtnText : clGrayText));
    const TSize text = Caption().empty() ? TSize{0, 0} : c.TextExtent(Caption());
    const int gw = FGlyph.isNull() ? 0 : FGlyph.width(), gh = FGlyph.isNull() ? 0 : FGlyph.height();
    // The gap exists only between a glyph and a text. Width 75 with a 16 pixel glyph and a 30
    // pixel text gives total 50, glyph at 12 and text at 32; pressed, both move by 1.
    const int spacing = gw && text.cx ? 4 : 0;
    const int total = gw + spacing + text.cx;
    const int off = FPressed ? 1 : 0;
    int x = (Width() - total) / 2 + off;
    if (gw) DrawGlyph(c, FGlyph, x, (Height() - gh) / 2 + off, Enabled());
    x += gw + spacing;
    if (text.cx) c.TextOut(x, (Height() - text.cy) / 2 + off, Caption());
    if (hasFocus()) {
        // Starts from a fresh client rectangle, so the focus mark sits 4 pixels inside the button
        // whichever frames were drawn.
        TRect f = ClientRect();
        InflateRect(f, -4, -4);
        c.Brush()->SetStyle(TBrushStyle::bsSolid);
        c.DrawFocusRect(f);
    }
}

// ---- TSpeedButton ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner) {
    resize(23, 22);
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TSpeedButton::DeclareProperties(TPropertyBuilder<TSpeedButton>& p) {
    p.Bool("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
    p.Str("Caption", &TSpeedButton::Caption, &TSpeedButton::SetCaption);
    p.Bool("Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
    p.Bool("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
    p.Object("Font", &TSpeedButton::Font, &TSpeedButton::SetFont);
    p.Int("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
}

// Keeps the group rule. Without a group a button cannot go down, and a button that is down refuses
// to come up unless FAllowAllUp is set, so clicking the down button of such a group changes
// nothing.
void TSpeedButton::SetDown(bool v) {
    if (FGroupIndex == 0) v = false;
    if (v == FDown) return;
    if (!v && !FAllowAllUp) return;
    FDown = v;
    // The group is made of the speed buttons under the same parent with the same index; equal
    // indexes under different parents do not affect each other.
    if (v && parentWidget())
        for (QObject* o : parentWidget()->children())
            if (auto* b = dynamic_cast<TSpeedButton*>(o);
                b && b != this && b->FGroupIndex == FGroupIndex && b->FDown) {
                // Written directly because SetDown(false) would be refused by a button without
                // FAllowAllUp, leaving two of the group down.
                b->FDown = false;
                b->Invalidate();
            }
    Invalidate();
}

void TSpeedButton::SetFlat(bool v) {
    FFlat = v;
    Invalidate();
}

void TSpeedButton::SetGlyph(const QImage& v) {
    FGlyph = v;
    Invalidate();
}

void TSpeedButton::Click() {
    // Toggled before the inherited Click, so code run from there sees the new Down state.
    if (FGroupIndex != 0) SetDown(!FDown);
    TControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        FPressed = true;
        Repaint();
    }
    TControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft) {
        FPressed = false;
        Invalidate();
    }
    TControl::MouseUp(Button, Shift, X, Y);
}

void TSpeedButton::MouseEnter() {
    FMouseIn = true;
    // The frame of a flat button appears and disappears with the mouse, so it has to be redrawn
    // here.
    if (FFlat) Invalidate();
}

void TSpeedButton::MouseLeave() {
    FMouseIn = false;
    if (FFlat) Invalidate();
}

// Built on the first call and kept, so it holds the colours of that moment and the pointer stays
// valid. Pixel (0, 0) is highlight, (1, 0) face. An override may return null, and Paint then
// leaves the plain face.
const QImage* TSpeedButton::DownPattern() const {
    static const QImage pattern = [] {
        QImage img(8, 8, QImage::Format_RGB32);
        const QColor face = ControlColor(clBtnFace), light = ControlColor(clBtnHighlight);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) img.setPixelColor(x, y, (x + y) % 2 ? face : light);
        return img;
    }();
    return &pattern;
}

void TSpeedButton::Paint(TCanvas& c) {
    TRect r = ClientRect();
    // A press shows as down only while the mouse is over the button; a button held down by its
    // group shows so regardless.
    const bool down = FDown || (FPressed && FMouseIn);
    FillFace(c, r, clBtnFace);
    if (FDown && !FPressed) {
        if (const QImage* pat = DownPattern()) {
            // Leaves one pixel on each side for the frame.
            TRect in = r;
            InflateRect(in, -1, -1);
            c.PaintDirect([&](QPainter& p) {
                p.fillRect(QRect(in.Left, in.Top, in.Right - in.Left, in.Bottom - in.Top), QBrush(*pat));
            });
        }
    }
    // Sunken when down, raised when not flat or under the mouse, and no frame at all for a flat
    // button away from it.
    if (down)
        Frame3D(c, r, clBtnShadow, clBtnHighlight, 1);
    else if (!FFlat || FMouseIn)
        Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
    // Same layout as TBitBtn: width 23 with a 16 pixel glyph and no text puts the glyph at 3, or
    // at 4 when down.
    const int off = down ? 1 : 0;
    const int gw = FGlyph.isNull() ? 0 : FGlyph.width(), gh = FGlyph.isNull() ? 0 : FGlyph.height();
    c.SetFont(FFont);
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.Font()->SetColor(FixedColorToRGB(Enabled() ? clBtnText : clGrayText));
    const TSize text = Caption().empty() ? TSize{0, 0} : c.TextExtent(Caption());
    const int total = gw + (gw && text.cx ? 4 : 0) + text.cx;
    int x = (Width() - total) / 2 + off;
    if (gw) DrawGlyph(c, FGlyph, x, (Height() - gh) / 2 + off, Enabled());
    x += gw + (gw && text.cx ? 4 : 0);
    if (text.cx) c.TextOut(x, (Height() - text.cy) / 2 + off, Caption());
}

// ---- TToolBar ----------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner) : TControl(AOwner) {
    resize(150, 29);
}

void TToolBar::DeclareProperties(TPropertyBuilder<TToolBar>& p) {
    p.Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
    p.Bool("Transparent", &TToolBar::Transparent, &TToolBar::SetTransparent).Default(false);
}

// WA_OpaquePaintEvent promises Qt that Paint covers the whole widget. That holds only while Paint
// fills the face, so a transparent bar, where Paint returns at once, must clear it to let the
// background show.
void TToolBar::SetTransparent(bool v) {
    FTransparent = v;
    setAttribute(Qt::WA_OpaquePaintEvent, !v);
    setAttribute(Qt::WA_NoSystemBackground, !v);
    Invalidate();
}

// Collected anew on each call in the order of Qt's child list; children of other classes are
// passed over. The pointers do not own the buttons.
std::vector<TToolButton*> TToolBar::Buttons() const {
    std::vector<TToolButton*> out;
    for (QObject* o : children())
        if (auto* b = dynamic_cast<TToolButton*>(o)) out.push_back(b);
    return out;
}

// Hidden buttons take no room: three buttons 23 wide with the middle one hidden end up at 0 and
// 23.
void TToolBar::ArrangeButtons() {
    int x = 0;
    for (TToolButton* b : Buttons()) {
        if (!b->Visible()) continue;
        b->SetBounds(x, 2, b->Width(), b->Height());
        x += b->Width();
    }
}

// Only the first real accelerator of a caption counts, compared in upper case. "&&" stands for a
// plain ampersand and is skipped as a pair, so "A&&B&C" answers to C. A match on a disabled or
// hidden button does not end the search; the next button is tried.
bool TToolBar::ClickAccelerator(char32_t ch) {
    const QString want = QString::fromUcs4(&ch, 1).toUpper();
    for (TToolButton* b : Buttons()) {
        const QString cap = QString::fromStdString(b->Caption());
        for (qsizetype i = 0; i + 1 < cap.size(); ++i) {
            if (cap[i] != '&') continue;
            if (cap[i + 1] == '&') {
                ++i;
                continue;
            }
            if (QString(cap[i + 1]).toUpper() == want && b->Enabled() && b->Visible()) {
                // Returns straight after Click, so the button list is not used again once the
                // click has run.
                b->Click();
                return true;
            }
            break;
        }
    }
    return false;
}

bool TToolBar::DialogChar(char32_t ch, TShiftState) {
    return ClickAccelerator(ch);
}

void TToolBar::Paint(TCanvas& c) {
    if (FTransparent) return;
    FillFace(c, ClientRect(), clBtnFace);
}

// ---- TToolButton -------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TSpeedButton(AOwner) {
    // Tool buttons start flat, showing a frame only when down or under the mouse.
    SetFlat(true);
}

void TToolButton::DeclareProperties(TPropertyBuilder<TToolButton>& p) {
    p.Int("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
}

// The action is copied, so later changes to the caller's struct do not reach the button until
// ActionChanged is called. While the component is loading, CheckDefaults is true and values
// already set on the button are kept.
void TToolButton::SetAction(const TToolAction& a) {
    FAction = std::make_unique<TToolAction>(a);
    ActionChange(a, (ComponentState() & csLoading) != 0);
}

void TToolButton::ActionChanged(const TToolAction& a) {
    FAction = std::make_unique<TToolAction>(a);
    ActionChange(a, false);
}

void TToolButton::ActionChange(const TToolAction& a, bool CheckDefaults) {
    if (!CheckDefaults || Caption().empty()) SetCaption(a.Caption);
    if (!CheckDefaults || Hint().empty()) SetHint(a.Hint);
    if (!CheckDefaults || FImageIndex == -1) FImageIndex = a.ImageIndex;
    // Enabled counts as the default, so with CheckDefaults a button that was disabled stays
    // disabled even if the action is enabled.
    if (!CheckDefaults || Enabled()) SetEnabled(a.Enabled);
    Invalidate();
}

} // namespace pemtrix
