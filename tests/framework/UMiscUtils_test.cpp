// The helpers of the program's windows: the standard form set-up, dates with month names, the
// small text routines, the colour remaps and the data-folder test.
#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "tests/framework/scratchframe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>

#include <cmath>

using namespace pemtrix;

namespace pemtrix {
// Forms and pages are recognised by their class names.
class TfrmMain : public QWidget {
    Q_OBJECT
};
class TPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};
} // namespace pemtrix

namespace {

class MiscTest : public ::testing::Test {
protected:
    void SetUp() override { Frame = test::ScratchFrame(); }
    std::unique_ptr<TAppFrame> Frame;
};

std::vector<std::string> Pieces(const std::string& Text, const std::string& Sep) {
    std::vector<std::string> v;
    auto list = SplitBySeparator(Text, Sep);
    for (int i = 0; i < list->Count(); ++i) v.push_back(list->Strings(i));
    return v;
}

} // namespace

TEST(MiscUtils, TenthsAndMonthCaptions) {
    const std::pair<int, const char*> tenths[] = {{0, "0"},
                                                  {30, "3"},
                                                  {35, "3.5"},
                                                  {-15, "-1.5"},
                                                  {-5, "-0.5"},
                                                  {-30, "-3"},
                                                  {7, "0.7"},
                                                  {2147483647, "214748364.7"},
                                                  {-2147483647 - 1, "-214748364.8"}};
    for (const auto& [n, s] : tenths) EXPECT_EQ(TenthsToStr(n), s) << n;
    EXPECT_EQ(FormatMonthCaption(3), "3月");
    EXPECT_EQ(FormatMonthCaption(12), "12月");
}

TEST(MiscUtils, SplitBySeparator) {
    using V = std::vector<std::string>;
    struct TCase {
        const char* Text;
        const char* Sep;
        V Expected;
    } cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"a,b,", ",", {"a", "b"}},          // a trailing separator adds nothing
        {",a,,b", ",", {"", "a", "", "b"}}, // leading and doubled ones give empty pieces
        {"", ",", {}},
        {"abc", "", {"abc"}},
        {"一・二・三", "・", {"一", "二", "三"}}, // multi-byte separator and text
        {"表\\示", "\\", {"表", "示"}},           // a lead byte never hides a separator
        {"x--y--", "--", {"x", "y"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Pieces(c.Text, c.Sep), c.Expected) << c.Text;
}

