/*
 * Shows the picture of an image data, samples its transparent colour with the mouse and starts a
 * new picture choice through a shared hook. Edits go from the controls straight into the image
 * data, and two broadcast catchers bring its changes back to the picture or the controls.
 * FUpdating keeps that return path from writing to the data again. FSwatchColor holds the colour
 * to use even while the check box is off.
 */
#include "ui/FTransparentEditor.h"

#include "framework/UCoordUtil.h"
#include "imaging/UImageData.h"
#include "platform/base/Types.h"
#include "ui/UBroadcastCatcher.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace pemtrix {

// The pixmap is painted once, on the first call, and shared afterwards; a QPixmap needs the
// application object, so the first call has to come after that exists.
QCursor SpuitCursor() {
    static const QCursor cursor = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        // The bulb at the top right, the glass tube down to the tip at the bottom left.
        p.setBrush(Qt::black);
        p.drawEllipse(QRectF(20, 2, 10, 10));
        p.setBrush(Qt::white);
        QPainterPath tube;
        tube.moveTo(1, 31);
        tube.lineTo(4, 24);
        tube.lineTo(19, 9);
        tube.lineTo(23, 13);
        tube.lineTo(8, 28);
        tube.closeSubpath();
        p.drawPath(tube);
        p.end();
        return QCursor(pm, 1, 30);
    }();
    return cursor;
}

TPicturePanel::TPicturePanel(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ipImage");
    setMinimumSize(240, 180);
    setCursor(SpuitCursor());
}

void TPicturePanel::SetImage(const QImage& Image) {
    FImage = Image;
    update();
}

QRect TPicturePanel::DrawnRect() const {
    if (FImage.isNull()) return {};
    const TRect r =
        FitRectCentered(Rect(0, 0, FImage.width(), FImage.height()), Rect(0, 0, width(), height()));
    return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

// Scales the distance from the drawn edge to picture pixels. With a 100 pixel wide picture drawn
// 200 wide from x = 20, panel x 120 gives 100 * 100 / 200 = 50. Pixel is left alone when the
// result is false.
bool TPicturePanel::PixelAt(QPoint P, QPoint& Pixel) const {
    const QRect r = DrawnRect();
    if (r.isEmpty() || !r.contains(P)) return false;
    Pixel = QPoint(MulDiv(P.x() - r.left(), FImage.width(), r.width()),
                   MulDiv(P.y() - r.top(), FImage.height(), r.height()));
    // Rounding can land one past the end: in the same example the last drawn column gives 199 *
    // 100 / 200 = 99.5, and the clamp holds it at 99.
    Pixel.setX(std::clamp(Pixel.x(), 0, FImage.width() - 1));
    Pixel.setY(std::clamp(Pixel.y(), 0, FImage.height() - 1));
    return true;
}

void TPicturePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!FImage.isNull()) p.drawImage(DrawnRect(), FImage);
}

void TPicturePanel::mousePressEvent(QMouseEvent* Event) {
    QPoint pixel;
    if (Event->button() == Qt::LeftButton && PixelAt(Event->position().toPoint(), pixel) && OnPick)
        OnPick(pixel);
}

void TPicturePanel::mouseMoveEvent(QMouseEvent* Event) {
    QPoint pixel;
    // A move event reports no single button, so the held buttons are tested instead; dragging
    // picks a colour again at each move.
    if ((Event->buttons() & Qt::LeftButton) && PixelAt(Event->position().toPoint(), pixel) && OnPick)
        OnPick(pixel);
}

TImagePickHook& ImagePickHook() {
    static TImagePickHook hook;
    return hook;
}

