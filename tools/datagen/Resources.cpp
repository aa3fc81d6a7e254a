// Images.res: the resource file of the program's pictures, and the pictures of the message form,
// the About box and the program's own controls, all drawn here.
#include "imaging/UZLIB.h"
#include "platform/graphics/Bitmap.h"
#include "platform/streaming/Classes.h"
#include "tools/datagen/DataGen.h"

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pemtrix::datagen {

namespace {

// Low byte first, the order a .res file has on disk, whatever the machine's own byte order: 0x0411
// becomes 11 04.
void Put16(std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
}
// A type or name field has two forms: the marker 0xFFFF and a number, or text as 16-bit characters
// up to a zero unit. Each byte of the text becomes one unit, so names have to be plain ASCII.
void PutId(std::string& s, bool ordinal, uint16_t number, const std::string& text) {
    if (ordinal) {
        Put16(s, 0xFFFF);
        Put16(s, number);
        return;
    }
    // Resource names are stored in upper case; the inner cast keeps bytes above 0x7F from reaching
    // toupper as negative values.
    for (char c : text) Put16(s, uint16_t(uint8_t(std::toupper(uint8_t(c)))));
    Put16(s, 0);
}
// Aligns relative to the string's own start, so a part padded on its own stays aligned when it is
// appended at a multiple of four.
void Pad4(std::string& s) {
    while (s.size() % 4) s += '\0';
}

// Gives a complete BMP file, its 14-byte file header included.
std::string BmpFile(const QImage& image) {
    TBitmap bmp;
    bmp.AssignImage(image.convertToFormat(QImage::Format_RGB32));
    bmp.SetPixelFormat(pf24bit);
    TMemoryStream out;
    bmp.SaveToStream(&out);
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

} // namespace

// The strings are copied, and the records later follow the order of adding. Nothing is compared
// with earlier entries here; Has answers whether a name is taken.
void TResFileBuilder::Add(const std::string& type, const std::string& name, const std::string& bytes) {
    FEntries.push_back({false, 0, type, name, bytes});
}

void TResFileBuilder::Add(uint16_t typeOrdinal, const std::string& name, const std::string& bytes) {
    FEntries.push_back({true, typeOrdinal, {}, name, bytes});
}

// Ordinal 2 is the standard bitmap type, whose data begins at the info header, so the 14 bytes of
// the file header are cut off.
void TResFileBuilder::AddBitmap(const std::string& name, const QImage& image) {
    Add(uint16_t(2), name, BmpFile(image).substr(14));
}

// Unlike AddBitmap, this packs the whole BMP file with its file header, under the named type
// "CBM", so a reader has to unpack it before it is a bitmap.
void TResFileBuilder::AddCompressedBitmap(const std::string& name, const QImage& image) {
    const std::string bmp = BmpFile(image);
    TMemoryStream in, out;
    in.WriteBuffer(bmp.data(), int64_t(bmp.size()));
    // The write leaves the position at the end; compression has to start from the first byte.
    in.SetPosition(0);
    ZLIBCompressStream(&in, &out, TCompressionLevel::clMax);
    Add("CBM", name, std::string(static_cast<const char*>(out.Memory()), size_t(out.Size())));
}

// Compares in upper case because PutId stores names that way, so "WizBase" and "WIZBASE" would be
// the same name in the file. The type is not looked at: a plain and a compressed bitmap of one
// name count as the same.
bool TResFileBuilder::Has(const std::string& name) const {
    std::string upper = name;
    for (char& c : upper) c = char(std::toupper(uint8_t(c)));
    for (const TEntry& e : FEntries) {
        std::string n = e.Name;
        for (char& c : n) c = char(std::toupper(uint8_t(c)));
        if (n == upper) return true;
    }
    return false;
}

std::string TResFileBuilder::Bytes() const {
    std::string out;
    // The leading empty record that marks a 32-bit resource file.
    Put32(out, 0);
    // The header size counts the whole record: 8 bytes of sizes, two ordinal fields of 4 and four
    // zero words, 8 + 8 + 16 = 32.
    Put32(out, 32);
    PutId(out, true, 0, {});
    PutId(out, true, 0, {});
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    for (const TEntry& e : FEntries) {
        // Built apart from the output because its length has to be written before it.
        std::string head;
        PutId(head, e.Ordinal, e.TypeOrdinal, e.Type);
        PutId(head, false, 0, e.Name);
        Pad4(head);
        Put32(head, 0);      // data version
        Put16(head, 0x1030); // memory flags: movable, pure, discardable
        Put16(head, 0x0411); // language: Japanese
        Put32(head, 0);      // version
        Put32(head, 0);      // characteristics
        Put32(out, uint32_t(e.Data.size()));
        // The two size fields belong to the header, hence the 8. For BUTTONSTATES the type takes 4
        // bytes and the name 26 with its zero, padded from 30 to 32; the 16 fixed bytes make 48,
        // so 56 is stored.
        Put32(out, uint32_t(head.size() + 8));
        out += head;
        out += e.Data;
        // The next record has to start at a multiple of four; this filling is not part of the data
        // size written above.
        Pad4(out);
    }
    return out;
}

// One builder, made on the first call and shared by the items that add pictures and the item that
// writes them out.
TResFileBuilder& ImagesRes() {
    static TResFileBuilder builder;
    return builder;
}

namespace {

// Takes 0xRRGGBB. Red is not masked, so the value must not exceed 24 bits.
QColor Hex(unsigned rgb) {
    return QColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The splash (upper cell) and the credits background (lower cell), 496 x 296 each.
QImage AboutImage() {
    QImage img(496, 592, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Splash: a dawn sky over a calendar page with photo frames.
    QLinearGradient sky(0, 0, 0, 296);
    sky.setColorAt(0, Hex(0x1E3A6B));
    sky.setColorAt(1, Hex(0xE89A5C));
    p.fillRect(0, 0, 496, 296, sky);
    QRadialGradient sun(360, 250, 120);
    sun.setColorAt(0, QColor(255, 236, 180, 220));
    // The same colour at zero alpha, so the glow fades out without a dark rim. Its circle reaches
    // down to y = 370, and the fill rectangle keeps it out of the credits cell.
    sun.setColorAt(1, QColor(255, 236, 180, 0));
    p.fillRect(0, 0, 496, 296, sun);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(36, 70, 190, 190), 8, 8);
    p.setBrush(Hex(0xC84B31));
    p.drawRect(QRectF(36, 70, 190, 30));
    p.setPen(QPen(Hex(0x555555), 1));
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 7; ++c) {
            p.setBrush(c == 0 ? Hex(0xF3C6C0) : c == 6 ? Hex(0xC6D4F3) : Hex(0xF4F4F4));
            p.drawRect(QRectF(46 + c * 25.5, 110 + r * 28, 22, 24));
        }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(255, 255, 255, 200 - 40 * i));
        // Saved and restored per frame so that the shifts and turns do not add up; the frames
        // stand at -8, 0 and 8 degrees.
        p.save();
        p.translate(300 + i * 40, 80 + i * 25);
        p.rotate(-8 + 8 * i);
        p.drawRect(QRectF(0, 0, 110, 80));
        p.setBrush(Hex(0x6C9A8B));
        p.drawRect(QRectF(6, 6, 98, 68));
        p.restore();
    }
    QFont title("IPAPGothic");
    title.setPixelSize(44);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 12, 496, 56), Qt::AlignCenter, "Pemtrix");
    QFont sub("IPAPGothic");
    sub.setPixelSize(16);
    p.setFont(sub);
    p.drawText(QRectF(240, 262, 240, 24), Qt::AlignRight | Qt::AlignVCenter, "フォトカレンダー");
    // Credits: a night sky, dark under the roll so that its white text reads.
    QLinearGradient night(0, 296, 0, 592);
    night.setColorAt(0, Hex(0x0B1230));
    night.setColorAt(1, Hex(0x23305E));
    p.fillRect(0, 296, 496, 296, night);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        // The remainders scatter the stars without a random generator, so the picture is the same
        // on each run: star 6 has x = 583.86 - 496 = 87.86 and y = 296 + 26.2.
        const double x = std::fmod(i * 97.31, 496.0), y = 296 + std::fmod(i * 53.7, 296.0);
        p.setBrush(QColor(255, 255, 255, 60 + (i * 37) % 140));
        p.drawEllipse(QPointF(x, y), 0.8 + (i % 3) * 0.4, 0.8 + (i % 3) * 0.4);
    }
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawRoundedRect(QRectF(70, 296 + 14, 365, 259), 10, 10);
    return img;
}

