// The new-calendar wizard's data: the catalogue of calendar types "Data\Wizard\Wizard.dat" with
// its ready-made documents, the calendar style catalogue "Data\Wizard\Style\Style.dat" with its
// style documents, the calendar backgrounds "Data\CalBack\CalBack.dat", the illustrations
// "Data\Illust\Illust.dat", and the pictures
// "VER1MARK" and "PAPERSELECT" of "Images.res". Documents are written by the program's own
// document writer, with their previews.
#include "calendar/ULOCalendar.h"
#include "calendar/ULOYearMonth.h"
#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/objects/ULOCalObj.h"
#include "framework/UAppNames.h"
#include "framework/UDataLocator.h"
#include "imaging/UColorSpec.h"
#include "papers/UPapers.h"
#include "platform/formats/JpegImage.h"
#include "platform/formats/PngImage.h"
#include "platform/graphics/Bitmap.h"
#include "tools/datagen/DataGen.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygon>

#include <filesystem>
#include <functional>

namespace pemtrix::datagen {

namespace {

// Opens the system paper library below the program folder. An item creates one of these and passes
// it to every WriteDocument call, so all its documents take their sheets from the same library
// object.
struct TLibrary {
    explicit TLibrary(const TGenContext& ctx)
        : Lib((ctx.ProgramDir / DataPathToNative(SystemPaperLibraryFile)).string(), true) {}
    TPapersV2 Lib;
    // Goes from name to index and from index to entry. The names asked for in these items are
    // "A4", "A3" and "はがき".
    TPaperInfo* Paper(const char* Name) { return Lib.GetPaper(Lib.IndexOfPaper(Name)); }
};

// Origin feeds both the month origin and the connection number: the two calendars of a two-month
// page get origins 0 and 1 and numbers 1 and 2. The caller owns the result until WriteDocument
// takes it over.
std::unique_ptr<TLOCalendar> Calendar(TRect R, TCalendarKind Kind, int Origin = 0) {
    auto c = std::make_unique<TLOCalendar>(nullptr);
    c->SetKind(Kind);
    c->SetLogBounds(R);
    c->SetMonthOrigin(Origin);
    c->SetConnectNo(1 + Origin);
    // Only ckCross gets the larger date font; the vertical and horizontal kinds are laid out in
    // much narrower boxes, such as 500 wide or 400 high, and use 14.
    c->DateObj()->Font()->SetSize(Kind == ckCross ? 28 : 14);
    return c;
}

// Connection numbers start at 10 here and at 1 in Calendar, so headings and calendars on one page
// keep apart as long as Origin stays below 9.
std::unique_ptr<TLOYearMonth> Heading(TRect R, int Origin = 0) {
    auto h = std::make_unique<TLOYearMonth>(nullptr);
    h->SetLogBounds(R);
    h->SetMonthOrigin(Origin);
    h->SetConnectNo(10 + Origin);
    return h;
}

// Offset plays the part that Origin plays in the two builders above: the pictures of a two-month
// page pass 0 and 1, side by side with the calendars of the same column.
std::unique_ptr<TLOCalendarPhoto> Photo(TRect R, int Offset) {
    auto p = std::make_unique<TLOCalendarPhoto>(nullptr);
    p->SetLogBounds(R);
    p->SetMonthOffset(Offset);
    return p;
}

// A document of one sheet on the named paper holding Objects (bottom-most first) on its face.
void WriteDocument(TLibrary& Lib, const char* PaperName, int MonthCount,
                   std::vector<std::unique_ptr<TDrawObject>> Objects, const std::filesystem::path& File) {
    TLabelData doc(nullptr);
    doc.SetPaperInfo(Lib.Paper(PaperName));
    // Has to cover the origins used in Objects: the page with origins 0 and 1 passes 2, the others
    // pass 1.
    doc.SetMonthCount(MonthCount);
    // Year and month are fixed, so the start of the calendar does not depend on the day the
    // generator runs.
    doc.SetYear(2027);
    doc.SetMonth(1);
    doc.SetSheetName("1月");
    TDOList list;
    // Objects arrives bottom-most first and the list wants the opposite order, hence the reverse
    // walk. release() gives up ownership, so from here on the raw pointers have to be freed
    // through the list.
    for (auto it = Objects.rbegin(); it != Objects.rend(); ++it) list.Add(it->release()); // top-most first
    doc.SaveLabelObjects(0, list);
    // Comes after SaveLabelObjects, which has by then put the objects on sheet 0 of doc. The save
    // to file below works from doc and no longer from this list.
    list.FreeAll();
    // On a first run the target folder may not exist yet, and File can lie several levels deep, as
    // with Sample\A4.
    std::filesystem::create_directories(File.parent_path());
    doc.SaveToFile(File.string());
}

// Gathers the objects in argument order, so the first argument ends up at the bottom of the page.
// An initializer list would not do, because it copies its elements and a unique_ptr can only be
// moved.
template <class... T> std::vector<std::unique_ptr<TDrawObject>> Objects(std::unique_ptr<T>... Items) {
    std::vector<std::unique_ptr<TDrawObject>> v;
    (v.push_back(std::move(Items)), ...);
    return v;
}

// Returns the encoded bytes in a string because TGenContext::WriteFile takes one. It is built from
// a pair of iterators, so zero bytes inside the data are kept.
std::string Jpeg(const QImage& Image) {
    TBitmap B;
    B.AssignImage(Image.convertToFormat(QImage::Format_RGB32));
    const auto Bytes = EncodeJPEG(B, 85, false, false);
    return std::string(Bytes.begin(), Bytes.end());
}

// Gives Draw a painter on a white W x H picture with antialiasing on. Pictures that need exact
// colours, such as the illustrations, therefore set up their own painter.
QImage Drawn(int W, int H, const std::function<void(QPainter&)>& Draw) {
    QImage I(W, H, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn.
    I.fill(Qt::white);
    QPainter P(&I);
    P.setRenderHint(QPainter::Antialiasing);
    Draw(P);
    return I;
}

// The mark of a document of the preceding version (no preview of its own).
QImage Ver1Mark() {
    return Drawn(100, 100, [](QPainter& P) {
        P.fillRect(0, 0, 100, 100, QColor(0xF4, 0xEF, 0xE4));
        P.setPen(QPen(QColor(0x8A, 0x6D, 0x3B), 3));
        // The frame leaves the same margin of 8 on each side: 8 + 84 = 92, and 100 - 92 = 8. The
        // text below is centred in the same rectangle.
        P.drawRect(8, 8, 84, 84);
        QFont F = P.font();
        // A size in pixels keeps the character in proportion to the 100-pixel picture whatever the
        // resolution of the paint device.
        F.setPixelSize(34);
        F.setBold(true);
        P.setFont(F);
        P.drawText(QRect(8, 8, 84, 84), Qt::AlignCenter, QString::fromUtf8("旧"));
    });
}

// The paper buttons' glyph in four states (up, disabled, pressed, held down), 24 x 24 each.
QImage PaperSelect() {
    // Four cells of 24 side by side make the width of 96. A cell's position in the strip is its
    // state, so the order must stay as it is.
    QImage I(96, 24, QImage::Format_RGB32);
    I.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter P(&I);
    // One sheet colour for each state, in the order of the cells.
    const QColor Sheet[4] = {QColor(255, 255, 255), QColor(0xD8, 0xD8, 0xD8), QColor(0xFF, 0xF2, 0xC8),
                             QColor(0xE8, 0xF4, 0xFF)};
    for (int k = 0; k < 4; ++k) {
        // Left edge of the cell: 0, 24, 48 and 72. All drawing below is relative to it.
        const int x = k * 24;
        P.fillRect(x + 5, 2, 14, 20, Sheet[k]);
        // Cell 1 is the disabled state and gets a paler outline and paler lines.
        P.setPen(k == 1 ? QColor(0x90, 0x90, 0x90) : QColor(0x40, 0x40, 0x40));
        // A one-pixel outline covers one pixel more than the width and height given, so 13 x 19
        // runs exactly along the edge of the 14 x 20 sheet filled above.
        P.drawRect(x + 5, 2, 13, 19);
        // Draws four text lines, at y = 7, 11, 15 and 19, inside the outline.
        for (int y = 7; y < 20; y += 4) P.drawLine(x + 8, y, x + 15, y);
    }
    return I;
}

} // namespace

// Builds the documents first and then the catalogue that names them. Among the items of order 30
// main goes by name, so this one runs after the styles, backgrounds and illustrations, and none of
// them relies on another's output here.
PEMTRIX_DATAGEN_ITEM(30, "wizard calendar types") {
    RegisterProgramClasses();
    TLibrary lib(ctx);
    // Paths are written with backslashes as in the catalogue; TGenContext::Data splits them into
    // folders, so they work on any platform.
    const auto Doc = [&](const std::string& Path) { return ctx.Data("Wizard\\" + Path); };
    // A4: one month with a photo; two months with a photo each; a vertical month.
    WriteDocument(lib, "A4", 1,
                  Objects(Photo({150, 150, 1950, 1450}, 0), Heading({150, 1500, 1950, 1780}),
                          Calendar({150, 1820, 1950, 2820}, ckCross)),
                  Doc("A4\\Cal01.qvd"));
    // Two columns, 150 to 1000 and 1100 to 1950, with 100 between them. The photo, heading and
    // calendar of the left column use month 0 and those of the right column month 1, which is why
    // the month count is 2.
    WriteDocument(lib, "A4", 2,
                  Objects(Photo({150, 150, 1000, 800}, 0), Photo({1100, 150, 1950, 800}, 1),
                          Heading({150, 850, 1000, 1050}, 0), Heading({1100, 850, 1950, 1050}, 1),
                          Calendar({150, 1100, 1000, 2800}, ckCross, 0),
                          Calendar({1100, 1100, 1950, 2800}, ckCross, 1)),
                  Doc("A4\\Cal02.qvd"));
    // The photo takes the left part of the sheet and the narrow calendar stands beside it, both
    // ending at 2820.
    WriteDocument(lib, "A4", 1,
                  Objects(Photo({150, 150, 1350, 2820}, 0), Heading({1450, 150, 1950, 450}),
                          Calendar({1450, 500, 1950, 2820}, ckVertical)),
                  Doc("A4\\Cal03.qvd"));
    // Coordinates are tenths of a millimetre: a postcard is 1000 wide, so 60 to 940 leaves 60 on
    // either side.
    WriteDocument(lib, "はがき", 1,
                  Objects(Photo({60, 60, 940, 700}, 0), Heading({60, 720, 940, 860}),
                          Calendar({60, 880, 940, 1420}, ckCross)),
                  Doc("PostCard\\Card01.qvd"));
    // A3 is 2970 wide, so 200 to 2770 leaves a margin of 200 on either side.
    WriteDocument(lib, "A3", 1,
                  Objects(Photo({200, 200, 2770, 2100}, 0), Heading({200, 2150, 2770, 2500}),
                          Calendar({200, 2550, 2770, 4000}, ckCross)),
                  Doc("A3\\Big01.qvd"));
    // The newer design: a month-coloured background under the page.
    auto back = std::make_unique<TLOCalendarBackGrnd>(nullptr);
    // Covers the whole A4 sheet, 210 x 297 mm, without a margin.
    back->SetLogBounds({0, 0, 2100, 2970});
    for (int m = 1; m <= 12; ++m) {
        // Twelve hues 30 degrees apart, from 0 for January to 330 for December. The low saturation
        // of 40 keeps them pale enough to lie under the page.
        const QColor c = QColor::fromHsv((m - 1) * 30, 40, 250);
        // TColor keeps red in the low byte and blue in the third, the reverse of the usual RGB
        // notation: pure red becomes 0x0000FF. The channels are therefore packed one by one.
        back->SetColor(m, TColor(c.red() | (c.green() << 8) | (c.blue() << 16)));
    }
    // The background goes in first and so lies beneath the photo, heading and calendar.
    WriteDocument(lib, "A4", 1,
                  Objects(std::move(back), Photo({200, 200, 1900, 1400}, 0), Heading({200, 1450, 1900, 1750}),
                          Calendar({200, 1800, 1900, 2800}, ckCross)),
                  Doc("Sample\\A4\\Sample01.qvd"));

    // Each paper section gives a folder and numbered names, and each name has its own section
    // further down. Folder, name and DefaultExt together match a document written above: A4, Cal01
    // and qvd stand for A4\Cal01.qvd. Renaming or adding a document therefore means changing the
    // call, the numbered entry and the section together. CD-Case has no entries.
    ctx.WriteText(Doc("Wizard.dat"), "; カレンダータイプのカタログ: 用紙ごとに一つの節\r\n"
                                     "[Settings]\r\n"
                                     "DefaultExt=qvd\r\n"
                                     "\r\n"
                                     "[A4]\r\n"
                                     "DefaultFolder=A4\r\n"
                                     "1=Cal01\r\n"
                                     "2=Cal02\r\n"
                                     "3=Cal03\r\n"
                                     "\r\n"
                                     "[PostCard]\r\n"
                                     "DefaultFolder=PostCard\r\n"
                                     "1=Card01\r\n"
                                     "\r\n"
                                     "[A3]\r\n"
                                     "DefaultFolder=A3\r\n"
                                     "1=Big01\r\n"
                                     "\r\n"
                                     "[CD-Case]\r\n"
                                     "\r\n"
                                     "[Sample.A4]\r\n"
                                     "DefaultFolder=Sample\\A4\r\n"
                                     "Type=Ver2\r\n"
                                     "1=Sample01\r\n"
                                     "\r\n"
                                     "[Cal01]\r\nCaption=写真付き%d\r\nPhotoGroup=3\r\n\r\n"
                                     "[Cal02]\r\nCaption=2か月%d\r\nPhotoGroup=3\r\n\r\n"
                                     "[Cal03]\r\nCaption=縦型%d\r\nPhotoGroup=3\r\n\r\n"
                                     "[Card01]\r\nCaption=はがき%d\r\nPhotoGroup=3\r\n\r\n"
                                     "[Big01]\r\nCaption=大判%d\r\nPhotoGroup=3\r\n\r\n"
                                     "[Sample01]\r\nCaption=サンプル%d\r\nPhotoGroup=3\r\n"
                                     "Photos=11 10 9 8 7 6 5 4 3 2 1 0\r\n");
}

// Writes one document for each pairing of kind and style, twelve in all, each holding nothing but
// the styled calendar, and then the catalogue that lists them.
PEMTRIX_DATAGEN_ITEM(30, "calendar styles") {
    RegisterProgramClasses();
    TLibrary lib(ctx);
    struct TStyle {
        TColor Line, Weekday, Base;
        int Width;
    } Styles[4] = {{0x000000, 0xFFFFFF, 0xFFFFFF, 3},
                   {0x8A6D3B, 0xF4EFE4, 0xFFFFFF, 6},
                   {0xA0A0A0, 0xFFFFFF, 0xF0F8FF, 2},
                   {0x2E7D32, 0xEAF5EA, 0xFFFFFF, 4}};
    // Bounds gives each kind its typical shape: nearly square for cross, tall for vertical, wide
    // for horizontal. Folder has to agree with the Folder entries of Style.dat.
    const struct {
        const char* Folder;
        TCalendarKind Kind;
        TRect Bounds;
    } Kinds[] = {{"Cross", ckCross, {0, 0, 1400, 1000}},
                 {"Vertical", ckVertical, {0, 0, 500, 1800}},
                 {"Horizontal", ckHorizontal, {0, 0, 1800, 400}}};
    for (const auto& K : Kinds)
        for (int i = 0; i < 4; ++i) {
            // A new calendar is needed in every round, because WriteDocument takes it over and
            // frees it.
            auto c = Calendar(K.Bounds, K.Kind);
            c->SetlnColor(Styles[i].Line);
            c->SetlnWidth(Styles[i].Width);
            c->SetWeekdayBkCol(Styles[i].Weekday);
            c->SetDateBaseCol(Styles[i].Base);
            // Holidays and Sundays red, Saturdays blue.
            c->SetHolidayCol(0x0000FF);
            c->SetSundayCol(0x0000FF);
            // Blue is the high byte of a TColor, so 0xFF0000 is blue and the 0x0000FF above is
            // red.
            c->SetSatdayCol(0xFF0000);
            char name[64];
            // i + 1 with two digits gives Style01 to Style04, the keys used in Style.dat. The
            // longest result, with the folder Horizontal, has 35 characters and fits the buffer.
            std::snprintf(name, sizeof name, "Wizard\\Style\\%s\\Style%02d.cbm", K.Folder, i + 1);
            WriteDocument(lib, "A4", 1, Objects(std::move(c)), ctx.Data(name));
        }
    // The StyleNN keys repeat the file names made in the loop, so a fifth style needs a key in
    // each list as well. VERTICAL holds no folder itself: both its Default and its MoreThan entry
    // lead to VerticalStyles, which does.
    ctx.WriteText(ctx.Data("Wizard\\Style\\Style.dat"),
                  "; カレンダースタイルのカタログ: 種類ごとの節と比率の規則\r\n"
                  "[CROSS]\r\n"
                  "Folder=Cross\r\n"
                  "Style01=標準%d\r\nStyle02=ナチュラル%d\r\nStyle03=やわらか%d\r\nStyle04=グリーン%d\r\n"
                  "\r\n"
                  "[VERTICAL]\r\n"
                  "Default=VerticalStyles\r\n"
                  "MoreThan=2,1,VerticalStyles\r\n"
                  "\r\n"
                  "[VerticalStyles]\r\n"
                  "Folder=Vertical\r\n"
                  "Style01=縦%d\r\nStyle02=縦%d\r\nStyle03=縦%d\r\nStyle04=縦%d\r\n"
                  "\r\n"
                  "[HORIZONTAL]\r\n"
                  "Folder=Horizontal\r\n"
                  "Style01=横%d\r\nStyle02=横%d\r\nStyle03=横%d\r\nStyle04=横%d\r\n");
}

PEMTRIX_DATAGEN_ITEM(30, "calendar backgrounds") {
    // Draws one 600 x 450 background in shades of a single hue and stores it as JPEG; the folder
    // in Path is what the catalogue refers to.
    const auto Back = [&](const std::string& Path, int Hue, bool Stripes) {
        ctx.WriteFile(ctx.Data("CalBack\\" + Path), Jpeg(Drawn(600, 450, [=](QPainter& P) {
                          // The gradient runs from the top left corner to the bottom right, from a
                          // pale tone to a stronger and slightly darker one.
                          QLinearGradient G(0, 0, 600, 450);
                          G.setColorAt(0, QColor::fromHsv(Hue, 50, 255));
                          G.setColorAt(1, QColor::fromHsv(Hue, 140, 230));
                          P.fillRect(0, 0, 600, 450, G);
                          P.setPen(QPen(QColor::fromHsv(Hue, 90, 255), 10));
                          // Each stripe climbs 450 to the right over the height of 450, so it lies
                          // at 45 degrees. Starting at x = -450 lets the first one end in the top
                          // left corner; starting at 0 would leave the upper left half bare.
                          if (Stripes)
                              for (int x = -450; x < 600; x += 60) P.drawLine(x, 450, x + 450, 0);
                      })));
    };
    Back("Soft\\Soft01.jpg", 20, false);
    Back("Soft\\Soft02.jpg", 200, false);
    Back("Soft\\Soft03.jpg", 120, false);
    Back("Stripe\\Stripe01.jpg", 330, true);
    Back("Stripe\\Stripe02.jpg", 50, true);
    // Index leads from a calendar kind to a section, and the section lists picture folders. Cross
    // offers both Soft and Stripe, while the vertical and horizontal kinds share Narrow, which
    // offers Soft alone.
    ctx.WriteText(ctx.Data("CalBack\\CalBack.dat"), "; カレンダー背景のカタログ\r\n"
                                                    "[Index]\r\n"
                                                    "CROSS=Cross\r\n"
                                                    "VERTICAL=Narrow\r\n"
                                                    "HORIZONTAL=Narrow\r\n"
                                                    "\r\n"
                                                    "[Cross]\r\n"
                                                    "やわらか=Soft,8,10\r\n"
                                                    "ストライプ=Stripe,6,6\r\n"
                                                    "\r\n"
                                                    "[Narrow]\r\n"
                                                    "やわらか=Soft,4,4\r\n");
}

// Illustrations on the key colour $F0F0F0, as PNG so that the key and the replaceable colour stay
// exact: the one-point genre's pictures hold pure red ($0000FF), the colour the user may replace,
// and no other pixel of that colour.
PEMTRIX_DATAGEN_ITEM(30, "illustrations") {
    // Converting to RGB32 drops any alpha, so the key colour is stored as ordinary opaque pixels.
    const auto Png = [&](const std::string& Path, const QImage& I) {
        const auto Bytes = EncodePNG(I.convertToFormat(QImage::Format_RGB32));
        ctx.WriteFile(ctx.Data("Illust\\" + Path), std::string(Bytes.begin(), Bytes.end()));
    };
    const QColor Key(0xF0, 0xF0, 0xF0), Red(255, 0, 0);
    // Kind 0 is a circle, 1 a square and 2 a triangle; another value would leave a picture of
    // nothing but the key colour. Edge must differ from the replaceable red when Main is red, or
    // the outline would change with the filling.
    const auto Shape = [&](int Kind, const QColor& Main, const QColor& Edge) {
        QImage I(160, 160, QImage::Format_RGB32);
        I.fill(Key);
        QPainter P(&I); // no antialiasing: colours stay exact
        // The pen is centred on the outline and reaches 3 pixels beyond it: the circle from 20 to
        // 140 covers about 17 to 143 and stays inside the 160.
        P.setPen(QPen(Edge, 6));
        P.setBrush(Main);
        if (Kind == 0) P.drawEllipse(20, 20, 120, 120);
        if (Kind == 1) P.drawRect(25, 25, 110, 110);
        if (Kind == 2) P.drawPolygon(QPolygon({QPoint(80, 15), QPoint(145, 140), QPoint(15, 140)}));
        return I;
    };
    Png("OnePoint\\Ball.png", Shape(0, Red, QColor(90, 40, 20)));
    Png("OnePoint\\Box.png", Shape(1, Red, QColor(40, 40, 120)));
    Png("OnePoint\\Hill.png", Shape(2, Red, QColor(20, 90, 20)));
    // The panel pictures contain no pure red, and their section accordingly has no SwapColor
    // entry.
    Png("Panel\\Frame1.png", Shape(1, QColor(250, 230, 180), QColor(150, 110, 60)));
    Png("Panel\\Frame2.png", Shape(0, QColor(200, 230, 250), QColor(60, 110, 150)));
    // Dir counts from the program folder and so includes Data, whereas the paths given to Png
    // start below Data\Illust. The two have to be changed together.
    ctx.WriteText(ctx.Data("Illust\\Illust.dat"), "; イラスト集のカタログ: ジャンルごとに一つの節\r\n"
                                                  "[OnePoint]\r\n"
                                                  "Name=ワンポイント\r\n"
                                                  "Dir=Data\\Illust\\OnePoint\r\n"
                                                  "SwapColor=$0000FF\r\n"
                                                  "\r\n"
                                                  "[Panel]\r\n"
                                                  "Name=パネル\r\n"
                                                  "Dir=Data\\Illust\\Panel\r\n");
}

// Puts the pictures into the shared ImagesRes() collection under their names and writes no file
// itself. Order 100 places it after the items of order 30.
PEMTRIX_DATAGEN_ITEM(100, "wizard pictures") {
    (void)ctx;
    ImagesRes().AddBitmap("VER1MARK", Ver1Mark());
    ImagesRes().AddBitmap("PAPERSELECT", PaperSelect());
}

} // namespace pemtrix::datagen
