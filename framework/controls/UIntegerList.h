// A fixed-length list of integers behind groups of integer properties (margins, the state images of
// a button, caption offsets, the pictures of a scroll bar), each published property bound to one
// position.
#pragma once
#include "platform/base/SysUtils.h"
#include "platform/streaming/Persistent.h"
#include "platform/streaming/TypInfo.h"

#include <vector>

namespace pemtrix {

PEMTRIX_EXCEPTION(EIntegerList, Exception)

class TIntegerList : public TPersistent {
    PEMTRIX_CLASS(TIntegerList, TPersistent)
public:
    int Count() const { return int(FValues.size()); }
    // Raise EIntegerList "リストのインデックスが範囲を超えています (%d)" outside 0..Count-1.
    int GetValue(int Index) const;
    // An equal value changes nothing and fires nothing.
    void SetValue(int Index, int Value);
    TNotifyEvent OnChange;

protected:
    explicit TIntegerList(std::vector<int> start) : FValues(std::move(start)) {}
    // Lists of the same length: all values at once, one OnChange when any differed; another
    // length raises "Count of Values is mismatch." and leaves Dest as it was.
    void AssignTo(TPersistent* Dest) override;
    template <class T>
    static void Positions(TPropertyBuilder<T>& p, std::initializer_list<const char*> names) {
        int i = 0;
        for (const char* n : names) {
            const int at = i++;
            p.Int(
                n, [at](const T* o) { return o->GetValue(at); }, [at](T* o, int v) { o->SetValue(at, v); });
        }
    }

private:
    static void DeclareProperties(TPropertyBuilder<TIntegerList>& p) {
        p.Event("OnChange", &TIntegerList::OnChange);
    }
    std::vector<int> FValues;
};

class TAlignOffset : public TIntegerList {
    PEMTRIX_CLASS(TAlignOffset, TIntegerList)
public:
    TAlignOffset() : TIntegerList({0, 0, 0, 0}) {}
    int Left() const { return GetValue(0); }
    int Top() const { return GetValue(1); }
    int Right() const { return GetValue(2); }
    int Bottom() const { return GetValue(3); }

private:
    static void DeclareProperties(TPropertyBuilder<TAlignOffset>& p) {
        Positions(p, {"Left", "Top", "Right", "Bottom"});
    }
};

class TButtonIndex : public TIntegerList {
    PEMTRIX_CLASS(TButtonIndex, TIntegerList)
public:
    TButtonIndex() : TIntegerList({0, 1, 2, 3, 4}) {}
    int Up() const { return GetValue(0); }
    int Down() const { return GetValue(1); }
    int Disable() const { return GetValue(2); }
    int Push() const { return GetValue(3); }
    int Hot() const { return GetValue(4); }

private:
    static void DeclareProperties(TPropertyBuilder<TButtonIndex>& p) {
        Positions(p, {"Up", "Down", "Disable", "Push", "Hot"});
    }
};

class TOffsetCaption : public TIntegerList {
    PEMTRIX_CLASS(TOffsetCaption, TIntegerList)
public:
    TOffsetCaption() : TIntegerList({1, 1, 0, 0}) {}
    int DownHorz() const { return GetValue(0); }
    int DownVert() const { return GetValue(1); }
    int UpHorz() const { return GetValue(2); }
    int UpVert() const { return GetValue(3); }

private:
    static void DeclareProperties(TPropertyBuilder<TOffsetCaption>& p) {
        Positions(p, {"DownHorz", "DownVert", "UpHorz", "UpVert"});
    }
};

class TBSBImageIndex : public TIntegerList {
    PEMTRIX_CLASS(TBSBImageIndex, TIntegerList)
public:
    enum { TopLeftUp, Bar, Thumb, BottomRightUp, TopLeftDown, BottomRightDown, Erase, BarTopLft, BarBtmRit };
    TBSBImageIndex() : TIntegerList({0, 1, 2, 3, 4, 5, 6, 7, 8}) {}

private:
    static void DeclareProperties(TPropertyBuilder<TBSBImageIndex>& p) {
        Positions(p, {"TopLeftUp", "Bar", "Thumb", "BottomRightUp", "TopLeftDown", "BottomRightDown", "Erase",
                      "BarTopLft", "BarBtmRit"});
    }
};

} // namespace pemtrix
