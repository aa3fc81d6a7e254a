/*
 * Holds the extra data of a paper and puts the predefined objects of image papers on draw sites.
 * Label objects are made from a document or read from a storage, and live in the info's lists,
 * which own them. A draw site gets copies, made by a round trip through a memory stream, so
 * freeing the site's objects leaves the info intact. On a site the copies are inserted as
 * components, moved and turned, and then added as draw objects. The layer group LayerGroupPaper
 * marks them, and later steps find them by it.
 */
#include "papers/UExtraPaperInfo.h"

#include "document/UDOInterface.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "platform/streaming/ComponentStream.h"

#include <algorithm>

namespace pemtrix {

namespace {

std::string Streamed(TComponent* c) {
    TMemoryStream m;
    WriteComponent(&m, c);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

const char* const ImageInfoStream = "ImageInfo";

} // namespace

// ---- TExtraPaperInfo ----------------------------------------------------------------------------

void TExtraPaperInfo::DeclareProperties(TPropertyBuilder<TExtraPaperInfo>& p) {
    p.Str("PaperName", &TExtraPaperInfo::PaperName, &TExtraPaperInfo::SetPaperName);
}

bool TExtraPaperInfo::SameAs(TExtraPaperInfo* Other) {
    return Other && Streamed(this) == Streamed(Other);
}

void TExtraPaperInfo::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TExtraPaperInfo*>(Source)) {
        FPaperName = s->FPaperName;
        return;
    }
    TComponent::Assign(Source);
}

// ---- TExPaperInfo -------------------------------------------------------------------------------

void TExPaperInfo::DeclareProperties(TPropertyBuilder<TExPaperInfo>& p) {
    p.Str("Purpose", &TExPaperInfo::Purpose, &TExPaperInfo::Purpose);
    p.Str("Company", &TExPaperInfo::Company, &TExPaperInfo::Company);
    p.Int("RoundSize", &TExPaperInfo::RoundSize, &TExPaperInfo::RoundSize);
}

void TExPaperInfo::Clear() {
    Company.clear();
    Purpose.clear();
    RoundSize = 0;
}

void TExPaperInfo::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TExPaperInfo*>(Source)) {
        Company = s->Company;
        Purpose = s->Purpose;
        RoundSize = s->RoundSize;
    }
    // A source of another info class fails the cast above and still hands over its paper name
    // here.
    TExtraPaperInfo::Assign(Source);
}

// ---- TImagePaperInfo ----------------------------------------------------------------------------

TImagePaperInfo::~TImagePaperInfo() {
    ClearLabels();
}

void TImagePaperInfo::DeclareProperties(TPropertyBuilder<TImagePaperInfo>& p) {
    p.Bool("SeparatelyDesign", &TImagePaperInfo::SeparatelyDesign, &TImagePaperInfo::SeparatelyDesign);
    p.Int("LabelCount", &TImagePaperInfo::LabelCount, &TImagePaperInfo::LabelCount);
}

void TImagePaperInfo::ClearLabels() {
    // The member is empty before the first object is freed, so code reached from a destructor
    // finds no half-freed labels.
    std::vector<TDOList> labels;
    labels.swap(FLabels);
    for (TDOList& l : labels) l.FreeAll();
}

void TImagePaperInfo::Clear() {
    ClearLabels();
    SeparatelyDesign = false;
    LabelCount = 0;
}

// Labels take their index from their place in the sorted names, not from the number in the name:
// streams $00000001 and $00000003 become labels 0 and 1. The old labels go first, so a failed read
// leaves the info without labels.
void TImagePaperInfo::LoadLabels(TDocStorage* Storage) {
    ClearLabels();
    TStringList names;
    Storage->GetStreamNames(&names);
    names.Sort();
    std::vector<TDOList> labels;
    try {
        for (int i = 0; i < names.Count(); ++i) {
            if (names[i] == ImageInfoStream) continue;
            TDocStream stream(Storage, names[i], 0);
            TDOList list;
            list.LoadFromStream(&stream);
            labels.push_back(list);
        }
    } catch (...) {
        // The lists do not free their objects on their own, so the labels read so far are freed
        // before the error goes on.
        for (TDOList& l : labels) l.FreeAll();
        throw;
    }
    FLabels.swap(labels);
}

void TImagePaperInfo::SaveLabels(TDocStorage* Storage) {
    TStringList names;
    Storage->GetStreamNames(&names);
    // Old label streams go first; after a save of five labels, one of three would otherwise leave
    // $00000004 and $00000005 to be loaded again.
    for (int i = 0; i < names.Count(); ++i)
        if (names[i] != ImageInfoStream) Storage->DeleteElement(names[i]);
    for (size_t i = 0; i < FLabels.size(); ++i) {
        TDocStream stream(Storage, NumberedElementName(uint32_t(i + 1)), kModeCreate);
        FLabels[i].SaveToStream(&stream);
    }
}

