// The browsers, pickers, wizard and choosers on a display of the test's own: the wizard's buttons and
// paper buttons show their pictures of "Images.res" pixel for pixel (read here from the generated
// file by Qt's own bitmap reader) on the wizard's background tile, and every window shows what its
// data holds. The screenshots are written by a program of their own and kept beside the test for
// looking at.
#include "document/RegisterDocument.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "imaging/RegisterImaging.h"
#include "imaging/UResStream.h"
#include "papers/PapersRegistration.h"
#include "tests/testsupport.h"
#include "tests/xvfbdisplay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace pemtrix {
namespace {

class BrowserShots : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = new std::string(test::ScratchDir());
        Display = new test::TDisplay(QString::fromStdString(*Dir), "1280x1024x24");
        std::string Why;
        ASSERT_TRUE(Display->Start(&Why)) << Why;
        const std::string Sane = *Dir + "/sane";
        std::filesystem::create_directories(Sane);
        // A program folder whose calendar types are one good document and one that is not one.
        const std::string Broken = *Dir + "/broken";
        std::filesystem::create_directories(Broken + "/Data/Wizard/A4");
        std::ofstream(Broken + "/Data/Wizard/Wizard.dat")
            << "[Settings]\r\nDefaultExt=.qvd\r\n[A4]\r\nDefaultFolder=A4\r\n1=Good\r\n2=Plain\r\n3="
               "Broken\r\n";
        // A document written without a preview of its faces.
        RegisterImaging();
        RegisterDocument();
        RegisterPapers();
        TLabelData Plain(nullptr);
        Plain.SetPaperInfo(PaperHooks().CreateDefaultPaper().get());
        Plain.SaveToFile(Broken + "/Data/Wizard/A4/Plain.qvd");
        std::filesystem::copy_file(test::BinaryDir() + "/app/Data/Wizard/A4/Cal01.qvd",
                                   Broken + "/Data/Wizard/A4/Good.qvd");
        std::ofstream(Broken + "/Data/Wizard/A4/Broken.qvd") << "not a calendar document";
        QProcess Shots;
        Shots.setProcessEnvironment(Display->Environment("shots"));
        Shots.setProcessChannelMode(QProcess::MergedChannels);
        Shots.start(QString::fromStdString(test::BinaryDir() + "/tests/ui/shots/ui_browser_shots"),
                    {QString::fromStdString(*Dir), QString::fromStdString(test::BinaryDir() + "/app"),
                     QString::fromStdString(test::BinaryDir() + "/tests/ui/ImagePlugins"),
                     QString::fromStdString(Sane), QString::fromStdString(Broken)});
        ASSERT_TRUE(Shots.waitForFinished(200000));
        *Output = QString::fromLocal8Bit(Shots.readAll()).toStdString();
        Finished = Shots.exitCode() == 0 && Output->find("DONE") != std::string::npos;
        for (const QString& Line : QString::fromStdString(*Output).split('\n')) {
            const QStringList F = Line.split(' ');
            if (F.size() == 6 && F[0] == "browser")
                (*Browsers)[F[1].toStdString()] =
                    QRect(F[2].toInt(), F[3].toInt(), F[4].toInt(), F[5].toInt());
        }
    }
    static void TearDownTestSuite() {
        delete Display;
        delete Dir;
    }
    void SetUp() override { ASSERT_TRUE(Finished) << *Output; }

    // The screenshot Name, also kept beside the test.
    static QImage Shot(const std::string& Name) {
        QImage Img(QString::fromStdString(*Dir + "/" + Name + ".png"));
        if (Img.isNull()) return Img;
        Img = Img.convertToFormat(QImage::Format_RGB32);
        Img.save(QString::fromStdString(test::BinaryDir() + "/tests/ui/browser_" + Name + ".png"));
        return Img;
    }

    static std::string* Dir;
    static test::TDisplay* Display;
    static std::string* Output;
    static bool Finished;
    static std::map<std::string, QRect>* Browsers;
};
std::map<std::string, QRect>* BrowserShots::Browsers = new std::map<std::string, QRect>;
std::string* BrowserShots::Dir = nullptr;
test::TDisplay* BrowserShots::Display = nullptr;
std::string* BrowserShots::Output = new std::string;
bool BrowserShots::Finished = false;

