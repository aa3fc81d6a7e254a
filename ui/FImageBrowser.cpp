/*
 * Shows the images of a pack as a grid of cells, or a list of files as a report, inside a panel of
 * its host. Painting drives the loading: a painted cell asks the browser for its thumbnail, which
 * comes from the cache, from a load on the spot, or as a placeholder while the worker loads the
 * picture. A timer and short one-shot passes fetch finished loads, put them in the cache and
 * repaint their cells. Both views share one selection and click interface, which speaks in image
 * or file indexes, not in positions on screen. After a change of pack or view the host has to fill
 * the items again.
 */
#include "ui/FImageBrowser.h"

#include "framework/UMiscUtils.h"
#include "framework/UNotify.h"
#include "imaging/UGraphicsUtil.h"
#include "imaging/UImagePack.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"

#include <QAction>
#include <QCloseEvent>
#include <QCollator>
#include <QDateTime>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <map>
#include <mutex>

namespace pemtrix {

namespace {

// A TColor keeps red in its lowest byte, then green, then blue, so 0x0000FF is pure red. Higher
// bits are dropped.
QColor Qc(TColor C) {
    return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF));
}

constexpr int kIconPad = 3; // the icon rectangle is the thumbnail box grown by this on each side
constexpr int kItemPad = 2; // space around the icon rectangle inside an item
// Holds the file index on the name item of each report row, or -1 where the file was not found. It
// travels with the row when the report is sorted.
constexpr int kDataRole = Qt::UserRole + 1;

// What the report shows per extension: the file type's icon and name, looked up once per fill.
class TExFileInfo {
public:
    struct TInfo {
        QIcon Icon;
        QString TypeName;
    };
    // The first file seen with an extension sets the icon and type name for the rest. The returned
    // reference stays good while more entries are added, because std::map does not move its nodes.
    const TInfo& GetFileInfo(const QFileInfo& File) {
        // Upper-casing lets "a.png" and "b.PNG" share the key ".PNG". Files without a suffix share
        // ".", and "<dir>" keeps a folder with a dot in its name apart from files of that
        // extension.
        const QString Key = File.isDir() ? QStringLiteral("<dir>") : ("." + File.suffix().toUpper());
        auto It = FInfos.find(Key);
        if (It != FInfos.end()) return It->second;
        TInfo Info;
        Info.Icon = FIcons.icon(File);
        Info.TypeName = FMimes.mimeTypeForFile(File).comment();
        return FInfos.emplace(Key, std::move(Info)).first->second;
    }

private:
    QFileIconProvider FIcons;
    QMimeDatabase FMimes;
    std::map<QString, TInfo> FInfos;
};

} // namespace

// ------------------------------------------------------------------------------- the placeholder

TPicture* TfrmImageBrowser::GetPreparingPicture() {
    // Built on first use, shared by the browsers and kept until the program ends, so callers must
    // not delete it.
    static std::once_flag Once;
    static TPicture* Picture = nullptr;
    std::call_once(Once, [] {
        QImage I(160, 120, QImage::Format_RGB32);
        I.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is handed on; an image should not
            // be used elsewhere while a painter is still active on it.
            QPainter P(&I);
            P.setPen(QColor(96, 96, 96));
            QFont F = P.font();
            F.setPixelSize(14);
            P.setFont(F);
            P.drawText(I.rect(), Qt::AlignCenter, QString::fromUtf8("プレビュー作成中..."));
        }
        auto B = std::make_unique<TBitmap>();
        B->AssignImage(I);
        Picture = new TPicture();
        Picture->SetGraphic(B.get());
    });
    return Picture;
}

// ------------------------------------------------------------------------------- grid view

TThumbnailView::TThumbnailView(TfrmImageBrowser* Browser) : QAbstractScrollArea(Browser), FBrowser(Browser) {
    setObjectName("ListView1");
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // The column count is fitted to the viewport width, so there is nothing to scroll sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(20);
}

// For a thumbnail size of 150 this gives 150 + 6 + 4 = 160 pixels.
int TThumbnailView::ItemWidth() const {
    return FBrowser->GetThumbnailSize() + 2 * kIconPad + 2 * kItemPad;
}

