// Documents and templates of the preceding version: reader classes registered under the old class
// names only while a page is read, the page reader (bare component stream, component resource or
// compressed container), the recognition of old files and the checks on what they name.
#pragma once
#include "document/UObsoleteObjects.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

// A picture with its identity in the old file's picture server.
class TReferencedPicture : public TPicture {
    PEMTRIX_CLASS(TReferencedPicture, TPicture)
public:
    TReferencedPicture() = default;
    std::string ID;

private:
    static void DeclareProperties(TPropertyBuilder<TReferencedPicture>& p);
};

// The root of an old page: its size, and the old objects as children. Not a widget.
class TDrawSiteVer2 : public TComponent {
    PEMTRIX_CLASS_NAMED(TDrawSiteVer2, TComponent, "TDrawSite")
public:
    explicit TDrawSiteVer2(TComponent* AOwner) : TComponent(AOwner) {}
    int LogWidth = 0, LogHeight = 0;
    void ReadState(TReader* Reader) override;
    // The old objects read, bottom-most first.
    std::vector<TDrawObjectVer1*> Objects() const;

private:
    static void DeclareProperties(TPropertyBuilder<TDrawSiteVer2>& p);
};

// "PemtrixData" of an old compound file.
class TPemtrixDataVer2 : public TComponent {
    PEMTRIX_CLASS(TPemtrixDataVer2, TComponent)
public:
    explicit TPemtrixDataVer2(TComponent* AOwner) : TComponent(AOwner) {}
    int Version = 0, Pages = 0, MonthCount = 0;
    void ReadState(TReader* Reader) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPemtrixDataVer2>& p);
};

enum TImageKind : uint8_t { ikPhoto, ikBackground, ikOnePoint, ikDecoStr };

// A picture-server entry of an old compound file.
class TPictureSpec : public TComponent {
    PEMTRIX_CLASS(TPictureSpec, TComponent)
public:
    explicit TPictureSpec(TComponent* AOwner) : TComponent(AOwner) {}
    bool IsSystem = false;
    TImageKind Kind = ikPhoto;
    int Group = 0, No = 0;
    bool HasSmall = false;
    void ReadState(TReader* Reader) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPictureSpec>& p);
};

class TCOExRectVer2 : public TDOExRectVer1 {
    PEMTRIX_CLASS_NAMED(TCOExRectVer2, TDOExRectVer1, "TCOExRect")
public:
    explicit TCOExRectVer2(TComponent* AOwner) : TDOExRectVer1(AOwner) {}
};
class TCOLineVer2 : public TDOLineVer1 {
    PEMTRIX_CLASS_NAMED(TCOLineVer2, TDOLineVer1, "TCOLine")
public:
    explicit TCOLineVer2(TComponent* AOwner) : TDOLineVer1(AOwner) {}
};
class TCOTextVer2 : public TDOTextVer1 {
    PEMTRIX_CLASS_NAMED(TCOTextVer2, TDOTextVer1, "TCOText")
public:
    explicit TCOTextVer2(TComponent* AOwner) : TDOTextVer1(AOwner) {}
};
class TCOImageVer2 : public TDOImageVer1 {
    PEMTRIX_CLASS_NAMED(TCOImageVer2, TDOImageVer1, "TCOImage")
public:
    explicit TCOImageVer2(TComponent* AOwner)
        : TDOImageVer1(AOwner, std::make_unique<TReferencedPicture>()) {}
};
class TCOIllustVer2 : public TCOImageVer2 {
    PEMTRIX_CLASS_NAMED(TCOIllustVer2, TCOImageVer2, "TCOIllust")
public:
    explicit TCOIllustVer2(TComponent* AOwner) : TCOImageVer2(AOwner) {}
};
class TCOOnePointVer2 : public TCOImageVer2 {
    PEMTRIX_CLASS_NAMED(TCOOnePointVer2, TCOImageVer2, "TCOOnePoint")
public:
    explicit TCOOnePointVer2(TComponent* AOwner) : TCOImageVer2(AOwner) {}
};
class TCOTitleVer2 : public TCOImageVer2 {
    PEMTRIX_CLASS_NAMED(TCOTitleVer2, TCOImageVer2, "TCOTitle")
public:
    explicit TCOTitleVer2(TComponent* AOwner) : TCOImageVer2(AOwner) {}
};
class TCOFixedVer2 : public TCOImageVer2 {
    PEMTRIX_CLASS_NAMED(TCOFixedVer2, TCOImageVer2, "TCOFixed")
public:
    explicit TCOFixedVer2(TComponent* AOwner) : TCOImageVer2(AOwner) {}
};
class TCOPhotoVer2 : public TDOPhotoVer1 {
    PEMTRIX_CLASS_NAMED(TCOPhotoVer2, TDOPhotoVer1, "TCOPhoto")
public:
    explicit TCOPhotoVer2(TComponent* AOwner)
        : TDOPhotoVer1(AOwner, std::make_unique<TReferencedPicture>()) {}
    bool UseLarge = false;
    int SmallPixs = 0, SeqNo = 0;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

private:
    static void DeclareProperties(TPropertyBuilder<TCOPhotoVer2>& p);
};
class TCOBackGrndVer2 : public TDOBackGrndVer1 {
    PEMTRIX_CLASS_NAMED(TCOBackGrndVer2, TDOBackGrndVer1, "TCOBackGrnd")
public:
    explicit TCOBackGrndVer2(TComponent* AOwner)
        : TDOBackGrndVer1(AOwner, std::make_unique<TReferencedPicture>()) {}
    bool Tiling = false;
    uint8_t BgStyle = 0;
    int Month = 0;
    TColor Colors[12] = {};
    int PictureIDs[12] = {};
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TCOBackGrndVer2>& p);
};
class TCODecoLineVer2 : public TDODecoLineVer1 {
    PEMTRIX_CLASS_NAMED(TCODecoLineVer2, TDODecoLineVer1, "TCODecoLine")
public:
    explicit TCODecoLineVer2(TComponent* AOwner) : TDODecoLineVer1(AOwner) {}
};
class TCOCutImgVer2 : public TDOExRectVer1 {
    PEMTRIX_CLASS_NAMED(TCOCutImgVer2, TDOExRectVer1, "TCOCutImg")
public:
    explicit TCOCutImgVer2(TComponent* AOwner) : TDOExRectVer1(AOwner) {}
};

