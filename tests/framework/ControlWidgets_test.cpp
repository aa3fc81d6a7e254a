// The program's controls as widgets on the offscreen platform: keys, clicks, hover, auto-repeat
// on a manual clock, and their pixels.
#include "framework/controls/Exclndr.h"
#include "framework/controls/Exscrbox.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/Rdynotfy.h"
#include "framework/controls/StaffRoll.h"
#include "framework/controls/UButtonsEx.h"
#include "framework/controls/UColGrid.h"
#include "framework/controls/UPanelList.h"
#include "framework/controls/UPanels.h"
#include "platform/controls/ControlTimer.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace pemtrix {
namespace {

// Renders the whole widget anew on each call, so the pixel shows the state at that moment. The
// coordinates are the widget's own.
QColor PixelOf(QWidget& w, int x, int y) {
    return w.grab().toImage().pixelColor(x, y);
}

// Counts beeps instead of sounding them for as long as it lives. The hook is shared by all spin
// edits, so the old one is saved before the constructor's body replaces it and is put back at the
// end. The hook holds this object's address, so the object must not be copied or moved.
struct Beeps {
    int count = 0;
    std::function<void()> saved = TExSpinEdit::BeepHook();
    Beeps() {
        TExSpinEdit::BeepHook() = [this] { ++count; };
    }
    ~Beeps() { TExSpinEdit::BeepHook() = saved; }
};

TEST(SpinEdit, TypingKeysAndLeaving) {
    Beeps beeps;
    // The host is declared before its children, so the children are destroyed first and take
    // themselves off it. The other way round the host would delete objects that live on the stack.
    QWidget host;
    TExSpinEdit spin;
    spin.setParent(&host);
    TExSpinEdit other;
    other.setParent(&host);
    other.move(0, 40);
    host.show();
    QApplication::setActiveWindow(&host);
    // Focus changes reach the edits only in an active window, and the checks on leaving depend on
    // them, so the test ends here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    // Value, MinValue and MaxValue are in tenths from here on: the range 30 to 200 is 3 to 20 in
    // the text, and 125 reads 12.5.
    spin.SetValueRatio(10);
    spin.SetMinValue(30);
    spin.SetMaxValue(200);
    spin.SetValue(125);
    EXPECT_EQ(spin.Text(), "12.5");
    spin.setFocus();
    spin.selectAll();
    QTest::keyClicks(&spin, "2x");
    EXPECT_EQ(spin.Text(), "2"); // the letter is refused with a beep
    EXPECT_EQ(beeps.count, 1);
    // The text 2 is the value 20, below the minimum of 30. Typing is not held to the range,
    // because 2 may be the start of 20.
    EXPECT_TRUE(spin.IsInvalidValue());
    other.setFocus(); // leaving rewrites an out-of-range value
    EXPECT_EQ(spin.Text(), "3");
    EXPECT_EQ(spin.Value(), 30);
    spin.setFocus();
    // An arrow moves the value by one unit and not by one whole number: 30 becomes 31, shown as
    // 3.1.
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.Value(), 31);
    spin.setText("");
    other.setFocus();
    EXPECT_EQ(spin.Text(), ""); // an empty text stays empty; it reads as MinValue
    EXPECT_EQ(spin.Value(), 30);
    // Without the editor, digits and backspace are refused but the arrows still work.
    spin.SetEditorEnabled(false);
    spin.SetValue(50);
    spin.setFocus();
    // End takes the caret behind the 5, so the backspace after it would have something to delete
    // if it were let through.
    QTest::keyClick(&spin, Qt::Key_End);
    QTest::keyClick(&spin, Qt::Key_Backspace);
    QTest::keyClicks(&spin, "7");
    EXPECT_EQ(spin.Text(), "5");
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(spin.Value(), 49);
    spin.SetReadOnly(true);
    // The refused keys above may have beeped already, so only the difference is checked. ReadOnly
    // goes further than a disabled editor: the arrows are refused too.
    const int before = beeps.count;
    spin.UpClick();
    EXPECT_EQ(beeps.count, before + 1);
    EXPECT_EQ(spin.Value(), 49);
}

