// The calendar document: its sheets, the product and creator information it carries, a few dates,
// and the working copy of its file in which every label's objects, every preview and every stored
// picture live (the document holds no drawing objects of its own). Label streams, previews and
// pictures are read only when they are needed; opening a file makes a working copy that shares
// the unchanged bytes of the file.
#pragma once
#include "document/UDOList.h"
#include "document/UGrid.h"
#include "document/UGuide.h"
#include "document/ULabelSheetInfo.h"
#include "document/UProductInfo.h"
#include "document/UStoragePictureLoader.h"
#include "platform/base/DateUtils.h"
#include "platform/streaming/Persistent.h"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace pemtrix {

class TDrawSite;
class TPicture;
class TRootStorage;

// A failed open or save of a document: the message the user is shown, and what went wrong.
class ELabelData : public Exception {
public:
    ELabelData(const std::string& Message, const std::string& Cause) : Exception(Message), FCause(Cause) {}
    const std::string& Cause() const { return FCause; }

private:
    std::string FCause;
};

extern const char* const LabelDataLoadFailed; // "データの読み込みに失敗しました"
extern const char* const LabelDataSaveFailed; // "データの保存に失敗しました"

// The root of a label's object stream: the objects of a list (not owned), handed to the writer
// bottom-most first without blank backgrounds; read children are owned by the root.
class TLDObjects : public TComponent {
    PEMTRIX_CLASS(TLDObjects, TComponent)
public:
    explicit TLDObjects(TComponent* Owner) : TComponent(Owner) {}
    // The list is ordered top-most first, as a site hands out its objects.
    void SetList(const TDOList* List) { FList = List; }
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }

private:
    const TDOList* FList = nullptr;
};

// The carrier of "DataInfo": the document's dates and flags, and its information records as
// child components named "ProductInfo", "CreatorInfoE" and "CreatorInfoJ".
class TDataInfo : public TComponent {
    PEMTRIX_CLASS(TDataInfo, TComponent)
public:
    explicit TDataInfo(TComponent* Owner) : TComponent(Owner) {}

    int SheetCount = 0; // read from older files, never written
    std::string DataName;
    int CurrentSheetNo = 0;
    TDateTime LastPrint = 0;
    TDateTime LastSave = 0;
    bool SheetMode = false;

    // The child record of that name, if the stream had one.
    TProductInfo* Record(const std::string& Name) const;
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
    TComponent* GetChildOwner() override { return this; }

private:
    static void DeclareProperties(TPropertyBuilder<TDataInfo>& p);
};

// What the document asks of the objects of higher libraries (the calendar's connected objects);
// unset members mean no object has the capability.
struct TConnectedStyleHooks {
    // The connection number of a connected object (0 for any other object).
    std::function<int(TDrawObject* Object)> ConnectNo;
    // Gives Target the style of Source when Target's class is Source's class or derives from it.
    std::function<void(TDrawObject* Target, TDrawObject* Source)> CopyConnectedStyle;
};
TConnectedStyleHooks& ConnectedStyleHooks();

class TLabelData : public TComponent {
    PEMTRIX_CLASS(TLabelData, TComponent)
public:
    // A new document of one sheet without a paper (the caller gives it one with SetPaperInfo).
    explicit TLabelData(TComponent* Owner);
    ~TLabelData() override;

    // ---- sheets --------------------------------------------------------------------------------
    int GetSheetCount() const;
    void GetSheetNames(TStrings* Names);
    int CurrentSheetNo() const { return FCurrentSheet; }
    // EListError outside the sheets.
    void SetCurrentSheet(int Index);
    TLabelSheetInfo* CurrentSheet();
    TLabelSheetList* Sheets() const { return FSheets.get(); }
    // A document holds at most MaxSheetCount sheets: adding and copying stop there (false, nothing
    // changed).
    static constexpr int MaxSheetCount = 12;
    bool CanAddSheet() const { return GetSheetCount() < MaxSheetCount; }
    bool AddNewSheet();
    // A new sheet at the end, made current, with the settings of the sheet that was current and a
    // free name from Pattern ("%d" is the number).
    bool AddSheet(const std::string& Pattern);
    // A copy of the current sheet with all its labels, previews and pictures, at the end, made
    // current and named "<name>のコピー<n>".
    bool CopySheet();
    void DeleteSheet(int Index);
    void MoveSheet(int NewIndex);

    // ---- the current sheet ---------------------------------------------------------------------
    TComponent* GetPaperInfo();
    // The sheet takes a copy of Paper; label streams beyond its faces are deleted with their
    // entries, and the previews of its faces.
    void SetPaperInfo(TComponent* Paper);
    void SetExPaperInfo(TComponent* Info);
    TComponent* GetImagePaperInfo();
    void SetImagePaperInfo(TComponent* Info);
    void SetProductInfo(TProductInfo* Info);
    TProductInfo* ProductInfo() const { return FProductInfo.get(); }
    TProductInfo* CreatorInfoE() const { return FCreatorInfoE.get(); }
    TProductInfo* CreatorInfoJ() const { return FCreatorInfoJ.get(); }

