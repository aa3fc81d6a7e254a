/*
 * Reads the drawing objects of version 1 documents and turns them into the present classes.
 * ObsoleteReadScope registers the old classes, and on request the old bitmap format, for as long
 * as it lives, so the reading has to happen inside it. Old objects take their stored values
 * through DeclareProperties, with unknown properties skipped in ReadState. CreateCurrent then
 * picks the present class, and AssignTo copies the values into it, the overrides adding their own
 * part to that of their base. Pictures pass through AssignOldPicture, which replaces the old
 * bitmap class on the way.
 */
#include "document/UObsoleteObjects.h"

#include "document/objects/ULOBackImage.h"
#include "document/objects/ULODecoLine.h"
#include "document/objects/ULOImage.h"
#include "document/objects/ULOLine.h"
#include "document/objects/ULORect.h"
#include "document/objects/ULOText.h"
#include "framework/UCoordUtil.h"
#include "imaging/UColorSpec.h"
#include "imaging/UImageData.h"
#include "imaging/UPictureEX.h"
#include "platform/base/ScopeExit.h"
#include "platform/formats/Graphic.h"
#include "platform/streaming/Classes.h"
#include "platform/streaming/ComponentStream.h"

#include <QImage>

#include <algorithm>
#include <mutex>
#include <string>

