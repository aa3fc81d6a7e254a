// The bar-code dialog ("JANｺｰﾄﾞの追加" for a new code, "JANコードの編集・設定"): the code with
// its check, the digit font and colour, digits and frame shown or not, and the position, with a
// live preview of a private copy; and its designer.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace pemtrix {

class TLOJANCode;
class TObjectPreview;
class TfrmColorSpec;
class TfrmPosition;

class TfrmJANCodeProperty : public TPropertyForm {
public:
    explicit TfrmJANCodeProperty(QWidget* Parent = nullptr);
    ~TfrmJANCodeProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    void UpdatePreview();
    bool IsCodeValid() const;

    TLOJANCode* PreviewCode() const { return FCopy.get(); }
    TObjectPreview* Preview() const { return FPreview; }
    QLineEdit* edtJANCode() const { return FCode; }
    QComboBox* cmbFontName() const { return FFontName; }
    QComboBox* cmbFontSize() const { return FFontSize; }
    QCheckBox* chkShowNum() const { return FShowNum; }
    QCheckBox* chkShowFrame() const { return FShowFrame; }
    TfrmColorSpec* ColorPage() const { return FColor; }
    TfrmPosition* PositionPage() const { return FPosition; }

protected:
    bool CheckInput() override;

private:
    void CodeChanged();
    void PositionChanged();
    std::unique_ptr<TLOJANCode> FCopy;
    QLineEdit* FCode;
    QComboBox *FFontName, *FFontSize;
    QCheckBox *FShowNum, *FShowFrame, *FTrueSize;
    TfrmColorSpec* FColor;
    TfrmPosition* FPosition;
    TObjectPreview* FPreview;
    bool FLoading = false;
};

class TDOJANCodeEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
