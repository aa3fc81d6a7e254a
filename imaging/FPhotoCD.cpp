/*
 * Lets the user choose colour depth, size, rotation and mirroring for a Photo CD image while a
 * preview follows the choices. The constructor builds the controls and connects them to
 * UpdatePreview; the first show opens the file through FAccess and sets the controls from the
 * image's own transform; OK copies the previewed picture into FPicture. RunPhotoCDDialog keeps the
 * order this needs: the file name is set before the show, because the show reads it, and the
 * picture is copied out afterwards.
 */
#include "imaging/FPhotoCD.h"

#include "framework/UAppFrame.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/UPanels.h"
#include "platform/formats/Graphic.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

// The colour and size choices of the last confirmed dialog, for the rest of the run.
int gColorIndex = 1, gSizeIndex = 1;

// Button ids are the positions in items, so checkedId() can index a table directly; it is -1 while
// nothing is checked. The box is the Qt parent of the group, layout and buttons and deletes them.
QButtonGroup* RadioGroup(QGroupBox* box, const std::vector<const char*>& items) {
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (size_t i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(QString::fromUtf8(items[i]), box);
        group->addButton(b, int(i));
        layout->addWidget(b);
    }
    return group;
}

} // namespace

TfrmPhotoCD::TfrmPhotoCD(TComponent* AOwner, QWidget* parent)
    : TForm(AOwner, parent), FPicture(new TPicture) {
    SetName("frmPhotoCD");
    setWindowTitle(QStringLiteral("PhotoCDｲﾒｰｼﾞの設定"));
    rgColor = new QGroupBox(QStringLiteral("色数(&C)"), this);
    rgColor->setObjectName("rgColor");
    rgColor->setGeometry(8, 8, 180, 100);
    FColorButtons = RadioGroup(rgColor, {"256色グレースケール", "256色カラー", "16M色フルカラー"});
    rgSize = new QGroupBox(QStringLiteral("サイズ(&S)"), this);
    rgSize->setObjectName("rgSize");
    rgSize->setGeometry(8, 112, 180, 100);
    FSizeButtons = RadioGroup(rgSize, {"小 192x128", "中 384x256", "大 768x512"});
    gbOption = new QGroupBox(QStringLiteral("オプション(&O)"), this);
    gbOption->setObjectName("gbOption");
    gbOption->setGeometry(8, 216, 180, 110);
    auto* options = new QVBoxLayout(gbOption);
    auto* rotateLabel = new QLabel(QStringLiteral("回転(&R)"), gbOption);
    cmbRotate = new QComboBox(gbOption);
    cmbRotate->setObjectName("cmbRotate");
    cmbRotate->addItems({QStringLiteral("しない"), "90", "180", "270"});
    cmbRotate->setCurrentIndex(0);
    // Hidden until FormActivate has opened the file and knows its orientation.
    cmbRotate->setVisible(false);
    rotateLabel->setBuddy(cmbRotate);
    cbVert = new QCheckBox(QStringLiteral("垂直反転(&V)"), gbOption);
    cbVert->setObjectName("cbVert");
    cbHorz = new QCheckBox(QStringLiteral("水平反転(&H)"), gbOption);
    cbHorz->setObjectName("cbHorz");
    options->addWidget(rotateLabel);
    options->addWidget(cmbRotate);
    options->addWidget(cbVert);
    options->addWidget(cbHorz);
    gbSample = new QGroupBox(QStringLiteral("サンプル"), this);
    gbSample->setObjectName("gbSample");
    gbSample->setGeometry(196, 8, 400, 318);
    ipnlView = new TImagePanel();
    ipnlView->SetName("ipnlView");
    ipnlView->SetParent(gbSample);
    ipnlView->SetBounds(8, 20, 384, 290);
    ipnlView->SetVisible(true);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(400, 334, 92, 28);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("ｷｬﾝｾﾙ"), this);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setGeometry(500, 334, 92, 28);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // These signals fire on user action only, so the values FormActivate sets in code start no
    // reload; it calls UpdatePreview itself once all are in place.
    connect(FColorButtons, &QButtonGroup::idClicked, this, [this](int) { UpdatePreview(); });
    connect(FSizeButtons, &QButtonGroup::idClicked, this, [this](int) { UpdatePreview(); });
    connect(cmbRotate, &QComboBox::activated, this, [this](int) { UpdatePreview(); });
    connect(cbVert, &QCheckBox::clicked, this, [this](bool) { UpdatePreview(); });
    connect(cbHorz, &QCheckBox::clicked, this, [this](bool) { UpdatePreview(); });
    setFixedSize(604, 370);
    SetupStandardForm(this, this);
}

