/*
 * Implements image buttons that can also act as toggles in a group. Mouse, enabling and property
 * changes meet in UpdateState, which works out the state from the current inputs by fixed rules
 * and asks for a redraw only when the result differs. Paint then shows the picture of that state,
 * or a brush fill with a bevel when there is none, and puts hover frame and caption on top.
 * Buttons under one parent with the same non-zero group index act on each other directly through
 * UpdateGroup. TImageButton adds elliptic and custom shapes and drops presses outside them.
 */
#include "imaging/controls/UBitmapButton.h"

#include "framework/USupportUtil.h"

#include <QString>

namespace pemtrix {

// ---- rules -------------------------------------------------------------------------------------

TBitmapButtonState TBitmapButtonRules::State(const TInput& in) {
    // The order of the tests is their priority. A captured button with the pointer on it but
    // without a push picture falls through to bbsDown or bbsUp, and a flat one without a hot
    // picture does the same while hovered.
    if (!in.Enabled) return bbsDisabled;
    if (!in.Capture && in.Flat && in.MouseIn && in.HotExists) return bbsHot;
    if (in.Capture && in.MouseIn && in.PushExists) return bbsPushed;
    if (in.Down) return bbsDown;
    return bbsUp;
}

TColor TBitmapButtonRules::ShadeColor(bool dark, TColor color) {
    const uint32_t c = uint32_t(FixedColorToRGB(color));
    // Dark halves a channel, light moves it half way to 255: 100 becomes 50 or 177.
    auto shade = [dark](int v) { return dark ? v / 2 : v + (255 - v) / 2; };
    return RGB(shade(GetRValue(c)), shade(GetGValue(c)), shade(GetBValue(c)));
}

bool TBitmapButtonRules::InEllipse(const TRect& R, int X, int Y) {
    if (X < R.Left || X >= R.Right || Y < R.Top || Y >= R.Bottom) return false;
    const int A = (R.Right - R.Left) / 2, B = (R.Bottom - R.Top) / 2;
    // A side shorter than two pixels has radius 0, which would divide by zero below; such a shape
    // contains no point.
    if (A == 0 || B == 0) return false;
    // Offsets from the centre. In a 75 by 25 rectangle at the origin A is 37 and B is 12: (0, 12)
    // gives exactly 1 and is inside, (0, 0) gives 2 and is outside.
    const double dx = X - R.Left - A, dy = Y - R.Top - B;
    return dx * dx / (double(A) * A) + dy * dy / (double(B) * B) <= 1.0;
}

std::vector<std::string> TBitmapButtonRules::Characters(const std::string& caption) {
    std::vector<std::string> out;
    // Splits by code point, so a character stored as a surrogate pair stays whole, while a
    // combining mark becomes an entry of its own.
    for (char32_t ch : QString::fromStdString(caption).toUcs4())
        out.push_back(QString::fromUcs4(&ch, 1).toStdString());
    return out;
}

// ---- TBitmapButton -----------------------------------------------------------------------------

TBitmapButton::TBitmapButton(TComponent* AOwner) : TBitmapControl(AOwner) {
    resize(75, 25);
    SetBuffered(true);
    // Changes inside these objects do not pass through the button's setters, so each has to ask
    // for the repaint itself.
    FImageIndex.OnChange = [this](TObject*) { Invalidate(); };
    FTextPosition.OnChange = [this](TObject*) { Invalidate(); };
    FFont.OnChange = [this](TObject*) { Invalidate(); };
}

void TBitmapButton::DeclareProperties(TPropertyBuilder<TBitmapButton>& p) {
    p.Object("ImageIndex", &TBitmapButton::ImageIndex, &TBitmapButton::SetImageIndex);
    p.Bool("AutoSize", &TBitmapButton::AutoSize, &TBitmapButton::SetAutoSize).Default(true);
    p.Bool("Down", &TBitmapButton::Down, &TBitmapButton::SetDown).Default(false);
    p.Int("ModalResult", &TBitmapButton::ModalResult, &TBitmapButton::SetModalResult).Default(0);
    p.Bool("Flat", &TBitmapButton::Flat, &TBitmapButton::SetFlat).Default(false);
    p.Int("GroupIndex", &TBitmapButton::GroupIndex, &TBitmapButton::SetGroupIndex).Default(0);
    p.Bool("AllowAllUp", &TBitmapButton::AllowAllUp, &TBitmapButton::SetAllowAllUp).Default(false);
    p.Bool("Default", &TBitmapButton::Default, &TBitmapButton::SetDefault).Default(false);
    p.Bool("Cancel", &TBitmapButton::Cancel, &TBitmapButton::SetCancel).Default(false);
    p.Bool("Shadow", &TBitmapButton::Shadow, &TBitmapButton::SetShadow);
    p.Int("ShadowSize", &TBitmapButton::ShadowSize, &TBitmapButton::SetShadowSize);
    p.Color("ShadowColor", &TBitmapButton::ShadowColor, &TBitmapButton::SetShadowColor);
    p.Bool("ExtraBold", &TBitmapButton::ExtraBold, &TBitmapButton::SetExtraBold);
    p.Bool("Vertical", &TBitmapButton::Vertical, &TBitmapButton::SetVertical);
    p.Bool("TextOffset", &TBitmapButton::TextOffset, &TBitmapButton::SetTextOffset);
    p.Object("TextPosition", &TBitmapButton::TextPosition, &TBitmapButton::SetTextPosition);
    p.Str("Caption", &TBitmapButton::Caption, &TBitmapButton::SetCaption);
    p.Object("Font", &TBitmapButton::Font, &TBitmapButton::SetFont);
}

void TBitmapButton::SetShadow(bool v) {
    StoreAndRepaint(FShadow, v);
}
void TBitmapButton::SetShadowSize(int v) {
    StoreAndRepaint(FShadowSize, v);
}
void TBitmapButton::SetShadowColor(TColor v) {
    StoreAndRepaint(FShadowColor, v);
}
void TBitmapButton::SetExtraBold(bool v) {
    StoreAndRepaint(FExtraBold, v);
}
void TBitmapButton::SetVertical(bool v) {
    StoreAndRepaint(FVertical, v);
}
void TBitmapButton::SetTextOffset(bool v) {
    StoreAndRepaint(FTextOffset, v);
}

void TBitmapButton::SetFlat(bool v) {
    if (v == FFlat) return;
    FFlat = v;
    // Flat is an input of the state rules, so a plain repaint would not be enough.
    UpdateState(false);
}

void TBitmapButton::SetAutoSize(bool v) {
    if (v == FAutoSize) return;
    // Fits the button to its Up picture only at the moment the property turns on; setting true
    // again returns above and does not fit it anew.
    if (v && HasImage(FImageIndex.Up()))
        SetBounds(Left(), Top(), ImagePack()->GetImageWidth(FImageIndex.Up()),
                  ImagePack()->GetImageHeight(FImageIndex.Up()));
    FAutoSize = v;
    Invalidate();
}

void TBitmapButton::SetDown(bool v) {
    if (v == FDown) return;
    // A button that is down stays down unless AllowAllUp is set. UpdateGroup therefore writes
    // FDown directly when it lifts a neighbour.
    if (!v && !FAllowAllUp) return;
    FDown = v;
    UpdateState(false);
    // Going up leaves the rest of the group as it is.
    if (v) UpdateGroup();
}

void TBitmapButton::SetGroupIndex(int v) {
    if (v == FGroupIndex) return;
    FGroupIndex = v;
    UpdateGroup();
}

void TBitmapButton::SetAllowAllUp(bool v) {
    if (v == FAllowAllUp) return;
    FAllowAllUp = v;
    UpdateGroup();
}

void TBitmapButton::UpdateGroup() {
    // Index 0 means no group, and without a parent there are no neighbours to search.
    if (FGroupIndex == 0 || !parentWidget()) return;
    for (QObject* o : parentWidget()->children()) {
        auto* b = dynamic_cast<TBitmapButton*>(o);
        if (!b || b == this || b->FGroupIndex != FGroupIndex) continue;
        // Only a button that is down lifts others: if A is down and B is clicked, B goes down
        // first and then clears A here, with an immediate repaint of A.
        if (FDown && b->FDown) {
            b->FDown = false;
            b->UpdateState(true);
        }
        // AllowAllUp is kept equal within the group. The button that started the update wins, so
        // one that joins by a new GroupIndex brings its value along.
        b->FAllowAllUp = FAllowAllUp;
    }
}

int TBitmapButton::StateImageIndex(TBitmapButtonState s) const {
    switch (s) {
    case bbsUp:
        return FImageIndex.Up();
    case bbsDown:
        return FImageIndex.Down();
    case bbsPushed:
        return FImageIndex.Push();
    case bbsHot:
        return FImageIndex.Hot();
    // Covers bbsDisabled. Any of these indices may be -1, which Paint takes as no picture.
    default:
        return FImageIndex.Disable();
    }
}

void TBitmapButton::UpdateState(bool Immediate) {
    const TBitmapButtonRules::TInput in{
        Enabled(), MouseCapture(), FFlat, FMouseIn, HasImage(FImageIndex.Hot()), HasImage(FImageIndex.Push()),
        FDown};
    const TBitmapButtonState s = TBitmapButtonRules::State(in);
    const bool frame = TBitmapButtonRules::HoverFrame(in, s);
    // Both are compared, as the hover frame can change while the state stays the same.
    if (s == FState && frame == FHoverFrame) return;
    FState = s;
    FHoverFrame = frame;
    if (Immediate)
        Repaint();
    else
        Invalidate();
}

bool TBitmapButton::IsInRect() {
    const TPoint p = CursorPos();
    return PtInRect(ClientRect(), p);
}

void TBitmapButton::Click() {
    // In a group each click toggles, but SetDown refuses to lift the button unless AllowAllUp is
    // set.
    if (FGroupIndex != 0) SetDown(!FDown);
    // Set before the inherited Click, so code run from there finds the result in place and can
    // still change it.
    if (TForm* f = ParentForm()) f->SetModalResult(FModalResult);
    UpdateState(false);
    TBitmapControl::Click();
    if (FExecMenu) ClickMenuItem(FExecMenu);
}

void TBitmapButton::DblClick() {
    // In a group the second press of a double click counts as a click of its own, so fast clicking
    // does not lose a toggle.
    if (FGroupIndex != 0)
        Click();
    else
        TBitmapControl::DblClick();
}

bool TBitmapButton::DialogKey(int Key, TShiftState Shift) {
    if (Shift & (ssShift | ssCtrl | ssAlt)) return false;
    // Enter works the Default button and Escape the Cancel button, without modifier keys and only
    // while the button can take the focus. True tells the caller that the key is used up.
    if (((Key == VK_RETURN && FDefault) || (Key == VK_ESCAPE && FCancel)) && CanFocus()) {
        Click();
        return true;
    }
    return false;
}

void TBitmapButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The inherited handler goes first, so the state is worked out from the mouse capture as it
    // stands after the press.
    TBitmapControl::MouseDown(Button, Shift, X, Y);
    UpdateState(false);
}

