/*
 * Shows the faces of a paper as drawing objects that a click marks, on a site scaled to its parent
 * widget. SetPaperInfo fits the page and the scale, then RebuildFaces throws away the old faces
 * and has CreateFaceObjects make one per face of the paper, each with its own copy of the
 * geometry. A left press changes the mark in the face, whose OnSelect merely raises a flag on the
 * site; the release then calls OnFaceClick. A face's number is not stored but counted among the
 * site's objects, so it follows the order in which faces were added.
 */
#include "papers/UPaperSite.h"

#include "document/UGhost.h"
#include "document/UMoveGhost.h"
#include "framework/UCanvas.h"
#include "framework/UCoordUtil.h"
#include "framework/UMiscUtils.h"

#include <QRect>

namespace pemtrix {

// The size falls as the zoom rises: 24 at 50 percent, 12 at 100, 6 at 200. Above 1200 percent the
// integer division gives 0, which DrawCaption also takes as no caption.
int FaceCaptionFontSize(int Scale) {
    return Scale > 0 ? 1200 / Scale : 0;
}

// ---- TLOFace ------------------------------------------------------------------------------------

TLOFace::TLOFace(TComponent* AOwner) : TLORectBase(AOwner) {
    SetLayerGroup(LayerGroupPaper);
}

void TLOFace::SetFaceSelected(bool Value) {
    if (Value == FFaceSelected) return;
    FFaceSelected = Value;
    Invalidate();
    // The other faces are set to false, which never enters this branch, so the calls between faces
    // end after one round. OnSelect is not raised here but in MouseDown, so marking from code does
    // not count as a click.
    if (Value && FSingleSelect) DeselectOtherFaces();
}

void TLOFace::SetSingleSelect(bool Value) {
    if (Value == FSingleSelect) return;
    FSingleSelect = Value;
    Invalidate();
}

void TLOFace::SetShowCaption(bool Value) {
    if (Value == FShowCaption) return;
    FShowCaption = Value;
    Invalidate();
}

void TLOFace::SetFaceColor(TColor Value) {
    if (Value == FFaceColor) return;
    FFaceColor = Value;
    Invalidate();
}

void TLOFace::DeselectOtherFaces() {
    TDrawSite* site = Parent();
    if (!site) return;
    for (int i = 0; i < site->DrawObjectCount(); ++i)
        if (auto* f = dynamic_cast<TLOFace*>(site->DrawObjects(i)); f && f != this) f->SetFaceSelected(false);
}

void TLOFace::SetFaceInfo(const TFaceInfo& Info) {
    if (!Editable && IsOnDrawSite()) return;
    FFaceInfo.Assign(const_cast<TFaceInfo*>(&Info));
    // The bounds come from the print rectangle, and SetLogBounds writes them back into FFaceInfo,
    // so the two stay in step.
    SetLogBounds(FFaceInfo.GetPrintRect());
    Invalidate();
}

void TLOFace::SetLogBounds(const TRect& R) {
    if (!Editable && IsOnDrawSite()) return;
    TLORectBase::SetLogBounds(R);
    // LogRect() is read after the base call instead of using R, so the face follows the bounds the
    // base really took.
    FFaceInfo.SetPrintRect(LogRect());
}

void TLOFace::SetEncloseSize(int AWidth, int AHeight) {
    SetLogBounds({Left(), Top(), WrapAdd(Left(), AWidth), WrapAdd(Top(), AHeight)});
}

void TLOFace::Paint() {
    TCanvas* c = GetPaintCanvas();
    c->Brush()->SetStyle(TBrushStyle::bsSolid);
    c->Brush()->SetColor(FFaceSelected ? FFaceColor : clWhite);
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(1);
    FFaceInfo.DrawPrintOutline(c, false, false);
    c->Pen()->SetStyle(TPenStyle::psDot);
    c->Pen()->SetWidth(0);
    // The brush is cleared so that drawing the dotted edge does not fill over the colour that
    // shows the mark.
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    FFaceInfo.DrawFaceEdge(c, false);
    DrawCaption();
}

void TLOFace::DrawCaption() {
    if (!FShowCaption || !Parent()) return;
    const int size = FaceCaptionFontSize(Parent()->Scaler()->Scale());
    if (size <= 0) return;
    TCanvas* c = GetPaintCanvas();
    c->Font()->SetSize(size);
    // TColor keeps blue in the high byte, so this value is blue and not red.
    c->Font()->SetColor(TColor(0xFF0000));
    c->SetBkMode(TRANSPARENT);
    c->TextOut(Left(), Top(), std::to_string(FaceObjectIndex(this)) + " [" + FFaceInfo.FacePurpose + "]");
}

bool TLOFace::HitTest(const TPoint& P) {
    return FFaceInfo.CreateRegion(nullptr, false).Contains(P.X, P.Y);
}

void TLOFace::CreatePivots() {
    if (Editable) TLORectBase::CreatePivots();
}

void TLOFace::CreateGhost(int Kind) {
    if (Kind == -1)
        GhostList().Add(std::make_unique<TSimpleMoveGhost>(this, Kind));
    else
        TLORectBase::CreateGhost(Kind);
}

void TLOFace::DrawGhost(TCanvas* Canvas) {
    IUnknownPtr saved = SaveCanvas(Canvas, false);
    FFaceInfo.DrawPrintOutline(Canvas, false, false);
}

void TLOFace::MouseDown(int Button, unsigned Shift, int X, int Y) {
    const bool was = FFaceSelected;
    // On a single-select face a click can only set the mark, so clicking the marked face changes
    // nothing; otherwise each click toggles it.
    if (Button == Qt::LeftButton) SetFaceSelected(FSingleSelect ? true : !FFaceSelected);
    TLORectBase::MouseDown(Button, Shift, X, Y);
    if (FFaceSelected != was && OnSelect) OnSelect(this);
}

void TLOFace::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    if (auto* d = dynamic_cast<TLOFace*>(Dest)) {
        // The destination's own Editable still applies here, as it is copied last: a fixed face
        // already on a site keeps its geometry. Mark, caption and colour are not copied.
        d->SetFaceInfo(FFaceInfo);
        d->SetSingleSelect(FSingleSelect);
        d->Editable = Editable;
    }
}

