/*
 * Describes papers and their faces, works out where each face lies, and reads papers from streams.
 * A paper keeps its size and faces in portrait position; the geometry functions turn rectangles
 * when Landscape is on. Those functions reach the faces through virtual getters, so grid papers,
 * which compute a face from its index, and free papers, which hold a list of faces, are treated
 * alike. Sizes may come from a stream, so face coordinates are computed with wrapping and face
 * counts are limited. Reading checks the class before it creates an object.
 */
#include "papers/UPaperInfo.h"

#include "platform/base/SysUtils.h"
#include "platform/graphics/Region.h"
#include "platform/streaming/ComponentStream.h"

#include <climits>
#include <cstring>

namespace pemtrix {

namespace {

// Multiplies as unsigned, where overflow wraps by definition; the same overflow on int would be
// undefined behaviour.
int WrapMul(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Shape and purpose of an old paper's face-type number, as a scratch face takes them.
void ApplyFaceType(int Type, TFaceShape& Shape, std::string& Purpose) {
    TFaceInfo scratch;
    scratch.SetFaceType(Type);
    Shape = scratch.FaceShape;
    Purpose = scratch.FacePurpose;
}

} // namespace

// ---- TPaperInfo ---------------------------------------------------------------------------------

TPaperInfo::TPaperInfo(TComponent* AOwner)
    : TComponent(AOwner), FPurposeList(std::make_unique<TPurposeList>()) {}

TPaperInfo::~TPaperInfo() = default;

void TPaperInfo::DeclareProperties(TPropertyBuilder<TPaperInfo>& p) {
    // Landscape comes first, so that Width and Height read after it land in the portrait fields.
    p.Bool("Landscape", &TPaperInfo::Landscape, &TPaperInfo::SetLandscape);
    p.Int("Width", &TPaperInfo::Width, &TPaperInfo::SetWidth);
    p.Int("Height", &TPaperInfo::Height, &TPaperInfo::SetHeight);
    p.Str("PaperName", &TPaperInfo::PaperName, &TPaperInfo::SetPaperName);
    p.Str("GroupName", &TPaperInfo::GroupName, &TPaperInfo::SetGroupName);
    p.Bool("ReadOnly", &TPaperInfo::ReadOnly, &TPaperInfo::SetReadOnly);
    p.Object("PurposeList", &TPaperInfo::PurposeList, &TPaperInfo::SetPurposeList)
        .Stored(&TPaperInfo::IsPurposeListStored);
}

// Value is the width in the current orientation, so on a landscape paper it goes to FHeight, which
// is the portrait height.
void TPaperInfo::SetWidth(int Value) {
    (FLandscape ? FHeight : FWidth) = Value;
}

void TPaperInfo::SetHeight(int Value) {
    (FLandscape ? FWidth : FHeight) = Value;
}

void TPaperInfo::SetPurposeList(TPurposeList* Value) {
    if (Value != FPurposeList.get()) FPurposeList->Assign(Value);
}

void TPaperInfo::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TPaperInfo*>(Source)) {
        // The stored fields are copied directly, as SetWidth and SetHeight would swap them
        // whenever this paper is in landscape.
        FWidth = s->FWidth;
        FHeight = s->FHeight;
        FPaperName = s->FPaperName;
        FGroupName = s->FGroupName;
        FReadOnly = s->FReadOnly;
        FLandscape = s->FLandscape;
        if (s != this) FPurposeList->Assign(s->FPurposeList.get());
        return;
    }
    TComponent::Assign(Source);
}

void TPaperInfo::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
    for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
}

// Also guards the division in GetFaceRect: with FaceCountX 0 the count is 0, so every index is
// refused before Index % FaceCountX.
void TPaperInfo::CheckFaceIndex(int Index) const {
    if (Index < 0 || Index >= GetFaceCount())
        throw EListError(Format("List index out of bounds (%d)", Index));
}

// ---- TMatrixPaperInfo ---------------------------------------------------------------------------

void TMatrixPaperInfo::DeclareProperties(TPropertyBuilder<TMatrixPaperInfo>& p) {
    using M = TMatrixPaperInfo;
    p.Int("TopOffset", &M::TopOffset, &M::TopOffset);
    p.Int("LeftOffset", &M::LeftOffset, &M::LeftOffset);
    p.Int("BottomMargin", &M::BottomMargin, &M::BottomMargin);
    p.Int("RightMargin", &M::RightMargin, &M::RightMargin);
    p.Int("FaceWidth", &M::FaceWidth, &M::FaceWidth);
    p.Int("FaceHeight", &M::FaceHeight, &M::FaceHeight);
    p.Int("FaceCountX", &M::FaceCountX, &M::FaceCountX);
    p.Int("FaceCountY", &M::FaceCountY, &M::FaceCountY);
    p.Enum("FaceShape", FaceShapeTypeInfo(), &M::FaceShape, &M::FaceShape);
    p.Str("FacePurpose", &M::FacePurpose, &M::FacePurpose);
    p.Int("FaceMargin", &M::FaceMargin, &M::FaceMargin);
    p.Int("CutCenter", &M::CutCenter, &M::CutCenter).Default(410);
    p.Int("RoundSize", &M::RoundSize, &M::RoundSize).Default(100);
}