namespace pemtrix {

// ---- TDIBitmap and old pictures -------------------------------------------------------------------

void TDIBitmap::ReadData(TStream* stream) {
    LoadFromStream(stream);
}

// The old class is recognised by name and its content goes over into a TSafetyBitmap, because the
// scopes here keep TDIBitmap in the picture registry only while they are alive. A null Old, or one
// without a graphic, takes the Assign branch.
void AssignOldPicture(TPicture* Target, TPicture* Old) {
    if (Old && Old->Graphic() && Old->Graphic()->ClassName() == "TDIBitmap") {
        TSafetyBitmap bitmap;
        bitmap.Assign(Old->Graphic());
        Target->SetGraphic(&bitmap);
    } else {
        Target->Assign(Old);
    }
}

namespace {

// The extensions "TDIBitmap" is registered for by the scopes alive now; the picture registry can
// only remove a class with all its extensions, so a closing scope puts back those of the others.
std::mutex& ScopeLock() {
    // Guards the extension list together with the registry calls that must agree with it.
    static std::mutex m;
    return m;
}
// One entry per open scope that named an extension. Duplicates are wanted: with two scopes on the
// same extension, closing one leaves an entry that keeps the other's registration.
std::vector<std::string>& ActiveExtensions() {
    static std::vector<std::string> v;
    return v;
}

} // namespace

// Only messages of the form "Property X does not exist" are marked handled; for others Handled
// stays as it came in. The length test keeps the subtraction after it from wrapping on short
// messages.
void SkipUnknownProperties(TReader*, const std::string& Message, bool& Handled) {
    const std::string tail = " does not exist";
    if (Message.rfind("Property ", 0) == 0 && Message.size() > tail.size() &&
        Message.compare(Message.size() - tail.size(), tail.size(), tail) == 0)
        Handled = true;
}

ObsoleteReadScope::ObsoleteReadScope(const std::vector<TClass>& Classes, const char* Extension) {
    for (TClass c : Classes)
        fClasses.push_back(std::make_unique<TClassRegistration>(std::initializer_list<TClass>{c}));
    if (!Extension) return;
    std::lock_guard<std::mutex> g(ScopeLock());
    TPicture::RegisterFileFormat(Extension, "DIB", TDIBitmap::StaticClass());
    ActiveExtensions().push_back(Extension);
    fPictureClassAdded = true;
}

ObsoleteReadScope::~ObsoleteReadScope() {
    while (!fClasses.empty()) fClasses.pop_back();
    if (!fPictureClassAdded) return;
    // Held through to the end, because between unregistering and registering again the other
    // scopes' extensions are missing, and no scope may open or close then.
    std::lock_guard<std::mutex> g(ScopeLock());
    auto& active = ActiveExtensions();
    active.pop_back();
    TPicture::UnregisterGraphicClass(TDIBitmap::StaticClass());
    for (const std::string& e : active) TPicture::RegisterFileFormat(e, "DIB", TDIBitmap::StaticClass());
}

// Classes the reader can meet by name in a version 1 stream; a new one has to be added here to be
// registered with the rest. The shared bases TDrawObjectVer1 and TDORectVer1 are left out, and so
// is TMaskPictureVer1, which is read as part of a photo.
std::vector<TClass> Version1ReaderClasses() {
    return {TDOExRectVer1::StaticClass(),  TDOTextVer1::StaticClass(),  TDOLineVer1::StaticClass(),
            TDOImageVer1::StaticClass(),   TDOPhotoVer1::StaticClass(), TDODecoLineVer1::StaticClass(),
            TDOBackGrndVer1::StaticClass()};
}

// ---- TDrawObjectVer1 ------------------------------------------------------------------------------

TDrawObjectVer1::TDrawObjectVer1(TComponent* AOwner) : TDrawObject(AOwner) {}

// The caller's handler is replaced, not chained, while this object is read. ScopeExit puts it back
// even when the base call throws, so the reader leaves with the handler it came with.
void TDrawObjectVer1::ReadState(TReader* Reader) {
    auto previous = Reader->OnError;
    ScopeExit restore([&] { Reader->OnError = previous; });
    Reader->OnError = SkipUnknownProperties;
    TDrawObject::ReadState(Reader);
}

// ---- TDORectVer1 ----------------------------------------------------------------------------------

void TDORectVer1::DeclareProperties(TPropertyBuilder<TDORectVer1>& p) {
    // The names are those the old streams carry and are matched as text, so a renamed field must
    // keep its old property name.
    p.Int("Left", &TDORectVer1::Left, &TDORectVer1::Left);
    p.Int("Top", &TDORectVer1::Top, &TDORectVer1::Top);
    p.Int("Right", &TDORectVer1::Right, &TDORectVer1::Right);
    p.Int("Bottom", &TDORectVer1::Bottom, &TDORectVer1::Bottom);
    p.Bool("FixRatio", &TDORectVer1::FixRatio, &TDORectVer1::FixRatio);
    p.Int("MinWidth", &TDORectVer1::MinWidth, &TDORectVer1::MinWidth);
    p.Int("MinHeight", &TDORectVer1::MinHeight, &TDORectVer1::MinHeight);
}

// Old objects store four edges, present ones a position and a size: Left 10 and Right 110 become
// Left 10 and Width 100. Other destinations get only what the base assigns.
void TDORectVer1::AssignTo(TPersistent* Dest) {
    TDrawObjectVer1::AssignTo(Dest);
    if (auto* r = dynamic_cast<TLORectBase*>(Dest)) {
        r->SetLeft(Left);
        r->SetTop(Top);
        r->SetWidth(Right - Left);
        r->SetHeight(Bottom - Top);
    }
}

// ---- TDOExRectVer1 --------------------------------------------------------------------------------

TDOExRectVer1::TDOExRectVer1(TComponent* AOwner)
    : TDORectVer1(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {}
TDOExRectVer1::~TDOExRectVer1() = default;

void TDOExRectVer1::DeclareProperties(TPropertyBuilder<TDOExRectVer1>& p) {
    // Without a setter, the reader can only fill the object made in the constructor, which is why
    // that must exist before reading.
    p.Object("Pen", &TDOExRectVer1::Pen, nullptr);
    p.Object("Brush", &TDOExRectVer1::Brush, nullptr);
    p.Bool("Rounded", &TDOExRectVer1::Rounded, &TDOExRectVer1::Rounded);
}

namespace {
void SetSolidSpec(TColorSpec* Spec, TColor Color) {
    Spec->SetKind(cskSolid);
    Spec->SetStyle(TBrushStyle::bsSolid);
    Spec->SetColor(Color);
}
} // namespace

void TDOExRectVer1::AssignTo(TPersistent* Dest) {
    TDORectVer1::AssignTo(Dest);
    auto* r = dynamic_cast<TLORect*>(Dest);
    if (!r) return;
    r->SetFrameWidth(FPen->Width());
    TColorSpec frame;
    SetSolidSpec(&frame, FPen->Color());
    r->SetFrameColor(&frame);
    // Only bsClear turns the filling off. A brush with a hatch style comes out as a plain fill in
    // the brush colour.
    r->SetFillInside(FBrush->Style() != TBrushStyle::bsClear);
    TColorSpec fill;
    SetSolidSpec(&fill, FBrush->Color());
    r->SetFillColor(&fill);
    r->SetRoundRect(Rounded);
}

std::unique_ptr<TDrawObject> TDOExRectVer1::CreateCurrent() {
    return MakeCurrent<TLORect>();
}

// ---- TDOTextVer1 ----------------------------------------------------------------------------------

TDOTextVer1::TDOTextVer1(TComponent* AOwner)
    : TDORectVer1(AOwner), FText(std::make_unique<TStringList>()), FFont(std::make_unique<TFont>()) {}
TDOTextVer1::~TDOTextVer1() = default;

void TDOTextVer1::DeclareProperties(TPropertyBuilder<TDOTextVer1>& p) {
    p.Object("Text", &TDOTextVer1::Text, nullptr);
    p.Object("Font", &TDOTextVer1::Font, nullptr);
    p.Int("Align", &TDOTextVer1::Align, &TDOTextVer1::Align).Default(0);
    p.Bool("Vertical", &TDOTextVer1::Vertical, &TDOTextVer1::Vertical);
    p.Int("CharSpacing", &TDOTextVer1::CharSpacing, &TDOTextVer1::CharSpacing);
    p.Int("LineSpacing", &TDOTextVer1::LineSpacing, &TDOTextVer1::LineSpacing);
}

void TDOTextVer1::AssignTo(TPersistent* Dest) {
    // The text and its font first, so that the bounds set afterwards are not laid out again.
    if (auto* t = dynamic_cast<TLOText*>(Dest)) {
        t->SetText(FText.get());
        t->SetFont(FFont.get());
        // Starting from the present text colour spec keeps its other settings; only the colour
        // itself is replaced.
        TColorSpec color;
        color.Assign(t->TextColor());
        color.SetColor(FFont->Color());
        t->SetTextColor(&color);
        t->SetAlign(Align);
        t->SetVertical(Vertical);
        t->SetCharSpacing(CharSpacing);
        t->SetLineSpacing(LineSpacing);
    }
    TDORectVer1::AssignTo(Dest);
}

std::unique_ptr<TDrawObject> TDOTextVer1::CreateCurrent() {
    return MakeCurrent<TLOText>();
}

// ---- TDOLineVer1 ----------------------------------------------------------------------------------

void TDOLineVer1::DeclareProperties(TPropertyBuilder<TDOLineVer1>& p) {
    p.Int("StartX", &TDOLineVer1::StartX, &TDOLineVer1::StartX);
    p.Int("StartY", &TDOLineVer1::StartY, &TDOLineVer1::StartY);
    p.Int("EndX", &TDOLineVer1::EndX, &TDOLineVer1::EndX);
    p.Int("EndY", &TDOLineVer1::EndY, &TDOLineVer1::EndY);
    p.Color("LineColor", &TDOLineVer1::LineColor, &TDOLineVer1::LineColor);
    p.Int("LineWidth", &TDOLineVer1::LineWidth, &TDOLineVer1::LineWidth);
}

void TDOLineVer1::AssignTo(TPersistent* Dest) {
    TDrawObjectVer1::AssignTo(Dest);
    auto* l = dynamic_cast<TLOLine*>(Dest);
    if (!l) return;
    l->SetStartPoint(TPoint{StartX, StartY});
    l->SetEndPoint(TPoint{EndX, EndY});
    TColorSpec color;
    color.Assign(l->LineColor());
    color.SetColor(LineColor);
    l->SetLineColor(&color);
    l->SetLineWidth(LineWidth);
}

std::unique_ptr<TDrawObject> TDOLineVer1::CreateCurrent() {
    return MakeCurrent<TLOLine>();
}

// ---- TDOImageVer1 ---------------------------------------------------------------------------------

TDOImageVer1::TDOImageVer1(TComponent* AOwner) : TDOImageVer1(AOwner, std::make_unique<TPicture>()) {}
// Lets a derived class hand in the picture object to use; the other constructor passes a plain
// TPicture. The photo offers the same choice and forwards it.
TDOImageVer1::TDOImageVer1(TComponent* AOwner, std::unique_ptr<TPicture> Picture)
    : TDORectVer1(AOwner), FPicture(std::move(Picture)), FMaskPict(std::make_unique<TPicture>()) {}
TDOImageVer1::~TDOImageVer1() = default;

void TDOImageVer1::DeclareProperties(TPropertyBuilder<TDOImageVer1>& p) {
    p.Object("Picture", &TDOImageVer1::Picture, nullptr);
    p.Bool("Transparent", &TDOImageVer1::Transparent, &TDOImageVer1::Transparent);
    p.Color("MaskColor", &TDOImageVer1::MaskColor, &TDOImageVer1::MaskColor).Default(0xFFFFFF);
    p.Object("MaskPict", &TDOImageVer1::MaskPict, nullptr);
}

void TDOImageVer1::AssignTo(TPersistent* Dest) {
    TDORectVer1::AssignTo(Dest);
    auto* i = dynamic_cast<TLOImage*>(Dest);
    if (!i) return;
    AssignOldPicture(i->ImageData()->Picture(), FPicture.get());
    if (Transparent) {
        i->SetImageSource(isOnePoint);
        i->ImageData()->SetTransparentColor(MaskColor);
    } else {
        i->SetImageSource(isFile);
    }
}

std::unique_ptr<TDrawObject> TDOImageVer1::CreateCurrent() {
    return MakeCurrent<TLOImage>();
}

// ---- TMaskPictureVer1 -----------------------------------------------------------------------------

TMaskPictureVer1::TMaskPictureVer1()
    : FImage(std::make_unique<TPicture>()), FMask(std::make_unique<TPicture>()) {}
TMaskPictureVer1::~TMaskPictureVer1() = default;

void TMaskPictureVer1::DeclareProperties(TPropertyBuilder<TMaskPictureVer1>& p) {
    p.Object("Image", &TMaskPictureVer1::Image, nullptr);
    p.Object("Mask", &TMaskPictureVer1::Mask, nullptr);
    p.Bool("ReverseMask", &TMaskPictureVer1::ReverseMask, &TMaskPictureVer1::ReverseMask);
}

// ---- TDOPhotoVer1 ---------------------------------------------------------------------------------

TDOPhotoVer1::TDOPhotoVer1(TComponent* AOwner) : TDOPhotoVer1(AOwner, std::make_unique<TPicture>()) {}
TDOPhotoVer1::TDOPhotoVer1(TComponent* AOwner, std::unique_ptr<TPicture> Picture)
    : TDOImageVer1(AOwner, std::move(Picture)), FFramePict(std::make_unique<TMaskPictureVer1>()) {}
TDOPhotoVer1::~TDOPhotoVer1() = default;

void TDOPhotoVer1::DeclareProperties(TPropertyBuilder<TDOPhotoVer1>& p) {
    p.Object("FramePict", &TDOPhotoVer1::FramePict, nullptr);
    p.Bool("TrimAuto", &TDOPhotoVer1::TrimAuto, &TDOPhotoVer1::TrimAuto).Default(true);
    // The builder's Float works with double while the fields are float, so the getter widens and
    // the setter narrows. Field is captured by value because the two functions may be called after
    // this helper has returned.
    auto single = [&p](const char* Name, float TDOPhotoVer1::*Field) {
        p.Float(
            Name, [Field](const TDOPhotoVer1* o) { return double(o->*Field); },
            [Field](TDOPhotoVer1* o, double v) { o->*Field = float(v); }, ftSingle);
    };
    single("TrimLeft", &TDOPhotoVer1::TrimLeft);
    single("TrimTop", &TDOPhotoVer1::TrimTop);
    single("TrimRight", &TDOPhotoVer1::TrimRight);
    single("TrimBottom", &TDOPhotoVer1::TrimBottom);
}

namespace {
// The mask drawn onto the frame with brush Color under the raster operation that takes the brush
// where the mask bit is set and keeps the frame where it is clear (dest ^ (mask & (brush ^ dest))),
// at (0, 0), over the pixels both pictures have.
void MergeMaskIntoFrame(TPicture* Frame, TGraphic* Mask, TColor Color) {
    // Both pictures are brought to 32 bits per pixel, which the QRgb pointers below rely on.
    QImage frame = Frame->Graphic()->ToImage().convertToFormat(QImage::Format_RGB32);
    const QImage mask = Mask->ToImage().convertToFormat(QImage::Format_RGB32);
    // TColor holds red in the lowest byte, QRgb holds blue there, so the bytes are swapped:
    // 0x607090 becomes 0x907060. The final mask removes the alpha that qRgb adds.
    const QRgb brush = qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF) & 0xFFFFFF;
    const int w = std::min(frame.width(), mask.width()), h = std::min(frame.height(), mask.height());
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<QRgb*>(frame.scanLine(y));
        const auto* s = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb dst = d[x] & 0xFFFFFF, src = s[x] & 0xFFFFFF;
            // Works bit by bit. With brush 0x907060 and frame pixel 0x102030, a white mask pixel
            // gives 0x907060, a black one leaves 0x102030, and 0x0000FF takes only the blue byte,
            // giving 0x102060. Alpha stays out of the calculation and is set to opaque.
            d[x] = 0xFF000000u | (dst ^ (src & (brush ^ dst)));
        }
    }
    TSafetyBitmap merged;
    merged.AssignImage(frame);
    Frame->SetGraphic(&merged);
}
} // namespace

