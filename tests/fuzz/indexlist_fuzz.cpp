// Fuzz target: the index lists of the data folder (stamps, schedule marks, heading pictures), read
// as text and asked for every kind of entry, in range and out of it. No data folder is found, so
// only the lists themselves are exercised.
#include "calendar/UCalIndexList.h"
#include "imaging/UPictureEX.h"
#include "platform/base/Codec.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace pemtrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCalIndexList list;
    list.LoadFromText(DecodeText(std::string(reinterpret_cast<const char*>(data), size)));
    StampIndexList = ScheduleStyleList = PictureFontList = &list;
    const int genres = StampGenreCount();
    for (int g = -1; g <= genres && g < 40; ++g) {
        (void)StampGenreCaption(g);
        const int n = StampCount(g);
        if (n < 0) __builtin_trap();
        TPictureEx p;
        for (int i : {-1, 0, n - 1, n, 99}) LoadStampPicture(g, i, &p);
        LoadStampPictureByCode(g * 100 + 1, &p);
        if (p.Graphic()) __builtin_trap(); // nothing was found, so nothing was loaded
    }
    TPictureEx p;
    for (int i : {-1, 0, 1, ScheduleStyleCount(), 1 << 30}) LoadScheduleStylePicture(i, &p);
    for (int f = -1; f <= PictureFontCount() && f < 10; ++f)
        for (const char* ch : {"1", "年", "", "\xEF\xBC\x91"}) LoadPictureFontGlyph(f, ch, &p);
    for (int s = -1; s <= PictureNumberCount() && s < 10; ++s)
        for (int v : {-1, 0, 1, 12, 13, 1 << 30}) LoadPictureNumber(s, v, &p);
    for (int i = 0; i < list.LineCount() && i < 50; ++i)
        for (int f = 1; f <= 4; ++f) (void)IsSafeListName(IndexListField(list.Line(i), f));
    StampIndexList = ScheduleStyleList = PictureFontList = nullptr;
    if (p.Graphic()) __builtin_trap();
    return 0;
}
