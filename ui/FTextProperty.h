// The text dialog ("文字の追加" for a new text, "文字の編集・設定"): the text box over the format
// page with a live preview on the one visible page, the position page on a hidden one; and its
// designer. The dialog works on a private copy; the object changes only in StoreToObject.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

#include <memory>

class QCheckBox;
class QPlainTextEdit;

namespace pemtrix {

class TLOText;
class TObjectPreview;
class TfrmPosition;
class TfrmTransformProperty;

// The text editor page: one multi-line box whose text becomes the object's once loaded.
class TfrmTextEdit : public QWidget {
public:
    explicit TfrmTextEdit(QWidget* Parent = nullptr);
    void LoadFromText(TLOText* T);
    bool HasText() const;
    void FocusText();
    std::string TextValue() const;
    QPlainTextEdit* memText() const { return FMemo; }

private:
    void memTextChange();
    QPlainTextEdit* FMemo;
    TLOText* FText = nullptr;
    bool FLoaded = false;
};

class TfrmTextProperty : public TPropertyForm {
public:
    explicit TfrmTextProperty(QWidget* Parent = nullptr);
    ~TfrmTextProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    void UpdatePreview();

    TLOText* WorkingCopy() const { return FCopy.get(); }
    TfrmTextEdit* EditPage() const { return FEdit; }
    TfrmTransformProperty* FormatPage() const { return FFormat; }
    TfrmPosition* PositionPage() const { return FPosition; }
    TObjectPreview* Preview() const { return FPreview; }
    QCheckBox* chkShowTrueSize() const { return FTrueSize; }

protected:
    bool CheckInput() override;
    bool KeepsEnter(QWidget* Focus) const override;
    void showEvent(QShowEvent* Event) override;

private:
    void PositionChanged();
    std::unique_ptr<TLOText> FCopy;
    TfrmTextEdit* FEdit;
    TfrmTransformProperty* FFormat;
    TfrmPosition* FPosition;
    TObjectPreview* FPreview;
    QCheckBox* FTrueSize;
};

class TDOTextEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

// Writes the text format of From into Obj in the fixed order (font, spacings, alignment,
// digits-to-kanji, vertical writing, half-to-full-width, minus sign), then, when Colours, the
// outline and the two colours, and last the distortion.
void StoreTextFormat(TLOText* Obj, TLOText* From, bool Colours);

} // namespace pemtrix