int TThumbnailView::ItemHeight() const {
    return FBrowser->GetThumbnailSize() + 2 * kIconPad + 2 * kItemPad + fontMetrics().height() + 2;
}

// Recomputes the columns from the present viewport width, then the scroll range from the row
// count. The range ends where the last row touches the bottom: 1000 pixels of rows in a 400 pixel
// viewport scroll from 0 to 600. Call it through ArrangeThumbnails, which guards against re-entry.
void TThumbnailView::UpdateGeometry() {
    FGrid = TThumbnailGrid::Arrange(ItemWidth(), ItemHeight(), viewport()->width());
    const int Rows = FGrid.Rows(int(FBrowser->Items().size()));
    const int Total = Rows * FGrid.CellHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, Total - viewport()->height()));
}

// The grid gives positions in the whole content; subtracting the scroll value turns them into
// viewport coordinates, so items scrolled off the top get a negative top.
QRect TThumbnailView::ItemRect(int Index) const {
    const TPoint P = FGrid.Position(Index, 0);
    return QRect(P.X, P.Y - verticalScrollBar()->value(), ItemWidth(), ItemHeight());
}

// The reverse of ItemRect: division finds the cell, then the exact rectangle test rejects points
// in the gaps between items.
int TThumbnailView::ItemAt(const QPoint& P) const {
    const int Count = int(FBrowser->Items().size());
    const int Y = P.y() + verticalScrollBar()->value();
    if (FGrid.CellWidth <= 0 || FGrid.CellHeight <= 0 || Y < 0) return -1;
    const int Row = Y / FGrid.CellHeight;
    const int Col = (P.x() - FGrid.Margin) / FGrid.CellWidth;
    // The left margin needs its own test because integer division rounds towards zero: with a
    // margin of 10 and cells of 160, x = 5 gives -5 / 160 = 0 and would hit the first column.
    if (P.x() < FGrid.Margin || Col >= FGrid.Columns) return -1;
    const int Index = Row * FGrid.Columns + Col;
    if (Index < 0 || Index >= Count) return -1;
    return ItemRect(Index).contains(P) ? Index : -1;
}

// Scrolls by the least amount that brings the item into view. With a viewport 400 high and an item
// bottom at 450, the value grows by 51 and the bottom lands on 399, the last visible pixel line.
void TThumbnailView::ScrollTo(int Index) {
    if (Index < 0) return;
    const QRect R = ItemRect(Index);
    QScrollBar* S = verticalScrollBar();
    if (R.top() < 0)
        S->setValue(S->value() + R.top());
    else if (R.bottom() > viewport()->height())
        S->setValue(S->value() + R.bottom() - viewport()->height() + 1);
}