int TMatrixPaperInfo::GetFaceCount() const {
    // Two negative counts would otherwise multiply to a positive one. The product is taken in 64
    // bits and cut at INT_MAX: 65536 x 65536 gives INT_MAX, where 32 bits would give 0.
    if (FaceCountX <= 0 || FaceCountY <= 0) return 0;
    const int64_t n = int64_t(FaceCountX) * FaceCountY;
    return n > INT_MAX ? INT_MAX : int(n);
}

TFaceShape TMatrixPaperInfo::GetFaceShape(int Index) const {
    CheckFaceIndex(Index);
    return FaceShape;
}

std::string TMatrixPaperInfo::GetFacePurpose(int Index) const {
    CheckFaceIndex(Index);
    return TPurposeInfo::MapID(FacePurpose);
}

TRect TMatrixPaperInfo::GetFaceRect(int Index) const {
    CheckFaceIndex(Index);
    // Faces count along the row first. With 2 columns, index 3 is column 1, row 1; with offsets
    // 233 and 148, faces 700 x 742 and margins 233 and 148, its left is 233 + 933 = 1166 and its
    // top 148 + 890 = 1038.
    const int col = Index % FaceCountX, row = Index / FaceCountX;
    const int left = WrapAdd(LeftOffset, WrapMul(col, WrapAdd(FaceWidth, RightMargin)));
    const int top = WrapAdd(TopOffset, WrapMul(row, WrapAdd(FaceHeight, BottomMargin)));
    return {left, top, WrapAdd(left, FaceWidth), WrapAdd(top, FaceHeight)};
}

int TMatrixPaperInfo::GetFaceMargin(int Index) const {
    CheckFaceIndex(Index);
    return FaceMargin;
}

int TMatrixPaperInfo::GetCutCenter(int Index) const {
    CheckFaceIndex(Index);
    return CutCenter;
}

int TMatrixPaperInfo::GetRoundSize(int Index) const {
    CheckFaceIndex(Index);
    return RoundSize;
}

void TMatrixPaperInfo::Assign(TPersistent* Source) {
    // The base takes any paper, so a free paper as source passes on size, names and purposes but
    // leaves the grid as it is.
    TPaperInfo::Assign(Source);
    if (auto* s = dynamic_cast<TMatrixPaperInfo*>(Source)) {
        TopOffset = s->TopOffset;
        LeftOffset = s->LeftOffset;
        BottomMargin = s->BottomMargin;
        RightMargin = s->RightMargin;
        FaceWidth = s->FaceWidth;
        FaceHeight = s->FaceHeight;
        FaceCountX = s->FaceCountX;
        FaceCountY = s->FaceCountY;
        FaceShape = s->FaceShape;
        FacePurpose = s->FacePurpose;
        FaceMargin = s->FaceMargin;
        CutCenter = s->CutCenter;
        RoundSize = s->RoundSize;
    }
}

void TMatrixPaperInfo::DefineProperties(TFiler* Filer) {
    TPaperInfo::DefineProperties(Filer);
    // Read only: with no writer and false as the last argument, an old paper's FaceType is turned
    // into a shape and a purpose and is not written again.
    Filer->DefineProperty(
        "FaceType", [this](TReader* r) { ApplyFaceType(r->ReadInteger(), FaceShape, FacePurpose); }, nullptr,
        false);
}

// ---- TFaceItem ----------------------------------------------------------------------------------

void TFaceItem::DeclareProperties(TPropertyBuilder<TFaceItem>& p) {
    using F = TFaceItem;
    p.Int("Left", &F::Left, &F::SetLeft);
    p.Int("Top", &F::Top, &F::SetTop);
    p.Int("Width", &F::Width, &F::SetWidth);
    p.Int("Height", &F::Height, &F::SetHeight);
    p.Int("FaceMargin", &F::FaceMargin, &F::FaceMargin);
    p.Enum("FaceShape", FaceShapeTypeInfo(), &F::FaceShape, &F::FaceShape);
    p.Str("FacePurpose", &F::FacePurpose, &F::FacePurpose);
    p.Int("CutCenter", &F::CutCenter, &F::CutCenter).Default(410);
    p.Int("RoundSize", &F::RoundSize, &F::RoundSize).Default(100);
}