// Gives a reference into the list itself, good only until the labels change; beyond the labels it
// refers to a shared empty vector.
const std::vector<TDrawObject*>& TImagePaperInfo::LabelObjects(int Index) const {
    static const std::vector<TDrawObject*> none;
    if (Index < 0 || Index >= LabelListCount()) return none;
    return FLabels[size_t(Index)].Vector();
}

TDrawObjectPtrs TImagePaperInfo::CopyLabelObjects(int Index) const {
    TDrawObjectPtrs copies;
    if (Index < 0 || Index >= LabelListCount()) return copies;
    TMemoryStream m;
    const_cast<TDOList&>(FLabels[size_t(Index)]).SaveToStream(&m);
    m.SetPosition(0);
    TDOList read;
    read.LoadFromStream(&m);
    // The unique pointers take over the objects; the list goes out of scope without freeing them.
    for (TDrawObject* o : read.Vector()) copies.emplace_back(o);
    return copies;
}

void TImagePaperInfo::SetLabelObjects(int Index, TDrawObjectPtrs Objects) {
    // Index 2 on an info without labels adds labels 0 to 2, the first two empty; a negative index
    // cannot be reached by adding and throws.
    if (Index < 0) throw EListError(Format("List index out of bounds (%d)", Index));
    while (LabelListCount() <= Index) FLabels.emplace_back();
    TDOList& label = FLabels[size_t(Index)];
    label.FreeAll();
    for (auto& o : Objects) label.Add(o.release());
}

// Looks at objects alone: LabelCount 6 with no object in a label still counts as empty, and so
// does an info without label lists.
bool TImagePaperInfo::IsEmpty() const {
    return std::all_of(FLabels.begin(), FLabels.end(), [](const TDOList& l) { return l.Count() == 0; });
}

std::string TImagePaperInfo::LabelBytes() const {
    TMemoryStream m;
    for (const TDOList& l : FLabels) const_cast<TDOList&>(l).SaveToStream(&m);
    return std::string(static_cast<const char*>(m.Memory()), size_t(m.Size()));
}

bool TImagePaperInfo::SameAs(TExtraPaperInfo* Other) {
    auto* o = dynamic_cast<TImagePaperInfo*>(Other);
    return o && TExtraPaperInfo::SameAs(Other) && LabelBytes() == o->LabelBytes();
}

void TImagePaperInfo::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TImagePaperInfo*>(Source)) {
        // Without this return, ClearLabels would free the objects that are about to be copied.
        if (s == this) return;
        SeparatelyDesign = s->SeparatelyDesign;
        LabelCount = s->LabelCount;
        ClearLabels();
        // Runs over the lists held, not LabelCount, as the two can differ; empty labels keep their
        // place.
        for (int i = 0; i < s->LabelListCount(); ++i) SetLabelObjects(i, s->CopyLabelObjects(i));
    }
    TExtraPaperInfo::Assign(Source);
}

// ---- image-paper objects on a draw site ---------------------------------------------------------

void RotateImagePaperObjects(const std::vector<TDrawObject*>& Objects, const TPaperInfo* Paper, int Index,
                             bool FaceRelative) {
    const TRect l = FaceRectOf(Paper, Index);
    // The same face in portrait position.
    TRect p = Paper->GetFaceRect(Index);
    const int margin = Paper->GetFaceMargin(Index);
    InflateRect(p, margin, margin);
    auto moveAll = [&Objects](int dx, int dy) {
        for (TDrawObject* o : Objects)
            if (auto* e = GetDOInterface<IDOEncloseBounds>(o)) e->MoveBy(dx, dy);
    };
    if (FaceRelative) moveAll(l.Left, l.Top);
    for (TDrawObject* o : Objects) {
        if (auto* e = GetDOInterface<IDOEncloseBounds>(o)) {
            TRect b;
            e->GetLogBounds(b);
            // Twice the centre, so that the turn stays in whole units.
            const int64_t b2 = int64_t(b.Left) + b.Right, e2 = int64_t(b.Top) + b.Bottom;
            // Example: portrait face (0, 0, 400, 600) on a paper of stored width 2100 lies at (0,
            // 1700, 600, 2100) in landscape. An object centred at (50, 100) in the face is at (50,
            // 1800) here, so b2 is 100 and e2 is 3600. dx is 101 / 2 = 50 and dy is 501 / 2 = 250;
            // the new centre (100, 2050) is (100, 350) in the face, with 350 = 400 - 50.
            const int64_t dx = (e2 + 2 * int64_t(p.Top) - 2 * int64_t(l.Top) + (int64_t(l.Left) + l.Right) -
                                (int64_t(p.Top) + p.Bottom) - b2 + 1) /
                               2;
            const int64_t dy = ((int64_t(l.Top) + l.Bottom) + (int64_t(p.Left) + p.Right) -
                                (b2 + 2 * int64_t(p.Left) - 2 * int64_t(l.Left)) - e2 + 1) /
                               2;
            e->MoveBy(int(dx), int(dy));
        }
        // The remainder keeps its sign in C++: angle 0 is passed on as -90, not 270.
        if (auto* r = GetDOInterface<IDORotate>(o)) r->SetAngle((r->GetAngle() - 90) % 360);
    }
    if (FaceRelative) moveAll(-l.Left, -l.Top);
}

