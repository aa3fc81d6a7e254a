// The base of the program's own controls: a custom control with an owned brush whose colour and
// style are always stored, and the panel whose children are aligned inside margins.
#pragma once
#include "framework/controls/UIntegerList.h"
#include "platform/controls/Controls.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Classes.h"

#include <QPointer>

namespace pemtrix {

// A brush whose colour and style are always written.
class TNoDefaultBrush : public TBrush {
    PEMTRIX_CLASS(TNoDefaultBrush, TBrush)
private:
    static void DeclareProperties(TPropertyBuilder<TNoDefaultBrush>& p) {
        p.Color("Color", &TBrush::Color, &TBrush::SetColor).NoDefault();
        p.Enum("Style", BrushStyleTypeInfo(), &TBrush::Style, &TBrush::SetStyle).NoDefault();
    }
};

class TOriginalControl : public TControl {
    PEMTRIX_CLASS(TOriginalControl, TControl)
public:
    explicit TOriginalControl(TComponent* AOwner = nullptr);
    TNoDefaultBrush* Brush() const { return const_cast<TNoDefaultBrush*>(&FBrush); }
    void SetBrush(TBrush* v) { FBrush.Assign(*v); }
    bool FullRepaint() const { return FFullRepaint; }
    void SetFullRepaint(bool v) { FFullRepaint = v; }
    // The brush changed: repaints.
    virtual void BrushChanged() { Invalidate(); }
    // Forms stored before still carry "Transparent": it is read and dropped.
    void DefineProperties(TFiler* Filer) override;
    // Fills r with the brush.
    void FillWithBrush(TCanvas& Canvas, const TRect& r);

private:
    static void DeclareProperties(TPropertyBuilder<TOriginalControl>& p);
    TNoDefaultBrush FBrush;
    bool FFullRepaint = true;
};

// The component of a control reference property that a control follows: the reference is
// cleared when the control goes (Notification in the platform's terms).
template <class T> class TControlRef {
public:
    T* Get() const { return FPtr.data(); }
    void Set(T* v) { FPtr = v; }

private:
    QPointer<T> FPtr;
};

class TPaintPanel : public TOriginalControl {
    PEMTRIX_CLASS(TPaintPanel, TOriginalControl)
public:
    explicit TPaintPanel(TComponent* AOwner = nullptr);
    ~TPaintPanel() override;
    // Always given the whole client rectangle, before the margins.
    TControl* BaseControl() const { return FBaseControl; }
    void SetBaseControl(TControl* v);
    TAlignOffset* AlignOffset() const { return const_cast<TAlignOffset*>(&FAlignOffset); }
    void SetAlignOffset(TAlignOffset* v) { FAlignOffset.Assign(v); }
    void Paint(TCanvas& Canvas) override;
    std::function<void(TObject* Sender, TCanvas& Canvas)> OnPaint;

protected:
    void AlignControls(TRect& Rect) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPaintPanel>& p);
    TControl* FBaseControl = nullptr;
    TAlignOffset FAlignOffset;
};

// Carries a list of text lines in a form.
class TStringHolder : public TComponent {
    PEMTRIX_CLASS(TStringHolder, TComponent)
public:
    explicit TStringHolder(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    TStringList* Text() const { return const_cast<TStringList*>(&FText); }
    void SetText(TStrings* v) { FText.Assign(v); }

private:
    static void DeclareProperties(TPropertyBuilder<TStringHolder>& p) {
        p.Object("Text", &TStringHolder::Text, &TStringHolder::SetText);
    }
    TStringList FText;
};

} // namespace pemtrix
