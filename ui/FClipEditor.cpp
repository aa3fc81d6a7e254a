/*
 * Lets the user drag a clip frame over a picture and keeps it in step with an image data's clip
 * filter. The canvas holds its frame in page coordinates, the picture plus its margins, and
 * converts to widget pixels for painting and hit tests. The page widget joins the two sides: the
 * end of a drag writes the filter's rectangle, and three catchers on the image data bring back a
 * changed clip, a reset or a replaced picture. Picture and geometry must be set before a clip
 * rectangle is converted.
 */
#include "ui/FClipEditor.h"

#include "document/UFaceInfo.h"
#include "document/objects/ULOImage.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFilter.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "ui/UBroadcastCatcher.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pemtrix {

namespace {
// The copy kept of the picture: large enough for any view, small enough to reduce quickly.
constexpr int kSourceSide = 2048;
// Side of a handle square, also passed as the reach for grabbing one. A handle centred at 50
// covers pixels 48 to 52.
constexpr int kHandle = 5;

// A rectangle for the painter: coordinates far outside any view are brought within reach.
QRect Q(const TRect& R) {
    static constexpr int far = 1 << 20;
    auto c = [](int v) { return std::clamp(v, -far, far); };
    // TRect's right and bottom are exclusive, QRect's corner points inclusive: 10 to 20 becomes 10
    // to 19, still 10 wide.
    return QRect(QPoint(c(R.Left), c(R.Top)), QPoint(c(R.Right) - 1, c(R.Bottom) - 1));
}

// Only ever shrinks: 4000x3000 with Side 2048 becomes 2048x1536, while a smaller or null image
// comes back as it is.
QImage Bounded(const QImage& Image, int Side) {
    if (Image.width() <= Side && Image.height() <= Side) return Image;
    return Image.scaled(Side, Side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage ImageOf(TPicture* Picture) {
    TGraphic* g = Picture ? Picture->Graphic() : nullptr;
    if (!g || g->Empty()) return {};
    return g->ToImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TFrameSelectHook& FrameSelectHook() {
    // Being local to the function, the hook is constructed on first use, whatever the order in
    // which other files' statics are initialised.
    static TFrameSelectHook hook;
    return hook;
}

// ---- the canvas ----------------------------------------------------------------------------------

TClipEditor::TClipEditor(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ClipEditor1");
    // Without tracking, moves with no button down would not arrive and the cursor could not change
    // over the handles.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
}

TClipEditor::~TClipEditor() = default;

void TClipEditor::SetPicture(TPicture* Picture) {
    SetPicture(ImageOf(Picture));
}

void TClipEditor::SetPicture(const QImage& Image) {
    CancelDrag();
    // The geometry takes the full size although FSource may be smaller, so page coordinates stay
    // in pixels of the given image.
    FGeometry.Width = Image.width();
    FGeometry.Height = Image.height();
    FSource = Bounded(Image, kSourceSide);
    // Reduce compares sizes only; a new picture of the same size would otherwise go on showing the
    // old copy.
    FReduced = QImage();
    update();
}

void TClipEditor::SetMargin(int Percent) {
    FGeometry.Margin = std::clamp(Percent, 0, 255);
    FReduced = QImage();
    update();
}

TRect TClipEditor::GetClipRect() const {
    return FGeometry.ClipOfFrame(FFrame);
}

void TClipEditor::SetClipRect(const TRect& R) {
    CancelDrag();
    FFrame = FGeometry.FrameOfClip(R);
    update();
}

TRect TClipEditor::ViewRect() const {
    return FGeometry.ViewRect({0, 0, width(), height()});
}

TRect TClipEditor::FrameInView() const {
    return FGeometry.ToView(ViewRect(), FFrame);
}

TRect TClipEditor::PictureInView() const {
    const TClipGeometry& g = FGeometry;
    return g.ToView(ViewRect(),
                    TRect{g.MarginX(), g.MarginY(), g.MarginX() + g.Width, g.MarginY() + g.Height});
}

void TClipEditor::Reduce() {
    // The picture at the size it takes in the view, made once per picture and view size.
    const TRect pic = PictureInView();
    // At least one pixel each way, so a very thin picture still asks for a size that FReduced can
    // have and match at the next paint.
    const QSize size(std::max(pic.Width(), 1), std::max(pic.Height(), 1));
    if (FSource.isNull() || ViewRect().Width() <= 0)
        FReduced = QImage();
    else if (FReduced.size() != size) {
        FReduced = FSource.size() == size
                       ? FSource
                       : FSource.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ++FReductions;
    }
}

void TClipEditor::Render(QImage& Target) {
    if (Target.size() != size()) Target = QImage(size(), QImage::Format_RGB32);
    Target.fill(palette().color(QPalette::Window));
    const TRect view = ViewRect();
    // Without a picture the canvas is just the window colour; no frame or handles are drawn.
    if (FGeometry.Empty() || view.Width() <= 0) return;
    Reduce();
    QPainter p(&Target);
    p.fillRect(Q(view), Qt::white);
    const TRect pic = PictureInView();
    p.drawImage(QPoint(pic.Left, pic.Top), FReduced);
    const QRect frame = Q(FrameInView());
    if (OnDrawFrame) OnDrawFrame(p, frame);
    // The outline: dotted, white in XOR, so it shows on any picture.
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(frame);
    // The handles need normal painting again: black in XOR leaves the pixels unchanged, so they
    // would be invisible.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int h = 0; h < 8; ++h) {
        const TPoint c = ClipHandleCentre(FrameInView(), h);
        if (c.X < -kHandle || c.Y < -kHandle || c.X > width() + kHandle || c.Y > height() + kHandle) continue;
        p.drawRect(c.X - kHandle / 2, c.Y - kHandle / 2, kHandle, kHandle);
    }
}

void TClipEditor::paintEvent(QPaintEvent*) {
    Render(FBuffer);
    QPainter(this).drawImage(0, 0, FBuffer);
}

void TClipEditor::resizeEvent(QResizeEvent*) {
    update();
}

void TClipEditor::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || FGeometry.Empty()) return;
    const QPoint p = Event->position().toPoint();
    // FStart and FFrom are fixed here for the whole drag; mouseMoveEvent measures from them and
    // CancelDrag goes back to FStart.
    FGrab = ClipGrabAt(FrameInView(), {p.x(), p.y()}, kHandle);
    FStart = FFrame;
    FFrom = FGeometry.ToPage(ViewRect(), {p.x(), p.y()});
}

void TClipEditor::mouseMoveEvent(QMouseEvent* Event) {
    const QPoint p = Event->position().toPoint();
    if (FGrab == cgNone) {
        UpdateCursor(p);
        return;
    }
    const TPoint at = FGeometry.ToPage(ViewRect(), {p.x(), p.y()});
    const bool shift = Event->modifiers() & Qt::ShiftModifier;
    // The offset is the total since the press, applied to FStart. Pressed at page x 100 and moved
    // to 130, then 120, it is 30, then 20, so rounding does not add up over the moves.
    FFrame = DragClipFrame(FStart, FGrab, at.X - FFrom.X, at.Y - FFrom.Y,
                           ClipKeepsAspect(FKeepAspect, FAspectLocked, shift));
    update();
}

void TClipEditor::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || FGrab == cgNone) return;
    // The grab ends before the callback because TakeClip ignores the filter's rectangle while
    // Dragging() is true. A press that left the frame where it was reports nothing.
    FGrab = cgNone;
    if (FFrame != FStart && OnClipChanged) OnClipChanged(GetClipRect());
}

