#include "document/UPaperHooks.h"

#include "document/UDOList.h"
#include "framework/UDocFile.h"
#include "platform/streaming/Classes.h"

#include <algorithm>
#include <cstdio>

// The class information of a stand-in that streams under the name of the class it stands in for.
#define PEMTRIX_STANDIN_CLASS(Self, Base, StreamName)                                                        \
public:                                                                                                      \
    using inherited = Base;                                                                                  \
    static ::pemtrix::TClass StaticClass() {                                                                 \
        static const ::pemtrix::TClassInfo info = ::pemtrix::detail::MakeClassInfo<Self, Base>(StreamName);  \
        return &info;                                                                                        \
    }                                                                                                        \
    ::pemtrix::TClass ClassType() const override {                                                           \
        return StaticClass();                                                                                \
    }                                                                                                        \
    friend struct ::pemtrix::detail::ClassAccess;                                                            \
                                                                                                             \
private:

namespace pemtrix {

// The copy has the run-time class of Source, not just TComponent, and has no owner, so the caller
// must keep or release the pointer. A null Source gives null.
std::unique_ptr<TComponent> CopyComponent(TComponent* Source) {
    if (!Source) return nullptr;
    TClass cls = Source->ClassType();
    // A class without a creating function cannot be built from its class information, so this
    // fails before anything is allocated.
    if (!cls->CreateWithOwner) throw EInvalidOperation(std::string("Cannot copy a ") + cls->Name);
    std::unique_ptr<TComponent> copy(static_cast<TComponent*>(cls->CreateWithOwner(nullptr)));
    // If Assign throws, the unique_ptr destroys the half-filled copy.
    copy->Assign(Source);
    return copy;
}

namespace {

const TTypeInfo* FaceShapeTypeInfo() {
    return EnumTypeInfo("TFaceShape",
                        {"fsRect", "fsDoughnut", "fsEllipse", "fsRoundRect", "fsRectCD", "fsBarrelCD"});
}

// One face of a paper in portrait coordinates. Only Rect is stored; the position and size
// properties are views of it.
class TBuiltInFaceItem : public TCollectionItem {
    PEMTRIX_STANDIN_CLASS(TBuiltInFaceItem, TCollectionItem, "TFaceItem")
public:
    explicit TBuiltInFaceItem(TCollection* C) : TCollectionItem(C) {}

    TRect Rect{0, 0, 0, 0};
    int FaceMargin = 0;
    TFaceShape FaceShape = fsRect;
    std::string FacePurpose;
    // This value and the one of RoundSize must agree with the Default() values in
    // DeclareProperties, so that a new item really holds what is declared as its default.
    int CutCenter = 410;
    int RoundSize = 100;

    int Left() const { return Rect.Left; }
    // Moves the face and keeps its width: with Left 10 and Right 50, SetLeft(30) gives Right 70.
    // Right has to be adjusted first, because the shift is computed from the old Left.
    void SetLeft(int v) {
        Rect.Right += v - Rect.Left;
        Rect.Left = v;
    }
    int Top() const { return Rect.Top; }
    void SetTop(int v) {
        Rect.Bottom += v - Rect.Top;
        Rect.Top = v;
    }
    int Width() const { return Rect.Right - Rect.Left; }
    // Keeps the left edge and moves the right one. As SetLeft keeps the width, both may be set in
    // either order: from an empty rectangle, width 40 and left 30 end as 30 to 70 both ways.
    void SetWidth(int v) { Rect.Right = Rect.Left + v; }
    int Height() const { return Rect.Bottom - Rect.Top; }
    void SetHeight(int v) { Rect.Bottom = Rect.Top + v; }

