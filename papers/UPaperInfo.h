// Papers and their faces. A paper is the physical sheet one sheet of a document is printed on: its
// portrait size, its orientation, its name and group, whether it is a system paper, the purposes
// it knows and its faces, the printable areas. Matrix papers hold a grid of equal faces, free
// papers a list of freely placed ones. Faces are kept in portrait coordinates; a landscape paper
// turns them when asked. Lengths are in 0.1 mm.
#pragma once
#include "document/UFaceInfo.h"
#include "papers/UPurpose.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>

namespace pemtrix {

class TPaperInfo : public TComponent {
    PEMTRIX_CLASS(TPaperInfo, TComponent)
public:
    explicit TPaperInfo(TComponent* AOwner);
    ~TPaperInfo() override;

    bool Landscape() const { return FLandscape; }
    void SetLandscape(bool Value) { FLandscape = Value; }
    // The size as seen in the current orientation; the stored size is always the portrait one.
    int Width() const { return FLandscape ? FHeight : FWidth; }
    void SetWidth(int Value);
    int Height() const { return FLandscape ? FWidth : FHeight; }
    void SetHeight(int Value);
    int StoredWidth() const { return FWidth; }
    int StoredHeight() const { return FHeight; }
    const std::string& PaperName() const { return FPaperName; }
    void SetPaperName(const std::string& Value) { FPaperName = Value; }
    const std::string& GroupName() const { return FGroupName; }
    void SetGroupName(const std::string& Value) { FGroupName = Value; }
    // A system paper, delivered with the program, rather than one the user made.
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    // Owned; setting it copies the items.
    TPurposeList* PurposeList() const { return FPurposeList.get(); }
    void SetPurposeList(TPurposeList* Value);
    // Whether the purpose list is streamed; only the paper library sets it while it writes.
    bool StorePurposeList = false;

    // Face queries; Index runs from 0 to GetFaceCount() - 1 (EListError otherwise).
    virtual int GetFaceCount() const = 0;
    virtual TFaceShape GetFaceShape(int Index) const = 0;
    // The stored purpose as the purpose validator maps it.
    virtual std::string GetFacePurpose(int Index) const = 0;
    // In portrait coordinates, without the margin.
    virtual TRect GetFaceRect(int Index) const = 0;
    virtual int GetFaceMargin(int Index) const = 0;
    virtual int GetCutCenter(int Index) const = 0;
    virtual int GetRoundSize(int Index) const = 0;

    void Assign(TPersistent* Source) override;

    // The components a paper owns travel with it.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }

protected:
    void CheckFaceIndex(int Index) const;

private:
    static void DeclareProperties(TPropertyBuilder<TPaperInfo>& p);
    bool IsPurposeListStored() const { return StorePurposeList; }

    int FWidth = 0;
    int FHeight = 0;
    std::string FPaperName;
    std::string FGroupName;
    bool FReadOnly = false;
    bool FLandscape = false;
    std::unique_ptr<TPurposeList> FPurposeList;
};

class TMatrixPaperInfo : public TPaperInfo {
    PEMTRIX_CLASS(TMatrixPaperInfo, TPaperInfo)
public:
    explicit TMatrixPaperInfo(TComponent* AOwner) : TPaperInfo(AOwner) {}

    int TopOffset = 0;    // top edge of the first row
    int LeftOffset = 0;   // left edge of the first column
    int BottomMargin = 0; // gap between two rows
    int RightMargin = 0;  // gap between two columns
    int FaceWidth = 0;
    int FaceHeight = 0;
    int FaceCountX = 0; // columns
    int FaceCountY = 0; // rows
    TFaceShape FaceShape = fsRect;
    std::string FacePurpose;
    int FaceMargin = 0;
    int CutCenter = 410;
    int RoundSize = 100;

    // No faces while either count is not positive.
    int GetFaceCount() const override;
    TFaceShape GetFaceShape(int Index) const override;
    std::string GetFacePurpose(int Index) const override;
    TRect GetFaceRect(int Index) const override;
    int GetFaceMargin(int Index) const override;
    int GetCutCenter(int Index) const override;
    int GetRoundSize(int Index) const override;

    void Assign(TPersistent* Source) override;
    // Reads the "FaceType" of papers written by earlier versions; it is never written.
    void DefineProperties(TFiler* Filer) override;

private:
    static void DeclareProperties(TPropertyBuilder<TMatrixPaperInfo>& p);
};

class TFaceItem : public TCollectionItem {
    PEMTRIX_CLASS(TFaceItem, TCollectionItem)
public:
    explicit TFaceItem(TCollection* Collection) : TCollectionItem(Collection) {}

