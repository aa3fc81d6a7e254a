// Readers of the drawing objects of the first version: each class declares the old published
// properties, so that an old stream can be read into it, and turns itself into an object of a
// current class (CreateCurrent). The old objects are never shown, edited or written; they are inert
// on a site (empty bounds, no hit, no handles, no ghosts).
//
// The classes are never registered for good: ObsoleteReadScope registers them (and the old bitmap
// class "TDIBitmap" as a picture class) only while old streams are read, and undoes that on every
// path. Properties an old class does not declare are skipped by their value tags.
#pragma once
#include "document/UDrawObject.h"
#include "imaging/UMaskedImage.h"
#include "platform/graphics/Canvas.h"
#include "platform/streaming/Persistent.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace pemtrix {

class TPicture;
class TStringList;
class TStream;

// The device-independent bitmap class of the old versions: its stored data is a whole BMP file
// without the 32-bit count that bitmap data otherwise has.
class TDIBitmap : public TSafetyBitmap {
    PEMTRIX_CLASS(TDIBitmap, TSafetyBitmap)
public:
    TDIBitmap() = default;
    void ReadData(TStream* stream) override;
};

// Target gets Old's picture: a "TDIBitmap" graphic arrives as a safe bitmap of the same pixels,
// anything else is assigned as it is.
void AssignOldPicture(TPicture* Target, TPicture* Old);

// The registrations of old reader classes for the time old streams are read: the classes given
// (with their bases) and "TDIBitmap" as the picture class of the extension Extension. The
// destructor removes exactly what was added, also when reading failed.
class ObsoleteReadScope {
public:
    explicit ObsoleteReadScope(const std::vector<TClass>& Classes, const char* Extension = "BMP");
    ~ObsoleteReadScope();
    ObsoleteReadScope(const ObsoleteReadScope&) = delete;
    ObsoleteReadScope& operator=(const ObsoleteReadScope&) = delete;

private:
    std::vector<std::unique_ptr<TClassRegistration>> fClasses;
    bool fPictureClassAdded = false;
};

// The reader's error handler of old classes: an unknown property (already skipped by its value
// tags) is handled, every other error stands.
void SkipUnknownProperties(TReader* Reader, const std::string& Message, bool& Handled);

// The version-1 reader classes (for a scope of their own).
std::vector<TClass> Version1ReaderClasses();

class TDrawObjectVer1 : public TDrawObject {
    PEMTRIX_CLASS(TDrawObjectVer1, TDrawObject)
public:
    explicit TDrawObjectVer1(TComponent* AOwner);

    bool HitTest(const TPoint&) override { return false; }
    void GetLogBounds(TRect& R) override { R = TRect{0, 0, 0, 0}; }
    void CreatePivots() override {}
    void CreateGhost(int) override {}
    void ReadState(TReader* Reader) override;

    // A new object of the current class (no owner), assigned from this one; the caller owns it.
    virtual std::unique_ptr<TDrawObject> CreateCurrent() = 0;

protected:
    template <class T> std::unique_ptr<TDrawObject> MakeCurrent() {
        auto current = std::make_unique<T>(nullptr);
        current->BeginUpdate();
        try {
            AssignTo(current.get());
        } catch (...) {
            current->EndUpdate();
            throw;
        }
        current->EndUpdate();
        return current;
    }
};

class TDORectVer1 : public TDrawObjectVer1 {
    PEMTRIX_CLASS(TDORectVer1, TDrawObjectVer1)
public:
    explicit TDORectVer1(TComponent* AOwner) : TDrawObjectVer1(AOwner) {}
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool FixRatio = false;
    int MinWidth = 0, MinHeight = 0;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDORectVer1>& p);
};

class TDOExRectVer1 : public TDORectVer1 {
    PEMTRIX_CLASS(TDOExRectVer1, TDORectVer1)
public:
    explicit TDOExRectVer1(TComponent* AOwner);
    ~TDOExRectVer1() override;
    TPen* Pen() const { return FPen.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    bool Rounded = false;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDOExRectVer1>& p);
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TBrush> FBrush;
};

