/*
 * Reads an ini catalogue of calendar documents and turns its entries into records, next to
 * stateless date and photo arithmetic. A paper section has to be selected before a record is asked
 * for, because the selection fills the entry names, folder and type from which the record is
 * built. Paths are joined with "/" below the catalogue's own folder.
 */
#include "ui/UWizardInfo.h"

#include "framework/UAppFrame.h"
#include "imaging/UImageFolderInfo.h"
#include "platform/base/SysUtils.h"

#include <QFileInfo>

#include <cctype>
#include <filesystem>

namespace pemtrix {

namespace {

bool SameText(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    // The casts matter: tolower is undefined for negative values, which UTF-8 bytes give where
    // char is signed.
    for (size_t i = 0; i < A.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(A[i])) != std::tolower(static_cast<unsigned char>(B[i])))
            return false;
    return true;
}

std::string Slashes(std::string S) {
    for (char& C : S)
        if (C == '\\') C = '/';
    return S;
}

// A "\"-or-"/" relative path joined to a folder that ends in "/".
std::string Join(const std::string& Folder, const std::string& Rel) {
    // Trailing separators are stripped first so the result ends in one "/": "/c/" and "A4\" give
    // "/c/A4/".
    std::string R = Slashes(Rel);
    while (!R.empty() && R.back() == '/') R.pop_back();
    if (R.empty()) return Folder;
    return Folder + R + "/";
}

std::string ReplaceExt(const std::string& Name, const std::string& Ext) {
    return ChangeFileExt(Slashes(Name), Ext);
}

// Comma-separated names; double-quoted stretches are not split, empty names are dropped.
std::vector<std::string> SplitNames(const std::string& Text) {
    // The text a,"b,c",,d gives a then b,c then d. Blanks are kept, and an unclosed quote makes
    // the rest one name.
    std::vector<std::string> Out;
    std::string Cur;
    bool Quoted = false;
    for (char C : Text) {
        if (C == '"') {
            Quoted = !Quoted;
            continue;
        }
        if (C == ',' && !Quoted) {
            if (!Cur.empty()) Out.push_back(Cur);
            Cur.clear();
            continue;
        }
        Cur += C;
    }
    if (!Cur.empty()) Out.push_back(Cur);
    return Out;
}

} // namespace

const std::array<TWizardPaper, 14>& WizardPapers() {
    static const std::array<TWizardPaper, 14> Papers{{
        {"A4", false, "A4"},
        {"B4", false, "B4"},
        {"A5", false, "A5"},
        {"B5", false, "B5"},
        {"A3", false, "A3"},
        {"PostCard", false, "はがき"},
        {"CD-Case", false, "CDケース"},
        {"Sample.A4", true, "A4"},
        {"Sample.B4", true, "B4"},
        {"Sample.A3", true, "A3"},
        {"Sample.B5", true, "B5"},
        {"Sample.PostCard", true, "はがき"},
        {"Sample.CDCase", true, "CDケース"},
        {"Sample.Refill", true, "6穴リーフ"},
    }};
    return Papers;
}

TWizardInfo::TWizardInfo(const std::string& FileName) {
    TAppFrame* Frame = CurrentAppFrame();
    // Without an application frame nothing is searched for and the object stays unopened.
    const std::string Found = Frame ? Frame->LocateDataFile(FileName, "") : std::string();
    if (!Found.empty()) Open(Found);
}

std::unique_ptr<TWizardInfo> TWizardInfo::FromFile(const std::string& Path) {
    std::unique_ptr<TWizardInfo> W(new TWizardInfo());
    W->Open(Path);
    return W;
}

void TWizardInfo::Open(const std::string& Path) {
    try {
        FIni = std::make_unique<TMemIniFile>(Path);
    } catch (const std::exception&) {
        // With FIni null and Opened false, SelectPaper answers 0 and GetEntry answers null.
        FIni.reset();
        return;
    }
    FFolder = ExtractFilePath(Path);
    if (!FFolder.empty() && FFolder.back() != '/') FFolder += '/';
    Opened = true;
    DefaultExt = FIni->ReadString("Settings", "DefaultExt", "");
    // "abc" becomes ".abc", and a missing setting becomes a lone ".".
    if (DefaultExt.empty() || DefaultExt[0] != '.') DefaultExt = "." + DefaultExt;
}