    // Left and Top move the face keeping its size; Width and Height move the right and bottom
    // edge, so streaming in this order rebuilds the rectangle.
    int Left() const { return FRect.Left; }
    void SetLeft(int Value);
    int Top() const { return FRect.Top; }
    void SetTop(int Value);
    int Width() const { return FRect.Width(); }
    void SetWidth(int Value) { FRect.Right = WrapAdd(FRect.Left, Value); }
    int Height() const { return FRect.Height(); }
    void SetHeight(int Value) { FRect.Bottom = WrapAdd(FRect.Top, Value); }
    const TRect& Rect() const { return FRect; }
    void SetRect(const TRect& R) { FRect = R; }

    int FaceMargin = 0;
    TFaceShape FaceShape = fsRect;
    std::string FacePurpose;
    int CutCenter = 410;
    int RoundSize = 100;

    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    // The reverse of GetFaceInfo: margin, rectangle, shape, purpose, hole and corner size.
    void AssignFaceInfo(const TFaceInfo& Info);

private:
    static void DeclareProperties(TPropertyBuilder<TFaceItem>& p);
    TRect FRect{0, 0, 0, 0};
};

class TFaces : public TCollection {
    PEMTRIX_CLASS(TFaces, TCollection)
public:
    TFaces() : TCollection(TFaceItem::StaticClass()) {}
    TFaceItem* GetItem(int Index) const { return static_cast<TFaceItem*>(Items(Index)); }
    TFaceItem* AddFace() { return static_cast<TFaceItem*>(Add()); }
};

class TFreePaperInfo : public TPaperInfo {
    PEMTRIX_CLASS(TFreePaperInfo, TPaperInfo)
public:
    explicit TFreePaperInfo(TComponent* AOwner);
    ~TFreePaperInfo() override;

    TFaces* Faces() const { return FFaces.get(); }
    // Copies the items.
    void SetFaces(TFaces* Value);

    int GetFaceCount() const override { return FFaces->Count(); }
    TFaceShape GetFaceShape(int Index) const override;
    std::string GetFacePurpose(int Index) const override;
    TRect GetFaceRect(int Index) const override;
    int GetFaceMargin(int Index) const override;
    int GetCutCenter(int Index) const override;
    int GetRoundSize(int Index) const override;

    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TFreePaperInfo>& p);
    std::unique_ptr<TFaces> FFaces;
};

// ---- face geometry ------------------------------------------------------------------------------

// A portrait rectangle of the paper turned into landscape coordinates: (L, T, R, B) becomes
// (T, W - R, B, W - L) with W the stored (portrait) width.
TRect RotateRectToLandscape(const TPaperInfo* Paper, const TRect& R);
// Face Index grown by its margin, turned for a landscape paper: the printable extent of the face.
TRect FaceRectOf(const TPaperInfo* Paper, int Index);
// Face Index as a face outline: margin, rectangle (turned for landscape), shape, mapped purpose,
// corner size and hole diameter (410 when the stored one lies outside 100..1000).
void GetFaceInfo(const TPaperInfo* Paper, int Index, TFaceInfo& Info);
// The first face whose printable extent is not wholly inside the paper (an empty face counts as
// outside); -1 when every face is inside.
int FirstFaceOutsidePaper(const TPaperInfo* Paper);
// The first face whose region (by shape, grown by the margin, hole not cut) shares a point of
// 0.1 mm with the faces before it; faces that only touch do not. -1 when none overlap.
int FirstOverlappingFace(const TPaperInfo* Paper);

// ---- streams ------------------------------------------------------------------------------------

// The most faces a paper read from outside may have.
constexpr int MaxPaperFaces = 10000;

// Reads one component stream ("TPF0" and a component) of a registered class derived from Base.
// The class is checked before anything is created: any other class raises EReadError, as does a
// damaged stream.
std::unique_ptr<TComponent> ReadCheckedComponent(TStream* Stream, TClass Base);
template <class T> std::unique_ptr<T> ReadCheckedComponent(TStream* Stream) {
    return std::unique_ptr<T>(static_cast<T*>(ReadCheckedComponent(Stream, T::StaticClass()).release()));
}
// Reads one paper; a paper of more than MaxPaperFaces faces raises EReadError as well.
std::unique_ptr<TPaperInfo> ReadPaperComponent(TStream* Stream);
// A new paper of the same class assigned from Paper.
std::unique_ptr<TPaperInfo> ClonePaper(const TPaperInfo* Paper);
// The built-in default paper: the free paper "A4" of the group "定型", 2100 x 2970, a system paper
// with one full-page rectangular face.
std::unique_ptr<TPaperInfo> MakeDefaultPaper();

// "$" and eight upper-case hexadecimal digits: the name of numbered storage elements.
std::string NumberedElementName(uint32_t Number);
// The number of such a name; false for any other name.
bool ParseNumberedElementName(const std::string& Name, uint32_t& Number);

} // namespace pemtrix