void TThumbnailView::paintEvent(QPaintEvent* Event) {
    QPainter P(viewport());
    const QRect Clip = Event->rect();
    P.fillRect(Clip, Qc(FBrowser->BackColor()));
    const auto& Items = FBrowser->Items();
    const int Size = FBrowser->GetThumbnailSize();
    const QPalette Pal = palette();
    for (int i = 0; i < int(Items.size()); ++i) {
        const QRect Bound = ItemRect(i);
        if (!Bound.intersects(Clip)) continue; // nothing drawn, so nothing loaded
        QRect Icon(Bound.left() + kItemPad, Bound.top() + kItemPad, Size + 2 * kIconPad, Size + 2 * kIconPad);
        P.fillRect(Icon, Qc(FBrowser->FrameColor()));
        // A raised edge, outer and inner.
        P.setPen(QColor(255, 255, 255));
        P.drawLine(Icon.topLeft(), Icon.topRight());
        P.drawLine(Icon.topLeft(), Icon.bottomLeft());
        P.setPen(QColor(64, 64, 64));
        P.drawLine(Icon.bottomLeft(), Icon.bottomRight());
        P.drawLine(Icon.topRight(), Icon.bottomRight());
        P.setPen(QColor(128, 128, 128));
        P.drawLine(Icon.left() + 1, Icon.bottom() - 1, Icon.right() - 1, Icon.bottom() - 1);
        P.drawLine(Icon.right() - 1, Icon.top() + 1, Icon.right() - 1, Icon.bottom() - 1);
        const QRect Inner = Icon.adjusted(kIconPad, kIconPad, -kIconPad, -kIconPad);
        // The reference points into the cache, and the call for the next item may evict this
        // entry, so the image has to be drawn before the loop goes on. The call may also start a
        // load, or do one right here when background loading is off.
        const QImage& Thumb = FBrowser->Thumbnail(Items[size_t(i)].Data);
        if (!Thumb.isNull()) {
            // Thumbnails keep their own proportions, so they are centred in the square box.
            const int X = Inner.left() + (Inner.width() - Thumb.width()) / 2;
            const int Y = Inner.top() + (Inner.height() - Thumb.height()) / 2;
            P.drawImage(X, Y, Thumb);
        }
        const bool Selected = i == FBrowser->SelectedItem();
        QColor TextColor = Pal.color(QPalette::Text);
        QColor TextBack = Qc(FBrowser->BackColor());
        if (Selected && !FBrowser->HideSelectionFrame()) {
            P.setPen(QPen(Pal.color(QPalette::Highlight), 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            P.setBrush(Qt::NoBrush);
            // drawRect puts its right and bottom lines one pixel beyond the QRect, hence -2 there
            // against 1 at the left and top. The line then runs one pixel inside each edge, and
            // the pen of width 3 covers exactly the kIconPad border without touching the
            // thumbnail.
            P.drawRect(Icon.adjusted(1, 1, -2, -2));
            TextColor = Pal.color(QPalette::HighlightedText);
            TextBack = Pal.color(QPalette::Highlight);
        }
        const QString Caption = QString::fromStdString(Items[size_t(i)].Caption);
        // The 4 extra pixels leave 2 on each side of the text; a caption wider than the item is
        // cut by the clip below.
        const int TW = std::min(Bound.width(), fontMetrics().horizontalAdvance(Caption) + 4);
        const QRect Label(Bound.left() + (Bound.width() - TW) / 2, Icon.bottom() + 2, TW,
                          fontMetrics().height() + 1);
        if (Selected && !FBrowser->HideSelectionFrame()) P.fillRect(Label, TextBack);
        P.setPen(TextColor);
        P.save();
        P.setClipRect(Label);
        P.drawText(Label.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, Caption);
        P.restore();
    }
}

void TThumbnailView::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    FBrowser->ArrangeThumbnails();
}

void TThumbnailView::mousePressEvent(QMouseEvent* Event) {
    setFocus();
    if (Event->button() != Qt::LeftButton) return;
    // A press on empty space passes -1, which clears the selection and still triggers the click
    // action. Pressing the selected item again triggers it too.
    FBrowser->SelectItem(ItemAt(Event->pos()), true);
}

void TThumbnailView::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    // The first press of the double click has already selected the item, so the action finds the
    // right index.
    if (ItemAt(Event->pos()) >= 0) FBrowser->ItemDoubleClicked();
}

// Works out a target position per key and clamps it at the end. With 4 columns, Up from item 2
// gives -2 and lands on 0, and Down in the last row lands on the last item.
void TThumbnailView::keyPressEvent(QKeyEvent* Event) {
    const int Count = int(FBrowser->Items().size());
    int Sel = FBrowser->SelectedItem();
    int Next = Sel;
    switch (Event->key()) {
    case Qt::Key_Left:
        Next = Sel - 1;
        break;
    case Qt::Key_Right:
        Next = Sel + 1;
        break;
    case Qt::Key_Up:
        Next = Sel - FGrid.Columns;
        break;
    case Qt::Key_Down:
        // Without a selection Sel is -1, and adding the column count would skip most of the first
        // row, so Down starts at item 0.
        Next = Sel < 0 ? 0 : Sel + FGrid.Columns;
        break;
    case Qt::Key_Home:
        Next = 0;
        break;
    case Qt::Key_End:
        Next = Count - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Sel >= 0) {
            FBrowser->ItemDoubleClicked();
            return;
        }
        // Leaves Enter to the parent widgets when nothing is selected, so that a dialog can still
        // use it for its default button.
        Event->ignore();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(Event);
        return;
    }
    // std::clamp needs a lower bound that is not above the upper one; with no items the bounds
    // would be 0 and -1.
    if (Count == 0) return;
    Next = std::clamp(Next, 0, Count - 1);
    // A key that cannot move the selection, such as Left on the first item, does not trigger the
    // click action again.
    if (Next != Sel) FBrowser->SelectItem(Next, true);
}

