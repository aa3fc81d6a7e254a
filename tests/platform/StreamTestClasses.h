// Test classes with a published property of every kind, shared by the component stream tests and
// the component stream fuzz target.
#pragma once
#include "platform/graphics/Color.h"
#include "platform/streaming/ComponentStream.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <memory>
#include <string>
#include <vector>

namespace pemtrix::test {

// Builds a small component tree whose fields, once published, cover the value kinds a stream has
// to carry. DeclareProperties in each class ties stream names to fields or accessors, while
// TSample's DefineProperties adds data that has no published property. Sub-objects and items are
// held by value and set by copying, but Buddy is a bare reference to another component. MakeFull
// fills such a tree, and RegisterStreamTestClasses makes the component classes known before a
// stream naming them is read.
enum TShape { stRect, stCircle, stStar };
enum TStyleFlag { sfBold, sfItalic, sfUnderline };
using TStyleFlags = TSet<TStyleFlag>;

// The names stand in enumerator order, so stCircle, value 1, is the second name. A new enumerator
// needs its name at the same position.
inline const TTypeInfo* ShapeType() {
    return EnumTypeInfo("TShape", {"stRect", "stCircle", "stStar"});
}
inline const TTypeInfo* StyleType() {
    return SetTypeInfo("TStyleFlags", EnumTypeInfo("TStyleFlag", {"sfBold", "sfItalic", "sfUnderline"}));
}

// An owned sub-object, streamed as "Sub.Face", "Sub.Size", ...
class TSubObj : public TPersistent {
    PEMTRIX_CLASS(TSubObj, TPersistent)
public:
    std::string Face = "Gothic";
    int Size = 9;
    TStyleFlags Style;
    // Counts the copies taken from another TSubObj. It is neither published nor copied by Assign,
    // and direct writes to the fields leave it alone.
    int Changes = 0;

    // A null source or one of another class fails the cast and goes to the base class, leaving the
    // fields and Changes as they were.
    void Assign(TPersistent* Source) override {
        if (auto* s = dynamic_cast<TSubObj*>(Source)) {
            Face = s->Face;
            Size = s->Size;
            Style = s->Style;
            ++Changes;
            return;
        }
        TPersistent::Assign(Source);
    }

private:
    static void DeclareProperties(TPropertyBuilder<TSubObj>& p) {
        p.Str("Face", &TSubObj::Face, &TSubObj::Face);
        // The default repeats the member initialiser. The two must stay equal, because a property
        // omitted at its default keeps whatever a new object starts with.
        p.Int("Size", &TSubObj::Size, &TSubObj::Size).Default(9);
        p.Set("Style", StyleType(), &TSubObj::Style, &TSubObj::Style).Default(TStyleFlags{});
    }
};

class TItem : public TCollectionItem {
    PEMTRIX_CLASS(TItem, TCollectionItem)
public:
    explicit TItem(TCollection* c) : TCollectionItem(c) {}
    int A = 0;
    std::string Label;
    // Hands out the embedded object itself, so callers can edit it in place but must not delete
    // it.
    TSubObj* Sub() const { return const_cast<TSubObj*>(&fSub); }
    // Copies the values and does not keep v, so the item goes on owning its own fSub.
    void SetSub(TSubObj* v) { fSub.Assign(v); }
    void Assign(TPersistent* Source) override {
        if (auto* s = dynamic_cast<TItem*>(Source)) {
            A = s->A;
            Label = s->Label;
            fSub.Assign(&s->fSub);
            return;
        }
        TCollectionItem::Assign(Source);
    }

private:
    TSubObj fSub;
    static void DeclareProperties(TPropertyBuilder<TItem>& p) {
        p.Int("A", &TItem::A, &TItem::A);
        p.Str("Label", &TItem::Label, &TItem::Label);
        p.Object("Sub", &TItem::Sub, &TItem::SetSub);
    }
};

// A component with one published property of every kind, two extra stream properties (a binary
// "Blob" and a list "Extra") and children: the components it owns.
class TSample : public TComponent {
    PEMTRIX_CLASS(TSample, TComponent)
public:
    // The collection is given TItem as its item class; MakeFull relies on this when it casts the
    // result of Add to TItem.
    explicit TSample(TComponent* owner) : TComponent(owner), fItems(TItem::StaticClass()) {}