    void Assign(TPersistent* Source) override {
        if (auto* s = dynamic_cast<TBuiltInFaceItem*>(Source)) {
            Rect = s->Rect;
            FaceMargin = s->FaceMargin;
            FaceShape = s->FaceShape;
            FacePurpose = s->FacePurpose;
            CutCenter = s->CutCenter;
            RoundSize = s->RoundSize;
            return;
        }
        TCollectionItem::Assign(Source);
    }

private:
    static void DeclareProperties(TPropertyBuilder<TBuiltInFaceItem>& p) {
        p.Int("Left", &TBuiltInFaceItem::Left, &TBuiltInFaceItem::SetLeft);
        p.Int("Top", &TBuiltInFaceItem::Top, &TBuiltInFaceItem::SetTop);
        p.Int("Width", &TBuiltInFaceItem::Width, &TBuiltInFaceItem::SetWidth);
        p.Int("Height", &TBuiltInFaceItem::Height, &TBuiltInFaceItem::SetHeight);
        p.Int("FaceMargin", &TBuiltInFaceItem::FaceMargin, &TBuiltInFaceItem::FaceMargin);
        p.Enum("FaceShape", FaceShapeTypeInfo(), &TBuiltInFaceItem::FaceShape, &TBuiltInFaceItem::FaceShape);
        p.Str("FacePurpose", &TBuiltInFaceItem::FacePurpose, &TBuiltInFaceItem::FacePurpose);
        p.Int("CutCenter", &TBuiltInFaceItem::CutCenter, &TBuiltInFaceItem::CutCenter).Default(410);
        p.Int("RoundSize", &TBuiltInFaceItem::RoundSize, &TBuiltInFaceItem::RoundSize).Default(100);
    }
};

// A paper of freely placed faces; its width and height are views of the portrait size.
class TBuiltInPaper : public TComponent {
    PEMTRIX_STANDIN_CLASS(TBuiltInPaper, TComponent, "TFreePaperInfo")
public:
    explicit TBuiltInPaper(TComponent* Owner) : TComponent(Owner), FFaces(TBuiltInFaceItem::StaticClass()) {}

    // The size of the sheet held upright, whatever Landscape says. Changing Landscape therefore
    // swaps what Width and Height return without touching these fields or the faces.
    int StoredWidth = 0, StoredHeight = 0;
    bool Landscape = false;
    std::string PaperName, GroupName;
    bool ReadOnly = false;

    // For a stored 2100 x 2970 this is 2100 upright and 2970 when Landscape is set.
    int Width() const { return Landscape ? StoredHeight : StoredWidth; }
    // Writes the stored side that Width shows at this moment, so Landscape must have its final
    // value before Width or Height is set.
    void SetWidth(int v) { (Landscape ? StoredHeight : StoredWidth) = v; }
    int Height() const { return Landscape ? StoredWidth : StoredHeight; }
    void SetHeight(int v) { (Landscape ? StoredWidth : StoredHeight) = v; }
    TCollection* Faces() const { return const_cast<TCollection*>(&FFaces); }
    // The contents go into the paper's own collection; the pointer v is not kept.
    void SetFaces(TCollection* v) { FFaces.Assign(v); }
    // The cast relies on FFaces having been constructed with TBuiltInFaceItem as its item class.
    TBuiltInFaceItem* Face(int Index) const { return static_cast<TBuiltInFaceItem*>(FFaces.Items(Index)); }

    void Assign(TPersistent* Source) override {
        if (auto* s = dynamic_cast<TBuiltInPaper*>(Source)) {
            StoredWidth = s->StoredWidth;
            StoredHeight = s->StoredHeight;
            Landscape = s->Landscape;
            PaperName = s->PaperName;
            GroupName = s->GroupName;
            ReadOnly = s->ReadOnly;
            FFaces.Assign(&s->FFaces);
            return;
        }
        TComponent::Assign(Source);
    }

private:
    static void DeclareProperties(TPropertyBuilder<TBuiltInPaper>& p) {
        // Width and Height are stored by way of Landscape, so it comes before them. Were it set
        // last, a width of 2970 would land in StoredWidth and then be read back as the height.
        p.Bool("Landscape", &TBuiltInPaper::Landscape, &TBuiltInPaper::Landscape);
        p.Int("Width", &TBuiltInPaper::Width, &TBuiltInPaper::SetWidth);
        p.Int("Height", &TBuiltInPaper::Height, &TBuiltInPaper::SetHeight);
        p.Str("PaperName", &TBuiltInPaper::PaperName, &TBuiltInPaper::PaperName);
        p.Str("GroupName", &TBuiltInPaper::GroupName, &TBuiltInPaper::GroupName);
        p.Bool("ReadOnly", &TBuiltInPaper::ReadOnly, &TBuiltInPaper::ReadOnly);
        p.Object("Faces", &TBuiltInPaper::Faces, &TBuiltInPaper::SetFaces);
    }
    TCollection FFaces;
};

class TBuiltInExPaperInfo : public TComponent {
    PEMTRIX_STANDIN_CLASS(TBuiltInExPaperInfo, TComponent, "TExPaperInfo")
public:
    explicit TBuiltInExPaperInfo(TComponent* Owner) : TComponent(Owner) {}
    std::string Company, Purpose;
    int RoundSize = 0;