class TDOTextVer1 : public TDORectVer1 {
    PEMTRIX_CLASS(TDOTextVer1, TDORectVer1)
public:
    explicit TDOTextVer1(TComponent* AOwner);
    ~TDOTextVer1() override;
    TStringList* Text() const { return FText.get(); }
    TFont* Font() const { return FFont.get(); }
    int Align = 0;
    bool Vertical = false;
    int CharSpacing = 0, LineSpacing = 0;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDOTextVer1>& p);
    std::unique_ptr<TStringList> FText;
    std::unique_ptr<TFont> FFont;
};

class TDOLineVer1 : public TDrawObjectVer1 {
    PEMTRIX_CLASS(TDOLineVer1, TDrawObjectVer1)
public:
    explicit TDOLineVer1(TComponent* AOwner) : TDrawObjectVer1(AOwner) {}
    int StartX = 0, StartY = 0, EndX = 0, EndY = 0;
    TColor LineColor = 0;
    int LineWidth = 0;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDOLineVer1>& p);
};

class TDOImageVer1 : public TDORectVer1 {
    PEMTRIX_CLASS(TDOImageVer1, TDORectVer1)
public:
    explicit TDOImageVer1(TComponent* AOwner);
    ~TDOImageVer1() override;
    // The picture as the stream holds it (a subclass may hold a picture of its own kind).
    TPicture* Picture() const { return FPicture.get(); }
    TPicture* MaskPict() const { return FMaskPict.get(); }
    bool Transparent = false;
    TColor MaskColor = 0xFFFFFF;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    TDOImageVer1(TComponent* AOwner, std::unique_ptr<TPicture> Picture);
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDOImageVer1>& p);
    std::unique_ptr<TPicture> FPicture;
    std::unique_ptr<TPicture> FMaskPict;
};

class TMaskPictureVer1 : public TPersistent {
    PEMTRIX_CLASS(TMaskPictureVer1, TPersistent)
public:
    TMaskPictureVer1();
    ~TMaskPictureVer1() override;
    TPicture* Image() const { return FImage.get(); }
    TPicture* Mask() const { return FMask.get(); }
    bool ReverseMask = false;

private:
    static void DeclareProperties(TPropertyBuilder<TMaskPictureVer1>& p);
    std::unique_ptr<TPicture> FImage;
    std::unique_ptr<TPicture> FMask;
};

class TDOPhotoVer1 : public TDOImageVer1 {
    PEMTRIX_CLASS(TDOPhotoVer1, TDOImageVer1)
public:
    explicit TDOPhotoVer1(TComponent* AOwner);
    ~TDOPhotoVer1() override;
    TMaskPictureVer1* FramePict() const { return FFramePict.get(); }
    bool TrimAuto = true;
    float TrimLeft = 0, TrimTop = 0, TrimRight = 0, TrimBottom = 0;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    TDOPhotoVer1(TComponent* AOwner, std::unique_ptr<TPicture> Picture);
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDOPhotoVer1>& p);
    std::unique_ptr<TMaskPictureVer1> FFramePict;
};

class TDODecoLineVer1 : public TDOImageVer1 {
    PEMTRIX_CLASS(TDODecoLineVer1, TDOImageVer1)
public:
    explicit TDODecoLineVer1(TComponent* AOwner);
    ~TDODecoLineVer1() override;
    TPicture* VPic() const { return FVPic.get(); }
    TPicture* HPic() const { return FHPic.get(); }
    bool Vertical = false;
    bool Reverse = false;
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    static void DeclareProperties(TPropertyBuilder<TDODecoLineVer1>& p);
    std::unique_ptr<TPicture> FVPic;
    std::unique_ptr<TPicture> FHPic;
};

class TDOBackGrndVer1 : public TDOImageVer1 {
    PEMTRIX_CLASS(TDOBackGrndVer1, TDOImageVer1)
public:
    explicit TDOBackGrndVer1(TComponent* AOwner) : TDOImageVer1(AOwner) {}
    std::unique_ptr<TDrawObject> CreateCurrent() override;

protected:
    TDOBackGrndVer1(TComponent* AOwner, std::unique_ptr<TPicture> Picture)
        : TDOImageVer1(AOwner, std::move(Picture)) {}
    void AssignTo(TPersistent* Dest) override;
};

} // namespace pemtrix