void BuildImagePaperFromDocument(const std::string& FileName, TImagePaperInfo* Info) {
    TLabelData document(nullptr);
    document.LoadFromFile(FileName);
    auto* paper = dynamic_cast<TPaperInfo*>(document.GetPaperInfo());
    const int faces = paper ? paper->GetFaceCount() : 0;
    Info->ClearLabels();
    Info->SeparatelyDesign = document.SeparatelyDesign();
    Info->LabelCount = faces;
    for (int j = 0; j < faces; ++j) {
        TDOList list;
        document.LoadLabelObjects(j, list, true);
        TDrawObjectPtrs objects;
        for (TDrawObject* o : list.Vector()) objects.emplace_back(o);
        for (auto& o : objects) {
            o->SetLayerGroup(LayerGroupPaper);
            o->SetCursor(crDefault);
            o->SetSelectable(false);
            o->SetEnabled(false);
        }
        Info->SetLabelObjects(j, std::move(objects));
    }
}

void ShowLabelImageObjects(TDrawSite* Site, TLabelData* Document) {
    Site->FreePivots();
    Site->DestroyComponents();
    auto* info = dynamic_cast<TImagePaperInfo*>(Document->GetImagePaperInfo());
    auto* paper = dynamic_cast<TPaperInfo*>(Document->GetPaperInfo());
    if (info && paper) {
        const int label = Document->CurrentLabelNo();
        std::vector<TDrawObject*> placed;
        for (auto& c : info->CopyLabelObjects(label)) {
            TDrawObject* o = c.release();
            Site->InsertComponent(o);
            placed.push_back(o);
        }
        // The range is checked because FaceRectOf can throw for an index beyond the faces, whereas
        // CopyLabelObjects just gives nothing.
        if (paper->Landscape() && label >= 0 && label < paper->GetFaceCount())
            RotateImagePaperObjects(placed, paper, label, true);
        for (TDrawObject* o : placed) Site->AddDrawObject(o);
    }
    for (int i = 0; i < Site->DrawObjectCount(); ++i) {
        TDrawObject* o = Site->DrawObjects(i);
        if (o->LayerGroup() != LayerGroupPaper) continue;
        o->SetEnabled(false);
        o->SetSelectable(false);
    }
}

void ShowPaperImageObjects(TDrawSite* Site, const TPaperInfo* Paper, const TImagePaperInfo* Info) {
    std::vector<TDrawObject*> placed;
    for (int j = 0; j < Paper->GetFaceCount(); ++j) {
        TDrawObjectPtrs copies = Info->CopyLabelObjects(j);
        if (copies.empty()) continue;
        const TRect face = FaceRectOf(Paper, j);
        std::vector<TDrawObject*> faceObjects;
        for (auto& c : copies) {
            TDrawObject* o = c.release();
            Site->InsertComponent(o);
            // Already moved to the paper here, so the turn below is called with FaceRelative
            // false.
            if (auto* e = GetDOInterface<IDOEncloseBounds>(o)) e->MoveBy(face.Left, face.Top);
            o->SetSelectable(false);
            o->SetEnabled(false);
            faceObjects.push_back(o);
        }
        if (Paper->Landscape()) RotateImagePaperObjects(faceObjects, Paper, j, false);
        placed.insert(placed.end(), faceObjects.begin(), faceObjects.end());
    }
    for (TDrawObject* o : placed) Site->AddDrawObject(o);
}

void PromoteImagePaperObjects(TDrawSite* Site) {
    // Gathered first, as changing the group or the stacking could shift the indices of a running
    // loop. Raising them bottom-most first keeps their order: A, B, C end up as A, B, C.
    std::vector<TDrawObject*> paperLayer;
    for (int i = 0; i < Site->DrawObjectCount(); ++i)
        if (Site->DrawObjects(i)->LayerGroup() == LayerGroupPaper) paperLayer.push_back(Site->DrawObjects(i));
    for (TDrawObject* o : paperLayer) {
        o->SetLayerGroup(0);
        o->BringToFrontInLayer();
    }
}

} // namespace pemtrix