bool TThumbnailView::viewportEvent(QEvent* Event) {
    if (Event->type() == QEvent::ToolTip) {
        auto* Help = static_cast<QHelpEvent*>(Event);
        // Over empty space ItemAt gives -1, for which the tip is empty, so a tip still showing is
        // hidden.
        const std::string Tip = FBrowser->InfoTip(ItemAt(Help->pos()));
        if (Tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(Help->globalPos(), QString::fromStdString(Tip), viewport());
        return true;
    }
    return QAbstractScrollArea::viewportEvent(Event);
}

// ------------------------------------------------------------------------------- the browser

TfrmImageBrowser::TfrmImageBrowser(QWidget* Owner) : QWidget(Owner) {
    setObjectName("frmImageBrowser");
    setWindowFlag(Qt::FramelessWindowHint);
    // Closing the browser also deletes it, so a host must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    FListener = std::make_unique<TListener>([this](TObject*, const TGUID& ID) { HostPackNotify(ID); });
    FView = new TThumbnailView(this);
    FTree = new QTreeView(this);
    FTree->setObjectName("ListView1Report");
    FTree->setRootIsDecorated(false);
    FTree->setUniformRowHeights(true);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own sorting stays off because the header click is handled by ReportColumnClick,
    // which orders the rows itself.
    FTree->setSortingEnabled(false);
    FModel = new QStandardItemModel(this);
    FTree->setModel(FModel);
    FTree->header()->setSectionsClickable(true);
    connect(FTree->header(), &QHeaderView::sectionClicked, this,
            [this](int Column) { ReportColumnClick(Column); });
    connect(FTree, &QTreeView::clicked, this, [this] {
        if (FClickAction) FClickAction->trigger();
    });
    connect(FTree, &QTreeView::doubleClicked, this, [this] { ItemDoubleClicked(); });
    FStack = new QStackedLayout(this);
    // The order matters: SetReportView switches by position, 0 for the grid and 1 for the report.
    FStack->addWidget(FView);
    FStack->addWidget(FTree);
    ApplyViewColors(FBackColor, 8);
    FCacheLimit = 200;
    FTimer = new QTimer(this);
    // The steady tick mainly serves to drop the thumbnails of a hidden browser; while loads are
    // running, ScheduleIdle brings much quicker passes.
    FTimer->setInterval(250);
    connect(FTimer, &QTimer::timeout, this, [this] { IdlePass(); });
    FTimer->start();
    setMinimumSize(60, 60);
}

TfrmImageBrowser::~TfrmImageBrowser() {
    // The loader stops first, while the other members its results are meant for still exist.
    StopLoader();
    if (FHostPack) FListener->Disconnect(static_cast<IBroadcaster*>(FHostPack));
}

void TfrmImageBrowser::StopLoader() {
    FLoader.Stop();
}

void TfrmImageBrowser::closeEvent(QCloseEvent* Event) {
    StopLoader();
    QWidget::closeEvent(Event);
}

void TfrmImageBrowser::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // The viewport may get its real size only on showing, so the grid is laid out again here.
    ArrangeThumbnails();
}

void TfrmImageBrowser::ApplyViewColors(TColor Color, int Inset) {
    QPalette P = palette();
    P.setColor(QPalette::Window, Qc(Color));
    P.setColor(QPalette::Base, Qc(Color));
    setPalette(P);
    FView->viewport()->setPalette(P);
    // The saved insets: 8, 8, 1, 8 in the thumbnail view, 1 on every side in the report.
    if (Inset == 8)
        setContentsMargins(8, 8, 1, 8);
    else
        setContentsMargins(Inset, Inset, Inset, Inset);
}