int TWizardInfo::SelectPaper(const std::string& Section) {
    if (!Opened || !FIni) return 0;
    // Cleared before the section is looked up, so an unknown section leaves an empty selection,
    // not the previous one.
    Entries.clear();
    DefaultFolder.clear();
    PaperType.clear();
    const TMemIniFile::TSection* S = FIni->FindSection(Section);
    if (!S) return 0;
    // The keys are walked in file order because every key other than the two named ones is an
    // entry; just its value counts.
    for (const auto& E : S->Entries) {
        if (SameText(E.Key, "DefaultFolder"))
            DefaultFolder = E.Value;
        else if (SameText(E.Key, "Type"))
            PaperType = E.Value;
        else if (!E.Value.empty() && IsCatalogueRelativePath(E.Value))
            Entries.push_back(E.Value);
    }
    // A folder that leads out of the catalogue's folder lists nothing.
    if (!IsCatalogueRelativePath(DefaultFolder)) {
        // Tested after the loop, since DefaultFolder may stand below the entries already
        // collected.
        Entries.clear();
        DefaultFolder.clear();
    }
    return int(Entries.size());
}

std::unique_ptr<TWizFileInfo> TWizardInfo::GetEntry(int Index) const {
    if (!FIni || Index < 0 || Index >= int(Entries.size())) return nullptr;
    // The same string names the entry's ini section and its document: "x\y" in folder "A4" becomes
    // "/c/A4/x/y" plus DefaultExt.
    const std::string& Name = Entries[size_t(Index)];
    auto E = std::make_unique<TWizFileInfo>();
    E->Caption = FIni->ReadString(Name, "Caption", "");
    E->FileName = Join(FFolder, DefaultFolder) + ReplaceExt(Name, DefaultExt);
    E->Photos = FIni->ReadString(Name, "Photos", "");
    E->PhotoGroup = FIni->ReadInteger(Name, "PhotoGroup", -1);
    E->Ver2Design = E->Ver2Photos = SameText(PaperType, "Ver2");
    // Joined like the documents themselves, below the catalogue's folder.
    for (const std::string& T : SplitNames(FIni->ReadString(Name, "Templates", "")))
        if (IsCatalogueRelativePath(T))
            E->Templates.push_back(Join(FFolder, DefaultFolder) + ReplaceExt(T, DefaultExt));
    return E;
}

// ------------------------------------------------------------------------------- rules

void TWizardRules::NextMonth(int& Year, int& Month) {
    StepMonths(Year, Month, 1);
}

void TWizardRules::CalendarStart(int& Year, int& Month) {
    // May 2024 becomes January 2025, while January 2024 stays.
    if (Month > 1) {
        ++Year;
        Month = 1;
    }
}

void TWizardRules::StepMonths(int& Year, int& Month, int Count) {
    Month += Count;
    if (Month > 12) {
        // Year is computed first because it needs the unwrapped Month: 11 + 14 = 25 adds 2 years
        // and leaves month 1. Count must not take Month below 1, as nothing wraps backwards.
        Year += (Month - 1) / 12;
        Month = (Month - 1) % 12 + 1;
    }
}

std::array<int, 12> TWizardRules::PhotoList(const std::string& Photos) {
    std::array<int, 12> Out{};
    size_t n = 0, i = 0;
    while (i < Photos.size() && n < 12) {
        while (i < Photos.size() && (Photos[i] == ' ' || Photos[i] == ',' || Photos[i] == '\t')) ++i;
        if (i >= Photos.size()) break;
        const size_t Start = i;
        while (i < Photos.size() && Photos[i] != ' ' && Photos[i] != ',' && Photos[i] != '\t') ++i;
        const std::string Token = Photos.substr(Start, i - Start);
        int V = 0;
        try {
            size_t Used = 0;
            V = std::stoi(Token, &Used);
            // stoi stops at the first non-digit, so "7x" would pass as 7; it counts as 0 and still
            // uses up its position.
            if (Used != Token.size()) V = 0;
        } catch (const std::exception&) {
            V = 0;
        }
        Out[n++] = V;
    }
    return Out;
}

int TWizardRules::PhotoNumberFor(const TWizFileInfo& Entry, int MonthSlot, int MonthIndex) {
    if (Entry.HasPhotoList()) {
        const auto List = PhotoList(Entry.Photos);
        // A position outside 0 to 11 gives photo number 0.
        return MonthSlot >= 0 && MonthSlot < 12 ? List[size_t(MonthSlot)] : 0;
    }
    return MonthIndex;
}

int TWizardRules::PhotoFileIndex(int Number, int Offset, int Count) {
    // Widened so the sum cannot overflow. 11 + 3 gives file 2, or -1 in a set of two; number 12
    // without offset gives file 0.
    const long long N = (static_cast<long long>(Number) + Offset) % 12;
    if (N < 0 || N >= Count) return -1;
    return int(N);
}

std::string TWizardRules::MonthCaption(int Month) {
    return std::to_string(Month) + "月";
}

} // namespace pemtrix