// The bitmap resource Name of the generated "Images.res", decoded by Qt's BMP reader.
QImage PackPicture(const char* Name) {
    TFileStream Res(test::BinaryDir() + "/app/Images.res", fmOpenRead);
    TMemoryStream Dib;
    if (!FindResResource(&Res, RT_BITMAP, Name, &Dib)) return {};
    // A bitmap resource is the file without its 14-byte header.
    const uint32_t HeaderSize = *static_cast<const uint32_t*>(Dib.Memory());
    QByteArray File("BM", 2);
    const auto Put32 = [&File](uint32_t V) {
        for (int i = 0; i < 4; ++i) File.append(char((V >> (8 * i)) & 0xFF));
    };
    Put32(uint32_t(14 + Dib.Size()));
    Put32(0);
    Put32(14 + HeaderSize);
    File.append(static_cast<const char*>(Dib.Memory()), int(Dib.Size()));
    return QImage::fromData(File, "BMP").convertToFormat(QImage::Format_RGB32);
}

// Cell Index, Size pixels wide, of the strip.
QImage Cell(const QImage& Strip, int Index, int Size) {
    return Strip.copy(Index * Size, 0, Size, Size);
}

// Where the glyph shows on the screenshot: every pixel of it that is not the strip's key colour
// (its top-left pixel) exactly; (-1, -1) when nowhere.
QPoint FindGlyph(const QImage& Shot, const QImage& Glyph, QRgb Key) {
    std::vector<QPoint> Ink;
    for (int y = 0; y < Glyph.height(); ++y)
        for (int x = 0; x < Glyph.width(); ++x)
            if (Glyph.pixel(x, y) != Key) Ink.emplace_back(x, y);
    if (Ink.empty()) return {-1, -1};
    for (int y = 0; y + Glyph.height() <= Shot.height(); ++y)
        for (int x = 0; x + Glyph.width() <= Shot.width(); ++x) {
            bool All = true;
            for (const QPoint& P : Ink)
                if (Shot.pixel(x + P.x(), y + P.y()) != Glyph.pixel(P.x(), P.y())) {
                    All = false;
                    break;
                }
            if (All) return {x, y};
        }
    return {-1, -1};
}

TEST_F(BrowserShots, TheWizardsButtonsShowTheirGlyphsOnTheBackgroundTile) {
    const QImage Wiz = PackPicture("WIZBASE"), Paper = PackPicture("PAPERSELECT");
    const QImage Tile = PackPicture("FILLBACKORANGE");
    ASSERT_EQ(Wiz.size(), QSize(96, 16));
    ASSERT_EQ(Paper.size(), QSize(96, 24));
    ASSERT_FALSE(Tile.isNull());
    const QRgb WizKey = Wiz.pixel(0, 0), PaperKey = Paper.pixel(0, 0);
    // Cells of WIZBASE: finish, previous and next, each up then disabled.
    enum { FinishUp, FinishOff, PreviousUp, PreviousOff, NextUp, NextOff };
    struct Case {
        const char* Page;
        int Cell;
        bool Shown;
    } Cases[] = {
        // A type chosen: Finish and Next enabled, Previous disabled on the first page.
        {"wizard_type", FinishUp, true},
        {"wizard_type", NextUp, true},
        {"wizard_type", PreviousOff, true},
        {"wizard_type", PreviousUp, false},
        {"wizard_style", PreviousUp, true},
        {"wizard_style", NextUp, true},
        // The last page: the Next button finishes and shows the Finish glyph.
        {"wizard_photo", FinishUp, true},
        {"wizard_photo", NextUp, false},
        {"wizard_photo", NextOff, false},
    };
    std::map<std::string, QImage> Pages;
    for (const char* Name : {"wizard_type", "wizard_style", "wizard_photo"}) {
        Pages[Name] = Shot(Name);
        ASSERT_FALSE(Pages[Name].isNull()) << Name;
    }
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Page) + " cell " + std::to_string(C.Cell));
        const QPoint At = FindGlyph(Pages[C.Page], Cell(Wiz, C.Cell, 16), WizKey);
        EXPECT_EQ(At.x() >= 0, C.Shown);
        // The glyphs sit in the button row at the bottom.
        if (C.Shown) EXPECT_GT(At.y(), Pages[C.Page].height() / 2);
    }
    // The chosen A4 paper button held down, the others up.
    const QImage& Type = Pages["wizard_type"];
    EXPECT_GE(FindGlyph(Type, Cell(Paper, 3, 24), PaperKey).x(), 0);
    EXPECT_GE(FindGlyph(Type, Cell(Paper, 0, 24), PaperKey).x(), 0);
    EXPECT_LT(FindGlyph(Type, Cell(Paper, 1, 24), PaperKey).x(), 0);
    // The host's background is the tile, laid from the window's corner.
    for (const auto& [Name, Img] : Pages) {
        SCOPED_TRACE(Name);
        int Matching = 0;
        for (int x = 0; x < Img.width(); ++x) {
            const int y = Img.height() - 30;
            Matching += Img.pixel(x, y) == Tile.pixel(x % Tile.width(), y % Tile.height()) ? 1 : 0;
        }
        EXPECT_GT(Matching, Img.width() / 3) << "the tile between the buttons";
    }
}