void TDOPhotoVer1::AssignTo(TPersistent* Dest) {
    TDOImageVer1::AssignTo(Dest);
    auto* i = dynamic_cast<TLOImage*>(Dest);
    if (!i) return;
    AssignOldPicture(i->ImageData()->Picture(), Picture());
    AssignOldPicture(i->FramePicture(), FFramePict->Image());
    // The merge uses both graphics without checking them, so they are tested here. Without a mask
    // the frame stays as assigned.
    if (FFramePict->Image()->Graphic() && !FFramePict->Image()->Graphic()->Empty() && MaskPict()->Graphic() &&
        !MaskPict()->Graphic()->Empty() && i->FramePicture()->Graphic())
        MergeMaskIntoFrame(i->FramePicture(), MaskPict()->Graphic(), 0x607090);
    if (TrimAuto) {
        // The rectangle comes from the stored edges, not from the target. A picture without width
        // or height leaves the bounds the rectangle base assigned.
        const TRect old{Left, Top, Right, Bottom};
        const TPicture* pic = i->ImageData()->Picture();
        if (pic->Width() > 0 && pic->Height() > 0)
            i->SetLogBounds(FitRectCentered(TRect{0, 0, pic->Width(), pic->Height()}, old));
    }
}

// Photos and plain images share a present class; a photo differs by its frame picture and its
// trimmed bounds.
std::unique_ptr<TDrawObject> TDOPhotoVer1::CreateCurrent() {
    return MakeCurrent<TLOImage>();
}