void TBitmapButton::MouseMove(TShiftState Shift, int X, int Y) {
    TBitmapControl::MouseMove(Shift, X, Y);
    // Compares the noted pointer state with the real one at each move. Dragging off a held button
    // thus turns bbsPushed into bbsUp or bbsDown, and dragging back restores it.
    if (FMouseIn && !IsInRect())
        MouseLeave();
    else if (!FMouseIn && IsInRect())
        MouseEnter();
}

void TBitmapButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TBitmapControl::MouseUp(Button, Shift, X, Y);
    // A flat button looks again where the pointer is, since after the release it may have to show
    // bbsHot.
    if (FFlat && Enabled()) {
        if (IsInRect())
            MouseEnter();
        else
            MouseLeave();
    }
    UpdateState(false);
}

void TBitmapButton::MouseEnter() {
    FMouseIn = true;
    UpdateState(false);
}

void TBitmapButton::MouseLeave() {
    FMouseIn = false;
    UpdateState(false);
}

void TBitmapButton::EnabledChanged() {
    UpdateState(false);
}

void TBitmapButton::DrawBevel(TCanvas& c) {
    c.Pen()->SetMode(TPenMode::pmCopy);
    c.Pen()->SetStyle(TPenStyle::psSolid);
    c.Pen()->SetWidth(1);
    const TColor base = Brush()->Color();
    // Draws two sides of a frame, either on the border or one pixel inside. For 75 by 25 the outer
    // frame runs from 0 to 74 and 0 to 24, the inner from 1 to 73 and 1 to 23.
    auto edge = [&](bool topLeft, bool outer, TColor color) {
        int x0 = 0, y0 = 0, x1 = Width() - 1, y1 = Height() - 1;
        if (!outer) {
            x0 = y0 = 1;
            --x1;
            --y1;
        }
        c.Pen()->SetColor(color);
        if (topLeft) {
            c.MoveTo(x0, y0);
            c.LineTo(x1, y0);
            c.MoveTo(x0, y0);
            c.LineTo(x0, y1);
        } else {
            c.MoveTo(x1, y0);
            c.LineTo(x1, y1);
            c.MoveTo(x0, y1);
            c.LineTo(x1 + 1, y1);
        }
    };
    // Light at the top left and dark at the bottom right look raised; FDown swaps them to look
    // sunken. The bevel follows FDown, not FState.
    edge(true, true, FDown ? clBlack : clWhite);
    edge(true, false, TBitmapButtonRules::ShadeColor(FDown, base));
    edge(false, true, !FDown ? clBlack : clWhite);
    edge(false, false, TBitmapButtonRules::ShadeColor(!FDown, base));
}

