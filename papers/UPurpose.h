// Face purposes: what a face of a paper is meant for (a CD label, a jacket cover, a case tray
// card, a square MO label, or nothing in particular), the lists of purposes that papers and
// libraries know, and the one process-wide validator that retires old purpose IDs.
#pragma once
#include "document/UFaceInfo.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <string>

namespace pemtrix {

using TFaceShapes = TSet<TFaceShape>;

// Stream types of the face shape and of the set of shapes.
const TTypeInfo* FaceShapeTypeInfo();
const TTypeInfo* FaceShapesTypeInfo();

class TPurposeInfo : public TCollectionItem {
    PEMTRIX_CLASS(TPurposeInfo, TCollectionItem)
public:
    explicit TPurposeInfo(TCollection* Collection) : TCollectionItem(Collection) {}

    // The key; lists compare it without regard to letter case.
    const std::string& ID() const { return FID; }
    void SetID(const std::string& Value) { FID = Value; }
    std::string DisplayName() const override { return FDisplayName; }
    void SetDisplayName(const std::string& Value) { FDisplayName = Value; }
    // The shapes a face of this purpose may have; empty means any.
    TFaceShapes ShapeMask() const { return FShapeMask; }
    void SetShapeMask(TFaceShapes Value) { FShapeMask = Value; }

    void Assign(TPersistent* Source) override;

    // ID as the installed validator maps it; unchanged without a validator.
    static std::string MapID(const std::string& ID);

private:
    static void DeclareProperties(TPropertyBuilder<TPurposeInfo>& p);
    std::string FID;
    std::string FDisplayName;
    TFaceShapes FShapeMask;
};

class TPurposeList : public TCollection {
    PEMTRIX_CLASS(TPurposeList, TCollection)
public:
    TPurposeList() : TCollection(TPurposeInfo::StaticClass()) {}

    TPurposeInfo* GetItem(int Index) const { return static_cast<TPurposeInfo*>(Items(Index)); }
    // The index of a purpose with that ID (case ignored), searching from the last item to the
    // first, so the last of equal IDs is found; -1 when there is none.
    int IndexOfID(const std::string& ID) const;
    // Appends a copy unless the list already has the ID; true when appended. Not validated.
    bool AddIfAbsent(const TPurposeInfo* Item);
    // Offers every item of Other in order to AddIfAbsent, then validates; true when at least one
    // was added (even one the validator then removed).
    bool MergeFrom(const TPurposeList* Other);
    // Copies of Other's items, then validated.
    void Assign(TPersistent* Source) override;
    void ApplyValidator();
    void AddDisplayNamesTo(TStrings* Strings) const;
    // The five default purposes ("CD", "CDCover", "CDCaseTray", "MOSquare" and the empty ID);
    // not validated.
    void SetDefaults();
    // Reads a purpose-list component (its items replace these), then validates.
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
};

// The carrier through which a purpose list travels as a component stream. It does not own the
// list it carries.
class TPLStreamer : public TComponent {
    PEMTRIX_CLASS(TPLStreamer, TComponent)
public:
    explicit TPLStreamer(TComponent* AOwner) : TComponent(AOwner) {}
    TPurposeList* List() const { return FList; }
    void SetList(TPurposeList* Value);
    void Carry(TPurposeList* List) { FList = List; }

private:
    static void DeclareProperties(TPropertyBuilder<TPLStreamer>& p);
    TPurposeList* FList = nullptr;
};

// Decides which purpose IDs are retired and what they read as today. At most one is installed;
// the installer keeps it and removes it (nullptr) before freeing it.
class TPurposeValidator {
public:
    virtual ~TPurposeValidator() = default;
    virtual bool IsRejectedPurpose(const std::string& ID) = 0;
    virtual void MapPurposeName(const std::string& ID, std::string& Result) = 0;
    virtual void RemoveRejectedPurposes(TPurposeList* List) = 0;

    static void SetValidator(TPurposeValidator* Validator);
    static TPurposeValidator* Validator();
};

// The program's validator: "MO" and "FD" read as "MOSquare", "CDCase" as "CDCaseTray"; those three
// are retired (compared exactly).
class TCDLabelPurposeValidator : public TPurposeValidator {
public:
    bool IsRejectedPurpose(const std::string& ID) override;
    void MapPurposeName(const std::string& ID, std::string& Result) override;
    // From the last item to the first, frees every rejected one.
    void RemoveRejectedPurposes(TPurposeList* List) override;
};

} // namespace pemtrix
