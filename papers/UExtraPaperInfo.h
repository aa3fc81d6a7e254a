// Extra information kept beside a paper and matched by its name: plain attributes (maker, a
// purpose name, a corner size) and the predefined design objects of image papers, one object list
// per label (face). Image-paper objects are shown on draw sites as background objects.
#pragma once
#include "document/UDOList.h"
#include "document/UDrawObject.h"
#include "framework/UDocFile.h"
#include "papers/UPaperInfo.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TDrawSite;
class TLabelData;

class TExtraPaperInfo : public TComponent {
    PEMTRIX_CLASS(TExtraPaperInfo, TComponent)
public:
    explicit TExtraPaperInfo(TComponent* AOwner) : TComponent(AOwner) {}

    const std::string& PaperName() const { return FPaperName; }
    void SetPaperName(const std::string& Value) { FPaperName = Value; }

    // An empty info is never stored: storing it removes the paper's entry.
    virtual bool IsEmpty() const = 0;
    // Both written as component streams: true when the bytes are equal (never for nullptr).
    virtual bool SameAs(TExtraPaperInfo* Other);
    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TExtraPaperInfo>& p);
    std::string FPaperName;
};

class TExPaperInfo : public TExtraPaperInfo {
    PEMTRIX_CLASS(TExPaperInfo, TExtraPaperInfo)
public:
    explicit TExPaperInfo(TComponent* AOwner) : TExtraPaperInfo(AOwner) {}

    std::string Purpose;
    std::string Company;
    int RoundSize = 0; // 0.1 mm; 0 = none

    bool IsEmpty() const override { return Purpose.empty() && Company.empty() && RoundSize == 0; }
    void Clear();
    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TExPaperInfo>& p);
};

using TDrawObjectPtrs = std::vector<std::unique_ptr<TDrawObject>>;

class TImagePaperInfo : public TExtraPaperInfo {
    PEMTRIX_CLASS(TImagePaperInfo, TExtraPaperInfo)
public:
    explicit TImagePaperInfo(TComponent* AOwner) : TExtraPaperInfo(AOwner) {}
    ~TImagePaperInfo() override;

    bool SeparatelyDesign = true; // every label has its own design
    int LabelCount = 0;           // the number of labels the info was made for

    // Label lists held (not necessarily LabelCount).
    int LabelListCount() const { return static_cast<int>(FLabels.size()); }
    void ClearLabels();
    // ClearLabels, SeparatelyDesign False, LabelCount 0.
    void Clear();
    // Every stream of the storage but "ImageInfo", in sorted name order, one label each. The
    // object count of each is checked against the stream's bytes.
    void LoadLabels(TDocStorage* Storage);
    // Replaces every stream but "ImageInfo" by the labels, label i as "$%.8x" of i + 1.
    void SaveLabels(TDocStorage* Storage);
    // Label Index's own objects, bottom-most first, still owned by the info (empty beyond the
    // labels).
    const std::vector<TDrawObject*>& LabelObjects(int Index) const;
    // Deep copies of label Index's objects, owned by the caller (none beyond the labels).
    TDrawObjectPtrs CopyLabelObjects(int Index) const;
    // Adds empty labels until label Index exists and gives it Objects (the info owns them).
    void SetLabelObjects(int Index, TDrawObjectPtrs Objects);

    // No label holds an object.
    bool IsEmpty() const override;
    // The published properties, then every label list of both, byte for byte.
    bool SameAs(TExtraPaperInfo* Other) override;
    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TImagePaperInfo>& p);
    std::string LabelBytes() const;
    std::vector<TDOList> FLabels; // each owns its objects
};

// ---- image-paper objects on a draw site ---------------------------------------------------------

// Turns the objects of label Index, designed for the face in portrait position, into the face's
// landscape position on a landscape paper: each centre (relative to the face) goes from (x, y) to
// about (y, H - x) with H the face's landscape height, and each angle turns by -90 degrees. With
// FaceRelative the objects are in face coordinates and are moved to the paper and back.
void RotateImagePaperObjects(const std::vector<TDrawObject*>& Objects, const TPaperInfo* Paper, int Index,
                             bool FaceRelative);
// Makes Info the image paper of the document file: its design mode, one label per face of its
// current paper, each holding the face's objects (with their pictures) as background objects of
// the paper layer that cannot be selected or used.
void BuildImagePaperFromDocument(const std::string& FileName, TImagePaperInfo* Info);
// Replaces the site's components by copies of the image-paper objects of the document's current
// label, in face coordinates (turned for a landscape paper); every object of the paper layer on
// the site is disabled and unselectable.
void ShowLabelImageObjects(TDrawSite* Site, TLabelData* Document);
// Places copies of each label's objects on their face of the paper (moved by the face's corner,
// turned for a landscape paper), unselectable and disabled; the site owns them.
void ShowPaperImageObjects(TDrawSite* Site, const TPaperInfo* Paper, const TImagePaperInfo* Info);
// Every object of the paper layer group goes to layer group 0 and to the front of it (bottom-most
// first), so that decoration paints over the faces.
void PromoteImagePaperObjects(TDrawSite* Site);

} // namespace pemtrix
