// Faces as drawing objects, and the paper site: a small draw site that shows a whole paper scaled
// into its parent with faces the user clicks to mark. The paper editor places editable faces that
// move and resize; elsewhere faces keep their geometry.
#pragma once
#include "document/UDrawSite.h"
#include "document/UFaceInfo.h"
#include "document/ULORectBase.h"
#include "papers/UPaperInfo.h"

namespace pemtrix {

// The fill of marked faces ($AFE7FF).
constexpr TColor DefaultFaceColor = 0xAFE7FF;

// The caption's font size at a zoom of Scale percent (1200 div Scale); 0 for a scale of 0 or
// less, when no caption is drawn.
int FaceCaptionFontSize(int Scale);

class TLOFace : public TLORectBase {
    PEMTRIX_CLASS(TLOFace, TLORectBase)
public:
    explicit TLOFace(TComponent* AOwner);

    // The geometry may change on the site (handles, moves, sizes).
    bool Editable = false;
    bool FaceSelected() const { return FFaceSelected; }
    // Marking a face of a single-select site unmarks the others.
    void SetFaceSelected(bool Value);
    bool SingleSelect() const { return FSingleSelect; }
    void SetSingleSelect(bool Value);
    const TFaceInfo& FaceInfo() const { return FFaceInfo; }
    // Only while editable or off a site: the face and, from its print rectangle, the bounds.
    void SetFaceInfo(const TFaceInfo& Info);
    bool ShowCaption() const { return FShowCaption; }
    void SetShowCaption(bool Value);
    TColor FaceColor() const { return FFaceColor; }
    void SetFaceColor(TColor Value);
    // A click changed FaceSelected.
    TNotifyEvent OnSelect;

    void Paint() override;
    // The face region by shape, grown by the margin, the centre hole included.
    bool HitTest(const TPoint& P) override;
    void CreatePivots() override;
    void CreateGhost(int Kind) override;
    void SetEncloseSize(int AWidth, int AHeight) override;
    void DrawGhost(TCanvas* Canvas) override;
    // Only while editable or off a site; the face becomes the rectangle shrunk by the margin.
    void SetLogBounds(const TRect& R) override;
    void MouseDown(int Button, unsigned Shift, int X, int Y) override;
    // "%d [%s]": the face's index on its site and its purpose, in blue at the top-left corner.
    void DrawCaption();
    void DeselectOtherFaces();

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    TFaceInfo FFaceInfo;
    bool FFaceSelected = false;
    bool FSingleSelect = false;
    bool FShowCaption = false;
    TColor FFaceColor = DefaultFaceColor;
};

// One face object per face of the paper, of FaceClass (a TLOFace class; TLOFace when null),
// owned by and added to the site.
void CreateFaceObjects(TDrawSite* Site, const TPaperInfo* Paper, bool SingleSelect, TClass FaceClass,
                       bool Editable);
// Faces count in the order they were added to the site.
int CountFaceObjects(const TDrawSite* Site);
TLOFace* GetFaceObject(const TDrawSite* Site, int N);
TLOFace* GetSelectedFaceObject(const TDrawSite* Site);
void SelectFaceObject(TDrawSite* Site, int N);
int FaceObjectIndex(const TLOFace* Face);

class TPaperSite : public TDrawSite {
    Q_OBJECT
    PEMTRIX_CLASS(TPaperSite, TDrawSite)
public:
    explicit TPaperSite(TComponent* AOwner, QWidget* ParentWidget = nullptr);
    ~TPaperSite() override;

    bool MultiSelect() const { return FMultiSelect; }
    void SetMultiSelect(bool Value);
    bool DrawInfo() const { return FDrawInfo; }
    void SetDrawInfo(bool Value) { FDrawInfo = Value; }
    TColor FaceColor() const { return FFaceColor; }
    void SetFaceColor(TColor Value);
    // A click changed the marking of a face.
    TNotifyEvent OnFaceClick;

    // Shows the paper (not owned; forgotten when it is freed): the logical page, the scale and
    // bounds that fit the parent, new faces.
    void SetPaperInfo(TPaperInfo* Paper);
    TPaperInfo* PaperInfo() const { return FPaper; }
    void RebuildFaces();
    int GetSelectedFace() const;
    void SelectFace(int N);

    // The site's handling, then any drag it began is cancelled: faces here are never dragged.
    void MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPaperSite>& p);
    TPaperInfo* FPaper = nullptr;
    bool FMultiSelect = false;
    bool FDrawInfo = false;
    TColor FFaceColor = DefaultFaceColor;
    bool FClickPending = false;
};

} // namespace pemtrix