void TBitmapButton::TextOutBold(TCanvas& c, int x, int y, const std::string& s) {
    // Thickens the text by drawing it two more times, one pixel to the right and one pixel down.
    if (FExtraBold) {
        c.TextOut(x + 1, y, s);
        c.TextOut(x, y + 1, s);
    }
    c.TextOut(x, y, s);
}

void TBitmapButton::DrawCaption(TCanvas& c) {
    if (Caption().empty()) return;
    int dx = 0, dy = 0;
    // Without TextOffset the caption stays centred in every state; with it, the pressed states use
    // their own pair of offsets.
    if (FTextOffset) {
        const bool pressed = FState == bbsDown || FState == bbsPushed;
        dx = pressed ? FTextPosition.DownHorz() : FTextPosition.UpHorz();
        dy = pressed ? FTextPosition.DownVert() : FTextPosition.UpVert();
    }
    // A clear brush keeps the text from painting a box over the picture.
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    c.SetFont(FFont);
    auto draw = [&](int ox, int oy) {
        if (!FVertical) {
            const TSize e = c.TextExtent(Caption());
            // Centres the text: 41 pixels in a width of 75 start at 17. Text wider than the button
            // gets a negative start and loses both ends.
            TextOutBold(c, (Width() - e.cx) / 2 + ox, (Height() - e.cy) / 2 + oy, Caption());
            return;
        }
        const auto chars = TBitmapButtonRules::Characters(Caption());
        // The heights are summed first to centre the column; each character is then centred on its
        // own width.
        int total = 0;
        for (const std::string& ch : chars) total += c.TextHeight(ch);
        int y = (Height() - total) / 2 + oy;
        for (const std::string& ch : chars) {
            const TSize e = c.TextExtent(ch);
            TextOutBold(c, (Width() - e.cx) / 2 + ox, y, ch);
            y += e.cy;
        }
    };
    // The shadow is drawn first so that the caption covers it, and the font colour is set again
    // afterwards.
    if (FShadow) {
        c.Font()->SetColor(FixedColorToRGB(FShadowColor));
        draw(dx + FShadowSize, dy + FShadowSize);
    }
    c.Font()->SetColor(FixedColorToRGB(FFont.Color()));
    draw(dx, dy);
}

