// The embedded thumbnail browser: a borderless form that a host docks into one of its panels. It
// shows the images of the host's image pack as a grid of thumbnail cells, or the host's files as
// a report of name, size, type and date. Thumbnails are made only for painted cells; by default a
// worker thread loads them through the host pack, newest request first, and one finished load is
// taken per idle pass. Hosts reach it through TImageBrowserOps (imaging/UImageBrowserOps.h).
#pragma once
#include "imaging/UImageBrowserOps.h"
#include "imaging/UImageLoadThread.h"
#include "platform/base/Interfaces.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QStackedLayout;
class QStandardItemModel;
class QTimer;
class QTreeView;

namespace pemtrix {

class TListener;
class TPicture;
class TfrmImageBrowser;

// The grid of thumbnail cells.
class TThumbnailView : public QAbstractScrollArea {
public:
    explicit TThumbnailView(TfrmImageBrowser* Browser);
    // The rectangle of item i in viewport coordinates.
    QRect ItemRect(int Index) const;
    // The item at a viewport point, -1 for none.
    int ItemAt(const QPoint& P) const;
    void ScrollTo(int Index);
    void UpdateGeometry();
    int ItemWidth() const;
    int ItemHeight() const;
    const TThumbnailGrid& Grid() const { return FGrid; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool viewportEvent(QEvent* Event) override;

private:
    TfrmImageBrowser* FBrowser;
    TThumbnailGrid FGrid;
};

class TfrmImageBrowser : public QWidget, public TImageBrowserOps {
public:
    explicit TfrmImageBrowser(QWidget* Owner);
    ~TfrmImageBrowser() override;

    // TImageBrowserOps
    QWidget* Widget() override { return this; }
    void SetImagePack(TImagePack* Pack) override;
    void SetThumbnailSize(int Size) override;
    int GetThumbnailSize() override { return FThumbSize; }
    void SetBackColor(TColor Color) override;
    void SetReportView(bool On) override;
    bool IsReportView() override { return FReport; }
    void SetBackgroundLoading(bool On) override;
    void LoadItemsFromPack() override;
    void SetItemCaptions(const std::vector<std::string>& Captions) override;
    int GetSelectedIndex() override;
    void SetSelectedIndex(int Index) override;
    void SetDblClickAction(QAction* Action) override { FDblClickAction = Action; }
    void SetClickAction(QAction* Action) override { FClickAction = Action; }
    void SetOnGetFileName(std::function<std::string(int Index)> Handler) override {
        FOnGetFileName = std::move(Handler);
    }
    void SetFrameColor(TColor Color) override;
    void SetHideSelectionFrame(bool Hide) override;
    void SetThumbTransparentColor(TColor Color) override { FThumbTransparentColor = Color; }

    // ---- for the grid and for tests ----
    struct TItem {
        int Data = 0;
        std::string Full, Caption;
    };
    const std::vector<TItem>& Items() const { return FItems; }
    int SelectedItem() const { return FSelected; }
    void SelectItem(int Item, bool ByUser);
    void ItemDoubleClicked();
    // The thumbnail of image Index (the placeholder while it is loading); cached.
    const QImage& Thumbnail(int Index);
    bool IsCached(int Index) const { return FCache.count(Index) != 0; }
    uint16_t CacheLimit() const { return FCacheLimit; }
    TColor FrameColor() const { return FFrameColor; }
    TColor BackColor() const { return FBackColor; }
    bool HideSelectionFrame() const { return FHideSelectionFrame; }
    int ReportRowCount() const { return FReportRows; }
    TThumbnailView* ThumbnailView() const { return FView; }
    QTreeView* ReportView() const { return FTree; }
    TImageLoadThread& Loader() { return FLoader; }
    // One idle pass: takes one finished load; clears the cache while the grid is not visible.
    void IdlePass();
    // The tip of an item: its full caption when that differs from what is shown, else empty.
    std::string InfoTip(int Item) const;
    // The grid placement (runs after every fill, resize and size change).
    void ArrangeThumbnails();
    // Sorts the report as a click on Column does.
    void ReportColumnClick(int Column);
    // The report's text of row Row, column Column (0 the name).
    std::string ReportText(int Row, int Column) const;
    int ReportRowData(int Row) const;

    // The picture "プレビュー作成中..." every browser shows while a thumbnail is loading.
    static TPicture* GetPreparingPicture();

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    void HostPackNotify(const TGUID& ID);
    void RefreshOwnPack();
    QImage MakeThumbnail(TPicture* Source) const;
    void PutInCache(int Index, QImage Image);
    void UpdateCaptions();
    void FillReport(int Count);
    void EnsureReportColumns();
    void ApplyViewColors(TColor Color, int Inset);
    // An idle pass of its own after DelayMs, unless one is queued.
    void ScheduleIdle(int DelayMs);
    void StopLoader();

    TImageLoadThread FLoader;
    TImagePack* FHostPack = nullptr;
    std::unique_ptr<TListener> FListener;
    bool FArranging = false, FBackgroundLoading = true, FReport = false, FHideSelectionFrame = false;
    std::function<std::string(int)> FOnGetFileName;
    int FReportRows = -1, FSortColumn = -1, FThumbSize = 150;
    TColor FBackColor = 0xB4B4B4, FFrameColor = 0xFFFFFF, FThumbTransparentColor = 0x1FFFFFFF;
    QPointer<QAction> FDblClickAction, FClickAction;
    std::vector<TItem> FItems;
    int FSelected = -1;

    // The thumbnail cache, most recently used last.
    std::list<int> FLru;
    std::unordered_map<int, std::pair<QImage, std::list<int>::iterator>> FCache;
    uint16_t FCacheLimit = 200;
    QImage FPlaceholderThumb;
    int FPlaceholderSize = -1;

    TThumbnailView* FView = nullptr;
    QTreeView* FTree = nullptr;
    QStandardItemModel* FModel = nullptr;
    QStackedLayout* FStack = nullptr;
    QTimer* FTimer = nullptr;
    bool FIdleQueued = false;
};

// Installs the browser as the factory of CreateImageBrowser.
void RegisterImageBrowser();

} // namespace pemtrix
