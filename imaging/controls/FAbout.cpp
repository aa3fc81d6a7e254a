/*
 * One frameless form serves as splash window and as modal About box. The splash is allocated,
 * deletes itself on closing and then reports through its callback; the About box lives on the
 * stack and ends with mrOk. A single timer drives both: in mode 1 its tick closes the form, in
 * mode 2 it switches the picture and rolls the credits. The timer has to be started before the
 * form is shown, because FormShow takes a running timer as the sign to keep the version label
 * hidden.
 */
#include "imaging/controls/FAbout.h"

#include "framework/UAppFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace pemtrix {

std::vector<std::string> TfrmAbout::Credits() {
    // The macros here stay plain text until FormShow expands them.
    return {"$(AppName)",
            "",
            "企画",
            "企画担当",
            "",
            "プログラム",
            "主任プログラマ",
            "プログラマ",
            "",
            "デザイン",
            "アートディレクタ",
            "グラフィックデザイナ",
            "",
            "データ制作",
            "カレンダーデータ担当",
            "用紙データ担当",
            "",
            "テスト",
            "品質管理担当",
            "",
            "マニュアル",
            "テクニカルライタ",
            "",
            "制作",
            "プロデューサ",
            "",
            "$(LongVer)"};
}

TfrmAbout::TfrmAbout(TComponent* AOwner, QWidget* parent) : TForm(AOwner, parent) {
    SetName("frmAbout");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(496, 296);
    FPack = new TMatrixImagePack(this);
    FPack->SetName("MatrixImagePack1");
    FPack->ImageLoader()->SetResFile("Images.res");
    FPack->ImageLoader()->SetResType("CBM");
    FPack->ImageLoader()->SetResName("ABOUTIMAGE");
    FPack->SetCountRow(2);
    FPack->Loaded();
    FImage = new TImageEx();
    FImage->SetName("ImageEx1");
    FImage->SetParent(this);
    FImage->SetBounds(0, 0, 496, 296);
    FImage->SetImagePack(FPack);
    FImage->SetImageIndex(0);
    FImage->Brush()->SetColor(0x6B3A1E);
    FRoll = new TStaffRoll();
    FRoll->SetName("StaffRoll1");
    FRoll->SetParent(FImage);
    FRoll->SetBounds(74, 18, 357, 251);
    FRoll->Font()->SetName("MS UI Gothic");
    FRoll->Font()->SetStyle(fsBold);
    FRoll->Font()->SetColor(clWhite);
    FRoll->SetAlignment(taCenter);
    FRoll->SetRepeating(true);
    FRoll->SetVisible(false);
    for (const std::string& line : Credits()) FRoll->StaffText()->Add(line);
    // The picture fills the form and the roll lies on it, so both pass their own clicks to
    // CloseBox.
    FRoll->OnClick = [this](TObject*) { CloseBox(); };
    FVersion = new TLabel();
    FVersion->SetName("lblVersion");
    FVersion->SetParent(FImage);
    FVersion->SetAlignment(taRightJustify);
    FVersion->SetTransparent(true);
    FVersion->SetCaption("$(LongVer)");
    FVersion->Font()->SetName("MS UI Gothic");
    FVersion->Font()->SetColor(clWhite);
    // Keeps 8 pixels free at the right: a label 100 wide starts at 388. FormShow repeats this,
    // since expanding the macro changes the width.
    FVersion->SetBounds(496 - 8 - FVersion->Width(), 8, FVersion->Width(), FVersion->Height());
    FVersion->SetVisible(false);
    FImage->OnClick = [this](TObject*) { CloseBox(); };
    FTimer = CreateControlTimer();
    FTimer->OnTimer = [this] { TimerFired(); };
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        // 248 and 148 are half the form's size, which centres it in the area free of task bars.
        move(g.center() - QPoint(248, 148));
    }
}

TfrmAbout::~TfrmAbout() {
    FTimer->Stop();
}

TfrmAbout* TfrmAbout::ShowSplash(QWidget* owner, std::function<void()> Closed) {
    auto* f = new TfrmAbout(nullptr, owner);
    f->FSplash = true;
    f->FMode = 1;
    f->FClosed = std::move(Closed);
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->FTimer->Start(4000);
    f->show();
    return f;
}

int TfrmAbout::ShowAbout(QWidget* owner, bool credits) {
    TfrmAbout f(nullptr, owner);
    // Without credits no timer runs, so the box stays until a key or click and shows the version.
    if (credits) {
        f.FMode = 2;
        f.FTimer->Start(4000);
    }
    return f.ShowModal();
}

void TfrmAbout::FormShow() {
    if (!FTimer->Active()) {
        FVersion->SetCaption(ExpandMacros(FVersion->Caption()));
        const int w = FVersion->Width();
        FVersion->SetBounds(496 - 8 - w, 8, w, FVersion->Height());
        FVersion->SetVisible(true);
    }
    std::string text = FRoll->StaffText()->Text();
    // If a macro cannot be expanded, the credits keep their raw text and the form still opens.
    try {
        text = ExpandMacros(text);
    } catch (const Exception&) {
    }
    FRoll->StaffText()->SetText(text);
}

void TfrmAbout::TimerFired() {
    if (FMode == 1) {
        FTimer->Stop();
        CloseBox();
        return;
    }
    FImage->SetImageIndex(1);
    FImage->Repaint();
    if (!FRoll->Visible()) {
        // The roll scrolls over the credits picture under it.
        QImage back(FRoll->Width(), FRoll->Height(), QImage::Format_RGB32);
        back.fill(ControlColor(FImage->Brush()->Color()));
        {
            // The inner block ends the painter before the image is handed on.
            QPainter p(&back);
            // Shifts the picture so that its point under the roll's corner, (74, 18) as built,
            // lands on (0, 0) of the copy.
            p.translate(-FRoll->Left(), -FRoll->Top());
            TCanvas c(&p);
            FImage->Paint(c);
        }
        FRoll->SetBackground(back);
        FRoll->SetVisible(true);
    }
    FRoll->Step();
    // The first tick comes after 4000 ms and switches to 100 ms; later ticks leave the timer
    // running as it is.
    if (FTimer->Interval() != 100) FTimer->Start(100);
}

void TfrmAbout::CloseBox() {
    FTimer->Stop();
    // The splash does not run modally, so a modal result would not end it.
    if (FSplash)
        close();
    else
        SetModalResult(mrOk);
}

void TfrmAbout::keyPressEvent(QKeyEvent*) {
    CloseBox();
}

void TfrmAbout::mousePressEvent(QMouseEvent*) {
    CloseBox();
}

void TfrmAbout::showEvent(QShowEvent* e) {
    FormShow();
    TForm::showEvent(e);
}

void TfrmAbout::closeEvent(QCloseEvent* e) {
    FTimer->Stop();
    if (FSplash) {
        e->accept();
        if (FClosed) {
            // Taken out of the member before the call, so a second close event during or after it
            // cannot call it again. The explicit reset is needed because a moved-from function has
            // no defined content.
            auto closed = std::move(FClosed);
            FClosed = nullptr;
            closed();
        }
        return;
    }
    TForm::closeEvent(e);
}

} // namespace pemtrix
