// What the tests of dialogs with a docked thumbnail browser share: a stand-in browser whose
// selection the test sets, picking an item as a user's click would in either browser, running the
// event loop until a condition holds, and the colour a real browser's thumbnail shows once its
// worker has loaded it.
#pragma once
#include "imaging/UImageBrowserOps.h"
#include "ui/FImageBrowser.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace pemtrix::test {

class TFakeBrowser : public QWidget, public TImageBrowserOps {
public:
    explicit TFakeBrowser(QWidget* Owner) : QWidget(Owner) {}
    QWidget* Widget() override { return this; }
    void SetImagePack(TImagePack* P) override { Pack = P; }
    void SetThumbnailSize(int S) override { Size = S; }
    int GetThumbnailSize() override { return Size; }
    void SetBackColor(TColor) override {}
    void SetReportView(bool) override {}
    bool IsReportView() override { return false; }
    void SetBackgroundLoading(bool) override {}
    void LoadItemsFromPack() override { Selected = -1; }
    void SetItemCaptions(const std::vector<std::string>& C) override {
        Captions = C;
        Selected = -1;
    }
    int GetSelectedIndex() override { return Selected; }
    void SetSelectedIndex(int I) override { Selected = I < 0 ? -1 : I; }
    void SetDblClickAction(QAction* A) override { Dbl = A; }
    void SetClickAction(QAction* A) override { Click = A; }
    void SetOnGetFileName(std::function<std::string(int)>) override {}
    void SetFrameColor(TColor) override {}
    void SetHideSelectionFrame(bool) override {}
    void SetThumbTransparentColor(TColor C) override { Transparent = C; }

    TImagePack* Pack = nullptr;
    int Size = 0, Selected = -1;
    TColor Transparent = 0;
    std::vector<std::string> Captions;
    QAction *Dbl = nullptr, *Click = nullptr;
};

inline void UseFakeBrowsers(bool Fake) {
    if (Fake)
        SetImageBrowserFactory([](QWidget* Owner) -> TImageBrowserOps* { return new TFakeBrowser(Owner); });
    else
        RegisterImageBrowser();
}

// Clicks item Index of a docked browser, then double-clicks it when Open.
inline void PickItem(TImageBrowserOps* Ops, int Index, bool Open) {
    if (auto* Fake = dynamic_cast<TFakeBrowser*>(Ops)) {
        Fake->Selected = Index;
        if (Fake->Click) Fake->Click->trigger();
        if (Open && Fake->Dbl) Fake->Dbl->trigger();
        return;
    }
    auto* Real = dynamic_cast<TfrmImageBrowser*>(Ops);
    ASSERT_NE(Real, nullptr);
    QApplication::processEvents(); // laid out
    TThumbnailView* View = Real->ThumbnailView();
    const QPoint At = View->ItemRect(Index).center();
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, At);
    if (Open) QTest::mouseDClick(View->viewport(), Qt::LeftButton, {}, At);
}

// Runs the event loop until Ready or 10 s.
template <class F> bool Spin(F Ready) {
    QElapsedTimer T;
    T.start();
    while (!Ready() && T.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Ready();
}

// The colour in the middle of the real browser's thumbnail of image Index once it shows Expected,
// or after 10 s what it shows then (its window shown, so that it keeps thumbnails).
inline QColor ThumbnailColour(TImageBrowserOps* Ops, int Index, QColor Expected) {
    auto* Real = dynamic_cast<TfrmImageBrowser*>(Ops);
    if (!Real) return {};
    QColor Seen;
    Spin([&] {
        const QImage& T = Real->Thumbnail(Index);
        Seen = T.isNull() ? QColor() : QColor(T.pixel(T.width() / 2, T.height() / 2));
        return Seen == Expected;
    });
    return Seen;
}

// A Size x Size bitmap of Colour with a one-pixel edge of the key colour 0xF0F0F0.
inline void WriteKeyedPicture(const std::string& File, int Size, QColor Colour) {
    QImage I(Size, Size, QImage::Format_RGB32);
    I.fill(QColor(0xF0, 0xF0, 0xF0));
    for (int y = 1; y < Size - 1; ++y)
        for (int x = 1; x < Size - 1; ++x) I.setPixelColor(x, y, Colour);
    ASSERT_TRUE(I.save(QString::fromStdString(File), "BMP")) << File;
}

} // namespace pemtrix::test
