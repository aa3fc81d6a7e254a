// The picture-font string dialog ("飾り文字の追加" for a new string, "飾り文字の編集・設定"): the
// text, its alignment and the picture font chosen from samples, with a live preview and the hidden
// position page; and its designer, which shows nothing when no picture font is installed.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pemtrix {

class TLODecoString;
class TObjectPreview;
class TfrmPosition;

extern const char* const kDecoStringEmpty;
extern const char* const kDecoStringInvalid;

class TfrmDecoString : public TPropertyForm {
public:
    explicit TfrmDecoString(QWidget* Parent = nullptr);
    ~TfrmDecoString() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    void UpdatePreview();
    // The font numbers of the picture-font folder, in numeric order; empty without the folder.
    void ScanPictureFonts();
    int FontCount() const { return int(FFontNumbers.size()); }
    int FontNumber(int Item) const;

    TLODecoString* PreviewString() const { return FCopy.get(); }
    QLineEdit* edtDecoString() const { return FText; }
    QComboBox* cmbAlign() const { return FAlign; }
    QComboBox* cmbFont() const { return FFont; }
    TfrmPosition* PositionPage() const { return FPosition; }

protected:
    bool CheckInput() override;

private:
    void TextChanged();
    void FontChanged();
    void PositionChanged();
    std::unique_ptr<TLODecoString> FCopy;
    std::vector<int> FFontNumbers;
    QLineEdit* FText;
    QComboBox *FAlign, *FFont;
    QCheckBox* FTrueSize;
    TfrmPosition* FPosition;
    TObjectPreview* FPreview;
    bool FNew = false;
    bool FLoading = false;
};

class TDODecoStringEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