// Swaps the pack and drops the cached thumbnails, but leaves the items and the selection alone;
// LoadItemsFromPack has to follow for the new count. Setting the same pack again keeps the cache.
void TfrmImageBrowser::SetImagePack(TImagePack* Pack) {
    if (FHostPack == Pack) return;
    if (FHostPack) {
        FLoader.CancelAll();
        FListener->Disconnect(static_cast<IBroadcaster*>(FHostPack));
    }
    FHostPack = Pack;
    if (Pack) FListener->Connect(static_cast<IBroadcaster*>(Pack));
    if (FBackgroundLoading) FLoader.SetPack(Pack);
    RefreshOwnPack();
}

void TfrmImageBrowser::HostPackNotify(const TGUID& ID) {
    // Loads are cancelled before the pack changes and once more after it, since a repaint in
    // between can have queued new ones. The item list is not rebuilt here.
    if (ID == NID_ImagePackChanging) {
        if (FBackgroundLoading) FLoader.CancelAll();
    } else if (ID == NID_ImagePackChanged) {
        if (FBackgroundLoading) FLoader.CancelAll();
        RefreshOwnPack();
    } else if (ID == NID_GoingAway) {
        // The pack is being destroyed: nothing may load from it any more.
        FLoader.CancelAll();
        FLoader.SetPack(nullptr);
        // With the pointer cleared, Thumbnail loads nothing more and the destructor does not
        // disconnect from a pack that is gone.
        FHostPack = nullptr;
        RefreshOwnPack();
    }
}

// The map holds iterators into the list, so the two must be cleared together. The repaint then
// asks again for the visible thumbnails.
void TfrmImageBrowser::RefreshOwnPack() {
    FCache.clear();
    FLru.clear();
    FView->viewport()->update();
}

void TfrmImageBrowser::SetThumbnailSize(int Size) {
    Size = std::clamp(Size, 16, 1024);
    FThumbSize = Size;
    if (FBackgroundLoading) FLoader.CancelAll();
    RefreshOwnPack();
    // No valid size equals -1, so the placeholder is rendered anew at its next use.
    FPlaceholderSize = -1;
    if (FReport)
        EnsureReportColumns();
    else
        UpdateCaptions();
    ArrangeThumbnails();
    FCacheLimit = ThumbnailCacheLimit(Size);
}

// In the report the colour is merely remembered, as the report stays white with an inset of 1;
// SetReportView applies it on the way back to the grid.
void TfrmImageBrowser::SetBackColor(TColor Color) {
    if (Color == FBackColor) return;
    FBackColor = Color;
    ApplyViewColors(FReport ? 0xFFFFFF : Color, FReport ? 1 : 8);
    FView->viewport()->update();
}

void TfrmImageBrowser::SetFrameColor(TColor Color) {
    FFrameColor = Color;
    FView->viewport()->update();
}

void TfrmImageBrowser::SetHideSelectionFrame(bool Hide) {
    FHideSelectionFrame = Hide;
    FView->viewport()->update();
}

// Switching empties both views, so the host has to fill the new one afterwards. Asking for the
// current view changes nothing.
void TfrmImageBrowser::SetReportView(bool On) {
    if (On == FReport) return;
    FItems.clear();
    FSelected = -1;
    FModel->removeRows(0, FModel->rowCount());
    FReport = On;
    if (On)
        ApplyViewColors(0xFFFFFF, 1);
    else
        ApplyViewColors(FBackColor, 8);
    FStack->setCurrentIndex(On ? 1 : 0);
}

void TfrmImageBrowser::SetBackgroundLoading(bool On) {
    if (!On && FBackgroundLoading) FLoader.CancelAll();
    FBackgroundLoading = On;
}

void TfrmImageBrowser::LoadItemsFromPack() {
    const int Count = FHostPack ? std::max(0, FHostPack->Count()) : 0;
    if (FReport) {
        FillReport(Count);
        return;
    }
    FItems.clear();
    FSelected = -1;
    FItems.reserve(size_t(Count));
    // Captions count from 1 while Data keeps the pack's index from 0, so image 0 reads "No.1".
    for (int i = 0; i < Count; ++i) FItems.push_back({i, "No." + std::to_string(i + 1), {}});
    UpdateCaptions();
    ArrangeThumbnails();
}