TEST(SpinEdit, PastedNumbersBeyond32BitsAreNotValues) {
    QWidget host;
    TExSpinEdit spin;
    spin.setParent(&host);
    host.show();
    spin.SetMinValue(0);
    spin.SetMaxValue(100);
    spin.setFocus();
    spin.selectAll();
    QApplication::clipboard()->setText("4294967297"); // 2^32 + 1 wraps to 1 in 32 bits
    QTest::keyClick(&spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin.Text(), "4294967297");
    // The text stays as pasted but counts as invalid, and the value falls back to MinValue. The
    // wrapped 1 would lie within 0 to 100 and pass for a real entry, which is why this number was
    // picked.
    EXPECT_TRUE(spin.IsInvalidValue());
    EXPECT_EQ(spin.Value(), 0);
    // With the editor off, paste is refused.
    spin.SetEditorEnabled(false);
    spin.SetValue(5);
    // The clipboard still holds the long number from above, so a paste that got through would
    // replace the 5.
    spin.selectAll();
    QTest::keyClick(&spin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(spin.Text(), "5");
}

TEST(SpinEdit, SpinButtonRepeatsOnTheClock) {
    // Time passes only through Advance, so the repeats can be counted exactly and do not depend on
    // the machine's speed.
    TManualClock clock;
    QWidget host;
    TExSpinEdit spin;
    spin.setParent(&host);
    spin.resize(80, 22);
    host.show();
    TSpinButton* b = spin.Button();
    // A point in the upper half steps up. The first step comes with the press itself, before any
    // time has passed.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 3));
    EXPECT_EQ(spin.Value(), 1);
    clock.Advance(399);
    EXPECT_EQ(spin.Value(), 1);
    clock.Advance(1); // 400 ms: the first repeat, then every 100 ms
    EXPECT_EQ(spin.Value(), 2);
    // Three more intervals of 100 ms take the value from 2 to 5. After the release the clock runs
    // on for a second without another step.
    clock.Advance(300);
    EXPECT_EQ(spin.Value(), 5);
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 3));
    clock.Advance(1000);
    EXPECT_EQ(spin.Value(), 5);
    // Two pixels above the bottom is the lower half, which steps down. No time passes between
    // press and release, so there is one step and no repeat.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, b->Height() - 2));
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, b->Height() - 2));
    EXPECT_EQ(spin.Value(), 4);
}

