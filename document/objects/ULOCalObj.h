// The objects of a calendar sheet that change with the month: the photo of one month relative to
// the sheet, and the background with a colour and a picture number for each month. They paint as
// their bases do; the editor's calendar tools read and set their month data.
#pragma once
#include "document/objects/ULOBackImage.h"
#include "document/objects/ULOImage.h"

namespace pemtrix {

class IDOCalendarPhoto : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{5DAA30DF-6100-4B88-B36B-5CF4336C1BC4}");
    virtual void SetMonthOffset(int Value) = 0;
    virtual int GetMonthOffset() = 0;

protected:
    ~IDOCalendarPhoto() = default;
};

enum cobgStyle : uint8_t { cobgsColor, cobgsPicture, cobgsCall };
const TTypeInfo* CalendarBgStyleTypeInfo();

// The callback that fills a picture for a picture number, as code and object; documents never
// hold one.
struct TGetBGPicFunc {
    void (*Code)(void* Data, int PicNum, TPictureEx* Pic) = nullptr;
    void* Data = nullptr;
};

class IDOCalendarBackGrnd : public IInterface {
public:
    static constexpr TGUID IID = MakeGUID("{1C64981C-4166-4B9B-B376-465C309D84AD}");
    virtual void SetTiling(bool Value) = 0;
    virtual bool GetTiling() = 0;
    virtual void SetBgStyle(cobgStyle Value) = 0;
    virtual cobgStyle GetBgStyle() = 0;
    virtual void SetMonth(int Value) = 0;
    virtual int GetMonth() = 0;
    // Months 1 to 12; other indices answer clNone and 0 and are not set.
    virtual TColor GetColor(int Index) = 0;
    virtual void SetColor(int Index, TColor Value) = 0;
    virtual int GetPictureID(int Index) = 0;
    virtual void SetPictureID(int Index, int Value) = 0;
    virtual TGetBGPicFunc GetFuncGetBGPic() = 0;
    virtual void SetFuncGetBGPic(TGetBGPicFunc Value) = 0;

protected:
    ~IDOCalendarBackGrnd() = default;
};

class TLOCalendarPhoto : public TLOImage, public IDOCalendarPhoto {
    PEMTRIX_CLASS(TLOCalendarPhoto, TLOImage)
public:
    explicit TLOCalendarPhoto(TComponent* AOwner) : TLOImage(AOwner) {}
    PEMTRIX_DO_INTERFACE(TLOImage)

    int MonthOffset() const { return FMonthOffset; }
    void SetMonthOffset(int Value) override;
    int GetMonthOffset() override { return FMonthOffset; }
    // Older streams name the month offset "SeqNo"; it is read, never written.
    void DefineProperties(TFiler* Filer) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOCalendarPhoto>& p);
    int FMonthOffset = 0;
};

class TLOCalendarBackGrnd : public TLOBackImage, public IDOCalendarBackGrnd {
    PEMTRIX_CLASS(TLOCalendarBackGrnd, TLOBackImage)
public:
    explicit TLOCalendarBackGrnd(TComponent* AOwner);
    PEMTRIX_DO_INTERFACE(TLOBackImage)

    void SetTiling(bool Value) override;
    bool GetTiling() override { return FTiling; }
    void SetBgStyle(cobgStyle Value) override;
    cobgStyle GetBgStyle() override { return FBgStyle; }
    void SetMonth(int Value) override;
    int GetMonth() override { return FMonth; }
    TColor GetColor(int Index) override;
    void SetColor(int Index, TColor Value) override;
    int GetPictureID(int Index) override;
    void SetPictureID(int Index, int Value) override;
    TGetBGPicFunc GetFuncGetBGPic() override { return FFuncGetBGPic; }
    // Stored when its code differs from the one held (another object with the same code is
    // ignored).
    void SetFuncGetBGPic(TGetBGPicFunc Value) override;
    // The callback is never written, and whatever a stream holds for it is skipped.
    void DefineProperties(TFiler* Filer) override;

protected:
    void AssignTo(TPersistent* Dest) override;
    void* GetInterface(const TGUID& iid) override;

private:
    static void DeclareProperties(TPropertyBuilder<TLOCalendarBackGrnd>& p);
    bool FTiling = false;
    cobgStyle FBgStyle = cobgsColor;
    int FMonth = 1;
    TColor FColors[12];
    int FPictureIDs[12];
    TGetBGPicFunc FFuncGetBGPic;
};

} // namespace pemtrix