// ---- TDODecoLineVer1 ------------------------------------------------------------------------------

TDODecoLineVer1::TDODecoLineVer1(TComponent* AOwner)
    : TDOImageVer1(AOwner), FVPic(std::make_unique<TPicture>()), FHPic(std::make_unique<TPicture>()) {}
TDODecoLineVer1::~TDODecoLineVer1() = default;

void TDODecoLineVer1::DeclareProperties(TPropertyBuilder<TDODecoLineVer1>& p) {
    p.Object("vPic", &TDODecoLineVer1::VPic, nullptr);
    p.Object("hPic", &TDODecoLineVer1::HPic, nullptr);
    p.Bool("Vertical", &TDODecoLineVer1::Vertical, &TDODecoLineVer1::Vertical);
    p.Bool("Reverse", &TDODecoLineVer1::Reverse, &TDODecoLineVer1::Reverse);
}

void TDODecoLineVer1::AssignTo(TPersistent* Dest) {
    TDOImageVer1::AssignTo(Dest);
    auto* d = dynamic_cast<TLODecoLine*>(Dest);
    if (!d) return;
    // The picture goes in before ResetToImage, and LineWidth is read only after it, so that the
    // width belongs to the new picture.
    AssignOldPicture(d->Image(), FHPic.get());
    d->ResetToImage();
    const int half = d->LineWidth() / 2;
    // The old rectangle becomes a centre line: with Left 100 and a line width of 20, a vertical
    // line runs at X 110, from Bottom to Top. A width of 15 gives a half of 7.
    if (Vertical) {
        d->SetStartPoint(TPoint{Left + half, Bottom});
        d->SetEndPoint(TPoint{Left + half, Top});
    } else {
        d->SetStartPoint(TPoint{Left, Top + half});
        d->SetEndPoint(TPoint{Right, Top + half});
    }
}

std::unique_ptr<TDrawObject> TDODecoLineVer1::CreateCurrent() {
    return MakeCurrent<TLODecoLine>();
}

// ---- TDOBackGrndVer1 ------------------------------------------------------------------------------

void TDOBackGrndVer1::AssignTo(TPersistent* Dest) {
    TDOImageVer1::AssignTo(Dest);
    auto* b = dynamic_cast<TLOBackImage*>(Dest);
    if (!b) return;
    // A background carries the picture in its fill colour, which is switched to the bitmap kind,
    // in addition to what the image base assigns.
    b->FillColor()->SetKind(cskBitmap);
    AssignOldPicture(b->FillColor()->ImageData()->Picture(), Picture());
    b->SetEnabled(false);
    b->SetSelectable(false);
}

std::unique_ptr<TDrawObject> TDOBackGrndVer1::CreateCurrent() {
    return MakeCurrent<TLOBackImage>();
}

} // namespace pemtrix
