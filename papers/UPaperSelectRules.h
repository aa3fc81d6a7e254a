// The rules of the paper selection dialog and the first page of the paper editor that need no
// window: old paper names mapped onto the library, the question before a paper change that
// drops or moves label data, the list's face-count and size columns and its sort order, and the
// name of a new user paper.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace pemtrix {

class TPaperInfo;
class TPrinterForm;

class TPaperSelectRules {
public:
    // A system paper's older name: through the first map (lines old=new) when listed there; then
    // through the second when listed there, else without everything up to and including the first
    // blank (a name without blank stays). Names in the maps compare without regard to case.
    static std::string MapOldPaperName(const std::string& Name, const std::vector<std::string>& V1ToV2,
                                       const std::vector<std::string>& V2ToV3);
    // The value of Name in lines name=value, or Name when it is not listed.
    static std::string MapName(const std::string& Name, const std::vector<std::string>& Map);

    // The question before the current sheet changes from OldFaces to NewFaces faces, with
    // HasObjects telling which labels hold objects: labels that will be dropped, else labels whose
    // data will move; empty when none holds anything.
    static std::string FitQuestion(int NewFaces, int OldFaces, const std::function<bool(int)>& HasObjects);

    // "%dx%d" for a grid paper, else the face count.
    static std::string FaceCountText(const TPaperInfo* Paper);
    // The printer form of exactly the paper's size (the orientation counts), else "%sx%smm" in mm.
    static std::string SizeText(const TPaperInfo* Paper, const TPrinterForm& Forms);
    // The list's order: ordinal over UTF-16 code units, case-sensitive.
    static int CompareText(const std::string& A, const std::string& B);

    // "ユーザー用紙%d" with the first n from 1 whose name Exists does not know (case-sensitive).
    static std::string NewUserPaperName(const std::function<bool(const std::string&)>& Exists);
};

} // namespace pemtrix
