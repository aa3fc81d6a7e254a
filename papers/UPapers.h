// The paper library: the papers the user chooses from, the purposes they know, the maker and group
// lists, an update stamp and extra information per paper, in a compound file opened as a working
// copy. File layout below the root:
//   Papers\$%.8x                one paper per stream, in portrait form with its purposes
//   PurposeList\PurposeList     the library's purpose list (absent: the five default purposes)
//   UpdateInfo\UpdateInfo       the update stamp
//   GroupList\GroupList, CompanyList\CompanyList   text lines, CP932, CR LF
//   ExtraInfos\$%.8x            the plain extra attributes of a paper
//   PaperImages\$%.8x\...       an image paper's "ImageInfo" and one object list per label
//   GlobalInfo\<list>           text lists of the paper selection (genres, search keys, mappings)
// Paper names are matched exactly everywhere, so "A4" and "a4" are two papers.
#pragma once
#include "framework/UDocFile.h"
#include "papers/UExtraPaperInfo.h"
#include "papers/UPaperInfo.h"
#include "papers/UPurpose.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TPaperUpdate : public TComponent {
    PEMTRIX_CLASS(TPaperUpdate, TComponent)
public:
    explicit TPaperUpdate(TComponent* AOwner) : TComponent(AOwner) {}
    int PPRNo = 0;
    TDateTime LastUpdate = 0;
    void Assign(TPersistent* Source) override;

private:
    static void DeclareProperties(TPropertyBuilder<TPaperUpdate>& p);
};

class TPapers {
public:
    // A working copy of the file (its content copied in when it exists; an empty name makes an
    // in-memory library). Every paper is loaded; a damaged file raises and no library is made.
    TPapers(const std::string& FileName, bool ReadOnly);
    virtual ~TPapers();
    TPapers(const TPapers&) = delete;
    TPapers& operator=(const TPapers&) = delete;

    int GetCount() const { return static_cast<int>(FPapers.size()); }
    // In library order (the order of their serial numbers); the library owns them.
    TPaperInfo* GetPaper(int Index) const;

    // Gives the papers new serial numbers in the order of Names, which must name every paper
    // exactly once; otherwise Exception "Bad paper name" and nothing changes.
    virtual void ChangeOrder(const TStrings* Names);
    // Appends each group name in library order unless Strings has it.
    virtual void GetGroupNames(TStrings* Strings) const;
    // The first paper of exactly that name; -1 when none.
    virtual int IndexOfPaper(const std::string& Name) const;
    virtual void DeletePaper(int Index);
    // Stores a copy of Paper under its name, replacing a paper of that name in place: written in
    // portrait form with its purposes, the new stream complete before the old one goes.
    virtual void StorePaper(TPaperInfo* Paper);

    TPurposeList* PurposeList() const { return FPurposeList.get(); }
    // The library's purposes take List's (validated) and are written.
    void SetPurposeList(TPurposeList* List);

    bool ReadOnly() const { return FReadOnly; }
    const std::string& FileName() const { return FFileName; }
    TTemporaryStorage* Storage() const { return FStorage.get(); }
    bool Modified();
    void SetModified();
    // Writes the working copy to the file when the library is not read-only, has a file name and
    // changed; raises when that fails (the previous file stays as it was).
    void Commit();

protected:
    void LoadPaper(const std::string& StreamName);
    void ReadPurposeList();
    void WritePurposeList();
    std::string StreamNameOf(int Index) const { return FPapers.at(size_t(Index)).Stream; }

private:
    struct Entry {
        std::string Stream;
        std::unique_ptr<TPaperInfo> Paper;
    };
    void SortPapers();
    void WritePaperStream(TPaperInfo* Paper, const std::string& Stream);

    std::string FFileName;
    bool FReadOnly;
    std::unique_ptr<TTemporaryStorage> FStorage;
    std::unique_ptr<TDocStorage> FPaperStorage;
    std::vector<Entry> FPapers;
    std::unique_ptr<TPurposeList> FPurposeList;
};

// A store of one kind of extra information, kept in the root storage named after its kind.
class TExtraInfoBase {
public:
    explicit TExtraInfoBase(const std::string& Kind) : FKind(Kind) {}
    virtual ~TExtraInfoBase();
    const std::string& Kind() const { return FKind; }

    // Takes the kind's storage and lists its entries.
    virtual void Attach(std::unique_ptr<TDocStorage> Storage) = 0;
    virtual void DeleteInfo(const std::string& PaperName) = 0;
    // Replaces the entry of Info's paper; an empty Info only removes it.
    virtual void StoreInfo(TExtraPaperInfo* Info) = 0;
    // A copy of the paper's entry, or nullptr.
    virtual std::unique_ptr<TExtraPaperInfo> FindInfo(const std::string& PaperName) = 0;
    // The entry read from element Index, or nullptr when it is missing.
    virtual std::unique_ptr<TExtraPaperInfo> GetInfo(int Index) = 0;
    virtual int GetCount() const = 0;

protected:
    std::string FKind;
    std::unique_ptr<TDocStorage> FStorage;
};

