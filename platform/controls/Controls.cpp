/*
 * Turns Qt's widget events into the component library's notifications and gives controls their
 * geometry, alignment and modal runs. A mouse or key handler of TControl translates the event,
 * then calls a virtual method such as MouseDown, whose base version fires the matching event.
 * Geometry runs the other way: a setter changes the widget and asks the parent to Realign, which
 * hands out its client rectangle by alignment. TForm wraps QDialog's exec and done, and offers
 * Enter and Esc to its controls in tab order.
 */
#include "platform/controls/Controls.h"

#include "platform/graphics/Canvas.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace pemtrix {

// Letters, digits and function keys are contiguous in both tables, so an offset is enough:
// Qt::Key_C gives 'A' + 2 = 67 and Qt::Key_F5 gives 112 + 4 = 116. A key without an entry gives 0,
// on which keyPressEvent skips KeyDown.
int VirtualKeyOf(int k) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Shift:
        return VK_SHIFT;
    case Qt::Key_Control:
        return VK_CONTROL;
    case Qt::Key_Alt:
        return VK_MENU;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Space:
        return VK_SPACE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    default:
        return 0;
    }
}

// Builds a bit set, so Shift with the left button gives 1 | 8 = 9. ssDouble cannot come from here;
// mouseDoubleClickEvent adds it.
TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
    TShiftState s = 0;
    if (mods & Qt::ShiftModifier) s |= ssShift;
    if (mods & Qt::AltModifier) s |= ssAlt;
    if (mods & Qt::ControlModifier) s |= ssCtrl;
    if (buttons & Qt::LeftButton) s |= ssLeft;
    if (buttons & Qt::RightButton) s |= ssRight;
    if (buttons & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

const TTypeInfo* AlignTypeInfo() {
    static const TTypeInfo* t =
        EnumTypeInfo("TAlign", {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
    return t;
}

QColor ControlColor(TColor color) {
    if (color == clNone) return QColor(Qt::transparent);
    const uint32_t rgb = uint32_t(FixedColorToRGB(color));
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

} // namespace

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : QWidget(nullptr), TComponent(AOwner) {
    // With these two attributes Qt does not clear the widget before painting, so a subclass's
    // Paint has to cover the whole area or turn them off, as TPaintBox does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
}

TControl::~TControl() {
    Destroying();
}

void TControl::DeclareProperties(TPropertyBuilder<TControl>& p) {
    p.Int("Left", &TControl::Left, &TControl::SetLeft);
    p.Int("Top", &TControl::Top, &TControl::SetTop);
    p.Int("Width", &TControl::Width, &TControl::SetWidth);
    p.Int("Height", &TControl::Height, &TControl::SetHeight);
    p.Enum("Align", AlignTypeInfo(), &TControl::Align, &TControl::SetAlign).Default(alNone);
    p.Bool("Enabled", &TControl::Enabled, &TControl::SetEnabled).Default(true);
    p.Str("Hint", &TControl::Hint, &TControl::SetHint);
    p.Bool("Visible", &TControl::Visible, &TControl::SetVisible).Default(true);
    p.Event("OnClick", &TControl::OnClick);
    p.Event("OnDblClick", &TControl::OnDblClick);
    p.Event("OnResize", &TControl::OnResize);
}

void TControl::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    setObjectName(QString::fromStdString(NewName));
}

// Negative sizes become 0, and unchanged bounds return without a realign. For an aligned control
// the bounds are only a request: an alTop control keeps its new height, but the parent's Realign
// sets its position and width again.
void TControl::SetBounds(int l, int t, int w, int h) {
    w = std::max(0, w);
    h = std::max(0, h);
    if (l == x() && t == y() && w == width() && h == height()) return;
    setGeometry(l, t, w, h);
    if (TControl* p = ParentControl(); p && FAlign != alNone) p->Realign();
}

// Without a parent only the flag is stored, since showing a parentless widget would open it as a
// window; SetParent applies the flag later. The parent realigns because AlignControls gives no
// space to invisible controls.
void TControl::SetVisible(bool v) {
    FVisible = v;
    if (parentWidget()) QWidget::setVisible(v);
    if (TControl* p = ParentControl(); p && FAlign != alNone) p->Realign();
}

void TControl::SetEnabled(bool v) {
    if (v == FEnabled) return;
    FEnabled = v;
    QWidget::setEnabled(v);
    EnabledChanged();
}

void TControl::SetAlign(TAlign v) {
    if (v == FAlign) return;
    FAlign = v;
    if (TControl* p = ParentControl()) p->Realign();
}

void TControl::SetCaption(const std::string& v) {
    if (v == FCaption) return;
    FCaption = v;
    TextChanged();
}

void TControl::SetHint(const std::string& v) {
    FHint = v;
    setToolTip(QString::fromStdString(v));
}

void TControl::SetParent(QWidget* parent) {
    setParent(parent);
    // Qt hides a widget when its parent changes, so the control's own flag has to be applied
    // again.
    if (parent) QWidget::setVisible(FVisible);
    if (TControl* p = ParentControl()) p->Realign();
}

TForm* TControl::ParentForm() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* f = dynamic_cast<TForm*>(w)) return f;
    return nullptr;
}

