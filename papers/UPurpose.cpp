/*
 * Keeps a list of purposes, each with an ID, a display name and a mask of face shapes, and merges,
 * saves and loads it. One program-wide validator, when set, decides which IDs may stay: loading,
 * assigning and merging end by letting it remove entries. It also maps a rejected ID to the one
 * that replaces it. Streaming wraps the list in a carrier component that exposes it as a property.
 * The validator must be set before lists are filled, since setting it does not go back over
 * existing ones.
 */
#include "papers/UPurpose.h"

#include "platform/streaming/ComponentStream.h"

namespace pemtrix {

namespace {

// Null means no validation: IDs map to themselves and nothing is removed. The pointer is not owned
// here, so the validator must outlive its use or be reset to null first.
TPurposeValidator* GValidator = nullptr;

} // namespace

const TTypeInfo* FaceShapeTypeInfo() {
    return EnumTypeInfo("TFaceShape",
                        {"fsRect", "fsDoughnut", "fsEllipse", "fsRoundRect", "fsRectCD", "fsBarrelCD"});
}

const TTypeInfo* FaceShapesTypeInfo() {
    return SetTypeInfo("TFaceShapes", FaceShapeTypeInfo());
}

// ---- TPurposeInfo -------------------------------------------------------------------------------

void TPurposeInfo::DeclareProperties(TPropertyBuilder<TPurposeInfo>& p) {
    p.Str("ID", &TPurposeInfo::FID, &TPurposeInfo::FID);
    p.Str("DisplayName", &TPurposeInfo::FDisplayName, &TPurposeInfo::FDisplayName);
    p.Set("ShapeMask", FaceShapesTypeInfo(), &TPurposeInfo::FShapeMask, &TPurposeInfo::FShapeMask);
}

void TPurposeInfo::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TPurposeInfo*>(Source)) {
        FID = s->FID;
        FDisplayName = s->FDisplayName;
        FShapeMask = s->FShapeMask;
        return;
    }
    TCollectionItem::Assign(Source);
}

std::string TPurposeInfo::MapID(const std::string& ID) {
    if (!GValidator) return ID;
    // Starts as the ID itself, so a validator that leaves the result untouched means no change.
    std::string result = ID;
    GValidator->MapPurposeName(ID, result);
    return result;
}

// ---- TPurposeList -------------------------------------------------------------------------------

int TPurposeList::IndexOfID(const std::string& ID) const {
    // The search runs from the end, so of several equal IDs the last one is found. Case is
    // ignored, so "cd" matches "CD".
    for (int i = Count() - 1; i >= 0; --i)
        if (SameText(GetItem(i)->ID(), ID)) return i;
    return -1;
}

bool TPurposeList::AddIfAbsent(const TPurposeInfo* Item) {
    if (IndexOfID(Item->ID()) != -1) return false;
    // The list stores its own copy, and the caller keeps Item. The const_cast is there because
    // Assign takes a non-const source; the purpose branch of Assign only reads from it.
    static_cast<TPurposeInfo*>(Add())->Assign(const_cast<TPurposeInfo*>(Item));
    return true;
}

bool TPurposeList::MergeFrom(const TPurposeList* Other) {
    bool added = false;
    for (int i = 0; i < Other->Count(); ++i)
        if (AddIfAbsent(Other->GetItem(i))) added = true;
    // Runs after all additions, so the result reports that something was added even if the
    // validator then removes it.
    ApplyValidator();
    return added;
}

void TPurposeList::Assign(TPersistent* Source) {
    TCollection::Assign(Source);
    ApplyValidator();
}

void TPurposeList::ApplyValidator() {
    if (GValidator) GValidator->RemoveRejectedPurposes(this);
}

void TPurposeList::AddDisplayNamesTo(TStrings* Strings) const {
    for (int i = 0; i < Count(); ++i) Strings->Add(GetItem(i)->DisplayName());
}

void TPurposeList::SetDefaults() {
    struct Default {
        const char* ID;
        TFaceShapes Mask;
    };
    static const Default defaults[] = {{"CD", {fsDoughnut, fsEllipse}},
                                       {"CDCover", {fsRect, fsRoundRect}},
                                       {"CDCaseTray", {fsRect, fsRoundRect}},
                                       {"MOSquare", {fsRect, fsRoundRect}},
                                       {"", {}}};
    // The clearing and refilling are bracketed as one update of the collection; an early exit
    // between the two calls would leave the update open.
    BeginUpdate();
    Clear();
    for (const Default& d : defaults) {
        auto* item = static_cast<TPurposeInfo*>(Add());
        item->SetID(d.ID);
        // The ID doubles as the display name, so a default "CDCover" is also shown as "CDCover".
        item->SetDisplayName(d.ID);
        item->SetShapeMask(d.Mask);
    }
    EndUpdate();
}

void TPurposeList::LoadFromStream(TStream* Stream) {
    TPLStreamer streamer(nullptr);
    streamer.Carry(this);
    ReadComponent(Stream, &streamer);
    ApplyValidator();
}

void TPurposeList::SaveToStream(TStream* Stream) {
    TPLStreamer streamer(nullptr);
    streamer.Carry(this);
    WriteComponent(Stream, &streamer);
}

// ---- TPLStreamer --------------------------------------------------------------------------------

void TPLStreamer::SetList(TPurposeList* Value) {
    // Copies the contents into the carried list instead of taking over the pointer, so the list's
    // owner stays the same. Without a list on either side nothing happens.
    if (FList && Value) FList->Assign(Value);
}

void TPLStreamer::DeclareProperties(TPropertyBuilder<TPLStreamer>& p) {
    p.Object("List", &TPLStreamer::List, &TPLStreamer::SetList);
}

// ---- validators ---------------------------------------------------------------------------------

void TPurposeValidator::SetValidator(TPurposeValidator* Validator) {
    GValidator = Validator;
}

TPurposeValidator* TPurposeValidator::Validator() {
    return GValidator;
}

bool TCDLabelPurposeValidator::IsRejectedPurpose(const std::string& ID) {
    return ID == "MO" || ID == "FD" || ID == "CDCase";
}

void TCDLabelPurposeValidator::MapPurposeName(const std::string& ID, std::string& Result) {
    // The IDs handled here are the ones IsRejectedPurpose names, and the two must be changed
    // together. The replacements "MOSquare" and "CDCaseTray" are not rejected themselves, so a
    // mapped ID survives the removal.
    if (ID == "MO" || ID == "FD")
        Result = "MOSquare";
    else if (ID == "CDCase")
        Result = "CDCaseTray";
    else
        Result = ID;
}

void TCDLabelPurposeValidator::RemoveRejectedPurposes(TPurposeList* List) {
    // Counting down keeps the indices valid: deleting item 2 moves item 3 into its place, and that
    // one has already been checked.
    for (int i = List->Count() - 1; i >= 0; --i)
        if (IsRejectedPurpose(List->GetItem(i)->ID())) List->Delete(i);
}

} // namespace pemtrix