// OnClipChanged is not called, and with FGrab cleared the later button release does nothing
// either.
void TClipEditor::CancelDrag() {
    if (FGrab == cgNone) return;
    FGrab = cgNone;
    FFrame = FStart;
    update();
}

void TClipEditor::UpdateCursor(QPoint P) {
    // Indexed by the handle number from ClipGrabAt; opposite handles are four apart and share a
    // shape. cgMove and cgNone must stay negative to miss this table.
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    const int grab = ClipGrabAt(FrameInView(), {P.x(), P.y()}, kHandle);
    if (grab >= 0)
        setCursor(shapes[grab]);
    else if (grab == cgMove)
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
}

// ---- the page ------------------------------------------------------------------------------------

TfrmClipEditor::TfrmClipEditor(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmClipEditor");
    FFrame = std::make_unique<TPictureEx>();
    auto* outer = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("PanelEx20");
    auto* pl = new QVBoxLayout(panel);
    FEditor = new TClipEditor(panel);
    FEditor->SetMargin(10);
    pl->addWidget(FEditor);
    outer->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout();
    FReset = new QPushButton("リセット", this);
    FReset->setObjectName("btnReset");
    FSelect = new QPushButton("フレーム選択", this);
    FSelect->setObjectName("brnSelectFrame");
    FSelect->hide();
    buttons->addWidget(FReset);
    buttons->addWidget(FSelect);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    QObject::connect(FReset, &QPushButton::clicked, this, [this] { Reset(); });
    QObject::connect(FSelect, &QPushButton::clicked, this, [this] { SelectFrame(); });
    FEditor->OnDrawFrame = [this](QPainter& P, const QRect& R) { DrawFrame(P, R); };
    FEditor->OnClipChanged = [this](const TRect& R) {
        if (FData) FData->ClipFilter()->SetClipRect(R);
    };
    FChanged = std::make_unique<TBroadcastCatcher>();
    FChanged->SetGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
    FChanged->OnCatch = [this](TObject*) { TakeClip(); };
    FResized = std::make_unique<TBroadcastCatcher>();
    FResized->SetGUID("{386FA8F1-5C4E-11D3-AD57-00500463098A}");
    FResized->OnCatch = [this](TObject*) { Reset(); };
    // The canvas copies the picture only when it is replaced, not at every change of a filter.
    FReplaced = std::make_unique<TBroadcastCatcher>();
    FReplaced->SetGUID("{3C2CDFD1-5C80-11D3-AD58-00500463098A}");
    FReplaced->OnCatch = [this](TObject*) { TakePicture(); };
}