// Walks up to the top window; one disabled or hidden ancestor is enough to refuse. A widget
// without a parent may be hidden, so controls on a form not yet shown still qualify.
bool TControl::CanFocus() const {
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (!w->isEnabled() || (w->isHidden() && w->parentWidget())) return false;
    return FVisible && FEnabled;
}

void TControl::Realign() {
    // A child's resize handler can call SetBounds and so come back here while children are being
    // placed; that nested call is dropped.
    if (FAligning) return;
    FAligning = true;
    TRect r = ClientRect();
    AlignControls(r);
    FAligning = false;
}

void TControl::AlignControls(TRect& r) {
    // The platform's order: top, bottom, left, right, then client, each in child order.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
        // r is the space still free. In a 200 by 100 client, an alTop child of height 20 gets x,
        // y, width, height of 0, 0, 200, 20; an alLeft child of width 50 then gets 0, 20, 50, 80;
        // an alClient child gets 50, 20, 150, 80. Placement uses setGeometry because SetBounds
        // would ask this parent to realign for each child.
        for (QObject* o : children()) {
            auto* c = dynamic_cast<TControl*>(o);
            if (!c || c->FAlign != a || !c->FVisible) continue;
            const int w = c->Width(), h = c->Height();
            switch (a) {
            case alTop:
                c->setGeometry(r.Left, r.Top, r.Right - r.Left, h);
                r.Top += h;
                break;
            case alBottom:
                r.Bottom -= h;
                c->setGeometry(r.Left, r.Bottom, r.Right - r.Left, h);
                break;
            case alLeft:
                c->setGeometry(r.Left, r.Top, w, r.Bottom - r.Top);
                r.Left += w;
                break;
            case alRight:
                r.Right -= w;
                c->setGeometry(r.Right, r.Top, w, r.Bottom - r.Top);
                break;
            default:
                c->setGeometry(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
                break;
            }
        }
    }
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
}

void TControl::Click() {
    if (OnClick) OnClick(this);
}
void TControl::DblClick() {
    if (OnDblClick) OnDblClick(this);
}
void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int X, int Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::KeyDown(int& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TControl::KeyPress(char32_t& Key) {
    if (OnKeyPress) OnKeyPress(this, Key);
}
void TControl::Resize() {
    if (OnResize) OnResize(this);
}

void TControl::paintEvent(QPaintEvent*) {
    if (FBuffered) {
        // QPainter cannot work on an image of zero size, hence at least 1 by 1, and a new QImage
        // holds undefined pixels until filled. The inner block destroys the canvas before the
        // image is copied to the widget.
        QImage buffer(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
        buffer.fill(Qt::black);
        {
            TCanvas c(&buffer);
            Paint(c);
        }
        QPainter p(this);
        p.drawImage(0, 0, buffer);
        return;
    }
    QPainter p(this);
    TCanvas c(&p);
    Paint(c);
}

void TControl::resizeEvent(QResizeEvent*) {
    // Children are placed first, so an OnResize handler reads their new bounds.
    Realign();
    Resize();
}

void TControl::mousePressEvent(QMouseEvent* e) {
    FMousePos = {e->position().toPoint().x(), e->position().toPoint().y()};
    if (!FEnabled) return;
    const TMouseButton b = ButtonOf(e->button());
    if (b == mbLeft) {
        FCapture = true;
        FPressedInside = true;
        if (focusPolicy() != Qt::NoFocus) setFocus(Qt::MouseFocusReason);
    }
    const QPoint pt = e->position().toPoint();
    MouseDown(b, ShiftStateOf(e->modifiers(), e->buttons()), pt.x(), pt.y());
}

void TControl::mouseMoveEvent(QMouseEvent* e) {
    FMousePos = {e->position().toPoint().x(), e->position().toPoint().y()};
    const QPoint pt = e->position().toPoint();
    MouseMove(ShiftStateOf(e->modifiers(), e->buttons()), pt.x(), pt.y());
}

void TControl::mouseReleaseEvent(QMouseEvent* e) {
    FMousePos = {e->position().toPoint().x(), e->position().toPoint().y()};
    if (!FEnabled) return;
    const TMouseButton b = ButtonOf(e->button());
    const QPoint pt = e->position().toPoint();
    // A click needs a left press that began here, capture still held and a release inside, so a
    // handler that calls SetMouseCapture(false) during the press cancels it.
    const bool click = b == mbLeft && FCapture && FPressedInside && rect().contains(pt);
    if (b == mbLeft) FPressedInside = false;
    // The platform clicks between the capture's end and the release notification.
    if (click) Click();
    if (b == mbLeft) FCapture = false;
    MouseUp(b, ShiftStateOf(e->modifiers(), e->buttons()), pt.x(), pt.y());
}

// Qt sends this in place of the second press, so the press state is set here too and the next
// release clicks again. A double left click therefore gives Click, DblClick and Click, and without
// modifier keys its second MouseDown carries 8 | 64 = 72.
void TControl::mouseDoubleClickEvent(QMouseEvent* e) {
    FMousePos = {e->position().toPoint().x(), e->position().toPoint().y()};
    if (!FEnabled) return;
    if (e->button() == Qt::LeftButton) {
        FCapture = true;
        FPressedInside = true;
        DblClick();
    }
    const QPoint pt = e->position().toPoint();
    MouseDown(ButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()) | ssDouble, pt.x(), pt.y());
}

void TControl::keyPressEvent(QKeyEvent* e) {
    int key = VirtualKeyOf(e->key());
    const TShiftState shift = ShiftStateOf(e->modifiers());
    if (key) KeyDown(key, shift);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->ignore(); // the form offers them to its buttons
        return;
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        QWidget::keyPressEvent(e);
        return;
    }
    char32_t ch = e->key() == Qt::Key_Backspace ? 8 : 0;
    if (!ch && !e->text().isEmpty()) ch = e->text().toUcs4().value(0);
    if (ch) KeyPress(ch);
}