TEST_F(MiscTest, DatesWithMonthNames) {
    const TDateTime march = EncodeDate(2001, 3, 4);
    struct TCase {
        const char* Format;
        TDateTime Date;
        const char* Expected;
    } cases[] = {
        {"$(LongMonthC) yyyy", march, "MARCH 2001"},
        {"$(LongMonthA) d, yyyy", march, "March 4, 2001"},
        {"$(LongMonthB)", march, "march"},
        {"$(ShortMonthA)/$(ShortMonthB)/$(ShortMonthC)", march, "Mar/mar/MAR"},
        // The names are quoted, so their letters are never date picture letters.
        {"$(LongMonthA) m", EncodeDate(1999, 12, 31), "December 12"},
        {"$(ShortMonthA)-dd", EncodeDate(2024, 5, 9), "May-09"},
        // A date past the calendar's years (a document may hold one) has no month to name.
        {"<$(LongMonthA)$(ShortMonthC)>", 1e300, "<>"},
        {"<$(LongMonthB)>", -1e9, "<>"},
        {"<$(ShortMonthB)>", std::nan(""), "<>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDateWithMonthMacros(c.Format, c.Date), c.Expected) << c.Format;
}

TEST_F(MiscTest, StandardFormSetUp) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect desk = screen->geometry();

    // Macros in the form's strings are expanded; the form lands centred on the screen.
    QWidget form;
    form.setWindowTitle("$(AppName)");
    auto* label = new QLabel("$(AppName)", &form);
    form.resize(200, 100);
    SetupStandardForm(&form);
    EXPECT_EQ(form.windowTitle().toStdString(), ExpandMacros("$(AppName)"));
    EXPECT_EQ(label->text().toStdString(), ExpandMacros("$(AppName)"));
    EXPECT_EQ(form.geometry().center(), desk.center());
    EXPECT_EQ(form.palette().color(QPalette::Window), ToQColor(clWindow));

    // Centred on the main window when there is one, then kept on the screen.
    TfrmMain main;
    main.setGeometry(desk.right() - 60, desk.top() + 10, 40, 100);
    main.show();
    QWidget nearEdge;
    nearEdge.resize(200, 100);
    SetupStandardForm(&nearEdge);
    EXPECT_EQ(nearEdge.geometry().right(), desk.right());
    EXPECT_EQ(nearEdge.geometry().center().y(), main.geometry().center().y());

    // A form larger than the screen shows its top-left corner.
    QWidget big;
    big.resize(desk.width() + 300, desk.height() + 200);
    SetupStandardForm(&big);
    EXPECT_EQ(big.geometry().topLeft(), desk.topLeft());

    // A form that places itself keeps its place and colours; the main window gets its placement.
    QWidget own;
    own.setGeometry(7, 9, 50, 50);
    QPalette before = own.palette();
    SetupStandardForm(&own, nullptr, poScreenCenter);
    EXPECT_EQ(own.geometry().topLeft(), QPoint(7, 9));
    EXPECT_EQ(own.palette(), before);
    main.setObjectName("frmMain");
    WriteSettingInt("frmMainLeft", 11);
    WriteSettingInt("frmMainTop", 12);
    WriteSettingInt("frmMainWidth", 300);
    WriteSettingInt("frmMainHeight", 200);
    SetupStandardForm(&main);
    EXPECT_EQ(main.geometry(), QRect(11, 12, 300, 200));
}

TEST(MiscUtils, ColourRemapAndParentColours) {
    QWidget form;
    QPalette p = form.palette();
    p.setColor(QPalette::Window, ToQColor(0xAFE7FF));
    p.setColor(QPalette::Button, ToQColor(0x7F9FDF));
    form.setPalette(p);
    auto* child = new QWidget(&form);
    auto* page = new TPage(&form);
    auto* onPage = new QWidget(page);
    FixParentColors(&form);
    RemapDesignColors(&form);
    EXPECT_EQ(form.palette().color(QPalette::Window), ToQColor(0xE6E6E6));
    EXPECT_EQ(form.palette().color(QPalette::Button), ToQColor(0xB4B4B4));
    // The child took its parent's colour as its own, and its copy is remapped too.
    EXPECT_TRUE(child->palette().isBrushSet(QPalette::Active, QPalette::Window));
    EXPECT_EQ(child->palette().color(QPalette::Window), ToQColor(0xE6E6E6));
    // A new window colour of the form no longer reaches the child, but still reaches the page
    // and what is on the page.
    p = form.palette();
    p.setColor(QPalette::Window, Qt::white);
    form.setPalette(p);
    EXPECT_EQ(child->palette().color(QPalette::Window), ToQColor(0xE6E6E6));
    EXPECT_EQ(page->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(onPage->palette().isBrushSet(QPalette::Active, QPalette::Window));
}

TEST(MiscUtils, FileOfDataFolder) {
    const std::string root = test::ScratchDir();
    QDir().mkpath(QString::fromStdString(root + "/cd/Data/Photos"));
    QFile(QString::fromStdString(root + "/cd/Data/Photos/Spring.JPG")).open(QIODevice::WriteOnly);
    const std::string other = root + "/cd/Data/Photos/any.dat";
    struct TCase {
        std::string File;
        bool Expected;
    } cases[] = {
        {"D:\\Program\\Data\\Photos\\spring.jpg", true}, // case and separators do not matter
        {"/mnt/old/data/photos/Spring.JPG", true},
        {"D:\\Program\\Data\\Photos\\autumn.jpg", false}, // not in Other's folder
        {"D:\\Program\\Data\\Illust\\spring.jpg", false}, // another data folder
        {"D:\\Program\\Photos\\spring.jpg", false},       // no data folder at all
    };
    for (const TCase& c : cases) EXPECT_EQ(IsFileOfDataFolder(c.File, other), c.Expected) << c.File;
}

TEST(MiscUtils, WatchCursorRestoresWithTheLastReference) {
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        auto a = ShowWatchCursor();
        auto b = a;
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        a.reset();
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

#include "UMiscUtils_test.moc"