    bool IsEmpty() const { return Company.empty() && Purpose.empty() && RoundSize == 0; }
    void Clear() {
        Company.clear();
        Purpose.clear();
        RoundSize = 0;
    }
    void Assign(TPersistent* Source) override {
        if (auto* s = dynamic_cast<TBuiltInExPaperInfo*>(Source)) {
            Company = s->Company;
            Purpose = s->Purpose;
            RoundSize = s->RoundSize;
            return;
        }
        TComponent::Assign(Source);
    }

private:
    static void DeclareProperties(TPropertyBuilder<TBuiltInExPaperInfo>& p) {
        p.Str("Company", &TBuiltInExPaperInfo::Company, &TBuiltInExPaperInfo::Company);
        p.Str("Purpose", &TBuiltInExPaperInfo::Purpose, &TBuiltInExPaperInfo::Purpose);
        p.Int("RoundSize", &TBuiltInExPaperInfo::RoundSize, &TBuiltInExPaperInfo::RoundSize);
    }
};

// Predefined objects per label of an image paper.
class TBuiltInImagePaperInfo : public TComponent {
    PEMTRIX_STANDIN_CLASS(TBuiltInImagePaperInfo, TComponent, "TImagePaperInfo")
public:
    explicit TBuiltInImagePaperInfo(TComponent* Owner) : TComponent(Owner) {}
    // The lists hold plain pointers to objects this component owns, so they are freed explicitly
    // through Clear.
    ~TBuiltInImagePaperInfo() override { Clear(); }

    bool SeparatelyDesign = false;
    int LabelCount = 0;
    // One list of drawing objects per label, in label order. LabelCount is a separate streamed
    // value and is not derived from the size of this vector.
    std::vector<TDOList> Labels;