// The position of a caption becomes the image index, so the order must match the pack's. In the
// report just the number of captions counts; the names come from the file name handler.
void TfrmImageBrowser::SetItemCaptions(const std::vector<std::string>& Captions) {
    if (FReport) {
        FillReport(int(Captions.size()));
        return;
    }
    FItems.clear();
    FSelected = -1;
    FItems.reserve(Captions.size());
    for (size_t i = 0; i < Captions.size(); ++i) FItems.push_back({int(i), Captions[i], {}});
    UpdateCaptions();
    ArrangeThumbnails();
}

void TfrmImageBrowser::UpdateCaptions() {
    const QFontMetrics M = FView->fontMetrics();
    const auto Measure = [&M](const std::string& S) {
        return M.horizontalAdvance(QString::fromStdString(S));
    };
    // Shortens from the full text each time, so a larger thumbnail size brings back characters
    // that a smaller one had cut.
    for (TItem& I : FItems) I.Caption = EllipsizeText(I.Full, FThumbSize, Measure);
    FView->viewport()->update();
}

std::string TfrmImageBrowser::InfoTip(int Item) const {
    if (FReport || Item < 0 || Item >= int(FItems.size())) return {};
    const TItem& I = FItems[size_t(Item)];
    return I.Full != I.Caption ? I.Full : std::string();
}

void TfrmImageBrowser::ArrangeThumbnails() {
    // Setting the scroll range can show or hide the scroll bar, which resizes the viewport and
    // leads back here through resizeEvent; the flag stops that recursion.
    if (FArranging || FReport) return;
    FArranging = true;
    FView->UpdateGeometry();
    if (FSelected >= 0) FView->ScrollTo(FSelected);
    FView->viewport()->update();
    FArranging = false;
}

// Returns the image or file index, not the row: after sorting, row 0 may well hold file 5. A row
// whose file was not found gives -1, the same as no selection.
int TfrmImageBrowser::GetSelectedIndex() {
    if (FReport) {
        const QModelIndex I = FTree->currentIndex();
        // A tree view can keep a current index after its selection was cleared, so both are
        // checked.
        if (!I.isValid() || !FTree->selectionModel()->isSelected(I.siblingAtColumn(0))) return -1;
        return ReportRowData(I.row());
    }
    return FSelected >= 0 && FSelected < int(FItems.size()) ? FItems[size_t(FSelected)].Data : -1;
}

// Selects from code without triggering the click action. A negative index clears the selection,
// and an index that is not found leaves it as it was.
void TfrmImageBrowser::SetSelectedIndex(int Index) {
    if (FReport) {
        if (Index < 0) {
            FTree->clearSelection();
            FTree->setCurrentIndex(QModelIndex());
            return;
        }
        for (int r = 0; r < FModel->rowCount(); ++r)
            if (ReportRowData(r) == Index) {
                FTree->setCurrentIndex(FModel->index(r, 0));
                FTree->scrollTo(FModel->index(r, 0));
                return;
            }
        return;
    }
    if (Index < 0) {
        SelectItem(-1, false);
        return;
    }
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Data == Index) {
            SelectItem(int(i), false);
            FView->ScrollTo(int(i));
            return;
        }
}

void TfrmImageBrowser::SelectItem(int Item, bool ByUser) {
    if (Item >= int(FItems.size())) Item = -1;
    if (Item != FSelected) {
        FSelected = Item;
        FView->viewport()->update();
    }
    if (Item >= 0 && ByUser) FView->ScrollTo(Item);
    // The action comes last, once the new selection is set, so that its handler reads the right
    // index.
    if (ByUser && FClickAction) FClickAction->trigger();
}

void TfrmImageBrowser::ItemDoubleClicked() {
    if (FDblClickAction) FDblClickAction->trigger();
}

// ---- thumbnails ----

QImage TfrmImageBrowser::MakeThumbnail(TPicture* Source) const {
    // A missing or empty picture gives a null image, which the grid paints as an empty frame.
    if (!Source || !Source->Graphic() || Source->Graphic()->Empty()) return {};
    const TRect R = ThumbnailRect(Source->Width(), Source->Height(), FThumbSize);
    if (R.Right <= 0 || R.Bottom <= 0) return {};
    TBitmap B;
    B.SetPixelFormat(pf24bit);
    B.SetSize(R.Right, R.Bottom);
    RenderPictureToBitmap(Source, &B, FThumbTransparentColor, 0xFFFFFF, true);
    return B.ToImage();
}