TfrmTransparentEditor::TfrmTransparentEditor(QWidget* Parent) : QWidget(Parent) {
    setObjectName("frmTransparentEditor");
    FReplaced = std::make_unique<TBroadcastCatcher>();
    FReplaced->SetGUID("{3C2CDFD1-5C80-11D3-AD58-00500463098A}");
    FReplaced->OnCatch = [this](TObject*) { PictureReplaced(); };
    FChanged = std::make_unique<TBroadcastCatcher>();
    FChanged->SetGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
    FChanged->OnCatch = [this](TObject*) { Changed(); };
    auto* g = new QGridLayout(this);
    FPanel = new TPicturePanel(this);
    g->addWidget(FPanel, 0, 0, 1, 4);
    FCheck = new QCheckBox("透明色を指定する", this);
    FCheck->setObjectName("chkTransparent");
    FSwatch = new QLabel(this);
    FSwatch->setObjectName("shpColor");
    FSwatch->setFixedSize(32, 20);
    FSwatch->setFrameStyle(QFrame::Box);
    FSwatch->setAutoFillBackground(true);
    FSelect = new QPushButton("再選択...", this);
    FSelect->setObjectName("btnSelect");
    FSelect->hide();
    g->addWidget(FCheck, 1, 0);
    g->addWidget(FSwatch, 1, 1);
    g->setColumnStretch(2, 1);
    g->addWidget(FSelect, 1, 3);
    g->setRowStretch(0, 1);
    // The panel follows the box even during an update from the data; the write to the data below
    // is what FUpdating holds back. Ticking the box applies the colour last shown in the swatch.
    QObject::connect(FCheck, &QCheckBox::toggled, this, [this](bool on) {
        FPanel->setEnabled(on);
        if (FUpdating || !FData) return;
        FData->SetTransparentColor(on ? FSwatchColor : clNone);
    });
    QObject::connect(FSelect, &QPushButton::clicked, this, [this] { Reselect(); });
    FPanel->OnPick = [this](QPoint Pixel) {
        if (!FData || !FCheck->isChecked()) return;
        const QRgb c = FPanel->Image().pixel(Pixel);
        // TColor keeps red in the low byte and blue in the third, the reverse of QRgb: red 255,
        // green 128, blue 0 becomes 0x0080FF.
        const TColor color = TColor(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
        ShowSwatch(color);
        FData->SetTransparentColor(color);
    };
    ShowSwatch(0xFFFFFF);
    UpdateSelectButton();
}

TfrmTransparentEditor::~TfrmTransparentEditor() = default;

// Both handlers are run by hand after listening starts, because a newly set data has sent no
// broadcast to fill the page. Null clears the picture but leaves the controls as they were.
void TfrmTransparentEditor::SetImageData(TImageData* Data) {
    FData = Data;
    FReplaced->Listen(Data);
    FChanged->Listen(Data);
    PictureReplaced();
    Changed();
}

void TfrmTransparentEditor::PictureReplaced() {
    TGraphic* g = FData ? FData->Picture()->Graphic() : nullptr;
    FPanel->SetImage(g && !g->Empty() ? g->ToImage().convertToFormat(QImage::Format_RGB32) : QImage());
}

void TfrmTransparentEditor::Changed() {
    if (!FData) return;
    // setChecked fires the toggled handler, which would write the colour back into the data that
    // is just being read.
    FUpdating = true;
    if (FData->IsRasterPicture()) {
        FCheck->setEnabled(true);
        const bool has = FData->TransparentColor() != clNone;
        ShowSwatch(has ? FData->TransparentColor() : 0xFFFFFF);
        FCheck->setChecked(has);
        FPanel->setEnabled(has);
    } else {
        FCheck->setChecked(false);
        FCheck->setEnabled(false);
        FPanel->setEnabled(false);
        ShowSwatch(0xFFFFFF);
    }
    FUpdating = false;
}

void TfrmTransparentEditor::ShowSwatch(TColor C) {
    FSwatchColor = C;
    QPalette p = FSwatch->palette();
    p.setColor(QPalette::Window, QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF));
    FSwatch->setPalette(p);
}

void TfrmTransparentEditor::SetPickerKind(int Kind) {
    FPickerKind = Kind;
    UpdateSelectButton();
}

void TfrmTransparentEditor::UpdateSelectButton() {
    FSelect->setVisible(SelectShown());
}

// The button's visibility is worked out from this in the constructor and in SetPickerKind, so a
// hook filled later shows the button at the next SetPickerKind.
bool TfrmTransparentEditor::SelectShown() const {
    return FPickerKind != 3 && bool(ImagePickHook());
}

void TfrmTransparentEditor::SetTransparencyVisible(bool Visible) {
    FTransparencyVisible = Visible;
    FCheck->setVisible(Visible);
    FSwatch->setVisible(Visible);
}

bool TfrmTransparentEditor::GetTransparencyVisible() const {
    return FTransparencyVisible;
}

TImagePickOutcome TfrmTransparentEditor::Reselect(bool WithEffect) {
    if (!FData || !ImagePickHook()) return {};
    const TImagePickOutcome out = ImagePickHook()(FData, FPickerKind, FSourceKind, WithEffect);
    // The source kind is handed to the next run as its starting point; a run without a choice
    // keeps the former one.
    if (out.Chosen) FSourceKind = out.SourceKind;
    return out;
}

} // namespace pemtrix