    // Only objects count: no lists at all, or nothing but empty lists, is empty even when
    // SeparatelyDesign or LabelCount is set.
    bool IsEmpty() const {
        return std::all_of(Labels.begin(), Labels.end(), [](const TDOList& l) { return l.Count() == 0; });
    }
    void Clear() {
        // The objects must be freed while the lists still hold their pointers, hence before
        // Labels.clear().
        for (TDOList& l : Labels) l.FreeAll();
        Labels.clear();
        SeparatelyDesign = false;
        LabelCount = 0;
    }
    void Assign(TPersistent* Source) override {
        auto* s = dynamic_cast<TBuiltInImagePaperInfo*>(Source);
        if (!s) {
            TComponent::Assign(Source);
            return;
        }
        // Without this return, Clear would free the very objects that are about to be copied.
        if (s == this) return;
        Clear();
        SeparatelyDesign = s->SeparatelyDesign;
        LabelCount = s->LabelCount;
        for (const TDOList& from : s->Labels) {
            Labels.emplace_back();
            for (TDrawObject* o : from.Vector()) {
                // Each object is copied with its own class, so the two components share no drawing
                // objects. The release hands the copy over to the list, which is freed in Clear.
                std::unique_ptr<TComponent> c = CopyComponent(o);
                Labels.back().Add(static_cast<TDrawObject*>(c.release()));
            }
        }
    }
    // Replaces the labels with those in Storage. Everything is read into a local vector first, so
    // a failure leaves the present labels as they were. SeparatelyDesign and LabelCount are not
    // touched.
    void LoadLabels(TDocStorage* Storage) {
        TStringList names;
        Storage->GetStreamNames(&names);
        // The label order comes from the sorted names alone; the numbers in them are not parsed.
        names.Sort();
        std::vector<TDOList> read;
        try {
            for (int i = 0; i < names.Count(); ++i) {
                // This stream shares the storage with the labels but is not one of them.
                if (SameText(names[i], "ImageInfo")) continue;
                TDocStream s(Storage, names[i], 0);
                // The list is added before it is filled, so that the handler below also frees the
                // objects of a list that failed halfway.
                read.emplace_back();
                read.back().LoadFromStream(&s);
            }
        } catch (...) {
            for (TDOList& l : read) l.FreeAll();
            throw;
        }
        // Reading has succeeded, so the old objects can go; moving the vector in would not free
        // them by itself.
        for (TDOList& l : Labels) l.FreeAll();
        Labels = std::move(read);
    }
    void SaveLabels(TDocStorage* Storage) {
        TStringList names;
        Storage->GetStreamNames(&names);
        Storage->GetStorageNames(&names);
        // LoadLabels takes each stream other than "ImageInfo" for a label, so elements of an
        // earlier save must go, or saving fewer labels would bring old ones back.
        for (int i = 0; i < names.Count(); ++i)
            if (!SameText(names[i], "ImageInfo")) Storage->DeleteElement(names[i]);
        for (size_t i = 0; i < Labels.size(); ++i) {
            char name[16];
            // Names count from 1 in eight hexadecimal digits: index 0 gives "$00000001" and index
            // 9 gives "$0000000a". The fixed width makes the sorting in LoadLabels follow the
            // label order.
            std::snprintf(name, sizeof name, "$%.8x", unsigned(i + 1));
            TDocStream s(Storage, name, kModeCreate);
            Labels[i].SaveToStream(&s);
        }
    }

private:
    static void DeclareProperties(TPropertyBuilder<TBuiltInImagePaperInfo>& p) {
        p.Bool("SeparatelyDesign", &TBuiltInImagePaperInfo::SeparatelyDesign,
               &TBuiltInImagePaperInfo::SeparatelyDesign);
        p.Int("LabelCount", &TBuiltInImagePaperInfo::LabelCount, &TBuiltInImagePaperInfo::LabelCount);
    }
};

// A null C fails the cast too and throws. What completes the message, as in "not a paper".
template <class T> T* As(TComponent* C, const char* What) {
    auto* t = dynamic_cast<T*>(C);
    if (!t) throw EInvalidCast(std::string("Invalid class typecast: not ") + What);
    return t;
}

class TBuiltInPaperHooks : public TPaperHooks {
public:
    // The face item class is not listed, since a paper's collection is given that class directly.
    TBuiltInPaperHooks()
        : FClasses({TBuiltInPaper::StaticClass(), TBuiltInExPaperInfo::StaticClass(),
                    TBuiltInImagePaperInfo::StaticClass()}) {}

    std::unique_ptr<TComponent> CreateDefaultPaper() override {
        auto paper = std::make_unique<TBuiltInPaper>(nullptr);
        paper->PaperName = "A4";
        paper->GroupName = "定型";
        // A4 is 210 x 297 mm, so sizes here are tenths of a millimetre.
        paper->StoredWidth = 2100;
        paper->StoredHeight = 2970;
        paper->ReadOnly = true;
        auto* face = static_cast<TBuiltInFaceItem*>(paper->Faces()->Add());
        face->Rect = {0, 0, 2100, 2970};
        return paper;
    }
    std::unique_ptr<TComponent> CreateOneFacePaper(int Width, int Height, bool Landscape,
                                                   const std::string& PaperName,
                                                   const std::string& GroupName) override {
        auto paper = std::make_unique<TBuiltInPaper>(nullptr);
        paper->PaperName = PaperName;
        paper->GroupName = GroupName;
        // Width and Height are the portrait sides even when Landscape is true, so they go straight
        // to the stored fields; SetWidth on a landscape paper would write the height.
        paper->StoredWidth = Width;
        paper->StoredHeight = Height;
        paper->Landscape = Landscape;
        auto* face = static_cast<TBuiltInFaceItem*>(paper->Faces()->Add());
        face->Rect = {0, 0, Width, Height};
        return paper;
    }
    bool IsPaper(const TComponent* C) override { return dynamic_cast<const TBuiltInPaper*>(C) != nullptr; }
    int GetFaceCount(TComponent* Paper) override {
        return As<TBuiltInPaper>(Paper, "a paper")->Faces()->Count();
    }
    // The rectangle is reported without the margin, which is given separately; FaceRectOf returns
    // the two combined.
    void GetFaceInfo(TComponent* Paper, int Index, TFaceInfo& Info) override {
        auto* paper = As<TBuiltInPaper>(Paper, "a paper");
        TBuiltInFaceItem* face = paper->Face(Index);
        Info.FaceMargin = face->FaceMargin;
        Info.FaceRect = Turned(paper, face->Rect);
        Info.FaceShape = face->FaceShape;
        Info.FacePurpose = face->FacePurpose;
        Info.RoundSize = face->RoundSize;
        // Values outside 100 to 1000 are reported as 410, so 99 gives 410 while 100 and 1000 pass.
        // The stored value stays unchanged.
        Info.CutCenter = face->CutCenter < 100 || face->CutCenter > 1000 ? 410 : face->CutCenter;
    }
    TRect FaceRectOf(TComponent* Paper, int Index) override {
        auto* paper = As<TBuiltInPaper>(Paper, "a paper");
        TBuiltInFaceItem* face = paper->Face(Index);
        const int m = face->FaceMargin;
        const TRect& r = face->Rect;
        // The margin is equal on all sides, so growing before turning gives the same result as
        // after. With margin 10 and portrait width 2100, (100, 200, 600, 900) grows to (90, 190,
        // 610, 910) and turns into (190, 1490, 910, 2010).
        return Turned(paper, {r.Left - m, r.Top - m, r.Right + m, r.Bottom + m});
    }