    uint8_t Byte8 = 0;
    int16_t Short = 0;
    int32_t Int = 0;
    uint32_t Card = 0;
    int64_t I64 = 0;
    bool Flag = false;
    TShape Shape = stRect;
    TStyleFlags Styles;
    char Ch = 'A';
    char16_t WCh = u'B';
    float Sgl = 0;
    double Dbl = 0;
    double Ext = 0;
    double Cur = 0;
    double When = 0;
    std::string SStr, LStr, WStr;
    TColor Color = clWindow;
    // Not owned. The target must still exist when Loaded reads its name.
    TComponent* Buddy = nullptr;
    TNotifyEvent OnChange;
    std::string Blob;             // binary property
    std::vector<int> Extra;       // list property
    std::vector<std::string> Log; // what happened while loading

    TSubObj* Sub() const { return const_cast<TSubObj*>(&fSub); }
    void SetSub(TSubObj* v) { fSub.Assign(v); }
    TCollection* Items() const { return const_cast<TCollection*>(&fItems); }
    void SetItems(TCollection* v) { fItems.Assign(v); }
    TComponent* GetBuddy() const { return Buddy; }
    void SetBuddy(TComponent* v) { Buddy = v; }

    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineBinaryProperty(
            "Blob",
            [this](TStream* s) {
                // Sized first so that ReadBuffer has room for the whole stream; the old contents
                // are replaced.
                Blob.assign(size_t(s->Size()), '\0');
                s->ReadBuffer(Blob.data(), s->Size());
            },
            [this](TStream* s) { s->WriteBuffer(Blob.data(), int64_t(Blob.size())); }, !Blob.empty());
        Filer->DefineProperty(
            "Extra",
            [this](TReader* r) {
                // Reading replaces the list instead of appending to it.
                Extra.clear();
                r->ReadListBegin();
                while (!r->EndOfList()) Extra.push_back(r->ReadInteger());
                r->ReadListEnd();
            },
            [this](TWriter* w) {
                w->WriteListBegin();
                for (int v : Extra) w->WriteInteger(v);
                w->WriteListEnd();
            },
            !Extra.empty());
    }
    // Passes on direct children only, in index order. For MakeFull's root that is Child1; Grand
    // comes from Child1's own call.
    void GetChildren(const TGetChildProc& Proc, TComponent* Root) override {
        for (int i = 0; i < ComponentCount(); ++i) Proc(Components(i));
    }
    // Children read from a stream become owned by this component, which is what lets GetChildren
    // find them again.
    TComponent* GetChildOwner() override { return this; }
    void Loaded() override {
        TComponent::Loaded();
        // For MakeFull's tree the root logs "Loaded Root buddy=Grand", while Grand, having no
        // Buddy, logs just "Loaded Grand".
        Log.push_back("Loaded " + Name() + (Buddy ? " buddy=" + Buddy->Name() : ""));
    }

private:
    TSubObj fSub;
    TCollection fItems;

    static void DeclareProperties(TPropertyBuilder<TSample>& p) {
        p.Int("Byte8", &TSample::Byte8, &TSample::Byte8);
        p.Int("Short", &TSample::Short, &TSample::Short);
        p.Int("Int", &TSample::Int, &TSample::Int).Default(0);
        p.Int("Card", &TSample::Card, &TSample::Card).Default(0);
        p.Int("I64", &TSample::I64, &TSample::I64);
        p.Bool("Flag", &TSample::Flag, &TSample::Flag).Default(false);
        p.Enum("Shape", ShapeType(), &TSample::Shape, &TSample::Shape).Default(stRect);
        p.Set("Styles", StyleType(), &TSample::Styles, &TSample::Styles).Default(TStyleFlags{});
        p.Char("Ch", &TSample::Ch, &TSample::Ch).Default('A');
        p.WideChar("WCh", &TSample::WCh, &TSample::WCh).Default(u'B');
        p.Float("Sgl", &TSample::Sgl, &TSample::Sgl, ftSingle);
        p.Float("Dbl", &TSample::Dbl, &TSample::Dbl);
        // Ext and Cur are stored as double like Dbl; only the float type passed here sets them
        // apart.
        p.Float("Ext", &TSample::Ext, &TSample::Ext, ftExtended);
        p.Float("Cur", &TSample::Cur, &TSample::Cur, ftCurr);
        p.DateTime("When", &TSample::When, &TSample::When);
        p.ShortStr("SStr", &TSample::SStr, &TSample::SStr);
        p.Str("LStr", &TSample::LStr, &TSample::LStr);
        p.WideStr("WStr", &TSample::WStr, &TSample::WStr);
        p.Color("Color", &TSample::Color, &TSample::Color).Default(clWindow);
        p.Object("Sub", &TSample::Sub, &TSample::SetSub);
        p.Object("Items", &TSample::Items, &TSample::SetItems);
        // Declared like Sub and Items, but SetBuddy stores the pointer where their setters copy
        // the contents.
        p.Object("Buddy", &TSample::GetBuddy, &TSample::SetBuddy);
        p.Event("OnChange", &TSample::OnChange);
    }
};

