// The blend frame follows the selection of its site and changes every selected object without
// an undo record.
#include "ui/FBlendTool.h"

#include "document/RegisterDocument.h"
#include "document/UAction.h"
#include "document/UDSNotifyCatcher.h"
#include "document/UDrawSite.h"
#include "document/objects/ULORect.h"
#include "imaging/RegisterImaging.h"

#include <gtest/gtest.h>

#include <QSlider>
#include <QSpinBox>

using namespace pemtrix;

TEST(BlendFrame, FollowsTheSelectionWithoutUndo) {
    RegisterImaging();
    RegisterDocument();

    TDrawSite site(nullptr);
    site.SetLogSize(1000, 1000);
    auto* a = new TLORect(&site);
    a->SetLogBounds({0, 0, 100, 100});
    site.AddDrawObject(a);
    auto* b = new TLORect(&site);
    b->SetLogBounds({200, 0, 300, 100});
    site.AddDrawObject(b);
    // Set before the frame gets the site, so the 40 expected in its controls can only come from
    // the object.
    a->SetBlendRatio(40);
    TframeBlendTool frame;
    // No event loop runs in this test, so the catcher must not wait for idle time.
    frame.Catcher()->SetWaitIdle(false);
    frame.Catcher()->SetDrawSite(&site);
    EXPECT_FALSE(frame.seBlend()->isEnabled());
    a->SetSelected(true);
    frame.SelectionChanged();
    EXPECT_TRUE(frame.seBlend()->isEnabled());
    EXPECT_EQ(frame.seBlend()->value(), 40);
    EXPECT_EQ(frame.TrackBar1()->value(), 40);
    // Filling the controls must not alter the object they were filled from.
    EXPECT_EQ(a->BlendRatio(), 40);
    b->SetSelected(true);
    // Emptied so that CanUndo below speaks only of the slider's change.
    UndoList().Clear();
    // One move has to reach the spin box and both objects, b included, though SelectionChanged was
    // not called here after selecting it.
    frame.TrackBar1()->setValue(55);
    EXPECT_EQ(frame.seBlend()->value(), 55);
    EXPECT_EQ(a->BlendRatio(), 55);
    EXPECT_EQ(b->BlendRatio(), 55);
    EXPECT_FALSE(UndoList().CanUndo());
    // Both rectangles are still selected; losing the site alone disables the controls.
    frame.Catcher()->SetDrawSite(nullptr);
    EXPECT_FALSE(frame.TrackBar1()->isEnabled());
}
