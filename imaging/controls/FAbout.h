// The splash window shown while the main window starts, and the About box, which with Shift and
// Ctrl held when it opens rolls the credits after four seconds.
#pragma once
#include "framework/controls/StaffRoll.h"
#include "imaging/controls/UBitmapControl.h"
#include "imaging/controls/UMatrixImagePack.h"
#include "platform/controls/ControlTimer.h"
#include "platform/controls/StdCtrls.h"

namespace pemtrix {

class TfrmAbout : public TForm {
    PEMTRIX_CLASS(TfrmAbout, TForm)
public:
    explicit TfrmAbout(TComponent* AOwner = nullptr, QWidget* parent = nullptr);
    ~TfrmAbout() override;
    TImageEx* ImageEx1() const { return FImage; }
    TStaffRoll* StaffRoll1() const { return FRoll; }
    TLabel* lblVersion() const { return FVersion; }
    TMatrixImagePack* MatrixImagePack1() const { return FPack; }
    TControlTimer* Timer1() const { return FTimer.get(); }
    int Mode() const { return FMode; }
    // 1: splash or plain About box; 2: About box with the credits.
    void SetMode(int v) { FMode = v; }

    // The splash: shown without waiting, closed by the timer after 4000 ms, a click or a key;
    // closing frees it and calls Closed.
    static TfrmAbout* ShowSplash(QWidget* owner, std::function<void()> Closed);
    // The About box, run modally; with Shift and Ctrl held (Credits) the roll starts.
    static int ShowAbout(QWidget* owner, bool Credits);
    // The credits: roles, not people.
    static std::vector<std::string> Credits();

    void FormShow();
    void TimerFired();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CloseBox();
    TMatrixImagePack* FPack;
    TImageEx* FImage;
    TStaffRoll* FRoll;
    TLabel* FVersion;
    std::unique_ptr<TControlTimer> FTimer;
    int FMode = 1;
    bool FSplash = false;
    std::function<void()> FClosed;
};

} // namespace pemtrix