TfrmClipEditor::~TfrmClipEditor() = default;

void TfrmClipEditor::SetImageData(TImageData* Data) {
    FData = Data;
    FChanged->Listen(Data);
    FResized->Listen(Data);
    FReplaced->Listen(Data);
    TakePicture();
}

void TfrmClipEditor::TakePicture() {
    if (!FData) return;
    FEditor->SetPicture(FData->Picture());
    // The clip is converted with the new picture's geometry, so it is taken after SetPicture.
    TakeClip();
}

void TfrmClipEditor::TakeClip() {
    // SetClipRect cancels a drag, so a notice arriving in mid-drag would pull the frame out of the
    // user's hand.
    if (!FData || FEditor->Dragging()) return;
    FEditor->SetClipRect(FData->ClipFilter()->ClipRect());
}

bool TfrmClipEditor::CanApply() const {
    return FData && !FData->IsEmpty() && FData->ClipFilter()->CanApply(FData->Picture());
}

void TfrmClipEditor::SetFramePicture(TPicture* Picture) {
    FSelect->show();
    FFrame->Assign(Picture);
    FrameChanged();
    const TGraphic* g = FFrame->Graphic();
    FEditor->SetKeepAspect(g && !g->Empty());
    FEditor->SetAspectLocked(false);
}

void TfrmClipEditor::SetFace(const TFaceInfo& Face) {
    if (!FFace) FFace = std::make_unique<TFaceInfo>();
    // Once there is a face, DrawFrame shows it in preference to any frame picture.
    FFace->Assign(const_cast<TFaceInfo*>(&Face));
    FEditor->update();
    FEditor->SetKeepAspect(true);
    FEditor->SetAspectLocked(true);
}

