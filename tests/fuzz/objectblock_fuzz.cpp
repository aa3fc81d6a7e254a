// Fuzz target: object blocks (a count, then drawing objects as component streams) read with the
// registered document classes, every object read then measured, hit, painted directly and blended
// at two scales, turned and resized, and written again. Only the library's own exceptions may come
// out; nothing may take memory or time beyond the bounds of the objects' painting.
#include "document/RegisterDocument.h"
#include "document/UDOList.h"
#include "document/ULabelObject.h"
#include "imaging/RegisterImaging.h"
#include "platform/base/ScopeExit.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "tests/fuzz/FuzzApp.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

using namespace pemtrix;

namespace {

void PaintAt(TDrawObject* Obj, int Percent, QImage::Format Format) {
    QImage img(48, 48, Format);
    img.fill(Qt::white);
    TCanvas c(&img);
    c.SetMapMode(MM_ANISOTROPIC);
    c.SetWindowExt(100, 100);
    c.SetViewportExt(Percent, Percent);
    Obj->PaintTo(&c);
    c.ReleaseHandle();
}

void Exercise(TDrawObject* Obj) {
    TRect r;
    Obj->GetLogBounds(r);
    Obj->HitTest(TPoint{r.Left, r.Top});
    PaintAt(Obj, 100, QImage::Format_RGB32);
    if (auto* l = dynamic_cast<TLabelObject*>(Obj)) l->SetBlendRatio(50);
    PaintAt(Obj, 10, QImage::Format_BGR888);
    if (auto* rot = GetDOInterface<IDORotate>(Obj)) rot->SetAngle(rot->GetAngle() + 45);
    if (auto* e = GetDOInterface<IDOEncloseBounds>(Obj)) {
        e->MoveBy(7, -3);
        e->SetEncloseSize(200, 100);
    }
    PaintAt(Obj, 100, QImage::Format_BGR888);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::StartOffscreenApplication(argc, argv);
    RegisterImaging();
    RegisterDocument();
    // Pictures inside the objects stay small, so that a run is quick; the bounds are the same.
    SetImagePixelLimit(int64_t(1) << 22);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMemoryStream m;
    m.WriteBuffer(data, int64_t(size));
    m.SetPosition(0);
    TDOList list;
    ScopeExit free([&list] { list.FreeAll(); });
    try {
        list.LoadFromStream(&m);
    } catch (const Exception&) {
        return 0;
    }
    for (TDrawObject* o : list.Vector()) {
        try {
            Exercise(o);
        } catch (const Exception&) {
        }
    }
    TMemoryStream out;
    list.SaveToStream(&out);
    return 0;
}
