// The embedded thumbnail browser as the lower libraries see it: an abstract set of operations and
// a factory that the user-interface library fills in its registration, so that dialogs of the
// calendar and papers libraries can dock a browser without depending on ui/.
//
// Also the browser's rules that need no widget: the thumbnail box, the cache limit, the caption
// ellipsis, the grid placement and the report's size text.
#pragma once
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QLabel;
class QWidget;

namespace pemtrix {

class TImagePack;
class TPicture;

class TImageBrowserOps {
public:
    virtual ~TImageBrowserOps() = default;

    // The browser's own widget, for docking into a form panel (it frees itself when closed).
    virtual QWidget* Widget() = 0;

    // The pack whose images are shown (not owned); a later pack replaces the earlier one.
    virtual void SetImagePack(TImagePack* Pack) = 0;
    virtual void SetThumbnailSize(int Size) = 0;
    virtual int GetThumbnailSize() = 0;
    virtual void SetBackColor(TColor Color) = 0;
    virtual void SetReportView(bool On) = 0;
    virtual bool IsReportView() = 0;
    virtual void SetBackgroundLoading(bool On) = 0;
    // One item per image of the pack, captioned "No.%d".
    virtual void LoadItemsFromPack() = 0;
    // One item per caption; item data = the caption's index.
    virtual void SetItemCaptions(const std::vector<std::string>& Captions) = 0;
    // The data word of the selected item, -1 when none.
    virtual int GetSelectedIndex() = 0;
    // Negative clears the selection; an index no item carries changes nothing.
    virtual void SetSelectedIndex(int Index) = 0;

    virtual void SetDblClickAction(QAction* Action) = 0;
    virtual void SetClickAction(QAction* Action) = 0;
    // The file of report row Index (report view lists files only while this is set).
    virtual void SetOnGetFileName(std::function<std::string(int Index)> Handler) = 0;
    virtual void SetFrameColor(TColor Color) = 0;
    virtual void SetHideSelectionFrame(bool Hide) = 0;
    virtual void SetThumbTransparentColor(TColor Color) = 0;
};

using TImageBrowserFactory = std::function<TImageBrowserOps*(QWidget* Owner)>;

// Installed by the user-interface library's registration.
void SetImageBrowserFactory(TImageBrowserFactory Factory);
// A new browser whose widget is a child of Owner (Qt owns it); none while no factory is installed.
TImageBrowserOps* CreateImageBrowser(QWidget* Owner);

// ---- rules ---------------------------------------------------------------------------------------

// The rectangle (0, 0, w, h) a source of SourceW x SourceH gets in a thumbnail cell of Size: the
// largest of the source's aspect inside (Size - 2) x (Size - 12); small images are scaled up. An
// empty source gives an empty rectangle.
TRect ThumbnailRect(int SourceW, int SourceH, int Size);
// About 10 MB of 24-bit cells of Size x Size, at least 1 and at most 65535.
uint16_t ThumbnailCacheLimit(int Size);

// The caption of Text in Width: the whole text when it fits, else its first n characters
// (UTF-8 characters, never split) followed by "..." for the largest n that fits (n may reach 0).
std::string EllipsizeText(const std::string& Text, int Width,
                          const std::function<int(const std::string&)>& Measure);

// Where the items of the grid go: every cell is the largest item bound plus 10 pixels; the items
// are placed row by row, the rows centred in the view width.
struct TThumbnailGrid {
    int CellWidth = 0, CellHeight = 0, Columns = 1, Margin = 0;
    // ItemW and ItemH: the items' bound size (all alike); ViewWidth: the width to fill.
    static TThumbnailGrid Arrange(int ItemW, int ItemH, int ViewWidth);
    TPoint Position(int Index, int LeftOffset) const;
    int Rows(int Count) const;
};

// The size column of the report: bytes / 1024 rounded, with thousands separators, then "KB".
std::string ReportSizeText(int64_t Bytes);
// The sort parameter of a click on Column when the current sort column is SortColumn: the column
// again sorts descending (-(Column + 1)) and forgets the sort column, another column sorts
// ascending (Column + 1) and becomes the sort column.
int ReportSortParameter(int Column, int& SortColumn);

// A caption pattern of a data catalogue with its one integer filled in: "%d" (also "%i", "%u",
// with a width and the "0" or "-" flag) becomes the number, "%%" a "%"; any other "%" sequence is
// kept as it stands. Patterns come from data files, so nothing here interprets them further.
std::string FormatCountCaption(const std::string& Pattern, int Number);

// "50x50" .. "200x200": 50, 100, 150, 200 pixels; any other index 50.
int ThumbSizeOfIndex(int Index);
// The browsers' size group "サイズ" with those four items, item 1 checked, added to Into; the
// buttons' ids are the item indexes.
QButtonGroup* MakeSizeGroup(QWidget* Parent, QBoxLayout* Into);

// ---- docking and the shared pictures of the browsers ---------------------------------------------

// The picture of a document or picture without a preview of its own ("VER1MARK" of "Images.res");
// loaded once.
void LoadVer1Mark(TPicture* Picture);
// A panel that holds one docked form filling it, and docking a form into it.
QWidget* MakeDockPanel(QWidget* Parent);
void DockInto(QWidget* Panel, QWidget* Form);
// The warning panel of a collection that cannot be found: First, an empty line, "$(AppName)の"
// and "CDを正しくセットしてください。"; hidden at first.
QLabel* MakeWarningPanel(QWidget* Parent, const char* First);
} // namespace pemtrix