void TfrmClipEditor::FrameChanged() {
    // The frame as the picture object lays it over the photo, kept at most at the canvas's size: a
    // blurred-edge frame lets the photo through by its grey levels over white paper; another frame
    // lets it through its see-through colour and cuts it out with white.
    QImage img = ImageOf(FFrame.get());
    if (!img.isNull()) {
        img = Bounded(img, kSourceSide / 2).convertToFormat(QImage::Format_ARGB32);
        const QRgb see = ToQColor(FrameSeeThroughColor).rgb(), cut = ToQColor(FrameCutOutColor).rgb();
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // The key colours from rgb() are fully opaque, so the pixel's alpha is forced to
                // match before comparing.
                const QRgb c = line[x] | 0xFF000000;
                if (FAlphaFrame)
                    line[x] = qRgba(255, 255, 255, 255 - qGray(c));
                else if (c == see)
                    line[x] = 0;
                else if (c == cut)
                    line[x] = 0xFFFFFFFF;
            }
        }
    }
    FFrameImage = img;
    FEditor->update();
}

void TfrmClipEditor::SetAlphaFrame(bool V) {
    if (V == FAlphaFrame) return;
    FAlphaFrame = V;
    FrameChanged();
}

void TfrmClipEditor::DrawFrame(QPainter& P, const QRect& R) {
    if (FFace) {
        TFaceInfo face;
        // Adds back the one that Q() took off, since QRect's right and bottom are inclusive.
        ClipFaceInFrame(*FFace, TRect{R.left(), R.top(), R.right() + 1, R.bottom() + 1}, face);
        P.save();
        P.setPen(Qt::NoPen);
        P.setBrush(Qt::white);
        P.drawPath(ClipOutsideFace(face));
        {
            // The inner scope ends the canvas before P.restore(), so Render gets its painter back
            // in the saved state.
            TCanvas canvas(&P);
            canvas.Pen()->SetColor(clBlack);
            canvas.Pen()->SetWidth(1);
            canvas.Brush()->SetStyle(TBrushStyle::bsClear);
            face.DrawPrintOutline(&canvas, false, false);
        }
        P.restore();
        return;
    }
    if (FFrameImage.isNull()) {
        P.setPen(QPen(Qt::black, 1));
        P.setBrush(Qt::NoBrush);
        P.drawRect(R);
        return;
    }
    P.drawImage(R, FFrameImage);
}

// Writes to the image data only; the canvas takes up the new rectangle through TakeClip.
void TfrmClipEditor::Reset() {
    if (!FData) return;
    const TGraphic* g = FFrame->Graphic();
    const bool frame = g && !g->Empty();
    const TRect print = FFace ? FFace->GetPrintRect() : TRect{};
    const TSize aspect = ClipResetAspect(FFace != nullptr, TSize{print.Width(), print.Height()}, frame,
                                         frame ? TSize{g->Width(), g->Height()} : TSize{});
    FData->ResetClipRect(aspect.cx, aspect.cy);
}

bool TfrmClipEditor::SelectFrame() {
    if (!FrameSelectHook()) return false;
    // The dialog works on copies, so cancelling leaves the current frame and its alpha flag
    // untouched.
    TPictureEx chosen;
    chosen.Assign(FFrame.get());
    bool alpha = FAlphaFrame;
    if (!FrameSelectHook()(this, &chosen, alpha)) return false;
    FFrame->Assign(&chosen);
    const TGraphic* g = FFrame->Graphic();
    const bool frame = g && !g->Empty();
    // An emptied frame drops the flag whatever the dialog returned. It is set before FrameChanged,
    // which reads it, and Reset comes last because it uses the new frame's size.
    FAlphaFrame = frame && alpha;
    FEditor->SetKeepAspect(frame);
    FEditor->SetAspectLocked(false);
    FrameChanged();
    Reset();
    return true;
}

void TfrmClipEditor::hideEvent(QHideEvent* Event) {
    // A drag must not outlive the visible page; the frame returns to where it was at the press.
    FEditor->CancelDrag();
    QWidget::hideEvent(Event);
}

} // namespace pemtrix