// A shown grid of 160 x 60 that records each choice as its colour and transparent flag. The shared
// dialog hook is replaced by one that answers at once, because a modal dialog would wait for a
// user. The destructor puts the old hook back, since the new one points into this object.
struct GridFixture {
    TColGrid grid;
    std::vector<std::pair<TColor, bool>> choices;
    int dialogs = 0;
    std::function<bool(QWidget*, TColor&, std::array<TColor, 16>&)> saved = TColGrid::ColorDialogHook();
    GridFixture() {
        grid.SetBounds(0, 0, 160, 60);
        // Computes the cells right after the size is set, so Layout() can be used for mouse
        // positions.
        grid.UpdateLayout();
        grid.OnChangeColor = [this](TObject*, TColor c, bool t) { choices.push_back({c, t}); };
        // Behaves like a dialog closed with OK: it changes the colour and the first custom colour,
        // and true tells the grid to take them over.
        TColGrid::ColorDialogHook() = [this](QWidget*, TColor& c, std::array<TColor, 16>& custom) {
            ++dialogs;
            c = 0x123456;
            custom[0] = 0x654321;
            return true;
        };
        grid.show();
    }
    ~GridFixture() { TColGrid::ColorDialogHook() = saved; }
    // Gives the middle of a cell in the grid's coordinates. The cell must exist in the current
    // layout, so indexes read before a layout change cannot be relied on.
    QPoint Centre(int cell) {
        const TRect r = grid.Layout().Cells[size_t(cell)];
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
};

TEST(ColGrid, ClicksChooseOnlyThePressedCell) {
    GridFixture f;
    // Without UseOtherColor the last cell is a colour like the others (clSilver).
    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.Centre(15));
    ASSERT_EQ(f.choices.size(), 1u);
    EXPECT_EQ(f.choices[0].first, clSilver);
    EXPECT_EQ(f.dialogs, 0);
    EXPECT_TRUE(f.grid.IsCellSelected(15));
    // Press on one cell, release on another: nothing.
    QTest::mousePress(&f.grid, Qt::LeftButton, {}, f.Centre(1));
    QTest::mouseMove(&f.grid, f.Centre(2));
    // While the button is down the hot cell follows the mouse, but the pressed cell stays where
    // the press began. A choice needs both to be the same cell at the release.
    EXPECT_EQ(f.grid.HotCell(), 2);
    EXPECT_EQ(f.grid.PressedCell(), 1);
    QTest::mouseRelease(&f.grid, Qt::LeftButton, {}, f.Centre(2));
    EXPECT_EQ(f.choices.size(), 1u);
    EXPECT_EQ(f.grid.PressedCell(), -1);
    // The special cells.
    f.grid.SetUseOtherColor(true);
    f.grid.SetUseTransparent(true);
    // The indexes are read after both flags are set, because each flag changes the layout and
    // where its special cells are.
    const int other = f.grid.Layout().OtherIndex, trans = f.grid.Layout().TransparentIndex;
    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.Centre(other));
    EXPECT_EQ(f.dialogs, 1);
    EXPECT_EQ(f.grid.DefaultColor(), 0x123456);
    EXPECT_TRUE(f.grid.IsCellSelected(other)); // a colour outside the list
    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.Centre(trans));
    ASSERT_EQ(f.choices.size(), 3u);
    // The third entry, after the silver cell and the dialog's colour. Transparent is reported as
    // clNone with the flag set.
    EXPECT_EQ(f.choices[2], std::make_pair(clNone, true));
    f.grid.SetTransparent(false);
    // Leaving transparent must end in a real colour, so clNone gives way to black.
    EXPECT_EQ(f.grid.DefaultColor(), clBlack);
    // A short colour list leaves cells without a colour: they choose nothing.
    f.grid.ColorList()->Clear();
    f.grid.ColorList()->Add("clRed");
    // The list has one colour now, so cell 5 is still drawn and hit but has none, and the number
    // of choices stays at 3.
    QTest::mouseClick(&f.grid, Qt::LeftButton, {}, f.Centre(5));
    EXPECT_EQ(f.choices.size(), 3u);
}

TEST(ColGrid, PaintsTheSelectedAndHotCells) {
    GridFixture f;
    f.grid.SetDefaultColor(clRed);
    // Five pixels inside a cell lies on its colour and one pixel inside lies on its frame, so the
    // two offsets below tell the colour from the selection.
    const QImage img = f.grid.grab().toImage();
    const TRect red = f.grid.Layout().Cells[1];
    EXPECT_EQ(img.pixelColor(red.Left + 5, red.Top + 5), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(red.Left + 1, red.Top + 5), QColor(0xE0, 0xE0, 0xE0)); // selected frame
    const TRect blue = f.grid.Layout().Cells[5];
    EXPECT_EQ(img.pixelColor(blue.Left + 1, blue.Top + 5), ControlColor(clBtnFace));
}

