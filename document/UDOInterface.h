// Capability interfaces of drawing objects that several object families share. Callers ask an
// object for one by GUID and use it only for the duration of the call: an object may refuse any
// interface at run time, and no interface reference keeps an object alive.
#pragma once
#include "platform/base/Interfaces.h"
#include "platform/base/Types.h"

namespace pemtrix {

class TColorSpec;
class TFont;

class IDOEncloseBounds : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{4B303A53-7027-11D1-A16E-0060976E9510}");
    virtual void MoveBy(int DX, int DY) = 0;
    virtual void SetEncloseSize(int Width, int Height) = 0;
    // The logical bounds enclosing the object after rotation.
    virtual void GetLogBounds(TRect& R) = 0;

protected:
    ~IDOEncloseBounds() = default;
};

class IDORotate : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{14B4B450-7230-11D1-A177-0060976E9510}");
    virtual int GetAngle() = 0;
    virtual void SetAngle(int Value) = 0;

protected:
    ~IDORotate() = default;
};

class IDOLine : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{9E37EE01-9488-11D2-9408-0060976E9510}");
    virtual void GetStartPoint(TPoint& P) = 0;
    virtual void SetStartPoint(const TPoint& P) = 0;
    virtual void GetEndPoint(TPoint& P) = 0;
    virtual void SetEndPoint(const TPoint& P) = 0;

protected:
    ~IDOLine() = default;
};

class IDOCurve : public IDOLine {
public:
    static constexpr TGUID IID = MakeGUID("{705CB8D0-8E77-11D1-A1CC-0060976E9510}");
    virtual void BeginEdit() = 0;
    virtual void EndEdit() = 0;
    virtual void GetBulgePoint(TPoint& P) = 0;
    virtual void SetBulgePoint(const TPoint& P) = 0;

protected:
    ~IDOCurve() = default;
};

// The fill of an object's inside; transparent objects paint no inside.
class IDOFill : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{405F7334-8D50-11D1-A1CA-0060976E9510}");
    virtual TColorSpec* GetFillColor() = 0;
    virtual void SetFillColor(TColorSpec* Value) = 0;
    virtual bool GetTransparent() = 0;
    virtual void SetTransparent(bool Value) = 0;

protected:
    ~IDOFill() = default;
};

// The fill of an object's lines, frames or strokes.
class IDOPenColor : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{405F7333-8D50-11D1-A1CA-0060976E9510}");
    virtual TColorSpec* GetPenColor() = 0;
    virtual void SetPenColor(TColorSpec* Value) = 0;

protected:
    ~IDOPenColor() = default;
};

// How an object aligns its text or glyphs (0 left, 1 centre, 2 right, 3 justify).
class IDOAlign : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{405F7332-8D50-11D1-A1CA-0060976E9510}");
    virtual int GetAlign() = 0;
    virtual void SetAlign(int Value) = 0;

protected:
    ~IDOAlign() = default;
};

// The font of an object's text.
class IDOFont : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{405F7331-8D50-11D1-A1CA-0060976E9510}");
    virtual TFont* GetFont() = 0;
    virtual void SetFont(TFont* Value) = 0;

protected:
    ~IDOFont() = default;
};

// Whether an object fits its rectangle to its contents.
class IDOAutoSize : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{405F7330-8D50-11D1-A1CA-0060976E9510}");
    virtual bool GetAutoSize() = 0;
    virtual void SetAutoSize(bool Value) = 0;

protected:
    ~IDOAutoSize() = default;
};

// Whether an object's text is set in columns.
class IDOVertical : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{DA0A5EA0-8D74-11D1-A1CA-0060976E9510}");
    virtual bool GetVertical() = 0;
    virtual void SetVertical(bool Value) = 0;

protected:
    ~IDOVertical() = default;
};

} // namespace pemtrix