// The mean colour of a 9 x 9 block of a generated data file around the point at (Rx, Ry) of its
// size, read by Qt's own decoders.
QColor DataColour(const std::string& Rel, double Rx, double Ry) {
    const QImage Img = QImage(QString::fromStdString(test::BinaryDir() + "/app/Data/" + Rel))
                           .convertToFormat(QImage::Format_RGB32);
    if (Img.isNull()) return {};
    const int Cx = std::clamp(int(Rx * Img.width()), 4, Img.width() - 5);
    const int Cy = std::clamp(int(Ry * Img.height()), 4, Img.height() - 5);
    int R = 0, G = 0, B = 0;
    for (int y = Cy - 4; y <= Cy + 4; ++y)
        for (int x = Cx - 4; x <= Cx + 4; ++x) {
            R += qRed(Img.pixel(x, y));
            G += qGreen(Img.pixel(x, y));
            B += qBlue(Img.pixel(x, y));
        }
    return QColor(R / 81, G / 81, B / 81);
}

// How many pixels, every second one each way, pass the test.
int Pixels(const QImage& Img, const std::function<bool(QRgb)>& Test) {
    int N = 0;
    for (int y = 0; y < Img.height(); y += 2)
        for (int x = 0; x < Img.width(); x += 2) N += Test(Img.pixel(x, y)) ? 1 : 0;
    return N;
}

// A window's picture of at least MinW x MinH, with a light face and dark captions.
void ExpectWindow(const QImage& Img, int MinW, int MinH) {
    ASSERT_FALSE(Img.isNull());
    EXPECT_GE(Img.width(), MinW);
    EXPECT_GE(Img.height(), MinH);
    EXPECT_GT(qGray(Img.pixel(2, Img.height() - 2)), 150) << "the window's face";
    EXPECT_GT(Pixels(Img, [](QRgb P) { return qGray(P) < 60; }), 20) << "dark captions";
}

bool Near(QRgb P, const QColor& C, int Tolerance) {
    return std::abs(qRed(P) - C.red()) <= Tolerance && std::abs(qGreen(P) - C.green()) <= Tolerance &&
           std::abs(qBlue(P) - C.blue()) <= Tolerance;
}

