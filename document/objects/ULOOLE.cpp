/*
 * Keeps the bytes of an embedded object and shows the picture found inside them. SetData stores
 * the bytes and forgets the earlier picture; Presentation looks for a new one at its first call
 * and remembers the result, even when there is none. The search copies the compound file out of
 * the data, goes through its presentation streams and returns the first that yields a non-empty
 * graphic. Paint stretches that graphic over the logical rectangle or falls back to a frame.
 */
#include "document/objects/ULOOLE.h"

#include "imaging/UMaskedImage.h"
#include "platform/base/ScopeExit.h"
#include "platform/formats/Metafile.h"
#include "platform/storage/CompoundFile.h"
#include "platform/streaming/ComponentStream.h"

#include <QTemporaryFile>

#include <cstring>

namespace pemtrix {

namespace {

constexpr unsigned char CompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t SignatureSearch = 4096;
// Presentation streams larger than this are not shown.
constexpr int64_t MaxPresentation = int64_t(64) << 20;

// Reads little-endian words of a presentation stream within its bytes.
struct TPresReader {
    const std::string& B;
    size_t P = 0;
    bool Ok = true;
    uint32_t U32() {
        if (P > B.size() || B.size() - P < 4) {
            Ok = false;
            return 0;
        }
        uint32_t v;
        // A copy, because P need not be aligned for a 32-bit read.
        std::memcpy(&v, B.data() + P, 4);
        P += 4;
        return v;
    }
    void Skip(uint64_t N) {
        if (N > B.size() - P) {
            Ok = false;
            P = B.size();
        } else {
            P += size_t(N);
        }
    }
};

// The placeable header that a plain metafile needs to be read: a frame of W x H in 0.01 mm.
std::string PlaceableHeader(uint32_t W, uint32_t H) {
    // The frame fields are signed 16-bit words, so 0 becomes 1 and 40000 becomes 32767.
    auto clamp16 = [](uint32_t v) { return uint16_t(std::min<uint32_t>(std::max<uint32_t>(v, 1), 32767)); };
    // 2540 units to the inch make one unit 0.01 mm. The last word is the XOR of the ten before it,
    // filled in below.
    uint16_t words[11] = {0xCDD7, 0x9AC6, 0, 0, 0, clamp16(W), clamp16(H), 2540, 0, 0, 0};
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i) sum ^= words[i];
    words[10] = sum;
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

std::unique_ptr<TGraphic> PresentationOf(const std::string& S) {
    constexpr uint32_t CF_METAFILEPICT = 3;
    TPresReader r{S};
    uint32_t format = 0;
    const uint32_t marker = r.U32();
    if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE)
        format = r.U32();
    else
        r.Skip(marker); // a registered format's name: not a picture this system reads
    const uint32_t device = r.U32();
    // The device length counts its own four bytes, which are already read: 20 leaves 16 to skip,
    // and 4 or less leaves nothing.
    if (device >= 4) r.Skip(device - 4);
    r.Skip(16); // aspect, index, advise flags, reserved
    const uint32_t w = r.U32(), h = r.U32(), size = r.U32();
    // Catches a failure in any read above and a stated size beyond the remaining bytes, before the
    // data is copied.
    if (!r.Ok || size > S.size() - r.P) return nullptr;
    const std::string data = S.substr(r.P, size);
    if (format == CF_DIB) {
        auto b = std::make_unique<TSafetyBitmap>();
        b->LoadFromClipboardFormat(CF_DIB, QByteArray(data.data(), qsizetype(data.size())));
        return b;
    }
    // The stream holds the bare metafile without a placeable header, so one made from the stated
    // extent is put in front.
    if (format == CF_METAFILEPICT) {
        TMemoryStream m;
        const std::string header = PlaceableHeader(w, h);
        m.WriteBuffer(header.data(), int64_t(header.size()));
        m.WriteBuffer(data.data(), int64_t(data.size()));
        m.SetPosition(0);
        auto mf = std::make_unique<TMetafile>();
        mf->LoadFromStream(&m);
        return mf;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<TGraphic> ReadOlePresentation(const std::string& Data) {
    const size_t limit = std::min(Data.size(), SignatureSearch);
    size_t at = std::string::npos;
    // The limit applies to where the signature starts: a match at offset 4095 still counts if all
    // eight bytes lie within the data.
    for (size_t i = 0; i < limit && i + sizeof CompoundSignature <= Data.size(); ++i)
        if (std::memcmp(Data.data() + i, CompoundSignature, 8) == 0) {
            at = i;
            break;
        }
    if (at == std::string::npos) return nullptr;
    try {
        // The storage is opened by file name, so the bytes from the signature on go into a
        // temporary file. It is declared before root and thus outlives it; the flush makes the
        // bytes visible to the second opening.
        QTemporaryFile file;
        if (!file.open()) return nullptr;
        file.write(Data.data() + at, qint64(Data.size() - at));
        file.flush();
        auto root = CfStorage::OpenFile(file.fileName().toStdString(), CfAccess::Read, CfShare::DenyNone);
        for (const CfStat& e : root->Elements()) {
            // rfind with position 0 tests only the start of the name, so any number may follow the
            // prefix.
            if (e.Type != CfType::Stream || e.Name.rfind("\x02OlePres", 0) != 0) continue;
            if (e.Size > uint64_t(MaxPresentation)) continue;
            auto s = root->OpenStream(e.Name, CfAccess::Read);
            std::string bytes(size_t(e.Size), '\0');
            // A short read passes on to the next stream, while an exception from opening or
            // reading ends the whole search with null.
            if (s->Read(bytes.data(), int64_t(bytes.size())) != int64_t(bytes.size())) continue;
            try {
                if (auto g = PresentationOf(bytes); g && !g->Empty()) return g;
            } catch (const Exception&) {
                // A presentation that does not read shows as a frame; another stream may do.
            }
        }
    } catch (const Exception&) {
    }
    return nullptr;
}

TLOOLE::TLOOLE(TComponent* AOwner) : TLORectBase(AOwner) {}
TLOOLE::~TLOOLE() = default;

void TLOOLE::SetData(const std::string& Bytes) {
    FData = Bytes;
    FPresentation.reset();
    FPresentationRead = false;
    Changed();
    Invalidate();
}

TGraphic* TLOOLE::Presentation() {
    if (!FPresentationRead) {
        // Set before the attempt, so that data without a readable picture is not searched again at
        // every paint.
        FPresentationRead = true;
        if (HasData()) FPresentation = ReadOlePresentation(FData);
    }
    return FPresentation.get();
}

void TLOOLE::DefineProperties(TFiler* Filer) {
    TLORectBase::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "Data",
        [this](TStream* s) {
            // The property is the whole stream. It goes through SetData so that a picture from
            // earlier data is dropped.
            std::string bytes(size_t(s->Size()), '\0');
            s->ReadBuffer(bytes.data(), int64_t(bytes.size()));
            SetData(bytes);
        },
        [this](TStream* s) { s->WriteBuffer(FData.data(), int64_t(FData.size())); }, HasData());
}

void TLOOLE::SizeToExtent() {
    SetWidth(100);
    SetHeight(50);
}

void TLOOLE::SetEncloseSize(int W, int H) {
    SetWidth(W);
    SetHeight(H);
}

void TLOOLE::DrawGhost(TCanvas* Canvas) {
    Canvas->Rectangle(LogRect());
}

void TLOOLE::Paint() {
    if (!HasData()) return;
    TCanvas* c = GetPaintCanvas();
    ScopeExit restore([c, saved = c->SaveDC()] { c->RestoreDC(saved); });
    if (TGraphic* g = Presentation()) {
        c->StretchDraw(LogRect(), g);
        return;
    }
    c->Pen()->SetStyle(TPenStyle::psSolid);
    c->Pen()->SetColor(clBlack);
    c->Pen()->SetWidth(0);
    c->Brush()->SetStyle(TBrushStyle::bsClear);
    c->Rectangle(LogRect());
}

void TLOOLE::AssignTo(TPersistent* Dest) {
    TLORectBase::AssignTo(Dest);
    if (auto* d = dynamic_cast<TLOOLE*>(Dest)) d->SetData(FData);
}

} // namespace pemtrix
