/*
 * Computes the decisions and default layouts of the paper editors without a window, as static
 * functions that keep no state. MakeDefaultGrid writes to the paper it is given; the others hand
 * back their answer as a value or through reference parameters, for the caller to show or store.
 * The face check rests on the geometry functions of the papers. An empty shape mask stands for any
 * shape, both when a mask is built from checks and when the shapes are offered.
 */
#include "papers/UPaperEditRules.h"

#include "papers/UPaperInfo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pemtrix {

const char* const TPaperEditRules::OutsideMessage = "ラベルが用紙からはみ出しています";
const char* const TPaperEditRules::OverlapQuestion = "ラベルが重なっています。よろしいですか？";

void TPaperEditRules::MakeDefaultGrid(TMatrixPaperInfo* Paper) {
    const int W = Paper->Width(), H = Paper->Height();
    Paper->FaceCountX = 2;
    Paper->FaceCountY = 3;
    Paper->FaceWidth = W / 3;
    Paper->FaceHeight = H / 4;
    // The right and bottom margins act as gaps between the faces. For a 2100 x 2970 paper the
    // faces are 700 x 742 and the gaps 233 and 148; the columns end at 233 + 700 + 233 + 700 =
    // 1866 and the rows at 2670, both inside the paper.
    Paper->TopOffset = Paper->BottomMargin = (H / 4) / 5;
    Paper->LeftOffset = Paper->RightMargin = (W / 3) / 3;
    Paper->CutCenter = 410;
}

TRect TPaperEditRules::DefaultFreeFace(const TPaperInfo* Paper) {
    const int W = Paper->Width() / 2, H = Paper->Height() / 4;
    const int L = (Paper->Width() - W) / 2, T = (Paper->Height() - H) / 2;
    return TRect{L, T, L + W, T + H};
}

std::vector<TFaceShape> TPaperEditRules::OfferedShapes(TFaceShapes Mask) {
    std::vector<TFaceShape> Out;
    for (int s = fsRect; s <= fsBarrelCD; ++s)
        if (Mask.Empty() || Mask.Contains(TFaceShape(s))) Out.push_back(TFaceShape(s));
    return Out;
}

TFaceShape TPaperEditRules::KeepShape(TFaceShape Previous, TFaceShapes Mask) {
    const std::vector<TFaceShape> Offered = OfferedShapes(Mask);
    // An empty mask offers all six shapes, so there is a first one to fall back on.
    return std::find(Offered.begin(), Offered.end(), Previous) != Offered.end() ? Previous : Offered.front();
}

bool TPaperEditRules::ShowsCentreHole(TFaceShape Shape) {
    return Shape == fsDoughnut || Shape == fsRectCD || Shape == fsBarrelCD;
}

bool TPaperEditRules::ShowsCornerRound(TFaceShape Shape) {
    return Shape == fsRoundRect || Shape == fsRectCD;
}

std::string TPaperEditRules::CheckFaces(const TPaperInfo* Paper, bool& Outside, int& Face) {
    // Outside is looked for first, so a paper with both troubles gets the message without a
    // choice.
    Face = FirstFaceOutsidePaper(Paper);
    if (Face >= 0) {
        Outside = true;
        return OutsideMessage;
    }
    Outside = false;
    Face = FirstOverlappingFace(Paper);
    return Face >= 0 ? OverlapQuestion : std::string();
}

std::string TPaperEditRules::AppliedPurpose(bool AdvancedMode, const std::string& BoxText,
                                            const std::string& Stored) {
    return AdvancedMode ? BoxText : Stored;
}

std::string TPaperEditRules::NewPurposeID(const TPurposeList* List, int& Number) {
    for (int n = 1; n <= 999; ++n) {
        const std::string ID = "NewID" + std::to_string(n);
        if (!List || List->IndexOfID(ID) < 0) {
            Number = n;
            return ID;
        }
    }
    Number = 0;
    return {};
}

TFaceShapes TPaperEditRules::MaskFromChecks(const bool (&Checked)[6]) {
    TFaceShapes Mask;
    bool All = true;
    for (int s = 0; s < 6; ++s) {
        if (Checked[s])
            Mask.Include(TFaceShape(s));
        else
            All = false;
    }
    return All ? TFaceShapes() : Mask;
}

bool TPaperEditRules::PaperOrder(const std::vector<std::string>& Lines, const std::vector<std::string>& Names,
                                 std::vector<std::string>& Order) {
    std::vector<std::string> Typed = Lines;
    auto Blank = [](const std::string& S) { return S.find_first_not_of(" \t\r") == std::string::npos; };
    while (!Typed.empty() && Blank(Typed.back())) Typed.pop_back();
    // A blank line between names is still there and fails the comparison; Order is written only on
    // success.
    if (Typed.size() != Names.size() ||
        !std::is_permutation(Typed.begin(), Typed.end(), Names.begin(), Names.end()))
        return false;
    Order = std::move(Typed);
    return true;
}

bool TPaperEditRules::SameFile(const std::string& A, const std::string& B) {
    auto Canonical = [](const std::string& P) {
        const QFileInfo F(QString::fromStdString(P));
        const QString C = F.canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist; the cleaned absolute path is
        // compared then.
        return C.isEmpty() ? QDir::cleanPath(F.absoluteFilePath()) : C;
    };
    return !A.empty() && !B.empty() && Canonical(A) == Canonical(B);
}

} // namespace pemtrix
