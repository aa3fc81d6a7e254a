// The decorated-line dialog ("飾り罫線の選択"): the decorations of the data folder in a grid list,
// tiled, and the line width, end points, lock and print flag; and its designer, which shows nothing
// when the decoration folder cannot be found.
#pragma once
#include "document/UDODesigner.h"
#include "ui/FPropertyFrame.h"

#include <memory>

class QCheckBox;

namespace pemtrix {

class TExSpinEdit;
class TFolderImagePack;
class TPanelList;
class TScrollBar;

// The index of the last confirmed decoration, for the run.
int RememberedDecoration();

class TfrmDecoLineProperty : public TPropertyForm {
public:
    explicit TfrmDecoLineProperty(QWidget* Parent = nullptr);
    ~TfrmDecoLineProperty() override;
    void LoadFromObject(TLabelObject* Obj) override;
    void StoreToObject(TLabelObject* Obj) override;
    // The decoration folder was found.
    bool Found() const { return FFound; }
    int DecorationCount() const;
    int SelectedIndex() const;
    void SelectDecoration(int Index);

    TPanelList* PanelList() const { return FList; }
    TExSpinEdit* esLineWidth() const { return FFields[0]; }

protected:
    bool CheckInput() override;

private:
    void SetupCell(TControl* Panel, int Index, bool Selected);
    std::unique_ptr<TFolderImagePack> FPack;
    TPanelList* FList;
    TScrollBar* FBar;
    TControl* FReference;
    TExSpinEdit* FFields[5];
    QCheckBox *FLock, *FDontPrint;
    int FGiven[5] = {};
    bool FFound = false;
    bool FNew = false;
};

class TDODecoLineEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
