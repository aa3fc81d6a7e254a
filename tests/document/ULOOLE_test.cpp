// Embedded objects: "Data" kept byte for byte through streams, copies and the object clipboard,
// never interpreted beyond finding a presentation picture; painted from that picture or as a
// frame; an object without data paints and stores nothing.
#include "document/UDOList.h"
#include "document/objects/ULOOLE.h"
#include "objtest.h"
#include "platform/storage/CompoundFile.h"
#include "tests/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace pemtrix {
namespace {

void Put32(std::string& S, uint32_t V) {
    S.append(reinterpret_cast<const char*>(&V), 4);
}

// A presentation stream of a 4 x 2 DIB in red.
std::string DibPresentation() {
    std::string s;
    Put32(s, 0xFFFFFFFF);
    Put32(s, 8); // CF_DIB
    Put32(s, 4); // no target device
    Put32(s, 1); // content
    Put32(s, 0xFFFFFFFF);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 4);
    Put32(s, 2);
    TBitmapInfoHeader h;
    h.biWidth = 4;
    h.biHeight = 2;
    h.biBitCount = 24;
    std::string dib(reinterpret_cast<const char*>(&h), sizeof h);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) dib += std::string("\x00\x00\xFF", 3); // BGR red
    Put32(s, uint32_t(dib.size()));
    return s + dib;
}

// A container header followed by a compound file with the presentation stream.
std::string DataWithPresentation() {
    const std::string path = test::ScratchDir() + "/embedded.stg";
    {
        auto root = CfStorage::CreateFile(path);
        auto s = root->CreateStream("\x02OlePres000");
        const std::string p = DibPresentation();
        s->Write(p.data(), int64_t(p.size()));
        auto other = root->CreateStream("CONTENTS");
        other->Write("payload", 7);
        root->Commit();
    }
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::string("\x01\x00\x00\x00hdr!", 8) + file;
}

std::string RandomBytes(size_t N, unsigned Seed) {
    std::mt19937 gen(Seed);
    std::string s(N, '\0');
    for (char& c : s) c = char(gen());
    return s;
}

TEST(OleObject, DataSurvivesStreamsCopiesAndTheClipboardByteForByte) {
    test::RegisterObjectsOnce();
    for (const std::string& data : {DataWithPresentation(), RandomBytes(70000, 1), std::string(1, '\0')}) {
        TLOOLE o(nullptr);
        o.SetLogBounds(TRect{10, 20, 110, 70});
        o.SetData(data);
        auto back = test::RoundTrip(&o);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Data(), data);

        TLOOLE copy(nullptr);
        copy.Assign(&o);
        EXPECT_EQ(copy.Data(), data);
        copy.SetData("changed");
        EXPECT_EQ(o.Data(), data); // an independent copy

        TDOList list;
        list.Add(&o);
        list.CopyToClipboard();
        TDOList pasted;
        pasted.PasteFromClipboard();
        ASSERT_EQ(pasted.Count(), 1);
        auto* p = dynamic_cast<TLOOLE*>(pasted.Items(0));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Data(), data);
        EXPECT_EQ(p->LogRect(), (TRect{10, 20, 110, 70}));
        pasted.FreeAll();
    }
    // Without data nothing is stored, and a stream without "Data" loads an empty object.
    TLOOLE empty(nullptr);
    const std::string bytes = test::StreamBytes(&empty);
    EXPECT_EQ(bytes.find("Data"), std::string::npos);
    auto back = test::ReadBytes<TLOOLE>(bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->HasData());
}

TEST(OleObject, PaintsThePresentationOrAFrame) {
    TLOOLE o(nullptr);
    o.SetLogBounds(TRect{10, 10, 90, 50});
    EXPECT_EQ(test::PaintOnImage(&o, 100, 60).pixelColor(50, 30), QColor(Qt::white));

    o.SetData(DataWithPresentation());
    ASSERT_TRUE(o.Presentation());
    EXPECT_EQ(o.Presentation()->Width(), 4);
    const QImage shown = test::PaintOnImage(&o, 100, 60);
    EXPECT_EQ(shown.pixelColor(50, 30), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::white));

    // Data without a readable presentation: a plain frame, nothing inside.
    std::string broken = DataWithPresentation();
    broken.resize(broken.size() / 2);
    for (const std::string& data : {RandomBytes(5000, 2), broken}) {
        o.SetData(data);
        EXPECT_EQ(o.Presentation(), nullptr);
        const QImage frame = test::PaintOnImage(&o, 100, 60);
        EXPECT_EQ(frame.pixelColor(10, 30), QColor(Qt::black));
        EXPECT_EQ(frame.pixelColor(50, 30), QColor(Qt::white));
    }
    EXPECT_FALSE(o.PasteFromClipboard());
    EXPECT_FALSE(o.OpenInServer());
    o.SizeToExtent();
    EXPECT_EQ(o.Width(), 100);
    EXPECT_EQ(o.Height(), 50);
    EXPECT_TRUE(o.KeepAspect());
}

} // namespace
} // namespace pemtrix