    TGuide* Guide();
    void SetGuide(TGuide* Value);
    TGrid* Grid();
    void SetGrid(TGrid* Value);
    int CurrentLabelNo();
    void SetCurrentLabelNo(int Value);
    bool SeparatelyDesign();
    void SetSeparatelyDesign(bool Value);
    std::string SheetName();
    void SetSheetName(const std::string& Value);
    int Month();
    void SetMonth(int Value);
    int Year();
    void SetYear(int Value);
    int MonthCount();
    void SetMonthCount(int Value);

    // The document flag and the current sheet's flag.
    void SetModified(bool Value);
    bool IsModified();

    // ---- labels of the current sheet (label N is 0 for every N while SeparatelyDesign is off) --
    bool LabelHasObjects(int N);
    // Appends the label's objects (bottom-most first, no owner) to List, which the caller passes
    // empty and then owns; with LoadPictures their pictures are read from the store.
    void LoadLabelObjects(int N, TDOList& List, bool LoadPictures);
    // Replaces the label's objects by those of List (top-most first).
    void SaveLabelObjects(int N, const TDOList& List);
    void DeleteLabelObjects(int N);
    bool HasPreview(int N);
    void DeletePreview(int N);
    void MakePreview(int N);
    // The label's preview into Picture (made first when missing); nothing for a label without
    // objects.
    void GetLabelPreview(int N, TPicture* Picture);
    // Gives the connected objects of every other sheet the style of the site's object with the
    // same connection number.
    void PropagateConnectedStyles(TDrawSite* Site);

    // ---- files ---------------------------------------------------------------------------------
    // Writes the sheets, the document information, the missing previews and the compressed label
    // streams into the working copy, removes the pictures no label refers to, and copies the
    // working copy into a new file that replaces FileName only when it is complete. ELabelData
    // (LabelDataSaveFailed) when anything fails; the previous file and the document are kept.
    void SaveToFile(const std::string& FileName);
    // Opens a document file. ELabelData (LabelDataLoadFailed) for a file that is not a document
    // or is damaged; the document stays exactly as it was.
    void LoadFromFile(const std::string& FileName);
    // From another document: a copy of its working copy (its sheets and information written
    // first).
    void Assign(TPersistent* Source) override;
    // The stored preview of a sheet's label (no SeparatelyDesign mapping), read from a file.
    static bool LoadPreviewFromFile(const std::string& FileName, TPicture* Picture, int SheetIndex,
                                    int LabelIndex);
    static void ReadCurrentPosition(const std::string& FileName, int& SheetIndex, int& LabelIndex);

    // ---- document information ------------------------------------------------------------------
    bool SheetMode = false;
    std::string DataName;
    TDateTime LastPrint = 0;
    TDateTime LastSave = 0;
    TDateTime OpenDate = 0;

    // The working copy (for outside checks and tools).
    TRootStorage* WorkingStorage() const { return FStorage.get(); }

private:
    struct TWorkingCopy;
    static void DeclareProperties(TPropertyBuilder<TLabelData>& p);

    int LabelIndex(int N);
    std::string SheetPath();
    std::unique_ptr<TDocStreamList> OpenLabelList(const std::string& Name, bool Create);
    std::unique_ptr<TDocStorage> OpenPictureStore(bool Create);
    // The objects of entry K of the current sheet's label list, prepared for face N (-1: no face
    // set-up); false when the label holds none.
    bool ReadLabelEntry(int K, int Face, TDOList& List, bool LoadPictures);
    static void ReadPreview(TStream* Stream, TPicture* Picture);
    void WriteDataInfo();
    void CompressLabels();
    void CollectPictureIDs(TStrings* IDs);
    void SaveWorkingCopy(const std::string& FileName);
    // Takes a working copy whose tree has been checked: sheets, information, flags.
    void Adopt(TWorkingCopy& Copy);
    static void CheckDocument(TRootStorage* Root, TDataInfo& Info);

    std::unique_ptr<TRootStorage> FStorage;
    std::unique_ptr<TLabelSheetList> FSheets;
    std::unique_ptr<TProductInfo> FProductInfo;
    std::unique_ptr<TProductInfo> FCreatorInfoE;
    std::unique_ptr<TProductInfo> FCreatorInfoJ;
    bool FModified = false;
    int FCurrentSheet = -1;
    TPictureNumbers FSessionPictures;
    // The file the working copy shares its unchanged bytes with (-1 when none), and its state when
    // it was opened: a file changed in place since then cannot be saved from.
    int FSourceFd = -1;
    std::array<int64_t, 4> FSourceStamp{};
};

} // namespace pemtrix