    std::unique_ptr<TComponent> CreateExPaperInfo() override {
        return std::make_unique<TBuiltInExPaperInfo>(nullptr);
    }
    bool IsExPaperInfo(const TComponent* C) override { return dynamic_cast<const TBuiltInExPaperInfo*>(C); }
    bool ExPaperInfoIsEmpty(TComponent* Info) override {
        return As<TBuiltInExPaperInfo>(Info, "extra paper information")->IsEmpty();
    }
    void ClearExPaperInfo(TComponent* Info) override {
        As<TBuiltInExPaperInfo>(Info, "extra paper information")->Clear();
    }

    std::unique_ptr<TComponent> CreateImagePaperInfo() override {
        return std::make_unique<TBuiltInImagePaperInfo>(nullptr);
    }
    bool IsImagePaperInfo(const TComponent* C) override {
        return dynamic_cast<const TBuiltInImagePaperInfo*>(C);
    }
    bool ImagePaperInfoIsEmpty(TComponent* Info) override {
        return As<TBuiltInImagePaperInfo>(Info, "image-paper information")->IsEmpty();
    }
    void ClearImagePaperInfo(TComponent* Info) override {
        As<TBuiltInImagePaperInfo>(Info, "image-paper information")->Clear();
    }
    void LoadImagePaperLabels(TComponent* Info, TDocStorage* Storage) override {
        As<TBuiltInImagePaperInfo>(Info, "image-paper information")->LoadLabels(Storage);
    }
    void SaveImagePaperLabels(TComponent* Info, TDocStorage* Storage) override {
        As<TBuiltInImagePaperInfo>(Info, "image-paper information")->SaveLabels(Storage);
    }

private:
    // Faces are kept in portrait coordinates; on a landscape paper (L, T, R, B) becomes
    // (T, W - R, B, W - L) with W the portrait width.
    static TRect Turned(const TBuiltInPaper* Paper, const TRect& R) {
        if (!Paper->Landscape) return R;
        const int w = Paper->StoredWidth;
        // The old right edge becomes the top, which keeps Top above Bottom. The whole sheet (0, 0,
        // 2100, 2970) becomes (0, 0, 2970, 2100).
        return {R.Top, w - R.Right, R.Bottom, w - R.Left};
    }

    // Ties the registration to the life of the hooks: destroying them withdraws the class names,
    // which frees these for other classes.
    TClassRegistration FClasses;
};

// A static inside the function exists from the first call on, so hooks can be installed even
// during the start-up of other static objects.
std::unique_ptr<TPaperHooks>& Installed() {
    static std::unique_ptr<TPaperHooks> hooks;
    return hooks;
}

} // namespace

// The reference is valid only until the next SetPaperHooks, which destroys the object behind it.
TPaperHooks& PaperHooks() {
    auto& hooks = Installed();
    if (!hooks) hooks = std::make_unique<TBuiltInPaperHooks>();
    return *hooks;
}

void SetPaperHooks(std::unique_ptr<TPaperHooks> Hooks) {
    auto& hooks = Installed();
    hooks.reset(); // the built-in classes go before the new hooks' classes come
    hooks = Hooks ? std::move(Hooks) : std::make_unique<TBuiltInPaperHooks>();
}

} // namespace pemtrix
