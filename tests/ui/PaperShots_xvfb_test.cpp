// The sheet window, the paper dialogs, the settings dialog and the holiday update dialog on a
// display of the test's own, shot by a program of their own: every window shows a light face with
// dark captions, and the pictures show what the windows are for (the paper previews, the genre
// pictures, the faces of the sheet window, the menus' items). The shots are kept beside the test
// for looking at.
#include "tests/testsupport.h"
#include "tests/ui/shotrun.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMap>
#include <QRect>

#include <vector>

namespace pemtrix {
namespace {

// Pixels of R in Img that match the test.
template <typename F> int Count(const QImage& Img, const QRect& R, F Matches) {
    int N = 0;
    const QRect In = R.intersected(Img.rect());
    for (int y = In.top(); y <= In.bottom(); ++y)
        for (int x = In.left(); x <= In.right(); ++x) N += Matches(QColor(Img.pixel(x, y)));
    return N;
}
bool Dark(const QColor& C) {
    return C.red() < 80 && C.green() < 80 && C.blue() < 80;
}
bool White(const QColor& C) {
    return C.red() > 245 && C.green() > 245 && C.blue() > 245;
}
bool Coloured(const QColor& C) {
    return C.hsvSaturation() > 60 && C.value() > 80;
}
bool Red(const QColor& C) {
    return C.red() > 200 && C.green() < 60 && C.blue() < 60;
}
bool Blue(const QColor& C) {
    return C.blue() > 180 && C.red() < 60 && C.green() < 60;
}

// The bands of rows of R that hold a pixel matching the test, bands less than 4 rows apart taken
// as one (a caption and its accelerator's underline): the lines of a menu.
template <typename F> int Bands(const QImage& Img, const QRect& R, F Matches) {
    int N = 0, Gap = 4;
    for (int y = R.top(); y <= R.bottom(); ++y) {
        const bool Hit = Count(Img, QRect(R.left(), y, R.width(), 1), Matches) > 0;
        N += Hit && Gap >= 4;
        Gap = Hit ? 0 : Gap + 1;
    }
    return N;
}

// The separate areas of R whose pixels match the test, counting those of at least MinSize.
template <typename F> int Areas(const QImage& Img, const QRect& R, F Matches, int MinSize) {
    const QRect In = R.intersected(Img.rect());
    std::vector<char> Seen(size_t(In.width()) * In.height(), 0);
    auto At = [&](int x, int y) -> char& {
        return Seen[size_t(y - In.top()) * In.width() + (x - In.left())];
    };
    int N = 0;
    for (int y = In.top(); y <= In.bottom(); ++y)
        for (int x = In.left(); x <= In.right(); ++x) {
            if (At(x, y) || !Matches(QColor(Img.pixel(x, y)))) continue;
            int Size = 0;
            std::vector<QPoint> Todo{{x, y}};
            At(x, y) = 1;
            while (!Todo.empty()) {
                const QPoint P = Todo.back();
                Todo.pop_back();
                ++Size;
                for (const QPoint D : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint Q = P + D;
                    if (!In.contains(Q) || At(Q.x(), Q.y()) || !Matches(QColor(Img.pixel(Q)))) continue;
                    At(Q.x(), Q.y()) = 1;
                    Todo.push_back(Q);
                }
            }
            N += Size >= MinSize;
        }
    return N;
}

class PaperShotsOnX : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = test::ScratchDir();
        const std::string Failure = test::RunShots(Dir, "tests/ui/shots/ui_paper_shots", true, 150000, Out);
        ASSERT_TRUE(Failure.empty()) << Failure;
        for (const QString& Line : Out.split('\n')) {
            const QStringList F = Line.split(' ');
            if (F.size() == 7 && F[0] == "region")
                Regions[F[1] + "/" + F[2]] = QRect(F[3].toInt(), F[4].toInt(), F[5].toInt(), F[6].toInt());
        }
    }
    void SetUp() override {
        if (!Out.contains("DONE")) GTEST_SKIP() << "the shots were not taken";
    }
    // The shot, kept beside the test as paper_<name>.png.
    static QImage Shot(const char* Name) {
        QImage Img(QString::fromStdString(Dir + "/" + Name + ".png"));
        if (Img.isNull()) return Img;
        Img = Img.convertToFormat(QImage::Format_RGB32);
        Img.save(QString::fromStdString(test::BinaryDir() + "/tests/ui/paper_" + Name + ".png"));
        return Img;
    }
    static QRect RegionOf(const char* Shot, const char* Name) {
        return Regions.value(QString(Shot) + "/" + Name);
    }
    static inline std::string Dir;
    static inline QString Out;
    static inline QMap<QString, QRect> Regions;
};

TEST_F(PaperShotsOnX, EveryWindowShowsALightFaceDarkCaptionsAndNoBareAccelerator) {
    for (const char* Name : {"select",      "selectsearch",      "updateinfo",     "editgroup",  "editmaker",
                             "editpurpose", "checkpurpose",      "paperorder",     "wizard1",    "wizard1new",
                             "wizard2",     "wizardgrid",        "wizardfree",     "sheet",      "question",
                             "settings",    "settings_internet", "settings_cache", "updatedata", "urledit"}) {
        SCOPED_TRACE(Name);
        const QImage Img = Shot(Name);
        ASSERT_FALSE(Img.isNull());
        EXPECT_GE(Img.width(), 150);
        EXPECT_GE(Img.height(), 70);
        EXPECT_GT(qGray(Img.pixel(2, Img.height() - 2)), 150) << "the window's face";
        EXPECT_GT(Count(Img, Img.rect(), Dark), 100) << "dark captions";
        // A label's accelerator that leads nowhere shows its "&" as it is.
        for (const QString& Line : Out.split('\n'))
            EXPECT_FALSE(Line.startsWith(QString("ampersand ") + Name + " ")) << Line.toStdString();
    }
}

