/*
 * Answers the main window's decisions from values and callbacks handed in. ConfirmSave and
 * RunStartUpChooser call back into the window and act on what it returns, while a larger group of
 * methods turns file names, filters and settings into strings, indexes or states. The class keeps
 * no state between calls; FillFieldTexts is the one method that changes the document objects it is
 * given.
 */
#include "ui/UMainRules.h"

#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UProductInfo.h"
#include "document/objects/ULOText.h"
#include "framework/Mcrstr.h"
#include "framework/UAppNames.h"

#include <sys/stat.h>

namespace pemtrix {

const char* const TMainRules::SaveQuestion = "データが修正されています\r\n保存しますか？";
const char* const TMainRules::ExportFilter = "ビットマップ (*.bmp)|*.bmp|JPEG イメージファイル (*.jpg)|*.jpg";

bool TMainRules::ConfirmSave(const std::function<bool()>& IsModified,
                             const std::function<TModalResult()>& Ask, const std::function<void()>& Save) {
    if (!IsModified()) return true;
    switch (Ask()) {
    case mrYes:
        Save();
        // Save returns nothing, so the modified state is read again to learn whether it worked.
        return !IsModified();
    case mrNo:
        return true;
    // Any result other than Yes or No counts as Cancel, not just mrCancel.
    default:
        return false;
    }
}

TModalResult TMainRules::AskSave() {
    return AppMessageBox(SaveQuestion, {bkYes, bkNo, bkCancel}, 0, 2);
}

std::string TMainRules::DocumentName(const std::string& FileName) {
    if (FileName.empty()) return "新規作成";
    // Only '/' separates folders: "/a/b.x" gives "b.x", and a name without a slash is returned
    // whole.
    const size_t Slash = FileName.find_last_of('/');
    return Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
}

std::string TMainRules::FormatDocumentTitle(const std::string& Format, const std::string& FileName) {
    return FillPattern(Format, DocumentName(FileName));
}

int TMainRules::DefaultPaperIndex(const std::vector<std::string>& PaperNames, const std::string& Wanted) {
    for (size_t i = 0; i < PaperNames.size(); ++i)
        if (PaperNames[i] == Wanted) return int(i);
    // An empty list gives 0 as well, so the index is valid only if the caller has at least one
    // paper.
    return 0;
}

int TMainRules::RunStartUpChooser(const std::function<int()>& Show, const std::function<bool()>& NewByWizard,
                                  const std::function<bool()>& OpenFile, const std::function<bool()>& Blank) {
    // A callback that returns false leads back to the chooser, so the loop ends only by a callback
    // that succeeds or by scExit.
    for (;;) {
        const int Choice = Show();
        bool Done = false;
        switch (Choice) {
        case scNewByWizard:
            Done = NewByWizard();
            break;
        case scOpenFile:
            Done = OpenFile();
            break;
        case scExit:
            return Choice;
        case scBlank:
            Done = Blank();
            break;
        default:
            break;
        }
        if (Done) return Choice;
    }
}

TExportType TMainRules::ExportTypeOf(int FilterIndex) {
    // Filter indexes count from 1 and follow the order of ExportFilter; that text, this method and
    // ExportExtensionOf must change together.
    return FilterIndex == 1 ? TExportType::Bmp : TExportType::Jpeg;
}

const char* TMainRules::ExportExtensionOf(int FilterIndex) {
    return FilterIndex == 1 ? "bmp" : "jpg";
}

TMenuState TMainRules::MenuState(int RecentCount, bool EnableSpecialMenu, bool AdvancedPaperMode) {
    TMenuState S;
    S.RecentEnabled = RecentCount > 0;
    S.AdvancedVisible = EnableSpecialMenu;
    S.AdvancedPaperChecked = AdvancedPaperMode;
    return S;
}

std::string TMainRules::DocumentFilter(const std::string& ExpandedFormat, const std::string& Title) {
    // Each FillPattern call fills one place, so the order counts: the title takes the first "%s"
    // and the extension the next two.
    std::string Text = FillPattern(ExpandedFormat, Title);
    for (int i = 0; i < 2; ++i) Text = FillPattern(Text, kDocumentExtension);
    return Text;
}

QStringList TMainRules::DialogFilters(const std::string& Filter) {
    const QStringList Parts = QString::fromStdString(Filter).split('|');
    QStringList Filters;
    // Captions and masks alternate, so the loop steps by pairs and drops a caption without a mask.
    // "Pictures (all)|*.bmp;*.jpg" becomes "Pictures (*.bmp *.jpg)": the caption is cut at its
    // bracket and the mask part is put there, with spaces for semicolons.
    for (int i = 0; i + 1 < Parts.size(); i += 2) {
        QString Masks = Parts[i + 1];
        Masks.replace(';', ' ');
        // A caption that already shows its masks keeps them; the dialog needs them in brackets.
        Filters << (Parts[i].contains('(') ? Parts[i].left(Parts[i].indexOf('(')).trimmed()
                                           : Parts[i].trimmed()) +
                       " (" + Masks + ")";
    }
    return Filters;
}

std::string TMainRules::FolderOf(const std::string& FileName) {
    const size_t Slash = FileName.find_last_of('/');
    // "/a/b.x" gives "/a/"; a bare file name gives an empty string.
    return Slash == std::string::npos ? std::string() : FileName.substr(0, Slash + 1);
}

void TMainRules::FillFieldTexts(const TDOList& List, TLabelData* Document, unsigned Kinds) {
    for (TDrawObject* Object : List.Vector()) {
        auto* Text = dynamic_cast<TLOText*>(Object);
        // FieldNo 0 marks a text that is bound to no field. The field type picks a bit of Kinds,
        // so type 2 passes only when Kinds contains 4.
        if (!Text || Text->FieldNo() == 0 || !(Kinds & (1u << Text->FieldType()))) continue;
        TProductInfo* Record = Text->FieldType() == ftProduct           ? Document->ProductInfo()
                               : Text->FieldType() == ftCreatorJapanese ? Document->CreatorInfoJ()
                                                                        : Document->CreatorInfoE();
        // Field numbers start at 1 and items at 0, so FieldNo 1 reads item 0. A negative number
        // gets past the test for 0 and is stopped by the Index check.
        const int Index = Text->FieldNo() - 1;
        if (!Record || Index < 0 || Index >= Record->Items()->Count()) continue;
        Text->SetText(Record->Items()->Items(Index)->Info());
    }
}

bool TMainRules::IsOpenableFile(const std::string& FileName) {
    struct stat St {};
    // stat follows symbolic links, so a link to a regular file passes, while a missing file or a
    // dangling link gives false.
    return ::stat(FileName.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

} // namespace pemtrix