// What the calendar library adds to old pages: its reader classes, read with those of the page,
// and the year and month of an old calendar block (false for any other object).
struct TVer2CalendarHooks {
    std::vector<TClass> Classes;
    std::function<bool(TDrawObjectVer1* Object, int& Year, int& Month)> CalendarMonth;
};
TVer2CalendarHooks& Ver2CalendarHooks();

// The reader classes of a page (the root, the old object names and those of the calendar hooks).
std::vector<TClass> Version2PageClasses();

// One page: the reader classes and "TDIBitmap" registered for the read only; a compressed container
// is inflated first; a bare stream and a component resource are both taken. The root must be an
// old page root.
std::unique_ptr<TDrawSiteVer2> ReadVer2Page(TStream* Stream);

// The page streams of "Pages" in the compound-file directory order: shorter names first, then by
// the upper-cased names.
void SortVer2PageNames(std::vector<std::string>& Names);

// A picture-server ID the converter may join into "PictureServer\<ID>": not empty, no "\" or "/",
// no "..".
bool IsSafePictureServerID(const std::string& ID);

// A compound file holding "PemtrixData", or another file named "*.qvt" (without regard to case).
bool IsVer2Document(const std::string& FileName);

class TLabelData;
class TDocStorage;
class TImageFolderInfo;
class TBackGroundList;

// Reads a document or template of the preceding version into a new document: every page becomes a
// sheet whose label 0 holds the page's objects as current objects. Made for one conversion.
class TVer2Converter : public TObject {
public:
    explicit TVer2Converter(TLabelData* Document);
    ~TVer2Converter() override;
    // The photo catalogue of the old system photos (read with its old folder index).
    void SetImageFolderInfo(const std::string& FileName);
    // The background catalogue of the old system backgrounds, located in the data folders.
    void SetBackGroundList(const std::string& FileName);
    // Errors propagate; the caller discards the document it gave.
    void Convert(const std::string& FileName);
    static bool IsVer2Document(const std::string& FileName) { return pemtrix::IsVer2Document(FileName); }

private:
    void ConvertPage(TDrawSiteVer2* Page, int Sheet, int MonthsPerSheet);
    void LoadReferencedPictures(TDrawSiteVer2* Page, TDocStorage* Root);
    void LoadSystemPicture(const TPictureSpec& Spec, TPicture* Picture);
    TLabelData* FDocument;
    std::unique_ptr<TImageFolderInfo> FPhotos;
    std::unique_ptr<TBackGroundList> FBackGrounds;
};

// A new document converted from an old file with the product's photo and background catalogues,
// its modified flags cleared. Errors propagate; nothing else is touched.
std::unique_ptr<TLabelData> ConvertVer2Document(const std::string& FileName);

// A new document read from a current file or, when the current reader refuses it, converted from
// an old one. EAbort and the converter's errors propagate.
std::unique_ptr<TLabelData> LoadDocumentOrVer2(const std::string& FileName);

} // namespace pemtrix