TEST(ColorPopup, ChoiceEscapeAndMode) {
    // Needed only for its replaced dialog hook; the grid in the fixture plays no part in this
    // test.
    GridFixture hooks;
    TfrmColorGrid popup;
    EXPECT_EQ(popup.objectName(), "frmColorGrid");
    EXPECT_EQ(popup.ColGrid()->Layout().Cells.size(), 41u);
    int chosen = 0, cancelled = 0;
    popup.OnColorChosen = [&](TObject*) { ++chosen; };
    popup.OnCancel = [&](TObject*) { ++cancelled; };
    popup.SetMode(1);
    // Mode 1 adds the transparent cell to the 40 colours and the other-colour cell counted above.
    EXPECT_TRUE(popup.ColGrid()->UseTransparent());
    popup.show();
    TColGrid* g = popup.ColGrid();
    const TRect cell = g->Layout().Cells[18]; // $007fffff
    // A choice reports the colour and closes the popup by itself, so it has to be shown again
    // before Escape can be tried.
    QTest::mouseClick(g, Qt::LeftButton, {}, QPoint(cell.Left + 3, cell.Top + 3));
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(popup.SelectedColor(), 0x7FFFFF);
    EXPECT_FALSE(popup.isVisible());
    popup.show();
    QTest::keyClick(&popup, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(popup.isVisible());
    popup.SetColorOrTransparent(clRed, true);
    // When the flag is true it wins over the colour passed with it.
    EXPECT_TRUE(popup.Transparent());
}

TEST(PanelList, ScrollingSelectingAndTheScrollBarRule) {
    QWidget host;
    TPanelList list;
    list.SetParent(&host);
    list.SetBounds(0, 0, 323, 283);
    // The hidden pattern from which the list makes its panels. Its label belongs to it and is
    // freed with it.
    TPanel reference;
    reference.SetVisible(false);
    auto* label = new TLabel();
    label->SetParent(&reference);
    TScrollBar bar;
    bar.SetKind(sbVertical);
    // Closes the circle: the list sets the bar's range and position, and a move of the bar comes
    // back to the list through this handler.
    bar.OnChange = [&](TObject*) { list.UpdateFromScrollBar(); };
    int created = 0, destroyed = 0;
    list.OnCreatePanel = [&](TObject*, TControl*) { ++created; };
    list.OnDestroyPanel = [&](TObject*, TControl*) { ++destroyed; };
    list.OnSetupPanel = [&](TObject*, TControl* panel, int index, bool selected, bool&) {
        (void)selected;
        // The handler changes the pattern and not the clone, so the caption has to be set before
        // the list copies it to the panel of this index.
        reference.SetCaption("item " + std::to_string(index)); // copied onto the clone next
    };
    list.SetScrollBar(&bar);
    list.SetPanelWidth(320);
    list.SetPanelHeight(64);
    list.SetReferencePanel(&reference);
    // The count is set last, when the panel size and the pattern are known, so exactly the four
    // visible panels are created and none are built and thrown away before.
    list.SetCount(10);
    host.show();
    // Four of the ten panels fit, so the last useful top is 10 - 4 = 6. A page moves by 3, one
    // less than is visible, which keeps one panel in view as a link.
    EXPECT_EQ(bar.Max(), 6);
    EXPECT_EQ(bar.LargeChange(), 3);
    EXPECT_EQ(list.PanelCount(), 4);
    EXPECT_EQ(created, 4);
    EXPECT_EQ(list.PanelAt(2)->Caption(), "item 2");
    EXPECT_EQ(list.PanelAt(2)->Top(), 144);
    list.setFocus();
    // Two pages reach 6, where panels 6 to 9 fill the view, and the third page has nowhere to go.
    for (int want : {3, 6, 6}) {
        QTest::keyClick(&list, Qt::Key_PageDown);
        EXPECT_EQ(list.TopIndex(), want);
    }
    EXPECT_EQ(bar.Position(), 6);
    bar.SetPosition(0);
    EXPECT_EQ(list.TopIndex(), 0);
    list.SetSelectedIndex(9);
    // Selecting scrolls only as far as needed: 9 becomes the last of the four visible panels, 6 to
    // 9.
    EXPECT_EQ(list.TopIndex(), 6);
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.SelectedIndex(), 8);
    // Anything but the two scroll bars is refused and the old one stays.
    TBitBtn button;
    try {
        list.SetScrollBar(&button);
        FAIL() << "accepted";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "ScrollBarプロパティにはTBitmapScrollBarかTScrollBarを指定してください");
    }
    EXPECT_EQ(list.ScrollBar(), &bar);
    // A grid of three per line keeps TopIndex on a line start.
    list.SetPanelWidth(100);
    list.SetBounds(0, 0, 323, 283);
    list.SetCount(31);
    list.resize(330, 283);
    EXPECT_EQ(list.PerLine(), 3);
    list.SetTopIndex(7);
    list.resize(320, 200);
    EXPECT_EQ(list.TopIndex() % 3, 0);
    list.SetCount(0);
    EXPECT_EQ(list.PanelCount(), 0);
    // Over all the scrolling, resizing and changes of size above, each created panel has to be
    // reported as destroyed once the list is empty.
    EXPECT_EQ(destroyed, created);
    // Panel widths of 0 show nothing and divide nothing.
    list.SetCount(10);
    // Ten items are there to be shown, so it is the width of 0 alone that keeps the list empty.
    // Turning it horizontal swaps which size is used along and across a line.
    list.SetPanelWidth(0);
    list.SetHorizontal(true);
    list.resize(300, 300);
    EXPECT_EQ(list.PanelCount(), 0);
}