void TControl::keyReleaseEvent(QKeyEvent* e) {
    int key = VirtualKeyOf(e->key());
    if (key && OnKeyUp) OnKeyUp(this, key, ShiftStateOf(e->modifiers()));
}

void TControl::enterEvent(QEnterEvent*) {
    MouseEnter();
}
void TControl::leaveEvent(QEvent*) {
    MouseLeave();
}
void TControl::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    if (OnEnter) OnEnter(this);
}
void TControl::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    if (OnExit) OnExit(this);
}
void TControl::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
}

// ---- TForm -------------------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner, QWidget* parent) : QDialog(parent), TComponent(AOwner) {}

TForm::~TForm() {
    Destroying();
}

void TForm::SetName(const std::string& NewName) {
    TComponent::SetName(NewName);
    setObjectName(QString::fromStdString(NewName));
}

void TForm::SetModalResult(int v) {
    // Zero, or a value set outside ShowModal, is only stored; during a modal run done makes exec
    // return v.
    FModalResult = v;
    if (v != 0 && FRunning) done(v);
}

int TForm::ShowModal() {
    FModalResult = 0;
    FRunning = true;
    const int r = exec();
    FRunning = false;
    // done called from closeEvent or reject does not pass through SetModalResult, so the result is
    // taken from exec.
    FModalResult = r;
    return r;
}

bool TForm::OfferDialogKey(int Key, TShiftState Shift) {
    std::vector<TControl*> controls;
    for (TControl* c : ChildControls<TControl>(this))
        if (c->CanFocus()) controls.push_back(c);
    // Equal tab orders keep the order of ChildControls, and the initial -1 sorts first: 2, -1, 0
    // are asked as -1, 0, 2.
    std::stable_sort(controls.begin(), controls.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* c : controls)
        if (c->DialogKey(Key, Shift)) return true;
    return false;
}

void TForm::keyPressEvent(QKeyEvent* e) {
    const int key = VirtualKeyOf(e->key());
    if (key == VK_RETURN || key == VK_ESCAPE) {
        OfferDialogKey(key, ShiftStateOf(e->modifiers()));
        // The key is accepted even if no control took it, which keeps QDialog from handling Enter
        // and Esc itself.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TForm::reject() {
    // Esc reaches here only from QDialog's own handling, which the form replaces; the close box
    // goes through closeEvent.
    if (FRunning && !FClosing)
        done(CloseResult());
    else
        QDialog::reject();
}

void TForm::closeEvent(QCloseEvent* e) {
    if (FRunning) {
        // While done runs, a reject call goes to QDialog instead of asking CloseResult again.
        FClosing = true;
        done(CloseResult());
        FClosing = false;
        e->accept();
        return;
    }
    QDialog::closeEvent(e);
}

void TForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (OnShow) OnShow(this);
}

void TForm::paintEvent(QPaintEvent* e) {
    if (OnPaint) {
        QPainter p(this);
        OnPaint(this, p);
        return;
    }
    QDialog::paintEvent(e);
}

} // namespace pemtrix