// ---- face functions -----------------------------------------------------------------------------

void CreateFaceObjects(TDrawSite* Site, const TPaperInfo* Paper, bool SingleSelect, TClass FaceClass,
                       bool Editable) {
    if (!FaceClass) FaceClass = TLOFace::StaticClass();
    // The static_cast below rests on this check; the class must also be one that can be created
    // with an owner.
    if (!FaceClass->InheritsFrom(TLOFace::StaticClass()) || !FaceClass->CreateWithOwner)
        throw EConvertError("Invalid class typecast: not a face class");
    TFaceInfo info;
    for (int j = 0; j < Paper->GetFaceCount(); ++j) {
        auto* face = static_cast<TLOFace*>(FaceClass->CreateWithOwner(Site));
        face->SetSingleSelect(SingleSelect);
        face->Editable = Editable;
        GetFaceInfo(Paper, j, info);
        // The geometry has to be set before AddDrawObject, because a face that is not editable
        // refuses it once it is on a site.
        face->SetFaceInfo(info);
        Site->AddDrawObject(face);
    }
}

int CountFaceObjects(const TDrawSite* Site) {
    int n = 0;
    for (int i = 0; i < Site->DrawObjectCount(); ++i)
        if (dynamic_cast<TLOFace*>(Site->DrawObjects(i))) ++n;
    return n;
}

TLOFace* GetFaceObject(const TDrawSite* Site, int N) {
    // N is counted down only when the object is a face, so other objects take no number. A
    // negative N or one past the last face gives null, which ends the callers' loops.
    for (int i = 0; i < Site->DrawObjectCount(); ++i)
        if (auto* f = dynamic_cast<TLOFace*>(Site->DrawObjects(i)); f && N-- == 0) return f;
    return nullptr;
}

TLOFace* GetSelectedFaceObject(const TDrawSite* Site) {
    // With several faces marked, the one added first is returned.
    for (int i = 0; i < Site->DrawObjectCount(); ++i)
        if (auto* f = dynamic_cast<TLOFace*>(Site->DrawObjects(i)); f && f->FaceSelected()) return f;
    return nullptr;
}

void SelectFaceObject(TDrawSite* Site, int N) {
    if (TLOFace* f = GetFaceObject(Site, N)) f->SetFaceSelected(true);
}

int FaceObjectIndex(const TLOFace* Face) {
    const TDrawSite* site = Face->Parent();
    if (!site) return -1;
    // Only faces before this one are counted: with a face, another object and a face on the site,
    // the last has index 1.
    int n = 0;
    for (int i = 0; i < site->DrawObjectCount(); ++i) {
        auto* f = dynamic_cast<TLOFace*>(site->DrawObjects(i));
        if (f == Face) return n;
        if (f) ++n;
    }
    return -1;
}

// ---- TPaperSite ---------------------------------------------------------------------------------

