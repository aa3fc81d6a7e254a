/*
 * Lets the user choose a frame picture, turn it, tint it and blend it over a background, with a
 * live preview. A file pack holds the frame files of the first catalogue genre, and a second pack
 * serves them, turned, to the thumbnail browser. Choices pass through FRules and FFrame to
 * FPreview. Changes set FDirty, and UpdatePreview draws only when that flag is set and the preview
 * can be seen, so changes made while hidden are caught up on showing.
 */
#include "ui/FBackFrameEditor.h"

#include "document/UFaceInfo.h"
#include "framework/UAppFrame.h"
#include "framework/controls/Exspined.h"
#include "framework/controls/UColGrid.h"
#include "imaging/UImageBrowserOps.h"
#include "imaging/UImageData.h"
#include "imaging/UImagePack.h"
#include "imaging/UMaskedImage.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "imaging/UQuadMapping.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FColorSpec.h"
#include "ui/FImageBrowser.h"
#include "ui/FPropertyFrame.h"
#include "ui/UBroadcastCatcher.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

constexpr int kThumbSize = 64;

// Picture turned by Quarters quarter turns over white; unchanged for none or an empty picture.
void TurnPicture(TPicture* Picture, int Quarters) {
    TGraphic* g = Picture->Graphic();
    // Zero turns return early, so an unturned picture keeps its original graphic instead of
    // becoming a bitmap.
    if (Quarters < 1 || !g || g->Empty()) return;
    TBitmap turned;
    RotateGraphic(g, &turned, Quarters * 90, clWhite, TSize{g->Width(), g->Height()});
    Picture->SetGraphic(&turned);
}

} // namespace