void TFaceItem::SetLeft(int Value) {
    // Moves the whole rectangle and keeps the width: 100 to 300 with Value 150 becomes 150 to 350.
    OffsetRect(FRect, WrapSub(Value, FRect.Left), 0);
}

void TFaceItem::SetTop(int Value) {
    OffsetRect(FRect, 0, WrapSub(Value, FRect.Top));
}

void TFaceItem::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TFaceItem*>(Source)) {
        FRect = s->FRect;
        FaceShape = s->FaceShape;
        FacePurpose = s->FacePurpose;
        FaceMargin = s->FaceMargin;
        CutCenter = s->CutCenter;
        RoundSize = s->RoundSize;
        return;
    }
    TCollectionItem::Assign(Source);
}

void TFaceItem::DefineProperties(TFiler* Filer) {
    TCollectionItem::DefineProperties(Filer);
    Filer->DefineProperty(
        "FaceType", [this](TReader* r) { ApplyFaceType(r->ReadInteger(), FaceShape, FacePurpose); }, nullptr,
        false);
}

void TFaceItem::AssignFaceInfo(const TFaceInfo& Info) {
    FaceMargin = Info.FaceMargin;
    // Taken as it stands, while a face item is kept in portrait position; a rectangle that
    // GetFaceInfo has turned for a landscape paper would need turning back first.
    FRect = Info.FaceRect;
    FaceShape = Info.FaceShape;
    FacePurpose = Info.FacePurpose;
    CutCenter = Info.CutCenter;
    RoundSize = Info.RoundSize;
}

// ---- TFreePaperInfo -----------------------------------------------------------------------------

TFreePaperInfo::TFreePaperInfo(TComponent* AOwner) : TPaperInfo(AOwner), FFaces(std::make_unique<TFaces>()) {}

TFreePaperInfo::~TFreePaperInfo() = default;

void TFreePaperInfo::DeclareProperties(TPropertyBuilder<TFreePaperInfo>& p) {
    p.Object("Faces", &TFreePaperInfo::Faces, &TFreePaperInfo::SetFaces);
}

void TFreePaperInfo::SetFaces(TFaces* Value) {
    if (Value != FFaces.get()) FFaces->Assign(Value);
}

TFaceShape TFreePaperInfo::GetFaceShape(int Index) const {
    return FFaces->GetItem(Index)->FaceShape;
}

std::string TFreePaperInfo::GetFacePurpose(int Index) const {
    return TPurposeInfo::MapID(FFaces->GetItem(Index)->FacePurpose);
}

TRect TFreePaperInfo::GetFaceRect(int Index) const {
    return FFaces->GetItem(Index)->Rect();
}

int TFreePaperInfo::GetFaceMargin(int Index) const {
    return FFaces->GetItem(Index)->FaceMargin;
}

int TFreePaperInfo::GetCutCenter(int Index) const {
    return FFaces->GetItem(Index)->CutCenter;
}

int TFreePaperInfo::GetRoundSize(int Index) const {
    return FFaces->GetItem(Index)->RoundSize;
}

void TFreePaperInfo::Assign(TPersistent* Source) {
    TPaperInfo::Assign(Source);
    if (auto* s = dynamic_cast<TFreePaperInfo*>(Source); s && s != this) FFaces->Assign(s->FFaces.get());
}

// ---- face geometry ------------------------------------------------------------------------------

TRect RotateRectToLandscape(const TPaperInfo* Paper, const TRect& R) {
    const int w = Paper->StoredWidth();
    // A quarter turn to the left: (x, y) goes to (y, w - x), so the old right edge becomes the
    // top. With w 2100, (100, 200, 800, 942) becomes (200, 1300, 942, 2000).
    return {R.Top, WrapSub(w, R.Right), R.Bottom, WrapSub(w, R.Left)};
}

TRect FaceRectOf(const TPaperInfo* Paper, int Index) {
    TRect r = Paper->GetFaceRect(Index);
    const int margin = Paper->GetFaceMargin(Index);
    InflateRect(r, margin, margin);
    return Paper->Landscape() ? RotateRectToLandscape(Paper, r) : r;
}

void GetFaceInfo(const TPaperInfo* Paper, int Index, TFaceInfo& Info) {
    Info.FaceMargin = Paper->GetFaceMargin(Index);
    // Without the margin, unlike FaceRectOf; the margin is passed on separately above.
    Info.FaceRect = Paper->GetFaceRect(Index);
    Info.FaceShape = Paper->GetFaceShape(Index);
    Info.FacePurpose = Paper->GetFacePurpose(Index);
    Info.RoundSize = Paper->GetRoundSize(Index);
    const int cut = Paper->GetCutCenter(Index);
    // A centre hole outside 100 to 1000 falls back to 410: 99 becomes 410, 100 stays.
    Info.CutCenter = cut < 100 || cut > 1000 ? 410 : cut;
    if (Paper->Landscape()) Info.FaceRect = RotateRectToLandscape(Paper, Info.FaceRect);
}