// Defined here because the header only forward-declares TPicture, and unique_ptr needs the full
// type to delete it.
TfrmPhotoCD::~TfrmPhotoCD() = default;

int TfrmPhotoCD::ChosenFormat() const {
    static const int formats[3] = {kPCDFormatGrey, kPCDFormatPalette, kPCDFormatRGB};
    const int i = FColorButtons->checkedId();
    // With no button checked the id is -1 and the palette format is used.
    return formats[i < 0 ? 1 : i];
}

int TfrmPhotoCD::ChosenResolution() const {
    const int i = FSizeButtons->checkedId();
    // Resolutions count from 1: button 0 gives 1, button 2 gives 3, and no checked button gives 2.
    return (i < 0 ? 1 : i) + 1;
}

int TfrmPhotoCD::ChosenTransform() const {
    // Bit 1 is the vertical mirror, bit 2 the horizontal one and bit 4 the turn. The entries stand
    // for 0, 90, 180 and 270 degrees, so 90 is the 270 turn with both mirrors (4 + 3 = 7). The
    // boxes toggle their bits: 180 with the horizontal box gives 3 ^ 2 = 1, the same as the
    // vertical mirror alone.
    static const int turns[4] = {0, 7, 3, 4};
    int t = turns[std::max(0, cmbRotate->currentIndex())];
    if (cbVert->isChecked()) t ^= 1;
    if (cbHorz->isChecked()) t ^= 2;
    return t;
}

void TfrmPhotoCD::showEvent(QShowEvent* event) {
    TForm::showEvent(event);
    // A window can be shown more than once; only the first show may set the controls, or later
    // ones would overwrite the user's choices.
    if (FActivated) return;
    FActivated = true;
    FormActivate();
}

void TfrmPhotoCD::FormActivate() {
    // Both indexes must name existing buttons, as button() returns null for an unknown id;
    // btnOKClick stores nothing below 0.
    FColorButtons->button(gColorIndex)->setChecked(true);
    FSizeButtons->button(gSizeIndex)->setChecked(true);
    if (!FAccess.IsOpen()) {
        if (!FAccess.Open(FFileName)) {
            AppMessageBox(FFileName + "をオープンできません", {bkOK}, 0, 0);
            return;
        }
        const int t = FAccess.GetTransform();
        // Only the turn bit selects an entry, and the mirrors go to the boxes. A stored 7 appears
        // as 270 with both boxes checked, which ChosenTransform turns back into 4 ^ 1 ^ 2 = 7, so
        // the comparison in UpdatePreview holds.
        cmbRotate->setCurrentIndex(t & 4 ? 3 : 0);
        cbVert->setChecked(t & 1);
        cbHorz->setChecked(t & 2);
        cmbRotate->setVisible(true);
    }
    UpdatePreview();
}

void TfrmPhotoCD::UpdatePreview() {
    if (!FAccess.IsOpen()) return;
    const int format = ChosenFormat(), resolution = ChosenResolution(), transform = ChosenTransform();
    // The first preview is always loaded; later ones only when a choice changed.
    if (FLoadCount > 0 && format == FAccess.GetFormat() && resolution == FAccess.GetResolution() &&
        transform == FAccess.GetTransform())
        return;
    // The choices must be set before LoadBitmap, which gets nothing but the bitmap to fill.
    FAccess.SetResolution(resolution);
    FAccess.SetFormat(format);
    FAccess.SetTransform(transform);
    TBitmap bitmap;
    if (!FAccess.LoadBitmap(bitmap)) return;
    // Counted only after a successful load, so a failed first load is tried again even if no
    // choice has changed.
    ++FLoadCount;
    ipnlView->Picture()->SetGraphic(&bitmap);
}

void TfrmPhotoCD::btnOKClick() {
    FPicture->Assign(ipnlView->Picture());
    // Remembered on OK only; Cancel leaves the previous choices for the next dialog.
    gColorIndex = std::max(0, FColorButtons->checkedId());
    gSizeIndex = std::max(0, FSizeButtons->checkedId());
    SetModalResult(mrOk);
}

bool RunPhotoCDDialog(QWidget* owner, const std::string& fileName, TPicture* into) {
    TfrmPhotoCD dialog(nullptr, owner);
    dialog.SetFileName(fileName);
    if (dialog.ShowModal() != mrOk) return false;
    // The picture belongs to the dialog, which is destroyed on return, so its content is assigned
    // to the caller's object here. On Cancel that object is not touched.
    into->Assign(dialog.Picture());
    return true;
}

} // namespace pemtrix
