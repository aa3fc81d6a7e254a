// The class library's control base as the program's controls use it: a widget that is also a
// component (its objectName is the component name), with the published geometry, alignment inside
// its parent, the mouse and key notifications in the platform's terms (virtual-key codes, buttons,
// shift state, a click on release over the control), and the dialog form with modal results whose
// Enter and Esc go to the buttons that take them.
#pragma once
#include "platform/base/Types.h"
#include "platform/controls/ShiftState.h"
#include "platform/graphics/Color.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QPainter;

namespace pemtrix {
class TCanvas;
}

namespace pemtrix {

// Virtual-key codes the controls react to.
constexpr int VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
              VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
              VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_F1 = 112;
// The virtual-key code of a Qt key (0 for keys without one).
int VirtualKeyOf(int qtKey);

enum TMouseButton { mbLeft, mbRight, mbMiddle };
TShiftState ShiftStateOf(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, int& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
const TTypeInfo* AlignTypeInfo();

// Colours painted by the controls: system colours come from the fixed classic table, never from
// the desktop's palette, so that the controls look alike everywhere.
QColor ControlColor(TColor color);

class TForm;

// The descendants of parent that are of class T, in findChildren's order. findChildren<T*> cannot
// tell the program's controls apart (they carry no meta-object of their own and would match every
// widget), so each widget is tested with dynamic_cast.
template <class T> std::vector<T*> ChildControls(const QObject* parent) {
    std::vector<T*> out;
    for (QWidget* w : parent->findChildren<QWidget*>())
        if (T* c = dynamic_cast<T*>(w)) out.push_back(c);
    return out;
}

class TControl : public QWidget, public TComponent {
    PEMTRIX_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner = nullptr);
    ~TControl() override;

    void SetName(const std::string& NewName) override;

    int Left() const { return x(); }
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    int Top() const { return y(); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    int Width() const { return width(); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    int Height() const { return height(); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual void SetBounds(int l, int t, int w, int h);
    TRect BoundsRect() const { return Bounds(Left(), Top(), Width(), Height()); }
    TRect ClientRect() const { return Rect(0, 0, Width(), Height()); }
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }

    // Visible is the control's own flag; the widget shows only once it has a parent.
    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool v);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign v);
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& v);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& v);
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int v) { FTabOrder = v; }
    bool TabStop() const { return focusPolicy() != Qt::NoFocus; }
    void SetTabStop(bool v) { setFocusPolicy(v ? Qt::StrongFocus : Qt::NoFocus); }

    // The parent widget; a control shown inside it once its Visible flag is set.
    void SetParent(QWidget* parent);
    TControl* ParentControl() const { return dynamic_cast<TControl*>(parentWidget()); }
    // The form the control lies on, if any.
    TForm* ParentForm() const;
    bool Focused() const { return hasFocus(); }
    bool CanFocus() const;
    void Invalidate() { update(); }
    void Repaint() { repaint(); }
    // Aligns the children with an alignment inside the client rectangle.
    void Realign();
    // The mouse cursor in client coordinates, as the last mouse event on the control left it.
    TPoint CursorPos() const { return FMousePos; }
    void SetCursorPos(TPoint p) { FMousePos = p; }
    bool MouseCapture() const { return FCapture; }
    void SetMouseCapture(bool v) { FCapture = v; }
    // Enter and Esc from the form: true when the control took the key.
    virtual bool DialogKey(int Key, TShiftState Shift) { return false; }

    // The platform's notifications; each fires its event.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void KeyDown(int& Key, TShiftState Shift);
    virtual void KeyPress(char32_t& Key);
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void Resize();
    virtual void EnabledChanged() { Invalidate(); }
    virtual void TextChanged() { Invalidate(); }
    // Painting through a canvas on the widget (or, for a buffered control, on an image that is
    // then copied to it, so that raster operations read what was drawn).
    virtual void Paint(TCanvas& Canvas) {}
    void SetBuffered(bool v) { FBuffered = v; }

    TNotifyEvent OnClick, OnDblClick, OnResize, OnEnter, OnExit;
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    // Stores a property's new value and repaints, when it differs.
    template <class T> void StoreAndRepaint(T& field, const T& value) {
        if (field == value) return;
        field = value;
        Invalidate();
    }
    virtual void AlignControls(TRect& Rect);
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool FPressedInside = false;
    TPoint FMousePos{-1, -1};

private:
    static void DeclareProperties(TPropertyBuilder<TControl>& p);
    bool FVisible = true;
    bool FEnabled = true;
    bool FCapture = false;
    bool FAligning = false;
    bool FBuffered = false;
    TAlign FAlign = alNone;
    std::string FCaption, FHint;
    int FTabOrder = -1;
};

// A dialog form: modal results end a modal run, Enter and Esc are offered to the controls (the
// default and cancel buttons take them), and the close box gives CloseResult.
class TForm : public QDialog, public TComponent {
    PEMTRIX_CLASS(TForm, TComponent)
public:
    explicit TForm(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TForm() override;
    void SetName(const std::string& NewName) override;

    int ModalResult() const { return FModalResult; }
    // A non-zero result ends a modal run with it.
    void SetModalResult(int v);
    int ShowModal();
    // The result of closing the window by its close box; 2 (Cancel) by default.
    virtual int CloseResult() { return 2; }
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    void SetClientSize(int w, int h) { resize(w, h); }
    // Offers Enter or Esc to the controls in tab order; true when one took it.
    bool OfferDialogKey(int Key, TShiftState Shift);

    TNotifyEvent OnShow, OnCreate, OnActivate;
    std::function<void(TObject* Sender, QPainter& painter)> OnPaint;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    int FModalResult = 0;
    bool FRunning = false;
    bool FClosing = false;
};

} // namespace pemtrix
