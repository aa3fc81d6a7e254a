/*
 * Shows a dialog's working copy on a draw site that lies on a canvas inside the scroll area.
 * Attach puts the copy on the site and routes its change event to the dialog; Refresh then sizes
 * the copy, the site and the canvas in that order, since each step measures the one before. The
 * last TrueSize and ShowSite are kept so that a resize can repeat the layout without the dialog.
 */
#include "ui/UObjectPreview.h"

#include "document/UDrawSite.h"
#include "document/objects/ULOText.h"
#include "framework/UScaler.h"
#include "platform/base/ScopeExit.h"

#include <QImage>

#include <algorithm>

namespace pemtrix {

namespace {
constexpr int kEdge = 4;
}

TObjectPreview::TObjectPreview(QWidget* Parent) : QScrollArea(Parent) {
    setObjectName("scrBoxPreview");
    setLineWidth(kEdge);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setWidgetResizable(false);
    FCanvas = new QWidget;
    FCanvas->setObjectName("pnlPreviewCanvas");
    FSite = new TDrawSite(nullptr, FCanvas);
    FSite->SetName("dsPreview");
    FSite->Scaler()->SetUnitDPI(240);
    FSite->SetBorder(false);
    FSite->SetLogSize(300, 300);
    FSite->SetEnabled(false);
    setWidget(FCanvas);
    setMinimumSize(200, 120);
}

TObjectPreview::~TObjectPreview() {
    // The copy must leave the site before the site is deleted, as it belongs to the caller and not
    // to the preview.
    Detach();
    delete FSite;
}

void TObjectPreview::Attach(TLORectBase* Copy, std::function<void()> Changed) {
    // Attaching the same copy again skips the detach and only replaces its callback, putting it
    // back on the site if it had been taken off. Copy must not be null.
    if (FCopy && FCopy != Copy) Detach();
    FCopy = Copy;
    if (Copy->Parent() != FSite) FSite->AddDrawObject(Copy);
    Copy->OnModify = [Changed](TObject*) {
        if (Changed) Changed();
    };
}

void TObjectPreview::Detach() {
    if (!FCopy) return;
    FCopy->OnModify = nullptr;
    if (FCopy->Parent() == FSite) FSite->RemoveDrawObject(FCopy);
    FCopy = nullptr;
}

int TObjectPreview::Scale() const {
    return FSite->Scaler()->Scale();
}

void TObjectPreview::resizeEvent(QResizeEvent* Event) {
    // AutoSize is false here: a resized window may change the scale but not the dimensions of the
    // text.
    QScrollArea::resizeEvent(Event);
    // The scale and the centring follow the area.
    if (FCopy) Refresh(false, FTrueSize, FShowSite);
}

void TObjectPreview::Refresh(bool AutoSize, bool TrueSize, bool ShowSite) {
    // Stored even when there is no copy yet, so that later resizes use the latest choice.
    FTrueSize = TrueSize;
    FShowSite = ShowSite;
    if (!FCopy) return;
    TLORectBase* copy = FCopy;
    // The handler is set aside while the copy is resized, since those changes would otherwise
    // report back to the dialog as edits. The guard puts it back on leaving the function.
    TNotifyEvent saved = std::move(copy->OnModify);
    copy->OnModify = nullptr;
    ScopeExit restore([&] { copy->OnModify = std::move(saved); });
    if (auto* text = dynamic_cast<TLOText*>(copy); text && AutoSize) {
        // The text is first collapsed to an empty box at its own corner, so that its old size
        // plays no part in AdjustSize.
        text->SetLogBounds(TRect{text->Left(), text->Top(), text->Left(), text->Top()});
        text->SetAutoSize(true);
        text->AdjustSize();
    }
    TRect b;
    copy->GetLogBounds(b);
    // At least 1 each way, so that an empty object still gives the site a size to be scaled.
    const int w = std::max(1, b.Right - b.Left), h = std::max(1, b.Bottom - b.Top);
    FSite->SetLogSize(w, h);
    // The bounds may differ from the object's own Width and Height. Bounds 100 wide around a Width
    // of 60 give a left of 20.
    const int left = (w - copy->Width()) / 2, top = (h - copy->Height()) / 2;
    copy->SetLogBounds(TRect{left, top, left + copy->Width(), top + copy->Height()});
    const QRect area = viewport()->rect();
    int scale = 100;
    if (!TrueSize) {
        // A one-pixel image lends FitScale a canvas with the screen's resolution. QImage wants
        // dots per metre, so 96 dpi becomes 96 / 0.0254, rounded to 3780.
        QImage probe(1, 1, QImage::Format_RGB32);
        probe.setDotsPerMeterX(qRound(FSite->logicalDpiX() / 0.0254));
        probe.setDotsPerMeterY(qRound(FSite->logicalDpiY() / 0.0254));
        TCanvas c(&probe);
        scale = FSite->FitScale(&c, TRect{0, 0, area.width() - 2, area.height() - 2}, true, true);
    }
    FSite->Scaler()->SetScale(scale);
    // The fitted scale is rounded to the nearest percent and may overshoot the area by a pixel or
    // two, which would cut the object's far edge behind a scroll bar.
    while (!TrueSize && scale > 1 && (FSite->width() > area.width() || FSite->height() > area.height()))
        FSite->Scaler()->SetScale(--scale);
    const QSize s = FSite->size();
    // The canvas is never smaller than the visible area, which leaves room to centre a small site:
    // 200 pixels in an area of 300 start at 50. A larger site starts at 0 and scrolls.
    const QSize canvas(std::max(s.width(), area.width()), std::max(s.height(), area.height()));
    FCanvas->resize(canvas);
    FSite->move(std::max(0, (canvas.width() - s.width()) / 2),
                std::max(0, (canvas.height() - s.height()) / 2));
    FSite->setVisible(ShowSite);
    FSite->update();
}

} // namespace pemtrix