// Stores an image as the most recently used. An old entry for the index goes first, list node
// included, or the list would hold the index twice and eviction would remove the wrong entry.
void TfrmImageBrowser::PutInCache(int Index, QImage Image) {
    auto It = FCache.find(Index);
    if (It != FCache.end()) {
        FLru.erase(It->second.second);
        FCache.erase(It);
    }
    FLru.push_back(Index);
    FCache.emplace(Index, std::make_pair(std::move(Image), std::prev(FLru.end())));
    // Evicts from the front, the least recently used. The minimum of 1 protects the entry just
    // added, which Thumbnail looks up right after this call.
    while (FCache.size() > std::max<size_t>(1, FCacheLimit)) {
        FCache.erase(FLru.front());
        FLru.pop_front();
    }
}

// The reference holds until the entry is replaced, evicted or cleared, so use it at once. Without
// a pack the result is a null image that is not cached.
const QImage& TfrmImageBrowser::Thumbnail(int Index) {
    static const QImage None;
    auto It = FCache.find(Index);
    if (It != FCache.end()) {
        // Moves the node to the recent end; splice keeps the stored iterator valid, so the map
        // needs no update.
        FLru.splice(FLru.end(), FLru, It->second.second);
        return It->second.first;
    }
    if (!FHostPack) return None;
    if (FBackgroundLoading) {
        FLoader.Request(Index);
        if (FPlaceholderSize != FThumbSize) {
            FPlaceholderThumb = MakeThumbnail(GetPreparingPicture());
            FPlaceholderSize = FThumbSize;
        }
        // Caching the placeholder under the image's index keeps later repaints from requesting it
        // again; IdlePass overwrites it with the real thumbnail.
        PutInCache(Index, FPlaceholderThumb);
        ScheduleIdle(4);
    } else {
        TPictureEx Picture;
        FHostPack->GetImage(&Picture, Index);
        PutInCache(Index, MakeThumbnail(&Picture));
    }
    return FCache.find(Index)->second.first;
}

void TfrmImageBrowser::ScheduleIdle(int DelayMs) {
    // One queued pass is enough, and a later call does not shorten its delay.
    if (FIdleQueued) return;
    FIdleQueued = true;
    QTimer::singleShot(DelayMs, this, [this] {
        // Reset before the pass runs, because IdlePass may want to queue the next one. The timer
        // is bound to this object, so it does not fire after the browser is destroyed.
        FIdleQueued = false;
        IdlePass();
    });
}

void TfrmImageBrowser::IdlePass() {
    if (FBackgroundLoading) {
        TPicture Picture;
        // Takes one result per pass, so that scaling many pictures does not block the interface. A
        // negative index means that nothing was ready.
        const int Index = FLoader.FetchResult(&Picture);
        if (Index >= 0) {
            PutInCache(Index, MakeThumbnail(&Picture));
            for (size_t i = 0; i < FItems.size(); ++i)
                if (FItems[i].Data == Index) {
                    // Repaints the one cell that shows this image instead of the whole grid.
                    FView->viewport()->update(FView->ItemRect(int(i)));
                    break;
                }
        }
        // After a result the next pass comes at once, as the repaint it posts would bring it; while
        // the worker is still loading, a little later.
        if (Index >= 0 || FLoader.PendingResults() > 0)
            ScheduleIdle(0);
        else if (FLoader.PendingRequests() > 0 || !FLoader.IsIdle())
            ScheduleIdle(4);
    }
    // Hidden browsers hold no thumbnails.
    if (!FReport && (!isVisible() || FView->viewport()->visibleRegion().isEmpty())) RefreshOwnPack();
}

// ---- report ----