TEST(TabbedPanel, TabsHidingAndClicks) {
    TTabbedPanel tabs;
    tabs.SetBounds(0, 0, 100, 24);
    tabs.SetEndMargin(4);
    tabs.Tabs()->Add("a");
    tabs.Tabs()->Add("b");
    tabs.Tabs()->Add("c");
    int changes = 0;
    tabs.OnChange = [&](TObject*) { ++changes; };
    tabs.show();
    const auto& rects = tabs.TabRects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0].Left, 0);
    // The end margin comes off first: 100 - 4 = 96, shared by three tabs of 32.
    EXPECT_EQ(rects[1].Left, 32);
    EXPECT_EQ(rects[2].Left, 64);
    EXPECT_EQ(rects[0].Right - rects[0].Left, 32);
    tabs.SetTabIndex(0);
    // Choosing a tab in code raises no OnChange here, while the click further down raises it once.
    EXPECT_EQ(changes, 0);
    tabs.SetTabVisible(0, false);
    // A hidden tab leaves no gap. Tab 1 moves to the left edge, so the same point at x 10 that was
    // tab 0 now hits tab 1.
    EXPECT_EQ(tabs.VisibleTabRect(1).Left, 0);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(tabs.TabIndex(), 1);
    EXPECT_EQ(changes, 1);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(10, 10));
    // The second click falls on the tab that is already selected, which is no change.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(tabs.mask().contains(QPoint(10, 0))); // the selected tab is 2 pixels taller
    EXPECT_FALSE(tabs.mask().contains(QPoint(80, 1)));
}

TEST(ShadowPanel, RegionFrameAndShadow) {
    TShadowPanel p;
    p.SetBounds(0, 0, 100, 50);
    p.Brush()->SetColor(0xE6E6E6);
    p.SetShadowWidth(0);
    EXPECT_FALSE(p.HasRegion());
    p.SetShadowWidth(2);
    EXPECT_TRUE(p.HasRegion());
    // The shadow is shifted by 2 pixels right and down, so the top right and bottom left corners
    // belong to neither the panel nor the shadow and are cut out of the region. The panel's own
    // part is 98 x 48, with its last column at x 97.
    EXPECT_FALSE(p.mask().contains(QPoint(99, 0)));
    EXPECT_FALSE(p.mask().contains(QPoint(0, 49)));
    const QImage img = p.grab().toImage();
    EXPECT_EQ(img.pixelColor(97, 10), QColor(0, 0, 0));          // the frame's right edge (x 97)
    EXPECT_EQ(img.pixelColor(50, 25), QColor(0xE6, 0xE6, 0xE6)); // the 0xE6E6E6 inside
    EXPECT_EQ(img.pixelColor(99, 30), QColor(0, 0, 0));          // the shadow band
    p.SetCaption("左\r\n右");
    p.SetAlignment(taeLeftRight);
    EXPECT_EQ(p.GetCaptionLine(0), "左");
    EXPECT_EQ(p.GetCaptionLine(1), "右");
    // A line beyond the last gives an empty text, so a caption of one line needs no special case.
    EXPECT_EQ(p.GetCaptionLine(2), "");
}