void TBitmapButton::Paint(TCanvas& c) {
    const TRect r = ClientRect();
    bool drawn = false;
    if (ImagePack()) {
        const int index = StateImageIndex(FState);
        if (index != -1 && HasImage(index) && c.RectVisible(r)) {
            ImagePack()->DrawImage(&c, r, index);
            drawn = true;
        }
    }
    if (!drawn) {
        FillWithBrush(c, r);
        // The hover frame takes the place of the bevel.
        if (!FHoverFrame) DrawBevel(c);
    }
    // The inverted frame goes over whatever was drawn, the brush fill included.
    if (FHoverFrame) {
        // Inverting keeps the frame visible on any picture, and the clear brush leaves the inside
        // alone. The pen goes back to copy mode, or later drawing would invert too.
        c.Pen()->SetMode(TPenMode::pmNot);
        c.Pen()->SetStyle(TPenStyle::psSolid);
        c.Pen()->SetWidth(1);
        c.Brush()->SetStyle(TBrushStyle::bsClear);
        c.Rectangle(0, 0, Width(), Height());
        c.Pen()->SetMode(TPenMode::pmCopy);
    }
    DrawCaption(c);
}

// ---- TImageButton ------------------------------------------------------------------------------

void TImageButton::DeclareProperties(TPropertyBuilder<TImageButton>& p) {
    p.Enum("ButtonStyle", EnumTypeInfo("TButtonStyle", {"bsRect", "bsEllipse", "bsCustom"}),
           &TImageButton::ButtonStyle, &TImageButton::SetButtonStyle);
    p.Event("OnCustomIsInRect", &TImageButton::OnCustomIsInRect, "TCustomIsInRect");
}

bool TImageButton::IsInRect() {
    switch (FStyle) {
    case bsEllipse:
        return TBitmapButtonRules::InEllipse(ClientRect(), CursorPos().X, CursorPos().Y);
    case bsCustom: {
        // Stays false without a handler, so a bsCustom button then has no area that reacts.
        bool in = false;
        if (OnCustomIsInRect) OnCustomIsInRect(this, CursorPos(), in);
        return in;
    }
    default:
        return TBitmapButton::IsInRect();
    }
}

void TImageButton::Click() {
    if (MouseInControl()) TBitmapButton::Click();
}

void TImageButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TBitmapButton::MouseDown(Button, Shift, X, Y);
    // The inherited handler has already treated this as a press, so one outside the shape is
    // undone here: capture and press mark are dropped and the state is worked out again.
    if (!IsInRect()) {
        SetMouseCapture(false);
        FPressedInside = false;
        UpdateState(false);
    }
}

void TImageButton::MouseMove(TShiftState Shift, int X, int Y) {
    if (!MouseInControl() && IsInRect() && !MouseCapture()) {
        // Ends a press begun outside the shape, without a click.
        FPressedInside = false;
        // The position (-1, -1) lies outside the button's area, whatever its size.
        TBitmapButton::MouseUp(mbLeft, 0, -1, -1);
    }
    TBitmapButton::MouseMove(Shift, X, Y);
}

} // namespace pemtrix
