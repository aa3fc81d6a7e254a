// The base of every drawing object that belongs to a document sheet: the print flag, blending,
// handles and ghosts through the designer list, and a reference count that starts at one so that
// interface references never free an object its owner holds.
#pragma once
#include "document/UDOInterface.h"
#include "document/UDrawObject.h"
#include "document/UPivot.h"

namespace pemtrix {

class IDOBlend : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{D90DA153-766D-432A-B181-4694F94ABED2}");
    virtual void SetBlendShade(bool Value) = 0;
    virtual bool GetBlendShade() = 0;
    virtual void SetBlendRatio(int Value) = 0;
    virtual int GetBlendRatio() = 0;

protected:
    ~IDOBlend() = default;
};

// Forwards the IInterface operations of a further interface base to the object's own.
#define PEMTRIX_DO_INTERFACE(Base)                                                                           \
    int32_t QueryInterface(const TGUID& iid, void** obj) override {                                          \
        return Base::QueryInterface(iid, obj);                                                               \
    }                                                                                                        \
    int32_t _AddRef() override {                                                                             \
        return Base::_AddRef();                                                                              \
    }                                                                                                        \
    int32_t _Release() override {                                                                            \
        return Base::_Release();                                                                             \
    }

class TLabelObject : public TDrawObject {
    PEMTRIX_CLASS(TLabelObject, TDrawObject)
public:
    explicit TLabelObject(TComponent* AOwner);

    int32_t QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override;
    int32_t _Release() override;
    int RefCount() const { return FRefCount; }

    bool DontPrint() const { return FDontPrint; }
    void SetDontPrint(bool Value);
    int BlendRatio() const { return FBlendRatio; }
    void SetBlendRatio(int Value);
    bool BlendShade() const { return FBlendShade; }
    void SetBlendShade(bool Value);

    void SetMovable(bool Value) override;
    void PaintTo(TCanvas* Canvas) override;
    void CreatePivots() override;
    void CreateGhost(int Kind) override;
    // Asks the designer list to edit the object; true when a designer edited it and the dialog
    // was accepted.
    virtual bool EditProperties();
    void DblClick() override;
    bool CMHitTest(const TPoint& P) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    // Answers the object's interfaces; subclasses add theirs and call the base for the rest.
    virtual void* GetInterface(const TGUID& iid);

private:
    static void DeclareProperties(TPropertyBuilder<TLabelObject>& p);
    // IDOBlend goes through the accessors above.
    class TBlendImpl final : public IDOBlend {
    public:
        explicit TBlendImpl(TLabelObject* o) : O(o) {}
        int32_t QueryInterface(const TGUID& iid, void** obj) override { return O->QueryInterface(iid, obj); }
        int32_t _AddRef() override { return O->_AddRef(); }
        int32_t _Release() override { return O->_Release(); }
        void SetBlendShade(bool v) override { O->SetBlendShade(v); }
        bool GetBlendShade() override { return O->BlendShade(); }
        void SetBlendRatio(int v) override { O->SetBlendRatio(v); }
        int GetBlendRatio() override { return O->BlendRatio(); }
        TLabelObject* O;
    };

    int FRefCount = 1;
    bool FDontPrint = false;
    int FBlendRatio = 100;
    bool FBlendShade = false;
    TBlendImpl FBlend{this};

protected:
    // Objects that answer IDOBlend hand out this.
    IDOBlend* BlendInterface() { return &FBlend; }
};

// The handle of label objects: 6 pixels, never inverted; black with a white frame, or the plain
// white look when its object cannot move.
class TLabelPivot : public TPivot {
    PEMTRIX_CLASS(TLabelPivot, TPivot)
public:
    TLabelPivot(TDrawObject* Obj, int Kind, TCursor Cursor) : TPivot(Obj, Kind, Cursor) { FHandleSize = 6; }
    bool IsInverted() const override { return false; }
    void Paint(TCanvas* Canvas) override;
};

} // namespace pemtrix