TEST(Shadow, FollowsItsControlAndDrawsTheBand) {
    // A white host with a blue control at (20, 20) of 50 x 30 and its shadow of width 5.
    TCustomPanel host;
    host.SetBounds(0, 0, 200, 120);
    host.SetBevelOuter(bvNone);
    host.SetColor(clWhite);
    auto* control = new TCustomPanel();
    control->SetParent(&host);
    control->SetBevelOuter(bvNone);
    control->SetColor(clBlue);
    control->SetBounds(20, 20, 50, 30);
    auto* shadow = new TShadow();
    shadow->SetParentControl(control);
    // The shadow becomes a sibling of its control, placed in the same parent, because a child
    // could not paint outside the control.
    ASSERT_EQ(shadow->parentWidget(), &host);
    // The bounds start at the control's corner and reach 5 pixels further right and down: 70 + 5
    // and 50 + 5. They include the area under the control.
    EXPECT_EQ(shadow->BoundsRect(), Rect(20, 20, 75, 55));
    const QColor white(255, 255, 255), gray(128, 128, 128), blue(0, 0, 255);
    // The control covers x 20 to 69 and y 20 to 49. The plain band begins 5 pixels after the
    // control's own start, at 25, so (72, 22) lies above it. With a border the frame takes x 70
    // and y 50, just outside the control, and the band moves by one pixel.
    struct Probe {
        int x, y;
        QColor plain, bordered;
    } probes[] = {
        {40, 30, blue, blue},   // the control covers its own part
        {72, 40, gray, gray},   // the band to the right
        {40, 52, gray, gray},   // the band below
        {72, 22, white, white}, // above the band's start
        {70, 22, white, gray},  // the frame round the control
        {22, 50, white, gray},  // the frame's bottom line
        {25, 52, gray, white},  // the plain band starts one pixel earlier
    };
    for (bool border : {false, true}) {
        shadow->SetBorder(border);
        const QImage img = host.grab().toImage();
        for (const Probe& p : probes)
            EXPECT_EQ(img.pixelColor(p.x, p.y), border ? p.bordered : p.plain)
                << p.x << "," << p.y << " border " << border;
    }
    shadow->SetShadowColor(clRed);
    // The border is still on from the last pass of the loop, and (72, 40) lies in the band either
    // way.
    EXPECT_EQ(host.grab().toImage().pixelColor(72, 40), QColor(255, 0, 0));
    shadow->SetParentControl(nullptr);
    // Without a control the shadow must be gone from the old place, so the host's white shows
    // again.
    EXPECT_EQ(host.grab().toImage().pixelColor(72, 40), white);
}

TEST(LabelEx, LinesAndCaption) {
    TLabelEx label;
    label.Lines()->Add("A");
    label.Lines()->Add("B");
    // The line break stands only between lines, with none after the last, so setting the same
    // caption again would not add an empty line.
    EXPECT_EQ(label.Caption(), "A\r\nB");
    label.SetCaption("x\r\ny\r\nz");
    ASSERT_EQ(label.Lines()->Count(), 3);
    EXPECT_EQ(label.Lines()->Strings(2), "z");
}

TEST(ReadyNotifier, FiresOnceAfterTheFirstShow) {
    TForm form;
    // Two notifiers watch one form, so the second must not push the first out of the form's show
    // event.
    TReadyNotifier a(&form), b(&form);
    int fa = 0, fb = 0;
    a.OnReady = [&](TObject*) { ++fa; };
    b.OnReady = [&](TObject*) { ++fb; };
    // Handling events before the form is shown proves that the notice waits for the show and not
    // just for the next turn of the event loop.
    QApplication::processEvents();
    EXPECT_EQ(fa, 0);
    form.show();
    EXPECT_EQ(fa, 0); // queued, not at once
    QApplication::processEvents();
    form.hide();
    // Hiding and showing again must not send a second notice, so both counts stay at 1.
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(fa, 1);
    EXPECT_EQ(fb, 1);
    TComponent plain(nullptr);
    // The owner here is no form and has no show event to wait for, so the notifier stays silent
    // and does not fail.
    TReadyNotifier never(&plain);
    QApplication::processEvents();
    EXPECT_FALSE(never.Fired());
}

TEST(StaffRoll, StepsAndStartsAgain) {
    TStaffRoll roll;
    roll.SetBounds(0, 0, 100, 40);
    roll.StaffText()->Add("一");
    roll.StaffText()->Add("二");
    // Unlike the caption of TLabelEx, every line ends with a break here, the last one too.
    EXPECT_EQ(roll.TextBlock(), "一\r\n二\r\n");
    roll.SetBackground(QImage(100, 40, QImage::Format_RGB32));
    int rolled = 0;
    roll.OnRolled = [&](TObject*) { ++rolled; };
    roll.Step();
    const int h = roll.TextHeight();
    ASSERT_GT(h, 0);
    // The Step above counts as the first. It came before the text height was read, so the loop
    // starts from 1.
    int steps = 1;
    // The limit ends the loop if OnRolled does not come, so the test fails instead of hanging.
    while (rolled == 0 && steps < 1000) {
        roll.Step();
        ++steps;
    }
    EXPECT_EQ(rolled, 1);
    EXPECT_EQ(steps, 40 + h + 1); // Offset reaches height + text height + 1
    EXPECT_EQ(roll.Offset(), 0);
}