TPaperSite::TPaperSite(TComponent* AOwner, QWidget* ParentWidget) : TDrawSite(AOwner, ParentWidget) {
    // One logical unit is 0.1 mm on every paper site.
    Scaler()->SetUnitDPI(254);
    // The faces keep their colour when the form's design colours are remapped.
    KeepDesignColors(this);
}

TPaperSite::~TPaperSite() {
    // Otherwise the paper would later notify a site that no longer exists.
    if (FPaper) FPaper->RemoveFreeNotification(this);
}

void TPaperSite::DeclareProperties(TPropertyBuilder<TPaperSite>& p) {
    p.Bool("MultiSelect", &TPaperSite::MultiSelect, &TPaperSite::SetMultiSelect);
    p.Event("OnFaceClick", &TPaperSite::OnFaceClick);
    p.Bool("DrawInfo", &TPaperSite::DrawInfo, &TPaperSite::SetDrawInfo);
    p.Color("FaceColor", &TPaperSite::FaceColor, &TPaperSite::SetFaceColor).Default(DefaultFaceColor);
}

void TPaperSite::SetMultiSelect(bool Value) {
    if (Value == FMultiSelect) return;
    FMultiSelect = Value;
    // Faces receive the selection mode when they are made, so they are made anew, and existing
    // marks are lost.
    RebuildFaces();
}

void TPaperSite::SetFaceColor(TColor Value) {
    if (Value == FFaceColor) return;
    FFaceColor = Value;
    for (int i = 0; TLOFace* f = GetFaceObject(this, i); ++i) f->SetFaceColor(Value);
}

void TPaperSite::Notification(TComponent* AComponent, TOperation Operation) {
    TDrawSite::Notification(AComponent, Operation);
    // The faces stay on the site, since they draw from their own copies and not from the paper.
    if (Operation == opRemove && AComponent == FPaper) FPaper = nullptr;
}

void TPaperSite::SetPaperInfo(TPaperInfo* Paper) {
    if (FPaper != Paper) {
        if (FPaper) FPaper->RemoveFreeNotification(this);
        FPaper = Paper;
        if (FPaper) FPaper->FreeNotification(this);
    }
    if (FPaper) {
        SetLogSize(FPaper->Width(), FPaper->Height());
        QWidget* parent = parentWidget();
        const QRect area = parent ? parent->rect() : rect();
        // The far edges are computed from the size because QRect::right() is one less: a width of
        // 200 from 0 must give 200, not 199.
        const TRect client{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
        Scaler()->SetScale(FitScale(GetPaintCanvas(), client, true, true));
        const TRect page{0, 0, FPaper->Width(), FPaper->Height()};
        // An empty page or parent area has no proportions to fit, so the widget then keeps its
        // geometry.
        if (FPaper->Width() > 0 && FPaper->Height() > 0 && area.width() > 0 && area.height() > 0) {
            const TRect fitted = FitRectCentered(page, client);
            setGeometry(fitted.Left, fitted.Top, fitted.Right - fitted.Left, fitted.Bottom - fitted.Top);
        }
    }
    RebuildFaces();
    Invalidate();
}

void TPaperSite::RebuildFaces() {
    // The pivots go before the faces they belong to. DestroyComponents then frees the faces, which
    // the site owns.
    FreePivots();
    DestroyComponents();
    if (!FPaper) return;
    CreateFaceObjects(this, FPaper, !FMultiSelect, TLOFace::StaticClass(), false);
    for (int i = 0; TLOFace* f = GetFaceObject(this, i); ++i) {
        f->SetFaceColor(FFaceColor);
        // The click is only noted here. A handler that rebuilt the faces at this point would
        // destroy the one whose MouseDown is still running.
        f->OnSelect = [this](TObject*) { FClickPending = true; };
        f->SetShowCaption(FDrawInfo);
    }
}

int TPaperSite::GetSelectedFace() const {
    TLOFace* f = GetSelectedFaceObject(this);
    return f ? FaceObjectIndex(f) : -1;
}

void TPaperSite::SelectFace(int N) {
    SelectFaceObject(this, N);
}

void TPaperSite::MouseDown(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
    TDrawSite::MouseDown(Button, Shift, X, Y);
    GhostList().Cancel();
}

void TPaperSite::MouseUp(Qt::MouseButton Button, TShiftState Shift, int X, int Y) {
    TDrawSite::MouseUp(Button, Shift, X, Y);
    if (FClickPending && OnFaceClick) OnFaceClick(this);
    // The flag is cleared even without a handler, so an old click is not reported by a later
    // release.
    FClickPending = false;
}

} // namespace pemtrix