void TfrmImageBrowser::EnsureReportColumns() {
    // The headers are made once; emptying the report removes its rows and leaves the columns.
    if (FModel->columnCount() == 0 || FModel->horizontalHeaderItem(0) == nullptr) {
        FModel->setColumnCount(4);
        const char* Names[] = {"名前", "サイズ", "種類", "更新日時"};
        for (int c = 0; c < 4; ++c)
            FModel->setHorizontalHeaderItem(c, new QStandardItem(QString::fromUtf8(Names[c])));
        FModel->horizontalHeaderItem(1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (int c = 0; c < 4; ++c) FTree->resizeColumnToContents(c);
}

void TfrmImageBrowser::FillReport(int Count) {
    // Held until the function returns, so the wait cursor covers the whole fill.
    const auto Watch = ShowWatchCursor();
    FModel->removeRows(0, FModel->rowCount());
    FItems.clear();
    FSelected = -1;
    if (FOnGetFileName) {
        FReportRows = Count;
        TExFileInfo Infos;
        const QLocale L;
        for (int j = 0; j < Count; ++j) {
            const std::string Path = FOnGetFileName(j);
            const QFileInfo Fi(QString::fromStdString(Path));
            QList<QStandardItem*> Row;
            auto* Name = new QStandardItem(Fi.fileName());
            // Starts as -1 and gets the real index only when the file is found, so a missing file
            // is listed by name but cannot be selected by index.
            Name->setData(-1, kDataRole);
            Row << Name;
            // exists() follows links and is false for a broken one; the second test still lists it
            // with its details.
            if (Fi.exists() || Fi.isSymLink()) {
                Name->setData(j, kDataRole);
                const auto& Info = Infos.GetFileInfo(Fi);
                Name->setIcon(Info.Icon);
                auto* Size = new QStandardItem(
                    Fi.isDir() ? QString() : QString::fromStdString(ReportSizeText(Fi.size())));
                Size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                const QDateTime T = Fi.lastModified();
                const QString Date = T.isValid()
                                         ? L.toString(T.toLocalTime().date(), QLocale::ShortFormat) + " " +
                                               L.toString(T.toLocalTime().time(), QLocale::LongFormat)
                                         : QString();
                Row << Size << new QStandardItem(Info.TypeName) << new QStandardItem(Date);
            } else {
                // Empty items keep each row at four columns.
                Row << new QStandardItem() << new QStandardItem() << new QStandardItem();
            }
            FModel->appendRow(Row);
        }
    }
    EnsureReportColumns();
    // Forgets the column of the last sort, so the new list is sorted by name as on a first click.
    FSortColumn = -1;
    ReportColumnClick(0);
}

void TfrmImageBrowser::ReportColumnClick(int Column) {
    const int Param = ReportSortParameter(Column, FSortColumn);
    // The sign of Param is the direction and its size is the column plus one, so -3 means the
    // third column, descending. The offset lets column 0 carry a sign as well.
    const int K = std::abs(Param) - 1;
    // Takes the rows out of the model, sorts them and puts them back. The list owns the items in
    // between, so each row must be appended again. Icons and file indexes move with their rows,
    // but the tree's selection does not survive.
    std::vector<QList<QStandardItem*>> Rows;
    while (FModel->rowCount() > 0) Rows.push_back(FModel->takeRow(0));
    QCollator C;
    C.setCaseSensitivity(Qt::CaseInsensitive);
    const auto Text = [K](const QList<QStandardItem*>& R) {
        return K < R.size() && R[K] ? R[K]->text() : QString();
    };
    // Both directions use a strict comparison, which the sort requires; rows with equal text keep
    // their previous order either way.
    std::stable_sort(Rows.begin(), Rows.end(), [&](const auto& A, const auto& B) {
        const int R = C.compare(Text(A), Text(B));
        return Param < 0 ? R > 0 : R < 0;
    });
    for (auto& R : Rows) FModel->appendRow(R);
}

std::string TfrmImageBrowser::ReportText(int Row, int Column) const {
    const QStandardItem* I = FModel->item(Row, Column);
    return I ? I->text().toStdString() : std::string();
}

// Gives the file index stored on the name item, or -1 for a row that does not exist.
int TfrmImageBrowser::ReportRowData(int Row) const {
    const QStandardItem* I = FModel->item(Row, 0);
    return I ? I->data(kDataRole).toInt() : -1;
}

void RegisterImageBrowser() {
    // The new browser becomes a child of Owner, which deletes it unless it was closed before.
    SetImageBrowserFactory([](QWidget* Owner) -> TImageBrowserOps* { return new TfrmImageBrowser(Owner); });
}

} // namespace pemtrix