// A descendant that adds one property and declares an inherited one again.
class TSampleEx : public TSample {
    PEMTRIX_CLASS(TSampleEx, TSample)
public:
    using TSample::TSample;
    int More = 0;

private:
    static void DeclareProperties(TPropertyBuilder<TSampleEx>& p) {
        // The field still starts at 0, so the untouched Int of Grand in MakeFull differs from this
        // default of 7.
        p.Int("Int", &TSampleEx::Int, &TSampleEx::Int).Default(7); // re-published with a default
        p.Int("More", &TSampleEx::More, &TSampleEx::More);
    }
};

// A root with every kind set away from its default, two levels of children and references.
inline std::unique_ptr<TSample> MakeFull() {
    auto root = std::make_unique<TSample>(nullptr);
    TSample& s = *root;
    s.SetName("Root");
    s.SetTag(42);
    // Packs 20 into the high word and 10 into the low word.
    s.SetDesignInfo(int32_t((20u << 16) | 10u));
    // The integers are chosen by width: 200 exceeds a signed byte, -300 a byte, -70000 16 bits,
    // 0xFFFFFFF0 a signed 32-bit value and 2^40 any 32-bit one.
    s.Byte8 = 200;
    s.Short = -300;
    s.Int = -70000;
    s.Card = 0xFFFFFFF0u;
    s.I64 = int64_t(1) << 40;
    s.Flag = true;
    s.Shape = stCircle;
    s.Styles = {sfBold, sfUnderline};
    s.Ch = 'z';
    s.WCh = u'あ';
    s.Sgl = 1.25f;
    s.Dbl = 0.1;
    s.Ext = -1e300;
    s.Cur = 12.3456;
    s.When = 45000.75;
    s.SStr = "short";
    // Over 255 bytes, so it cannot fit a string with a one-byte length, and it ends in non-ASCII
    // text.
    s.LStr = std::string(300, 'x') + "日本語ｶﾅ";
    // The characters take two, three and four bytes in UTF-8, and the last needs a surrogate pair
    // in UTF-16.
    s.WStr = "é€😀";
    s.Color = clRed;
    s.Sub()->Face = "明朝";
    s.Sub()->Size = 12;
    s.Sub()->Style = {sfItalic};
    auto* i1 = static_cast<TItem*>(s.Items()->Add());
    i1->A = 1;
    i1->Label = "one";
    i1->Sub()->Size = 20;
    auto* i2 = static_cast<TItem*>(s.Items()->Add());
    i2->A = 2;
    // The length is explicit because the data starts with a zero byte, which would otherwise end
    // the string: 3 + 6 + 1 = 10 bytes.
    s.Blob = std::string("\0\1\2binary\xff", 10);
    s.Extra = {1, -2, 300000};
    // Owned by the root through the constructor argument, so it must not be deleted separately.
    auto* child = new TSample(&s);
    child->SetName("Child1");
    child->Int = 5;
    child->Buddy = &s;
    auto* grand = new TSampleEx(child);
    grand->SetName("Grand");
    grand->More = 9;
    // References run both ways: the root points two levels down, and Child1 points back up at the
    // root.
    s.Buddy = grand;
    return root;
}

inline void RegisterStreamTestClasses() {
    // TItem and TSubObj are not listed: items are created by their collection and sub-objects
    // already exist inside their holder.
    RegisterClasses({TSample::StaticClass(), TSampleEx::StaticClass()});
}

} // namespace pemtrix::test
