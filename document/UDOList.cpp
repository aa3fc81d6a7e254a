#include "document/UDOList.h"

#include "framework/UAppFrame.h"
#include "platform/base/ScopeExit.h"
#include "platform/streaming/ComponentStream.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pemtrix {

int TDOList::IndexOf(const TDrawObject* o) const {
    auto it = std::find(FItems.begin(), FItems.end(), o);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TDOList::FreeAll() {
    std::vector<TDrawObject*> items;
    items.swap(FItems);
    for (TDrawObject* o : items) delete o;
}

void TDOList::SaveToStream(TStream* Stream) {
    const int32_t n = Count();
    Stream->WriteBuffer(&n, 4);
    for (TDrawObject* o : FItems) WriteComponent(Stream, o);
}

namespace {

// Deeper nesting than any group of groups a user builds.
constexpr int MaxObjectNesting = 64;

// Walks one component (header, properties, children) without creating anything. Every class it
// names must be registered; Foreign is set when one of them is not a drawing-object class.
// Answers the component's class.
TClass ScanObject(TReader& Reader, int Depth, bool& Foreign) {
    if (Depth > MaxObjectNesting) throw EReadError("Objects nested too deeply");
    TFilerFlags flags;
    int childPos;
    Reader.ReadPrefix(flags, childPos);
    const std::string name = Reader.ReadStr();
    TClass cls = name.empty() ? nullptr : GetClass(name);
    if (!cls) throw EReadError("Class " + (name.empty() ? std::string("?") : name) + " not found");
    if (!cls->InheritsFrom(TDrawObject::StaticClass()) || !cls->CreateWithOwner) Foreign = true;
    Reader.ReadStr(); // the component's name
    while (!Reader.EndOfList()) {
        Reader.ReadStr();
        Reader.SkipValue();
    }
    Reader.ReadListEnd();
    while (!Reader.EndOfList()) ScanObject(Reader, Depth + 1, Foreign);
    Reader.ReadListEnd();
    return cls;
}

} // namespace

void TDOList::LoadFromStream(TStream* Stream) {
    Clear();
    int32_t n = 0;
    Stream->ReadBuffer(&n, 4);
    if (n < 0 || n > Stream->Size() - Stream->Position()) throw EReadError("Object block count out of range");
    std::vector<std::unique_ptr<TDrawObject>> read;
    for (int32_t k = 0; k < n; ++k) {
        // The whole object is checked before anything is created from it.
        const int64_t start = Stream->Position();
        char sig[4] = {};
        const bool signature = Stream->Read(sig, 4) == 4 && std::memcmp(sig, "TPF0", 4) == 0;
        Stream->SetPosition(start);
        TClass cls;
        bool foreign = false;
        {
            TReader scan(Stream);
            if (signature) scan.ReadSignature();
            cls = ScanObject(scan, 0, foreign);
        }
        const int64_t end = Stream->Position();
        // Components of other classes (or holding such) are skipped without being created.
        if (foreign) continue;
        Stream->SetPosition(start);
        read.emplace_back(static_cast<TDrawObject*>(cls->CreateWithOwner(nullptr)));
        TDrawObject* obj = read.back().get();
        if (signature) {
            ReadComponent(Stream, obj);
        } else {
            // An old block without the signature: this object's bytes with one put in front.
            TMemoryStream tmp;
            tmp.WriteBuffer("TPF0", 4);
            tmp.CopyFrom(Stream, end - start);
            tmp.SetPosition(0);
            ReadComponent(&tmp, obj);
        }
        Stream->SetPosition(end);
        if (obj->IsEmptyObject()) read.pop_back();
    }
    for (auto& o : read) FItems.push_back(o.release());
}

std::string ClipboardFormatName(const std::string& Format) {
    return ExpandMacros(Format);
}

void TDOList::CopyToClipboard(const std::string& Format) {
    if (FItems.empty()) return;
    TDOList clones;
    ScopeExit freeClones([&clones] { clones.FreeAll(); });
    for (TDrawObject* o : FItems) {
        auto* c = static_cast<TDrawObject*>(o->ClassType()->CreateWithOwner(nullptr));
        clones.Add(c);
        c->Assign(o);
        c->SetName(o->Name());
    }
    TMemoryStream m;
    clones.SaveToStream(&m);
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromStdString(ClipboardFormatName(Format)),
                  QByteArray(static_cast<const char*>(m.Memory()), static_cast<qsizetype>(m.Size())));
    QApplication::clipboard()->setMimeData(data.release()); // the clipboard owns it
}

void TDOList::PasteFromClipboard(const std::string& Format) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const QString mime = QString::fromStdString(ClipboardFormatName(Format));
    if (!data || !data->hasFormat(mime)) return;
    const QByteArray bytes = data->data(mime);
    TMemoryStream m;
    m.WriteBuffer(bytes.constData(), bytes.size());
    m.SetPosition(0);
    LoadFromStream(&m);
    // Pasted objects join a site that may hold the originals: their names would clash.
    for (TDrawObject* o : FItems) o->SetName("");
}

} // namespace pemtrix
