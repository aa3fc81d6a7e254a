// What the paper tests share: the registered classes and the program's purpose validator, papers
// built from a few numbers, and streams as bytes.
#pragma once
#include "document/RegisterDocument.h"
#include "imaging/RegisterImaging.h"
#include "papers/PapersRegistration.h"
#include "papers/UPaperInfo.h"
#include "platform/streaming/ComponentStream.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <memory>
#include <string>

namespace pemtrix::test {

// Registers the imaging, document and paper classes once (which installs the validator).
inline void RegisterPaperClasses() {
    // The initialiser of a local static runs on the first call only, so every test can call this
    // without registering the classes twice. The value true is there just to have something to
    // initialise.
    static const bool done = [] {
        RegisterImaging();
        RegisterDocument();
        RegisterPapers();
        return true;
    }();
    (void)done;
}

// Removes the validator for one scope and puts it back.
class TNoValidator {
public:
    // The current validator is saved before it is cleared; the other way round, null would be
    // saved. Nested scopes unwind in reverse order, so each puts back what it found.
    TNoValidator() : FSaved(TPurposeValidator::Validator()) { TPurposeValidator::SetValidator(nullptr); }
    // Runs on every way out of the scope, also when a failed ASSERT returns early, so later tests
    // find the validator again.
    ~TNoValidator() { TPurposeValidator::SetValidator(FSaved); }

private:
    // Not deleted here, only held until the scope ends. It may be null, and null is then put back.
    TPurposeValidator* FSaved;
};

// Filled from a brace list in the order of declaration. All eight are int, so changing the order
// would still compile and quietly shift the values in the callers.
struct TGrid {
    int Left, Top, FaceWidth, FaceHeight, GapX, GapY, CountX, CountY;
};

// The paper is made without an owner component, so the returned pointer alone owns it.
inline std::unique_ptr<TMatrixPaperInfo> MatrixPaper(const std::string& Name, int Width, int Height,
                                                     const TGrid& G) {
    auto p = std::make_unique<TMatrixPaperInfo>(nullptr);
    p->SetPaperName(Name);
    p->SetWidth(Width);
    p->SetHeight(Height);
    p->LeftOffset = G.Left;
    p->TopOffset = G.Top;
    p->FaceWidth = G.FaceWidth;
    p->FaceHeight = G.FaceHeight;
    // The gaps are stored as the right and bottom margin of the paper.
    p->RightMargin = G.GapX;
    p->BottomMargin = G.GapY;
    p->FaceCountX = G.CountX;
    p->FaceCountY = G.CountY;
    return p;
}

// Only the rectangle has to be given: {rect} alone makes a rectangular face with margin 0 and an
// empty purpose.
struct TFreeFace {
    TRect Rect;
    TFaceShape Shape = fsRect;
    int Margin = 0;
    std::string Purpose;
};

// Adds the faces in the order of the list; an empty list adds none. The items are created by the
// paper's own face list, so nothing is freed here.
inline std::unique_ptr<TFreePaperInfo> FreePaper(const std::string& Name, int Width, int Height,
                                                 std::initializer_list<TFreeFace> Faces) {
    auto p = std::make_unique<TFreePaperInfo>(nullptr);
    p->SetPaperName(Name);
    p->SetWidth(Width);
    p->SetHeight(Height);
    for (const TFreeFace& f : Faces) {
        TFaceItem* item = p->Faces()->AddFace();
        item->SetRect(f.Rect);
        item->FaceShape = f.Shape;
        item->FaceMargin = f.Margin;
        item->FacePurpose = f.Purpose;
    }
    return p;
}

// The length is passed along because the binary stream may contain zero bytes, at which a plain C
// string would end.
inline std::string StreamBytes(TComponent* C) {
    TMemoryStream m;
    WriteComponent(&m, C);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

// The way back from StreamBytes. The stream is rewound first, as the write leaves the position at
// the end.
inline std::unique_ptr<TPaperInfo> ReadPaperBytes(const std::string& Bytes) {
    TMemoryStream m;
    m.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    m.SetPosition(0);
    return ReadPaperComponent(&m);
}

} // namespace pemtrix::test

#include "document/ULORectBase.h"
#include "papers/UPapers.h"

namespace pemtrix::test {

// A rectangle object with a stored angle, for image-paper labels.
class TPaperTestShape : public TLORectBase, public IDORotate {
    PEMTRIX_CLASS(TPaperTestShape, TLORectBase)
public:
    explicit TPaperTestShape(TComponent* AOwner) : TLORectBase(AOwner) {}
    PEMTRIX_DO_INTERFACE(TLORectBase)
    void SetEncloseSize(int W, int H) override {
        // The angle is ignored: 100 by 40 gives a width of 100 and a height of 40 even when Angle
        // is 90.
        SetWidth(W);
        SetHeight(H);
    }
    void DrawGhost(TCanvas* Canvas) override { Canvas->Rectangle(LogRect()); }
    int GetAngle() override { return Angle; }
    void SetAngle(int Value) override { Angle = Value; }
    int Angle = 0;

protected:
    void* GetInterface(const TGUID& iid) override {
        // The cast matters: with two base classes the IDORotate part has its own address, and a
        // plain this turned into void* would point to the wrong one.
        if (iid == IDORotate::IID) return static_cast<IDORotate*>(this);
        return TLORectBase::GetInterface(iid);
    }
    void AssignTo(TPersistent* Dest) override {
        // The angle is copied only to a shape of this class; any other destination goes straight
        // on to the base class.
        if (auto* d = dynamic_cast<TPaperTestShape*>(Dest)) d->Angle = Angle;
        TLORectBase::AssignTo(Dest);
    }

private:
    static void DeclareProperties(TPropertyBuilder<TPaperTestShape>& p) {
        // The default equals the field's initial value, so a shape read without a stored angle
        // still has the right one.
        p.Int("Angle", &TPaperTestShape::Angle, &TPaperTestShape::Angle).Default(0);
    }
};

// Takes a corner and a size and stores two corners: Shape(10, 20, 30, 40) gets the bounds {10, 20,
// 40, 60}.
inline std::unique_ptr<TDrawObject> Shape(int L, int T, int W, int H, int Angle = 0) {
    // Registered once, on the first call of this function.
    static TClassRegistration registered{TPaperTestShape::StaticClass()};
    auto s = std::make_unique<TPaperTestShape>(nullptr);
    s->SetLogBounds({L, T, L + W, T + H});
    s->Angle = Angle;
    return s;
}

// A library with the two stores of the program, on a file (or in memory for an empty name).
inline std::unique_ptr<TPapersV2> OpenLibrary(const std::string& File, bool ReadOnly = false) {
    auto lib = std::make_unique<TPapersV2>(File, ReadOnly);
    lib->AddExtraInfo(std::make_unique<TExInfoBase>("ExtraInfos"));
    lib->AddExtraInfo(std::make_unique<TImageInfoBase>("PaperImages"));
    return lib;
}

inline std::vector<std::string> ElementNamesOf(TDocStorage* Root, const std::string& Path, bool Streams) {
    std::vector<std::string> out;
    // A missing path gives an empty list, the same answer as a storage with nothing in it.
    if (!Root->StorageExists(Path)) return out;
    TDocStorage node(Root, Path, false);
    TStringList names;
    if (Streams)
        node.GetStreamNames(&names);
    else
        node.GetStorageNames(&names);
    for (int i = 0; i < names.Count(); ++i) out.push_back(names[i]);
    return out;
}

// Keeps the library's order and any duplicates, so a test can compare positions too.
inline std::vector<std::string> PaperNames(const TPapers& Lib) {
    std::vector<std::string> out;
    for (int i = 0; i < Lib.GetCount(); ++i) out.push_back(Lib.GetPaper(i)->PaperName());
    return out;
}

} // namespace pemtrix::test

namespace pemtrix::test {

// The Free Pascal side of the stream checks (fpc/paperstreams.pas); empty, and why in *Why, when
// fpc fails.
inline std::string PaperStreamsProgram(std::string* Why = nullptr) {
    // A local string takes the reason, so that PascalProgram gets a valid pointer even when the
    // caller passes none.
    std::string why;
    std::string path = PascalProgram("tests/papers/fpc/paperstreams.pas", &why);
    if (Why) *Why = why;
    return path;
}

} // namespace pemtrix::test