// The dialogs' background tile: a soft linen weave, 32 x 32, that repeats seamlessly.
QImage DialogPattern() {
    QImage img(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Blocks of 2 x 2 pixels alternate, a period of 4 that divides 32, so the weave meets
            // itself at the tile's edges.
            const int weave = ((x / 2 + y / 2) % 2) ? 6 : 0;
            // Going 32 pixels on adds 6 pi across and 10 pi down, whole periods of the sine. Other
            // factors for x and y must stay whole numbers, or a seam shows.
            const int grain = int(4 * std::sin((x * 3 + y * 5) * 3.14159265 / 16));
            const int v = 222 + weave + grain;
            img.setPixel(x, y, qRgb(std::min(255, v + 8), std::min(255, v + 4), v - 6));
        }
    return img;
}

// Three two-state glyphs of the wizard's buttons (finish, back, next), 16 x 16 each. Drawn without
// antialiasing: edges blended with the key colour would show as a teal fringe on the buttons.
QImage WizardGlyphs() {
    QImage img(96, 16, QImage::Format_RGB32);
    img.fill(Hex(0x008080));
    QPainter p(&img);
    for (int state = 0; state < 2; ++state) {
        const QColor ink = state == 0 ? Hex(0x1D5FA8) : Hex(0x808080);
        p.setPen(QPen(ink, 2));
        p.setBrush(ink);
        // The states of one glyph lie side by side, so glyphs are 32 apart and states 16: the grey
        // "back" fills the cell from x = 48 to 63.
        const double x0 = state * 16;
        p.drawPolyline(QPolygonF({{x0 + 3, 8}, {x0 + 7, 12}, {x0 + 13, 4}}));
        QPainterPath back;
        back.addPolygon(QPolygonF({{x0 + 32 + 11, 3}, {x0 + 32 + 4, 8}, {x0 + 32 + 11, 13}}));
        p.drawPath(back);
        QPainterPath next;
        next.addPolygon(QPolygonF({{x0 + 64 + 5, 3}, {x0 + 64 + 12, 8}, {x0 + 64 + 5, 13}}));
        p.drawPath(next);
    }
    return img;
}