// Plain extra attributes, one stream per paper, with a cache of the entries read so far.
class TExInfoBase : public TExtraInfoBase {
public:
    explicit TExInfoBase(const std::string& Kind = "ExtraInfos") : TExtraInfoBase(Kind) {}
    void Attach(std::unique_ptr<TDocStorage> Storage) override;
    void DeleteInfo(const std::string& PaperName) override;
    void StoreInfo(TExtraPaperInfo* Info) override;
    std::unique_ptr<TExtraPaperInfo> FindInfo(const std::string& PaperName) override;
    std::unique_ptr<TExtraPaperInfo> GetInfo(int Index) override;
    int GetCount() const override { return static_cast<int>(FNames.size()); }

    // The stream of the paper's entry, reading entries not yet cached until it is found; empty
    // when there is none. Two entries of one paper raise "用紙情報更新エラー(%s)".
    std::string FindStreamName(const std::string& PaperName);

private:
    struct Cached {
        std::string Stream;
        std::unique_ptr<TExPaperInfo> Info;
    };
    std::string NewStreamName() const;
    const Cached* CacheFind(const std::string& PaperName) const;

    std::vector<std::string> FNames; // storage order; the first FCached of them are in the cache
    std::vector<Cached> FCache;
    size_t FCached = 0;
};

// Image papers, one sub-storage each ("ImageInfo" and the label object lists).
class TImageInfoBase : public TExtraInfoBase {
public:
    explicit TImageInfoBase(const std::string& Kind = "PaperImages") : TExtraInfoBase(Kind) {}
    void Attach(std::unique_ptr<TDocStorage> Storage) override;
    void DeleteInfo(const std::string& PaperName) override;
    void StoreInfo(TExtraPaperInfo* Info) override;
    std::unique_ptr<TExtraPaperInfo> FindInfo(const std::string& PaperName) override;
    std::unique_ptr<TExtraPaperInfo> GetInfo(int Index) override;
    int GetCount() const override { return static_cast<int>(FNames.size()); }

    // The first sub-storage whose "ImageInfo" names the paper exactly; empty when none.
    std::string FindStorageName(const std::string& PaperName);

private:
    std::unique_ptr<TExtraPaperInfo> ReadEntry(const std::string& Name, bool WithLabels);
    std::vector<std::string> FNames; // storage order
};

using TMergeProgress = std::function<void(int Current, int Count)>;

class TPapersV2 : public TPapers {
public:
    TPapersV2(const std::string& FileName, bool ReadOnly);
    ~TPapersV2() override;

    // The cached stamp (read, or made and written when the file has none).
    TPaperUpdate* GetUpdateInfo();
    void WriteUpdateInfo(TPaperUpdate* Stamp);
    // The lists rewrite their streams after every change.
    TStringList* GetGroupList();
    TStringList* GetCompanyList();

    // Registers a store under its kind name; the library owns it and its storage.
    void AddExtraInfo(std::unique_ptr<TExtraInfoBase> Store);
    // Kind names compared without regard to case; nullptr when none.
    TExtraInfoBase* FindExtraInfo(const std::string& Kind) const;
    int ExtraInfoCount() const { return static_cast<int>(FStores.size()); }
    TExtraInfoBase* ExtraInfo(int Index) const { return FStores.at(size_t(Index)).get(); }
    std::unique_ptr<TExtraPaperInfo> GetExtraPaperInfo(const std::string& Kind, const std::string& PaperName);
    void SetExtraPaperInfo(const std::string& Kind, TExtraPaperInfo* Info);
    // Every store deletes its entry of the paper first.
    void DeletePaper(int Index) override;
    // The system papers of Source (a system update).
    void MergeFrom(TPapersV2* Source, const TMergeProgress& Progress);

private:
    std::unique_ptr<TPaperUpdate> FUpdateInfo;
    std::unique_ptr<TStringList> FGroupList;
    std::unique_ptr<TStringList> FCompanyList;
    std::vector<std::unique_ptr<TExtraInfoBase>> FStores;
};

// Merges the papers of Source into Target: system papers with SystemUpdate, user papers with
// UserPapers; a user paper never replaces a system paper of its name (it is stored as name$,
// name$$, ...). Extra information goes with each paper. With SystemUpdate the stamp, the maker
// and group lists and the "GlobalInfo" lists come from Source as well. Everything is read from
// Source before Target changes, so a damaged Source leaves Target as it was.
void MergePaperLibraries(TPapersV2* Target, TPapersV2* Source, bool UserPapers,
                         const TMergeProgress& Progress, bool SystemUpdate);
// Copies the elements of Source's root storage "GlobalInfo" into Target's.
void CopyPaperGlobalInfo(TPapers* Target, TPapers* Source);
// The lines of the list stream "GlobalInfo\<Name>"; Strings keeps its content when there is none.
void ReadPaperGlobalInfo(TPapers* Library, const std::string& Name, TStrings* Strings);
void WritePaperGlobalInfo(TPapers* Library, const std::string& Name, const TStrings* Strings);
// The library's makers, then for each paper its maker and purpose from "ExtraInfos" (or "未設定"
// for a paper without), each added once.
void CollectPaperMakersAndPurposes(TPapersV2* Library, TStrings* Makers, TStrings* Purposes);

// The library of system papers shipped in the data folder, which the maintenance mode can merge.
constexpr const char* SystemPaperLibraryFile = "Data\\Papers\\Papers.ppr";

// The in-memory library the program works with: no file, read-only, with its "ExtraInfos" and
// "PaperImages" stores and the built-in default paper; it takes the selection lists ("GlobalInfo")
// of the shipped system paper library when the data-file locator finds one that opens.
std::unique_ptr<TPapersV2> CreateApplicationPapers();

} // namespace pemtrix
