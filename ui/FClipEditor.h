// The clip page ("切り抜き"): the picture of an image data with a margin around it and the clip
// frame over it, moved or resized by its eight handles; the end of a drag sets the clip filter's
// rectangle. A face, when the host gives one, is outlined in the frame with white outside it; else a
// photo frame, when the host gives one, is drawn into the clip frame and chosen again with
// "フレーム選択". The canvas paints from a copy of the picture reduced once to its view, so a
// drag repaints without touching the full picture.
#pragma once
#include "ui/UClipRules.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QPainter;
class QPushButton;

namespace pemtrix {

class TBroadcastCatcher;
class TFaceInfo;
class TImageData;
class TPicture;
class TPictureEx;

// The frame dialog preset with Frame's image identity: on OK Frame takes the loaded frame (emptied
// for "フレームなし") and Alpha whether it is a blurred-edge frame; false when cancelled. Filled where
// the frame dialog is built; without it the frame cannot be chosen again.
using TFrameSelectHook = std::function<bool(QWidget* Owner, TPictureEx* Frame, bool& Alpha)>;
TFrameSelectHook& FrameSelectHook();

// The canvas.
class TClipEditor : public QWidget {
public:
    explicit TClipEditor(QWidget* Parent = nullptr);
    ~TClipEditor() override;
    // Copies the picture (shown without transparency); the frame keeps its rectangle.
    void SetPicture(TPicture* Picture);
    void SetPicture(const QImage& Image);
    const TClipGeometry& Geometry() const { return FGeometry; }
    void SetMargin(int Percent);
    TRect GetClipRect() const;
    void SetClipRect(const TRect& R);
    void SetKeepAspect(bool V) { FKeepAspect = V; }
    void SetAspectLocked(bool V) { FAspectLocked = V; }
    bool KeepAspect() const { return FKeepAspect; }
    bool AspectLocked() const { return FAspectLocked; }
    // Where the page lies in the widget, and the frame in widget pixels.
    TRect ViewRect() const;
    TRect FrameInView() const;
    bool Dragging() const { return FGrab != cgNone; }
    // Ends a drag in progress without changing the clip.
    void CancelDrag();
    // Paints the canvas as the widget shows it into Target (its size: the widget's).
    void Render(QImage& Target);
    // The reduced copy the canvas paints from (made by the next paint when the view changed).
    const QImage& ReducedPicture() const { return FReduced; }
    // How many reduced copies were made.
    int Reductions() const { return FReductions; }
    // Where the picture lies in the widget.
    TRect PictureInView() const;

    // Drawn into the frame before its outline.
    std::function<void(QPainter& Painter, const QRect& Frame)> OnDrawFrame;
    // The clip rectangle at the end of a drag.
    std::function<void(const TRect& Clip)> OnClipChanged;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void Reduce();
    void UpdateCursor(QPoint P);
    TClipGeometry FGeometry;
    QImage FSource;  // the picture, at most kSourceSide on its longer side
    QImage FReduced; // the picture at its size in the view
    QImage FBuffer;
    TRect FFrame{}; // on the page
    TRect FStart{}; // the frame when the drag began
    TPoint FFrom{}; // page point of the press
    int FGrab = cgNone;
    int FReductions = 0;
    bool FKeepAspect = false, FAspectLocked = false;
};

class TfrmClipEditor : public QWidget {
public:
    explicit TfrmClipEditor(QWidget* Parent = nullptr);
    ~TfrmClipEditor() override;
    void SetImageData(TImageData* Data);
    TImageData* ImageData() const { return FData; }
    // The clip filter can process the picture.
    bool CanApply() const;
    // Shows "フレーム選択" and copies the frame; the frame keeps the aspect when there is one.
    void SetFramePicture(TPicture* Picture);
    TPictureEx* GetFramePicture() const { return FFrame.get(); }
    bool AlphaFrame() const { return FAlphaFrame; }
    void SetAlphaFrame(bool V);
    // Clip to a face (copied): the aspect of its print rectangle is kept and locked, and the frame
    // shows the face's outline with white around it.
    void SetFace(const TFaceInfo& Face);
    const TFaceInfo* Face() const { return FFace.get(); }
    // "リセット".
    void Reset();
    // "フレーム選択"; true when a frame (or none) was chosen.
    bool SelectFrame();

    TClipEditor* ClipEditor1() const { return FEditor; }
    QPushButton* btnReset() const { return FReset; }
    QPushButton* brnSelectFrame() const { return FSelect; }

protected:
    void hideEvent(QHideEvent* Event) override;

private:
    void TakePicture();
    void TakeClip();
    void FrameChanged();
    void DrawFrame(QPainter& Painter, const QRect& R);
    TImageData* FData = nullptr;
    std::unique_ptr<TBroadcastCatcher> FChanged, FResized, FReplaced;
    std::unique_ptr<TPictureEx> FFrame;
    QImage FFrameImage; // the frame with its key colour see-through, reduced
    TClipEditor* FEditor;
    QPushButton *FReset, *FSelect;
    std::unique_ptr<TFaceInfo> FFace;
    bool FAlphaFrame = false;
};

} // namespace pemtrix