// The five states of a picture button (up, down, disabled, pushed, hot), 80 x 28 each.
QImage ButtonStates() {
    QImage img(400, 28, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Top and bottom colour of the face, one row per state; the rows must keep the state order, as
    // the index also gives the cell's place and row 2 gets the grey outline.
    const unsigned faces[5][2] = {{0xF6F0E4, 0xD9CBB0},
                                  {0xCDBB98, 0xE9DFCB},
                                  {0xE4E4E4, 0xD0D0D0},
                                  {0xBFA980, 0xD9CBB0},
                                  {0xFFF6DE, 0xE8D3A6}};
    for (int i = 0; i < 5; ++i) {
        QLinearGradient g(0, 0, 0, 28);
        g.setColorAt(0, Hex(faces[i][0]));
        g.setColorAt(1, Hex(faces[i][1]));
        p.fillRect(i * 80, 0, 80, 28, g);
        p.setPen(QPen(i == 2 ? Hex(0xA0A0A0) : Hex(0x7A6242), 1));
        p.setBrush(Qt::NoBrush);
        // The half pixel puts the 1-pixel pen on pixel centres, which keeps the outline sharp and
        // inside its own 80-pixel cell.
        p.drawRoundedRect(QRectF(i * 80 + 0.5, 0.5, 79, 27), 5, 5);
    }
    return img;
}

// The pictures of the bitmap scroll bar, 16 pixels across, in one row of nine 16 x 16 cells:
// top arrow, track tile, thumb, bottom arrow, the two arrows pressed, the second thumb, and the
// two ends of the track.
QImage ScrollBarParts() {
    QImage img(144, 16, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto cell = [&](int i, const QColor& face) {
        p.fillRect(i * 16, 0, 16, 16, face);
        p.setPen(QPen(Hex(0x6B5A44), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(i * 16 + 0.5, 0.5, 15, 15));
    };
    // Paints the cell first and the triangle over it. For cell 3 the centre is x = 56, the base
    // runs from 52 to 60 and the tip is at y = 11.
    auto arrow = [&](int i, bool up, const QColor& face) {
        cell(i, face);
        p.setPen(Qt::NoPen);
        p.setBrush(Hex(0x3D2E1C));
        const double x = i * 16 + 8;
        p.drawPolygon(up ? QPolygonF({{x - 4, 10}, {x + 4, 10}, {x, 5}})
                         : QPolygonF({{x - 4, 6}, {x + 4, 6}, {x, 11}}));
    };
    arrow(0, true, Hex(0xE9DFCB));
    p.fillRect(16, 0, 16, 16, Hex(0xF3EEE4));
    p.setPen(QPen(Hex(0xD8CCB6), 1));
    // Both strokes climb 8 pixels across the cell and lie 8 apart, so the stripes go on from tile
    // to tile when the track is stacked vertically.
    p.drawLine(QPointF(16, 8), QPointF(32, 0));
    p.drawLine(QPointF(16, 16), QPointF(32, 8));
    cell(2, Hex(0xB89B6C));
    arrow(3, false, Hex(0xE9DFCB));
    arrow(4, true, Hex(0xC9B48F));
    arrow(5, false, Hex(0xC9B48F));
    cell(6, Hex(0xA8895A));
    p.fillRect(112, 0, 16, 16, Hex(0xDCCFB6));
    p.fillRect(128, 0, 16, 16, Hex(0xDCCFB6));
    return img;
}

} // namespace

// Writes no file: the pictures are gathered in the shared builder.
PEMTRIX_DATAGEN_ITEM(100, "Images.res pictures") {
    (void)ctx;
    // Compressed because it is by far the largest: 496 x 592 at 3 bytes a pixel is 880,896 bytes.
    ImagesRes().AddCompressedBitmap("ABOUTIMAGE", AboutImage());
    ImagesRes().AddBitmap("DIALOGBASEPATTERN", DialogPattern());
    ImagesRes().AddBitmap("WIZBASE", WizardGlyphs());
    ImagesRes().AddBitmap("BUTTONSTATES", ButtonStates());
    ImagesRes().AddBitmap("BITMAPSCROLLBAR", ScrollBarParts());
}

// Has to run after the items that add pictures, since the file holds just what the builder has by
// then.
PEMTRIX_DATAGEN_ITEM(kImagesResOrder, "Images.res") {
    ctx.WriteFile(ctx.ProgramDir / "Images.res", ImagesRes().Bytes());
}

} // namespace pemtrix::datagen