TEST(ExScrollBox, CentresEdgesAndZoomsAboutTheCentre) {
    TExScrollBox box;
    box.SetBounds(0, 0, 300, 200);
    auto* site = new TPanel();
    site->SetParent(&box);
    site->SetBounds(0, 0, 100, 80);
    box.SetBaseControl(site);
    box.show();
    // A control smaller than the box is centred: (300 - 100) / 2 = 100 across and (200 - 80) / 2 =
    // 60 down.
    EXPECT_EQ(site->Left(), 100);
    EXPECT_EQ(site->Top(), 60);
    site->SetBounds(site->Left(), site->Top(), 600, 400);
    box.AdjustBaseControl();
    // A control larger than the box gets a margin of 10 on each side instead, which makes the
    // range 600 + 2 x 10 = 620.
    EXPECT_EQ(site->Left(), 10);
    EXPECT_EQ(box.HorzRange(), 620);
    box.SetHorzPosition(100);
    box.AdjustBaseControl();
    // Adjusting again must allow for the scroll position, or the control would jump back to its
    // margin.
    EXPECT_EQ(site->Left(), 10 - 100);
    // The point of the site at the view's centre stays there.
    const int cx = box.ClientWidthEx() / 2 - site->Left(), cy = box.ClientHeightEx() / 2 - site->Top();
    box.SetScale(200);
    EXPECT_EQ(site->Width(), 1200);
    EXPECT_NEAR(box.ClientWidthEx() / 2 - site->Left(), 2 * cx, 1);
    EXPECT_NEAR(box.ClientHeightEx() / 2 - site->Top(), 2 * cy, 1);
}

TEST(ExCalendar, DaysClicksKeysAndColours) {
    TExCalendar cal;
    cal.SetBounds(0, 0, 280, 140);
    cal.SetYear(2001);
    cal.SetMonth(9); // 1 September 2001 is a Saturday
    cal.SetDay(1);
    cal.Holidays()->Add("0/9/15,敬老の日,0");
    // This day is a Sunday in 2001, which is what makes Monday the 24th the substitute checked
    // below.
    cal.Holidays()->Add("0/9/23,秋分の日,0");
    cal.show();
    EXPECT_EQ(cal.DayAt(6, 1), 1);
    // Column 0 of the first week lies before the 1st, and a cell without a day gives 0.
    EXPECT_EQ(cal.DayAt(0, 1), 0);
    EXPECT_EQ(cal.SelectedCol(), 6);
    EXPECT_EQ(cal.SelectedRow(), 1);
    EXPECT_EQ(cal.CellTextColor(6, 2), clBlue);  // Saturday the 8th
    EXPECT_EQ(cal.CellTextColor(6, 3), clRed);   // Saturday the 15th, a holiday
    EXPECT_EQ(cal.CellTextColor(1, 5), clRed);   // Monday the 24th, the substitute
    EXPECT_EQ(cal.CellTextColor(2, 5), clBlack); // Tuesday the 25th
    EXPECT_EQ(cal.HeaderCaption(0), "日");
    cal.WeekStr()->Add("S"); // too short: the built-in captions
    EXPECT_EQ(cal.HeaderCaption(3), "水");
    const TRect c = cal.CellRect(3, 2); // Wednesday the 5th
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(c.Left + 2, c.Top + 2));
    EXPECT_TRUE(cal.HasClickedDate());
    EXPECT_EQ(cal.ClickedDay(), 5);
    EXPECT_EQ(cal.Day(), 5);
    const TRect empty = cal.CellRect(0, 1);
    QTest::mouseClick(&cal, Qt::LeftButton, {}, QPoint(empty.Left + 2, empty.Top + 2));
    // A click on an empty cell clears the clicked date, so a handler can tell it from a click on a
    // day, though the selected day remains.
    EXPECT_FALSE(cal.HasClickedDate());
    EXPECT_EQ(cal.Day(), 5); // an empty cell cannot be selected
    cal.setFocus();
    // Down goes one row and so one week, 5 to 12, and Left goes one day back to 11.
    QTest::keyClick(&cal, Qt::Key_Down);
    EXPECT_EQ(cal.Day(), 12);
    QTest::keyClick(&cal, Qt::Key_Left);
    EXPECT_EQ(cal.Day(), 11);
    cal.SetFocusCol(clOlive);
    const TRect sel = cal.CellRect(cal.SelectedCol(), cal.SelectedRow());
    // One pixel from the corner shows the fill of the selected cell and keeps clear of the digits.
    EXPECT_EQ(PixelOf(cal, sel.Left + 1, sel.Top + 1), QColor(0x80, 0x80, 0x00));
}

