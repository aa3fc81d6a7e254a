// The rules of the main window that need no window: the save question, titles, the default paper,
// the start-up chooser loop, the export type, the menu states, the document filter and the files
// that may be opened.
#pragma once
#include "framework/UAppFrame.h"

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace pemtrix {

class TDOList;
class TLabelData;

enum class TExportType { Bmp, Jpeg };

// The choices of the start-up chooser.
enum TStartUpChoice { scNewByWizard = 0, scOpenFile = 1, scExit = 2, scBlank = 3 };

struct TMenuState {
    bool RecentEnabled = false;   // the recent-file submenu
    bool AdvancedVisible = false; // the paper-selection extension and the URL editor
    bool AdvancedPaperChecked = false;
};

class TMainRules {
public:
    // "データが修正されています\r\n保存しますか？" with Yes, No, Cancel (default Yes, Esc = Cancel).
    static const char* const SaveQuestion;
    // Whether the caller may go on: without changes at once; otherwise Ask answers the question,
    // Cancel stops, No goes on, and Yes saves and goes on only when the save cleared the changes
    // (a save that failed or was cancelled keeps the user where they were).
    static bool ConfirmSave(const std::function<bool()>& IsModified, const std::function<TModalResult()>& Ask,
                            const std::function<void()>& Save);
    // The question of ConfirmSave through the frame's message box.
    static TModalResult AskSave();

    // The document's name: the file name without its folder, "新規作成" while it has none.
    static std::string DocumentName(const std::string& FileName);
    // The name put into the first "%s" of the (expanded) format.
    static std::string FormatDocumentTitle(const std::string& Format, const std::string& FileName);

    // The index of the paper named Wanted (names match exactly), paper 0 when it is not there.
    static int DefaultPaperIndex(const std::vector<std::string>& PaperNames, const std::string& Wanted);

    // Runs the chooser until a choice succeeds or "exit" is chosen; answers the last choice. A
    // choice outside the four shows the chooser again.
    static int RunStartUpChooser(const std::function<int()>& Show, const std::function<bool()>& NewByWizard,
                                 const std::function<bool()>& OpenFile, const std::function<bool()>& Blank);

    // The export type and default extension follow the chosen filter (1: BMP, others: JPEG), never
    // the typed name.
    static TExportType ExportTypeOf(int FilterIndex);
    static const char* ExportExtensionOf(int FilterIndex);
    // "ビットマップ (*.bmp)|*.bmp|JPEG イメージファイル (*.jpg)|*.jpg"
    static const char* const ExportFilter;

    static TMenuState MenuState(int RecentCount, bool EnableSpecialMenu, bool AdvancedPaperMode);

    // The document filter: "$(OpenDataFilter)" with the title and the document extension; and any
    // "caption|mask|..." filter as file-dialog name filters.
    static std::string DocumentFilter(const std::string& ExpandedFormat, const std::string& Title);
    static QStringList DialogFilters(const std::string& Filter);

    // The folder of a file as the folder history keeps it: up to and including the last separator.
    static std::string FolderOf(const std::string& FileName);

    // The field texts of the text objects of List whose FieldNo is not 0 and whose FieldType is in
    // Kinds (a mask of 1 << TFieldType): item FieldNo - 1 of the document's product, Japanese or
    // English creator record. A number beyond the record's items leaves the text as it is.
    static void FillFieldTexts(const TDOList& List, TLabelData* Document, unsigned Kinds);

    // Only regular files are opened: folders, FIFOs, devices and sockets are refused unopened.
    static bool IsOpenableFile(const std::string& FileName);
};

} // namespace pemtrix