TEST_F(PaperShotsOnX, TheMenusShowTheirItemsAndWhichOfThemAreEnabled) {
    struct Case {
        const char* Shot;
        int Items, Enabled;
    } Cases[] = {
        {"exfunc", 10, 10},  // the maintenance commands
        {"sheetmenu", 6, 4}, // one sheet: it can be neither deleted nor moved
        {"facemenu", 4, 3},  // over a face with an object, nothing to paste
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Shot);
        const QImage Img = Shot(C.Shot);
        ASSERT_FALSE(Img.isNull());
        const QRect Menu = RegionOf(C.Shot, "menu").adjusted(3, 3, -3, -3);
        ASSERT_TRUE(Img.rect().contains(Menu));
        EXPECT_EQ(Bands(Img, Menu, [](const QColor& P) { return qGray(P.rgb()) < 215; }), C.Items);
        EXPECT_EQ(Bands(Img, Menu, Dark), C.Enabled);
    }
}

TEST_F(PaperShotsOnX, ThePreviewsShowTheirPaperWithItsFaces) {
    struct Case {
        const char *Shot, *Region;
    } Cases[] = {{"select", "preview"},
                 {"wizard1", "preview"},
                 {"wizard1new", "preview"},
                 {"wizardgrid", "site"},
                 {"wizardfree", "site"}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Shot) + "/" + C.Region);
        const QImage Img = Shot(C.Shot);
        ASSERT_FALSE(Img.isNull());
        const QRect R = RegionOf(C.Shot, C.Region);
        ASSERT_GT(R.width() * R.height(), 10000);
        EXPECT_GT(Count(Img, R, White), R.width() * R.height() / 4) << "the paper";
        EXPECT_GT(Count(Img, R, Dark), R.width() + R.height()) << "the faces' outlines";
    }
    // The free-faces page shows its current face filled, with its grab handles.
    const QImage Free = Shot("wizardfree");
    const QRect Site = RegionOf("wizardfree", "site");
    EXPECT_GT(Count(Free, Site,
                    [](const QColor& P) {
                        return P.red() > 240 && P.green() > 200 && P.green() < 240 && P.blue() < 200;
                    }),
              Site.width() * Site.height() / 10);
    EXPECT_GE(Areas(Free, Site, Dark, 9), 8) << "the handles around the face";
}

TEST_F(PaperShotsOnX, TheSheetWindowShowsTheWholeSheetWithTheObjectsOnTheirFaces) {
    const QImage Img = Shot("sheet");
    ASSERT_FALSE(Img.isNull());
    const QRect Site = RegionOf("sheet", "site"), View = RegionOf("sheet", "view");
    ASSERT_FALSE(Site.isEmpty());
    EXPECT_TRUE(View.contains(Site)) << "the fitted sheet lies inside its view";
    EXPECT_GT(Site.height(), View.height() * 9 / 10) << "and fills it";
    EXPECT_EQ(Areas(Img, Site, Red, 200), 3) << "the objects of faces 0, 3 and 9";
    EXPECT_GT(Count(Img, Site, Blue), 400) << "the current face's frame";
    EXPECT_GT(Count(Img, Site, White), Site.width() * Site.height() / 2);
}

TEST_F(PaperShotsOnX, ThePicturesAndTheCheckShowInTheirPlaces) {
    const QImage Select = Shot("select");
    EXPECT_GT(Count(Select, RegionOf("select", "genres"), Coloured), 300) << "the genre pictures";
    // The search frame under the genres, and the papers it found in the list.
    const QImage Search = Shot("selectsearch");
    const QRect Frame = RegionOf("selectsearch", "frame");
    ASSERT_FALSE(Frame.isEmpty());
    EXPECT_GT(Count(Search, Frame, Dark), 50);
    // Below the header: the first paper found, selected, and the second in dark text.
    const QRect Rows = RegionOf("selectsearch", "list").adjusted(2, 26, -2, -2);
    EXPECT_GT(Count(Search, Rows, Coloured), 1000);
    EXPECT_GT(Count(Search, Rows, Dark), 50);
    const QImage Layout = Shot("wizard2");
    for (const char* Button : {"matrix", "free"})
        EXPECT_GT(Count(Layout, RegionOf("wizard2", Button), Coloured), 100) << Button;
    // The purpose check ran through every paper and listed the one whose purpose the list lacks.
    const QImage Check = Shot("checkpurpose");
    const QRect Bar = RegionOf("checkpurpose", "progress");
    const QRect Middle(Bar.left() + 3, Bar.center().y(), Bar.width() - 6, 1);
    EXPECT_GT(Count(Check, Middle, Coloured), Middle.width() * 8 / 10);
    EXPECT_GT(Count(Check, RegionOf("checkpurpose", "memo"), Dark), 50);
}

} // namespace
} // namespace pemtrix