TEST(SpeedButtons, FramesPatternsAndToolBars) {
    TFramedSpeedButton framed;
    framed.resize(23, 22);
    const QImage up = framed.grab().toImage();
    EXPECT_EQ(up.pixelColor(0, 0), ControlColor(clBtnShadow));
    // A speed button stays down only as part of a group, so the group index has to be set before
    // Down.
    framed.SetGroupIndex(1);
    framed.SetDown(true);
    // Column 22 is the last of 23, where the frame's right edge changes its colour when the button
    // is down.
    EXPECT_NE(framed.grab().toImage().pixelColor(22, 10), ControlColor(clBtnShadow));
    TSpeedButtonEx ex;
    EXPECT_EQ(ex.DownPattern(), nullptr); // an empty DownGlyph: no pattern on the down face
    TSpeedButton plain;
    EXPECT_NE(plain.DownPattern(), nullptr);

    TToolBarEx bar;
    auto* b = new TToolButtonEx();
    b->SetParent(&bar);
    b->SetCaption("&File");
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    // The letter after the ampersand works only together with Alt, so plain typing does not press
    // a tool button.
    EXPECT_FALSE(bar.DialogChar('f', 0));
    EXPECT_TRUE(bar.DialogChar('f', ssAlt));
    EXPECT_EQ(clicks, 1);
    // This button keeps its own caption when its action changes and takes the hint only because
    // its own is empty. The stock button below takes the action's caption over its own.
    b->ActionChanged({"Other", "hint", 3, true});
    EXPECT_EQ(b->Caption(), "&File"); // kept
    EXPECT_EQ(b->Hint(), "hint");     // it had none
    TToolButton stock;
    stock.SetCaption("Mine");
    stock.ActionChanged({"Other", "", 3, true});
    EXPECT_EQ(stock.Caption(), "Other");
}

TEST(BitBtn, DefaultAndCancelThroughTheForm) {
    TForm form;
    // Plain widgets of the toolkit sit among the controls; Enter and Esc pass them by.
    auto* edit = new QLineEdit(&form);
    edit->move(0, 40);
    auto* label = new QLabel("label", &form);
    label->move(0, 70);
    auto* ok = new TBitBtn();
    ok->SetParent(&form);
    ok->SetKind(bkOK);
    auto* cancel = new TBitBtn();
    cancel->SetParent(&form);
    cancel->SetKind(bkCancel);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_FALSE(BitBtnKindGlyph(bkOK).isNull());
    // Close ends a form like Cancel does, and Help has no result, so pressing it leaves the form
    // open.
    EXPECT_EQ(BitBtnKindResult(bkClose), mrCancel);
    EXPECT_EQ(BitBtnKindResult(bkHelp), mrNone);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    form.show();
    // Enter together with Shift is not the default key and must not press OK.
    QTest::keyClick(&form, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(clicks, 0);
    // The key goes to the form, which finds the default button among its children and clicks it.
    // That sets the form's result to the button's own. Escape does the same with the cancel button
    // and replaces mrOk.
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form.ModalResult(), mrOk);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

} // namespace
} // namespace pemtrix
