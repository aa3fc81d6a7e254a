/*
 * Plain decisions for choosing a paper, worked out from names, face counts and callbacks and kept
 * in no state. Old names are looked up in name=value lines, and a name that is not listed comes
 * back unchanged, which lets the two maps be chained. The texts for the list come from the paper
 * itself, with the printer forms consulted first for the size.
 */
#include "papers/UPaperSelectRules.h"

#include "framework/UMiscUtils.h"
#include "papers/UPaperInfo.h"
#include "papers/UPrinterForm.h"

#include <QString>

namespace pemtrix {

namespace {

// The line of Map whose name (before "=") is Name, without regard to case, as name=value lists
// are looked up; -1 when none.
int IndexOfName(const std::string& Name, const std::vector<std::string>& Map) {
    const QString N = QString::fromStdString(Name);
    // The first matching line wins, and a line without "=" is passed over.
    for (size_t i = 0; i < Map.size(); ++i) {
        const size_t Eq = Map[i].find('=');
        if (Eq != std::string::npos &&
            QString::fromStdString(Map[i].substr(0, Eq)).compare(N, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

std::string TPaperSelectRules::MapName(const std::string& Name, const std::vector<std::string>& Map) {
    const int i = IndexOfName(Name, Map);
    // Only the first "=" separates, so "A=B=C" gives "B=C" for "A".
    return i < 0 ? Name : Map[size_t(i)].substr(Map[size_t(i)].find('=') + 1);
}

std::string TPaperSelectRules::MapOldPaperName(const std::string& Name,
                                               const std::vector<std::string>& V1ToV2,
                                               const std::vector<std::string>& V2ToV3) {
    std::string Mapped = MapName(Name, V1ToV2);
    // Tested apart from MapName, whose unchanged result could also come from a line mapping a name
    // to itself; such a name must keep its text before the blank.
    if (IndexOfName(Mapped, V2ToV3) >= 0) return MapName(Mapped, V2ToV3);
    if (const size_t Blank = Mapped.find(' '); Blank != std::string::npos) Mapped.erase(0, Blank + 1);
    return Mapped;
}

std::string TPaperSelectRules::FitQuestion(int NewFaces, int OldFaces,
                                           const std::function<bool(int)>& HasObjects) {
    if (NewFaces < OldFaces)
        for (int i = NewFaces; i < OldFaces; ++i)
            if (HasObjects(i))
                return "選択された用紙に入りきらないラベルデータは削除されます\r\nよろしいですか？";
    // Going from 12 faces to 10, labels 10 and 11 were asked about above, so a hit here lies in 0
    // to 9.
    for (int i = 0; i < OldFaces; ++i)
        if (HasObjects(i))
            return "選択されたラベルに入りきらないデータは位置関係が変わります\r\nよろしいですか？";
    return {};
}

std::string TPaperSelectRules::FaceCountText(const TPaperInfo* Paper) {
    if (auto* M = dynamic_cast<const TMatrixPaperInfo*>(Paper))
        return std::to_string(M->FaceCountX) + "x" + std::to_string(M->FaceCountY);
    return std::to_string(Paper->GetFaceCount());
}

std::string TPaperSelectRules::SizeText(const TPaperInfo* Paper, const TPrinterForm& Forms) {
    const int Index = Forms.FindPaperFormBySize(Paper->Width(), Paper->Height());
    if (Index >= 0) return Forms.Items(Index).Name;
    return TenthsToStr(Paper->Width()) + "x" + TenthsToStr(Paper->Height()) + "mm";
}

int TPaperSelectRules::CompareText(const std::string& A, const std::string& B) {
    const int C = QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseSensitive);
    return C < 0 ? -1 : C > 0 ? 1 : 0;
}

std::string TPaperSelectRules::NewUserPaperName(const std::function<bool(const std::string&)>& Exists) {
    // Gaps are filled: with 1 and 3 taken the result ends in 2. The loop ends only when Exists
    // answers false.
    for (int n = 1;; ++n) {
        const std::string Name = "ユーザー用紙" + std::to_string(n);
        if (!Exists(Name)) return Name;
    }
}

} // namespace pemtrix