TfrmBackFrameEditor::TfrmBackFrameEditor(QWidget* Parent)
    : QWidget(Parent), FFramePack(std::make_unique<TFileImagePack>(nullptr)),
      FMainPack(std::make_unique<TCustomImagePack>(nullptr)), FFrame(std::make_unique<TPictureEx>()) {
    setObjectName("frmBackFrameEditor");
    auto* grid = new QGridLayout(this);
    FBrowserPanel = MakeDockPanel(this);
    FBrowserPanel->setObjectName("frmpnlBrowser");
    FBrowserPanel->setMinimumWidth(200);
    grid->addWidget(FBrowserPanel, 0, 0, 2, 1);
    FWarning = MakeWarningPanel(this, "フレームデータが見つかりません。");
    // Shares its grid cells with the browser and the preview; the end of the constructor shows
    // either the warning or those two.
    grid->addWidget(FWarning, 0, 0, 2, 2);
    FPanel = new QLabel(this);
    FPanel->setObjectName("ipEffect");
    FPanel->setAlignment(Qt::AlignCenter);
    FPanel->setMinimumSize(240, 200);
    grid->addWidget(FPanel, 0, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    auto* controls = new QWidget(this);
    auto* cl = new QVBoxLayout(controls);
    cl->setContentsMargins(0, 0, 0, 0);
    auto* blend = new QGroupBox(QString::fromUtf8("混ぜる割合"), controls);
    auto* bl = new QHBoxLayout(blend);
    FBar = new QSlider(Qt::Horizontal, blend);
    FBar->setObjectName("tbBlend");
    FBar->setRange(0, 100);
    FBar->setPageStep(10);
    FBar->setTickInterval(10);
    FBar->setTickPosition(QSlider::TicksBelow);
    FEdit = NewSpinEdit(blend, "seBlend", 0, 100, 1, 1);
    bl->addWidget(FBar, 1);
    bl->addWidget(FEdit);
    bl->addWidget(NewLabel(blend, "lblBlendUnit", "%"));
    cl->addWidget(blend);
    auto* row = new QHBoxLayout();
    FColorButton = new QToolButton(controls);
    FColorButton->setObjectName("btnChangeColor");
    FColorButton->setText(QString::fromUtf8("色の変更"));
    FColorButton->setCheckable(true);
    FColorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->addWidget(FColorButton);
    FShade = new QCheckBox(QString::fromUtf8("ぼかす"), controls);
    FShade->setObjectName("cbShade");
    row->addWidget(FShade);
    FClear = new QPushButton(QString::fromUtf8("選択解除"), controls);
    FClear->setObjectName("btnBlendCancel");
    FClear->setAutoDefault(false);
    row->addWidget(FClear);
    FRotate = new QPushButton(QString::fromUtf8("90ﾟ 回転"), controls);
    FRotate->setObjectName("btnRotato");
    FRotate->setAutoDefault(false);
    row->addWidget(FRotate);
    row->addStretch(1);
    cl->addLayout(row);
    grid->addWidget(controls, 1, 1);

    // The browser's pack counts the genre's files and turns each thumbnail as the frame is turned;
    // the worker reads the rotation from its own copy.
    FMainPack->OnGetCount = [this](TObject*, int& Count) { Count = FFramePack->FileList()->Count(); };
    FMainPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        FFramePack->GetImage(Picture, No);
        TurnPicture(Picture, FPackRotation.load());
    };
    FBrowser = new TfrmImageBrowser(FBrowserPanel);
    FBrowser->SetImagePack(FMainPack.get());
    DockInto(FBrowserPanel, FBrowser);
    FBrowser->SetThumbnailSize(kThumbSize);
    FClick = new QAction(this);
    FClick->setObjectName("actClick");
    FBrowser->SetClickAction(FClick);
    connect(FClick, &QAction::triggered, this, [this] { Choose(); });
    connect(FShade, &QCheckBox::clicked, this, [this] { Choose(); });
    connect(FClear, &QPushButton::clicked, this, [this] { ClearSelection(); });
    connect(FRotate, &QPushButton::clicked, this, [this] { Rotate(); });
    // The slider and the field need no flag against echoes, since each writes to the other only on
    // a difference. Moving the slider to 40 sets the field to 40, whose handler finds the slider
    // already there. An invalid field is overwritten even if its value seems equal.
    connect(FBar, &QSlider::valueChanged, this, [this](int v) {
        if (FieldValue(FEdit) != v || FEdit->IsInvalidValue()) FEdit->SetValue(v);
    });
    FEdit->OnChange = [this](TObject*) {
        if (FEdit->IsInvalidValue()) return;
        const int v = FieldValue(FEdit);
        if (FBar->value() != v) FBar->setValue(v);
        // SetBlendRatio stands first, so the rules take the value even while FSettingRatio is set;
        // only the redraw is left out.
        if (FRules.SetBlendRatio(v) && !FSettingRatio) {
            FDirty = true;
            UpdatePreview();
        }
    };
    connect(FColorButton, &QToolButton::clicked, this, [this] {
        // The popup is shared with other users, so its mode, colour and both handlers are set
        // again at each opening.
        TfrmColorGrid* popup = SharedColorPopup();
        popup->SetMode(0);
        popup->SetSelectedColor(FRules.FrameColor());
        // The click has already toggled the button; this holds it down until a colour is chosen or
        // the popup is cancelled.
        FColorButton->setChecked(true);
        popup->OnColorChosen = [this, popup](TObject*) { ColorChosen(popup->SelectedColor()); };
        popup->OnCancel = [this](TObject*) { FColorButton->setChecked(false); };
        popup->move(FColorButton->mapToGlobal(QPoint(0, FColorButton->height())));
        popup->show();
    });
    FCatcher = std::make_unique<TBroadcastCatcher>();
    FCatcher->SetGUID("{1153AE63-523C-11D3-AD37-00500463098A}");
    // Runs when the image data given to SetImageData announces a change, and hands the fill to the
    // preview again.
    FCatcher->OnCatch = [this](TObject*) {
        FPreview.SetFill(FData, FTile);
        FDirty = true;
        UpdatePreview();
    };

    // The first genre of the background frames.
    const std::string found = LocateCatalogueFile("Data\\BackGrnd\\BackFram.dat");
    if (!found.empty()) try {
            FCatalogue = std::make_unique<TShadeList>(TShadeList::FromFile(found));
        } catch (const std::exception&) {
            // A catalogue that cannot be read is a missing one.
        }
    // A missing catalogue, a catalogue without a genre and a missing folder all end in an empty
    // FFolder, which brings up the warning.
    const TShadeInfo* first = FCatalogue ? FCatalogue->GetInfo(0) : nullptr;
    FFolder = first ? LocateCatalogueFolder(first->Folder) : std::string();
    if (!FFolder.empty()) {
        FFiles = GenreFiles(*first, FFolder);
        // The list has to be filled before LoadItemsFromPack, because the browser's pack takes its
        // count from it.
        for (const std::string& f : FFiles) FFramePack->FileList()->Add(f);
        FBrowser->LoadItemsFromPack();
        FWarning->hide();
        FBrowserPanel->show();
        FPanel->show();
    } else {
        FWarning->show();
        FBrowserPanel->hide();
        FPanel->hide();
    }
    // The starting ratio comes from the rules and is no change by the user, so it must not trigger
    // a redraw.
    FSettingRatio = true;
    FEdit->SetValue(FRules.BlendRatio());
    FSettingRatio = false;
    ShowColorSwatch();
    UpdateButtons();
}

// Members are destroyed before QWidget deletes its children, so without the explicit delete the
// packs would be gone while the browser still existed.
TfrmBackFrameEditor::~TfrmBackFrameEditor() {
    // The browser's worker reads the packs: it goes first.
    delete FBrowser;
}

// Asks for the hidden state and not for visibility, so the answer is right even before the editor
// itself is on screen.
bool TfrmBackFrameEditor::WarningShown() const {
    return !FWarning->isHidden();
}

void TfrmBackFrameEditor::SetFace(const TFaceInfo* Face) {
    FPreview.SetFace(Face);
    FDirty = true;
    UpdatePreview();
}

// Only marks the preview as stale; the drawing waits for the next UpdatePreview. SetTile and
// SetFramePicture do the same, so several settings can be made in a row at the cost of one
// drawing.
void TfrmBackFrameEditor::SetImageData(TImageData* Data) {
    FData = Data;
    FCatcher->Listen(Data);
    FPreview.SetFill(Data, FTile);
    FDirty = true;
}