int FirstFaceOutsidePaper(const TPaperInfo* Paper) {
    const TRect page{0, 0, Paper->Width(), Paper->Height()};
    for (int i = 0; i < Paper->GetFaceCount(); ++i) {
        const TRect r = FaceRectOf(Paper, i);
        TRect inside;
        // A face touching the page edge is inside, one whose margin sticks out is not. A rectangle
        // without area has no intersection and is reported as outside too.
        if (!IntersectRect(inside, r, page) || !EqualRect(inside, r)) return i;
    }
    return -1;
}

int FirstOverlappingFace(const TPaperInfo* Paper) {
    TRegion covered;
    TFaceInfo info;
    for (int i = 0; i < Paper->GetFaceCount(); ++i) {
        GetFaceInfo(Paper, i, info);
        const TRegion face = info.CreateRegion(nullptr, false);
        TRegion common;
        // Comparing with the union of the earlier faces spares a loop over pairs; the index
        // returned is the later face of an overlap, so for faces 0 and 2 it is 2.
        if (common.Combine(face, covered, RGN_AND) != NULLREGION) return i;
        covered.Combine(face, RGN_OR);
    }
    return -1;
}

// ---- streams ------------------------------------------------------------------------------------

std::unique_ptr<TComponent> ReadCheckedComponent(TStream* Stream, TClass Base) {
    const int64_t start = Stream->Position();
    TClass cls = nullptr;
    {
        // The class is looked at before anything is created from the stream.
        TReader peek(Stream);
        peek.ReadSignature();
        TFilerFlags flags;
        int childPos;
        peek.ReadPrefix(flags, childPos);
        const std::string name = peek.ReadStr();
        cls = GetClass(name);
        if (!cls || !cls->InheritsFrom(Base) || !cls->CreateWithOwner)
            throw EReadError(Format("Invalid class typecast: %s is not a %s", name, std::string(Base->Name)));
    }
    // The peek has moved the position past the class name, and ReadComponent needs the signature
    // again, so the stream must be able to seek back.
    Stream->SetPosition(start);
    std::unique_ptr<TComponent> c(static_cast<TComponent*>(cls->CreateWithOwner(nullptr)));
    ReadComponent(Stream, c.get());
    return c;
}

std::unique_ptr<TPaperInfo> ReadPaperComponent(TStream* Stream) {
    auto paper = ReadCheckedComponent<TPaperInfo>(Stream);
    // GetFaceCount cuts at INT_MAX instead of wrapping, so a huge grid is caught here rather than
    // passing as a small count.
    if (paper->GetFaceCount() > MaxPaperFaces)
        throw EReadError(Format("Paper %s has too many faces", paper->PaperName()));
    return paper;
}

std::unique_ptr<TPaperInfo> ClonePaper(const TPaperInfo* Paper) {
    // Created from the object's actual class, so that the virtual Assign copies the grid or the
    // faces too. The copy has no owner, and child components are not copied.
    std::unique_ptr<TPaperInfo> copy(static_cast<TPaperInfo*>(Paper->ClassType()->CreateWithOwner(nullptr)));
    copy->Assign(const_cast<TPaperInfo*>(Paper));
    return copy;
}

std::unique_ptr<TPaperInfo> MakeDefaultPaper() {
    auto paper = std::make_unique<TFreePaperInfo>(nullptr);
    // A4 in tenths of a millimetre; the single face below covers the whole sheet.
    paper->SetWidth(2100);
    paper->SetHeight(2970);
    paper->SetPaperName("A4");
    paper->SetGroupName("定型");
    paper->SetReadOnly(true);
    TFaceItem* face = paper->Faces()->AddFace();
    face->SetRect({0, 0, 2100, 2970});
    return paper;
}

std::string NumberedElementName(uint32_t Number) {
    // Eight digits with leading zeros make the names sort in the order of the numbers; 26 gives
    // $0000001A.
    return "$" + IntToHex(Number, 8);
}

bool ParseNumberedElementName(const std::string& Name, uint32_t& Number) {
    if (Name.size() != 9 || Name[0] != '$') return false;
    // Eight hex digits fill exactly 32 bits, so v cannot overflow. Small letters are accepted too,
    // and Number is left alone when the name does not fit the pattern.
    uint32_t v = 0;
    for (size_t i = 1; i < 9; ++i) {
        const char c = Name[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + uint32_t(d);
    }
    Number = v;
    return true;
}

} // namespace pemtrix
