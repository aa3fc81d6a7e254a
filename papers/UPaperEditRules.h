// The rules of the paper editor's pages and the maintenance editors that need no window: the
// default faces of a new paper, the shapes a purpose offers, the fields a shape shows, the check of
// the faces, the purpose the first page keeps, the purpose editor's new IDs and shape masks, the
// paper order typed by the user, and whether a library file is the system paper file itself.
#pragma once
#include "document/UFaceInfo.h"
#include "papers/UPurpose.h"

#include <string>
#include <vector>

namespace pemtrix {

class TMatrixPaperInfo;
class TFreePaperInfo;
class TPaperInfo;
class TPurposeList;

class TPaperEditRules {
public:
    // A grid paper without faces: 2 x 3 faces sized from the paper, centre hole 410.
    static void MakeDefaultGrid(TMatrixPaperInfo* Paper);
    // The face a free paper starts with: half the width and a quarter of the height, centred
    // ((paper - face) div 2).
    static TRect DefaultFreeFace(const TPaperInfo* Paper);

    // The shapes of a mask in ordinal order, all six for the empty mask.
    static std::vector<TFaceShape> OfferedShapes(TFaceShapes Mask);
    // The shape to select after the purpose changed: the previous one when offered, else the first.
    static TFaceShape KeepShape(TFaceShape Previous, TFaceShapes Mask);
    static bool ShowsCentreHole(TFaceShape Shape);
    static bool ShowsCornerRound(TFaceShape Shape);

    // The check of the faces before a face page finishes: a face outside the paper is never kept
    // (its message, a single OK); overlapping faces ask Yes/No. Returns "" when nothing is wrong,
    // else the message; Outside tells which kind it is and Face the face concerned.
    static std::string CheckFaces(const TPaperInfo* Paper, bool& Outside, int& Face);
    static const char* const OutsideMessage;  // "ラベルが用紙からはみ出しています"
    static const char* const OverlapQuestion; // "ラベルが重なっています。よろしいですか？"

    // The purpose the first page stores: the purpose box's text in the advanced mode, else what the
    // paper had (outside the advanced mode the box is hidden and nothing edits it).
    static std::string AppliedPurpose(bool AdvancedMode, const std::string& BoxText,
                                      const std::string& Stored);

    // "NewID%d" with the first n from 1 to 999 that no purpose has (empty when all are taken).
    static std::string NewPurposeID(const TPurposeList* List, int& Number);
    // The mask of six checks: all six checked is the empty mask (any shape).
    static TFaceShapes MaskFromChecks(const bool (&Checked)[6]);

    // The lines typed for the paper order: trailing blank lines dropped; true with the order only
    // when the lines are the library's names, each once (exact names).
    static bool PaperOrder(const std::vector<std::string>& Lines, const std::vector<std::string>& Names,
                           std::vector<std::string>& Order);
    // Whether two paths name the same file (canonical paths, links resolved).
    static bool SameFile(const std::string& A, const std::string& B);
};

} // namespace pemtrix