void TfrmBackFrameEditor::SetTile(bool Tile) {
    FTile = Tile;
    FPreview.SetFill(FData, FTile);
    FDirty = true;
}

void TfrmBackFrameEditor::SetFramePicture(TPicture* Picture) {
    // Null takes the frame away.
    if (Picture)
        FFrame->Assign(Picture);
    else
        FFrame->SetGraphic(nullptr);
    FDirty = true;
}

void TfrmBackFrameEditor::SetFrameColor(TColor Color) {
    FRules.SetFrameColor(Color);
    ShowColorSwatch();
}

// Goes through the field, whose handler passes the value on to the slider, the rules and the
// preview.
void TfrmBackFrameEditor::SetBlendRatio(int Percent) {
    FEdit->SetValue(Percent);
}

// Clearing, turning and shading apply to a chosen frame, so all three controls follow the
// browser's selection.
void TfrmBackFrameEditor::UpdateButtons() {
    const bool on = TBackFrameRules::ButtonsEnabled(FBrowser->GetSelectedIndex());
    FClear->setEnabled(on);
    FRotate->setEnabled(on);
    FShade->setEnabled(on);
}

void TfrmBackFrameEditor::Choose() {
    const int selected = FBrowser->GetSelectedIndex();
    // The shade box takes part in choosing the file, which is why clicking it runs Choose again.
    // An empty name means no frame.
    const std::string file = TBackFrameRules::ChosenFile(FCatalogue ? FCatalogue->GetInfo(0) : nullptr,
                                                         FFolder, selected, FShade->isChecked());
    UpdateButtons();
    if (file.empty()) {
        FFrame->SetGraphic(nullptr);
    } else {
        TPictureEx loaded;
        try {
            LoadPictureFile(this, &loaded, file);
        } catch (const std::exception& e) {
            // The frame stays as it was, and so does the page.
            AppInform(e.what());
            return;
        }
        // The file holds the unturned picture, so the current rotation is applied after every
        // load.
        TurnPicture(&loaded, FRules.Rotation());
        FFrame->Assign(&loaded);
    }
    FDirty = true;
    UpdatePreview();
}

void TfrmBackFrameEditor::ClearSelection() {
    // With -1 nothing is selected; the Choose below then brings the buttons and the frame into
    // line.
    FBrowser->SetSelectedIndex(-1);
    Choose();
}

void TfrmBackFrameEditor::Refill() {
    FBrowser->LoadItemsFromPack();
    // Setting the size again drops the cached thumbnails.
    FBrowser->SetThumbnailSize(kThumbSize);
}

// The selection is read before the refill and restored after it. The new rotation must be stored
// before the pack is refreshed, or thumbnails could be made with the old one. Choose then loads
// the file afresh and applies the whole rotation, so turns do not pile up on an already turned
// picture.
void TfrmBackFrameEditor::Rotate() {
    const int selected = FBrowser->GetSelectedIndex();
    FRules.Rotate();
    FPackRotation.store(FRules.Rotation());
    FMainPack->Refresh();
    Refill();
    if (selected >= 0) FBrowser->SetSelectedIndex(selected);
    Choose();
}

void TfrmBackFrameEditor::ColorChosen(TColor Color) {
    FColorButton->setChecked(false);
    FRules.SetFrameColor(Color);
    ShowColorSwatch();
    FDirty = true;
    UpdatePreview();
}

void TfrmBackFrameEditor::ShowColorSwatch() {
    const TColor c = FRules.FrameColor();
    // clNone stands for no tint, so the button shows no swatch.
    if (c == clNone) {
        FColorButton->setIcon(QIcon());
        return;
    }
    FColorButton->setIcon(QIcon(QPixmap::fromImage(MakeColorGlyph(c, 17, 15)->ToImage())));
}

void TfrmBackFrameEditor::UpdatePreview() {
    // Leaving here keeps FDirty set, so a change made while the page is hidden is drawn by
    // showEvent.
    if (!FDirty || !isVisible() || FPanel->isHidden()) return;
    FDirty = false;
    FPreview.SetBlend(FRules.FrameColor(), FFrame.get(), FRules.BlendRatio());
    const QColor back = FPanel->palette().color(FPanel->backgroundRole());
    // Packs the label's background for the renderer with red in the low byte, as TColor expects.
    const TColor backColor = TColor(back.red() | (back.green() << 8) | (back.blue() << 16));
    const QImage img = FPreview.Render(FPanel->contentsRect().size(), backColor);
    FPanel->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
}

void TfrmBackFrameEditor::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // On the first showing the thumbnail size is set once more, which drops thumbnails cached
    // before the editor was on screen.
    if (!FShownOnce) {
        FShownOnce = true;
        FBrowser->SetThumbnailSize(kThumbSize);
    }
    FDirty = true;
    UpdatePreview();
}

void TfrmBackFrameEditor::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // The preview is rendered to the label's exact size, so a new size needs a new picture.
    FDirty = true;
    UpdatePreview();
}

} // namespace pemtrix
