// The sheets of a document: each sheet's settings (its paper with the paper's extra and
// image-paper information, grid, guides, the months it shows, its name, the label last edited),
// and the list that ties each sheet to its storage in the working copy ("Sheets\NameList")
// and loads a sheet's settings the first time the sheet is used.
#pragma once
#include "document/UGrid.h"
#include "document/UGuide.h"
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TDocStorage;
class TDocStorageList;
class TRootStorage;
class TStrings;

class TLabelSheetInfo : public TComponent {
    PEMTRIX_CLASS(TLabelSheetInfo, TComponent)
public:
    explicit TLabelSheetInfo(TComponent* Owner);
    ~TLabelSheetInfo() override;

    // The sheet's own copy of its paper; none until it gets one.
    TComponent* Paper() const { return FPaper.get(); }
    // Takes a copy of Paper (none for null); marks the sheet modified.
    void SetPaper(TComponent* Paper);
    TComponent* ExPaperInfo() const { return FExPaperInfo.get(); }
    // Assigns Info into the sheet's own information, or clears it for null; marks the sheet modified.
    void SetExPaperInfo(TComponent* Info);
    TComponent* ImagePaperInfo() const { return FImagePaperInfo.get(); }
    void SetImagePaperInfo(TComponent* Info);
    // The number of faces (labels) of the paper; 1 without a paper.
    int FaceCount() const;

    TGuide* Guide() const { return FGuide.get(); }
    void SetGuide(TGuide* Value) { FGuide->Assign(Value); }
    TGrid* Grid() const { return FGrid.get(); }
    void SetGrid(TGrid* Value) { FGrid->Assign(Value); }
    int CurrentLabelNo() const { return FCurrentLabelNo; }
    void SetCurrentLabelNo(int Value) { FCurrentLabelNo = Value; }
    bool SeparatelyDesign() const { return FSeparatelyDesign; }
    void SetSeparatelyDesign(bool Value) { FSeparatelyDesign = Value; }
    const std::string& SheetName() const { return FSheetName; }
    void SetSheetName(const std::string& Value);
    int Month() const { return FMonth; }
    void SetMonth(int Value);
    int Year() const { return FYear; }
    void SetYear(int Value);
    int MonthCount() const { return FMonthCount; }
    void SetMonthCount(int Value);

    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }

    // Reads "Info", "PaperInfo", "PaperExtraInfo" and "PaperImageInfo" with "PaperImages" from the
    // sheet's storage; elements that are missing leave the defaults. A label number beyond the
    // paper's faces becomes 0. Clears the modified flag.
    void LoadFrom(TDocStorage* Storage);
    // Writes them; empty extra and image-paper information remove their elements. A sheet without
    // a paper cannot be written (EInvalidOperation).
    void SaveTo(TDocStorage* Storage);

protected:
    // Onto another sheet: paper, extra and image-paper information, guides, grid, label number,
    // SeparatelyDesign, name, months (through the setters, so the target is marked modified).
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLabelSheetInfo>& p);

    std::unique_ptr<TComponent> FPaper;
    std::unique_ptr<TComponent> FExPaperInfo;
    std::unique_ptr<TComponent> FImagePaperInfo;
    std::unique_ptr<TGuide> FGuide;
    std::unique_ptr<TGrid> FGrid;
    int FCurrentLabelNo = 0;
    bool FSeparatelyDesign = true;
    std::string FSheetName;
    int FMonth = 1;
    int FYear = 2002;
    int FMonthCount = 1;
    bool FModified = false;
};

// Fills a numbered-name pattern: the first "%d" becomes N and "%%" becomes "%"; any other "%"
// stays as it is (patterns carry sheet names, which may hold "%").
std::string FillNumberPattern(const std::string& Pattern, int N);
// A pattern that yields Text followed by a number: Text with its "%" doubled, then "%d".
std::string NumberPatternAfter(const std::string& Text);

class TLabelSheetList {
public:
    TLabelSheetList();
    ~TLabelSheetList();
    TLabelSheetList(const TLabelSheetList&) = delete;
    TLabelSheetList& operator=(const TLabelSheetList&) = delete;

    // Drops every sheet object and opens "Sheets\NameList" of Storage (creating it on a writable
    // storage).
    void Attach(TRootStorage* Storage);
    int Count() const;
    // A new entry at the end (its storage is not created); its index.
    int AddEntry();
    // The sheet of Index, loaded from its storage on first use. EListError outside the entries.
    TLabelSheetInfo* GetSheet(int Index);
    // Whether the sheet of Index has been loaded.
    bool IsLoaded(int Index) const;
    // Drops the loaded settings of Index (read again on next use); its storage is left as it is.
    void Unload(int Index);
    // The storage path of entry Index ("Sheets\NameList3").
    std::string GetPath(int Index) const;
    // The storage of entry Index; null when it does not exist and Create is not set.
    std::unique_ptr<TDocStorage> OpenStorage(int Index, bool Create);
    void CopySettings(int From, int To);
    // A new entry at the end with the settings and every element of the storage of Index.
    void DuplicateSheet(int Index);
    void DeleteSheet(int Index);
    void MoveSheet(int CurIndex, int NewIndex);
    // Names the sheet with the first filling of Pattern (n = 1 to 1001) that no sheet has
    // (compared without regard to case); the filling for 1001 when all are taken.
    void SetUniqueName(int Index, const std::string& Pattern);
    void GetNames(TStrings* Names);
    // Writes the settings of every loaded sheet into its storage, from the last sheet to the first.
    void SaveAll();
    TDocStorageList* NameList() const { return FNames.get(); }

private:
    void CheckIndex(int Index) const;
    TRootStorage* FStorage = nullptr;
    std::unique_ptr<TDocStorageList> FNames;
    std::vector<std::unique_ptr<TLabelSheetInfo>> FSheets;
};

} // namespace pemtrix