TEST_F(BrowserShots, EveryWindowShowsWhatItsDataHolds) {
    struct Sample {
        const char* File;
        double Rx, Ry;
    };
    struct Case {
        const char* Name;
        int MinW, MinH;
        std::vector<Sample> Shown;    // colours of data files the window shows
        std::vector<Sample> NotShown; // and ones it must not
        bool NoKey;                   // the key colour $F0F0F0 around the pictures shows white
    } Cases[] = {
        {"browser_grid",
         790,
         590,
         {{"Photos/Months/01.jpg", 0.5, 0.97},
          {"Photos/Months/05.jpg", 0.5, 0.97},
          {"Photos/Months/09.jpg", 0.5, 0.97}},
         {},
         false},
        {"browser_report", 790, 590, {}, {{"Photos/Months/05.jpg", 0.5, 0.97}}, false},
        {"onepoint",
         400,
         300,
         {{"Illust/OnePoint/Ball.png", 0.5, 0.5}, {"Illust/OnePoint/Hill.png", 0.5, 0.95}},
         {},
         true},
        {"illust",
         400,
         300,
         {{"Illust/Panel/Frame1.png", 0.5, 0.5}, {"Illust/Panel/Frame2.png", 0.5, 0.5}},
         {},
         true},
        {"illust_file", 400, 300, {{"Photos/Months/03.jpg", 0.5, 0.97}}, {}, false},
        {"calendarphoto",
         400,
         300,
         {{"Photos/Scenery/Sea.jpg", 0.5, 0.8}, {"Photos/Scenery/Forest.jpg", 0.5, 0.97}},
         {},
         false},
        {"background", 400, 300, {{"BackGrnd/Season/Spring/Spring02.jpg", 0.5, 0.5}}, {}, false},
        {"userimage", 400, 300, {{"Photos/Months/02.jpg", 0.5, 0.97}}, {}, false},
        {"calendarback",
         400,
         300,
         {{"CalBack/Soft/Soft02.jpg", 0.1, 0.1}, {"CalBack/Soft/Soft03.jpg", 0.1, 0.1}},
         {{"CalBack/Stripe/Stripe01.jpg", 0.1, 0.1}},
         false},
        {"backgrounddesigner", 400, 300, {{"BackGrnd/Pattern/Dots/Dots02.jpg", 0.1, 0.1}}, {}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QImage Img = Shot(C.Name);
        ASSERT_NO_FATAL_FAILURE(ExpectWindow(Img, C.MinW, C.MinH));
        for (const Sample& S : C.Shown) {
            const QColor Want = DataColour(S.File, S.Rx, S.Ry);
            ASSERT_TRUE(Want.isValid()) << S.File;
            QRect Where;
            for (int y = 0; y < Img.height(); ++y)
                for (int x = 0; x < Img.width(); ++x)
                    if (Near(Img.pixel(x, y), Want, 12)) Where |= QRect(x, y, 1, 1);
            EXPECT_GT(Where.width() * Where.height(), 16) << S.File << " " << Want.name().toStdString();
        }
        if (C.NoKey) {
            // Within the thumbnail browser the key of the pictures shows white.
            ASSERT_TRUE(Browsers->count(C.Name)) << "where the browser lies";
            const QRect Browser = Browsers->at(C.Name);
            EXPECT_EQ(Pixels(Img.copy(Browser), [](QRgb P) { return P == qRgb(0xF0, 0xF0, 0xF0); }), 0)
                << "the key colour";
        }
        for (const Sample& S : C.NotShown) {
            const QColor Want = DataColour(S.File, S.Rx, S.Ry);
            EXPECT_EQ(Pixels(Img, [&](QRgb P) { return Near(P, Want, 8); }), 0) << S.File;
        }
    }
}

TEST_F(BrowserShots, CalendarTypesWithoutAPreviewShowTheVer1MarkAndBrokenOnesTheErrorPicture) {
    const QImage Mark = PackPicture("VER1MARK");
    ASSERT_FALSE(Mark.isNull());
    const QImage Img = Shot("wizard_broken");
    ASSERT_FALSE(Img.isNull());
    ASSERT_TRUE(Browsers->count("wizard_broken"));
    const QImage Thumbs = Img.copy(Browsers->at("wizard_broken"));
    // The mark's face and its frame; the good type's white page; the error picture's red text.
    const QRgb Face = Mark.pixel(Mark.width() / 4, Mark.height() / 4 - 8);
    const QRgb Frame = Mark.pixel(Mark.width() / 2, 9);
    EXPECT_GT(Pixels(Thumbs, [&](QRgb P) { return Near(P, QColor(Face), 4); }), 200);
    EXPECT_GT(Pixels(Thumbs, [&](QRgb P) { return Near(P, QColor(Frame), 24); }), 40);
    EXPECT_GT(Pixels(Thumbs, [](QRgb P) { return P == qRgb(255, 255, 255); }), 1000);
    EXPECT_GT(Pixels(Thumbs, [](QRgb P) { return qRed(P) > 200 && qGreen(P) < 60 && qBlue(P) < 60; }), 100);
}

// The windows whose content is not a data file's picture: what they must show, by colour.
TEST_F(BrowserShots, TheChoosersDialogsAndScannerWindowsShowTheirContent) {
    const auto Red = [](QRgb P) { return qRed(P) - qGreen(P) > 50 && qRed(P) - qBlue(P) > 50; };
    const auto Blue = [](QRgb P) { return qBlue(P) - qRed(P) > 50 && qBlue(P) - qGreen(P) > 30; };
    const auto Vivid = [](QRgb P) { return QColor(P).hsvSaturation() > 120 && QColor(P).value() > 150; };
    const auto Pure = [](QRgb P) { return P == qRgb(255, 0, 0); };
    struct Case {
        const char* Name;
        int MinW, MinH;
        std::function<bool(QRgb)> Ink; // pixels the content shows
        int MinInk;
    } Cases[] = {
        // The style previews: Sundays and holidays red, Saturdays blue.
        {"calendarstyle", 400, 300, Red, 8},
        {"calendarstyle", 400, 300, Blue, 8},
        // The documents' previews with their red Sundays.
        {"openfile", 400, 300, Red, 5},
        // The templates' pictures.
        {"template", 400, 300, Vivid, 2000},
        // The scanner list's selected device, the source's fields, the acquisition's message.
        {"scanselect", 300, 150, Vivid, 200},
        {"scansource", 300, 300, [](QRgb P) { return qGray(P) > 250; }, 1000},
        {"scanwindow", 300, 80, [](QRgb P) { return qGray(P) < 60; }, 100},
        // The test plug-in's picture: red over its whole area.
        {"pluginimport", 400, 300, Pure, 20000},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QImage Img = Shot(C.Name);
        ASSERT_NO_FATAL_FAILURE(ExpectWindow(Img, C.MinW, C.MinH));
        EXPECT_GT(Pixels(Img, C.Ink), C.MinInk);
    }
}

} // namespace
} // namespace pemtrix
