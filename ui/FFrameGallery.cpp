/*
 * Lets the user pick a catalogue entry from thumbnails and hands back its file or, for frames, the
 * loaded picture. TShadeListBrowser reads the catalogue in its constructor; ShowGenre then fills
 * FFiles, the image pack and the thumbnail browser together, so one index stands for the same
 * entry in each. The genre and shade flag live in a TShadeGalleryMemory held by reference and
 * outlast the widget. TfrmSelectFrame docks the frame version and loads the choice into FPicture
 * in Accept; SelectFrameFor passes that on to the caller after OK.
 */
#include "ui/FFrameGallery.h"

#include "framework/UAppFrame.h"
#include "imaging/UImageBrowserOps.h"
#include "imaging/UImagePack.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FImageBrowser.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

TShadeGalleryMemory& FrameMemory() {
    static TShadeGalleryMemory memory;
    return memory;
}

// The last flag is false, so for frames ShadeAsked counts a checked box even while the box is
// disabled.
const TShadeGalleryKind kFrameKind{"frmFrameBrowser",
                                   "Data\\Illust\\IlstFram.dat",
                                   "フレームデータが見つかりません。",
                                   0x607090,
                                   false,
                                   false};

} // namespace

// ------------------------------------------------------------------------------- the gallery

TShadeListBrowser::TShadeListBrowser(QWidget* Owner, const TShadeGalleryKind& Kind,
                                     TShadeGalleryMemory& Memory)
    : QWidget(Owner), FKind(Kind), FMemory(Memory), FPack(std::make_unique<TFileImagePack>(nullptr)) {
    setObjectName(Kind.ObjectName);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    FTop = new QHBoxLayout();
    FTop->addWidget(new QLabel(QString::fromUtf8("種類"), this));
    FGenre = new QComboBox(this);
    FGenre->setObjectName("cmbGenre");
    FTop->addWidget(FGenre, 1);
    FShade = new QCheckBox(QString::fromUtf8("フチをぼかす"), this);
    FShade->setObjectName("cbShade");
    FShade->setEnabled(Kind.ShadeEnabledAtStart);
    FShade->setChecked(FMemory.Shade);
    FTop->addWidget(FShade);
    layout->addLayout(FTop);
    FPanel = MakeDockPanel(this);
    layout->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, Kind.Warning);
    layout->addWidget(FWarning, 1);
    auto* bottom = new QHBoxLayout();
    QButtonGroup* size = MakeSizeGroup(this, bottom);
    bottom->addStretch(1);
    layout->addLayout(bottom);

    FBrowser = new TfrmImageBrowser(FPanel);
    FBrowser->SetImagePack(FPack.get());
    FBrowser->SetThumbTransparentColor(Kind.ThumbTransparentColor);
    DockInto(FPanel, FBrowser);
    FClick = new QAction(this);
    FClick->setObjectName("actClick");
    FBrowser->SetClickAction(FClick);
    connect(FClick, &QAction::triggered, this, [this] {
        UpdateShadeEnabled();
        if (OnSelectionChanged) OnSelectionChanged();
    });
    connect(FShade, &QCheckBox::toggled, this, [this](bool On) { FMemory.Shade = On; });
    // The activated signal comes only from the user's own choice, not from setCurrentIndex in
    // ShowGenre, so the two cannot call each other in a loop. The genre is stored first because
    // ShowGenre reads it from FMemory.
    connect(FGenre, qOverload<int>(&QComboBox::activated), this, [this](int Index) {
        FMemory.Genre = Index;
        ShowGenre();
        if (OnSelectionChanged) OnSelectionChanged();
    });
    connect(size, &QButtonGroup::idClicked, this,
            [this](int Id) { FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Id)); });

    // With no file found, or one that throws while being read, FCatalogue stays null and the
    // ShowGenre call at the end of the constructor puts up the warning panel.
    const std::string found = LocateCatalogueFile(Kind.Catalogue);
    if (!found.empty()) try {
            FCatalogue = std::make_unique<TShadeList>(TShadeList::FromFile(found));
        } catch (const std::exception&) {
            // A catalogue that cannot be read is a missing one.
        }
    if (FCatalogue) {
        for (const std::string& c : FCatalogue->Captions()) FGenre->addItem(QString::fromStdString(c));
        FMemory.Genre = GenreInRange(FMemory.Genre, FCatalogue->GetCount());
    }
    FGenre->setVisible(FGenre->count() > 0);
    FBrowser->SetThumbnailSize(ThumbSizeOfIndex(size->checkedId()));
    ShowGenre();
}

// Members are destroyed before the QWidget base deletes its children, so without the explicit
// delete FBrowser would outlive FPack, which it was given as a bare pointer.
TShadeListBrowser::~TShadeListBrowser() {
    // The browser's worker reads the pack: it goes first.
    delete FBrowser;
}

const TShadeInfo* TShadeListBrowser::ShownGenre() const {
    return FCatalogue && FShown >= 0 ? FCatalogue->GetInfo(FShown) : nullptr;
}

// Ends in one of two states: a genre is shown and FShown is its index, or the warning panel is up,
// FShown is -1 and the file lists are empty. It does not run OnSelectionChanged; that is left to
// the callers.
void TShadeListBrowser::ShowGenre() {
    const TShadeInfo* info =
        FCatalogue ? FCatalogue->GetInfo(GenreInRange(FMemory.Genre, FCatalogue->GetCount())) : nullptr;
    FFolder = info ? LocateCatalogueFolder(info->Folder) : std::string();
    if (FFolder.empty()) {
        FShown = -1;
        FFiles.clear();
        FPack->FileList()->Clear();
        FBrowser->LoadItemsFromPack();
        FWarning->show();
        FPanel->hide();
        FShade->setEnabled(false);
        return;
    }
    FShown = GenreInRange(FMemory.Genre, FCatalogue->GetCount());
    FFiles = GenreFiles(*info, FFolder);
    // The pack takes the files in FFiles order, and GetSelectedChoice uses the browser's index on
    // info->Files; sorting or filtering only one of these lists would pick the wrong frame.
    FPack->FileList()->Clear();
    for (const std::string& f : FFiles) FPack->FileList()->Add(f);
    FillItems();
    FWarning->hide();
    FPanel->show();
    if (FGenre->count() > 0) {
        const QSignalBlocker block(FGenre);
        FGenre->setCurrentIndex(FShown);
    }
    UpdateShadeEnabled();
}

void TShadeListBrowser::FillItems() {
    FBrowser->LoadItemsFromPack();
}

void TShadeListBrowser::UpdateShadeEnabled() {
    // The qualified name reaches the free function; the bare one would find the member of the same
    // name, which takes no arguments.
    FShade->setEnabled(pemtrix::IsShadeAvailable(ShownGenre(), SelectedEntry()));
}

// Turns the browser's index into one that is valid for FFiles, else -1: with 12 files, 11 is
// returned as it is, while 12 gives -1.
int TShadeListBrowser::SelectedEntry() {
    if (!ShownGenre()) return -1;
    const int i = FBrowser->GetSelectedIndex();
    return i >= 0 && i < int(FFiles.size()) ? i : -1;
}

bool TShadeListBrowser::IsShadeAvailable() {
    return pemtrix::IsShadeAvailable(ShownGenre(), SelectedEntry());
}

bool TShadeListBrowser::ShadeAsked() const {
    return FShade->isChecked() && (!FKind.ShadeNeedsEnabled || FShade->isEnabled());
}

bool TShadeListBrowser::HasSelection() {
    return SelectedEntry() >= 0;
}

std::string TShadeListBrowser::GetSelectedFile() {
    return TBackFrameRules::ChosenFile(ShownGenre(), FFolder, SelectedEntry(), ShadeAsked());
}

bool TShadeListBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

void TShadeListBrowser::SetDblClickAction(QAction* Action) {
    FBrowser->SetDblClickAction(Action);
}

void TShadeListBrowser::SelectFile(const std::string& Path) {
    if (!FCatalogue || Path.empty()) return;
    const int genre = FindShadeFile(*FCatalogue, Path, -1, LocateCatalogueFolder);
    if (genre < 0) return;
    // ShowGenre takes its genre from the shared memory, so a preset also becomes the genre that
    // later instances start with.
    FMemory.Genre = genre;
    {
        // Another instance may have changed the shared flag since this box was built, so the box
        // catches up; it is blocked so that this is not reported as a toggle.
        const QSignalBlocker block(FShade);
        FShade->setChecked(FMemory.Shade);
    }
    ShowGenre();
    const TShadeInfo* info = ShownGenre();
    const int entry = info ? EntryOfPath(*info, Path) : -1;
    if (entry >= 0) FBrowser->SetSelectedIndex(entry);
    // Asked again because ShowGenre set the box before the entry was selected, and the answer
    // depends on the entry.
    UpdateShadeEnabled();
    if (OnSelectionChanged) OnSelectionChanged();
}

// SelectFrameFor presets the file before the dialog is on screen, so the chosen thumbnail is
// scrolled into view at showing.
void TShadeListBrowser::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    const int i = SelectedEntry();
    if (i >= 0) FBrowser->ThumbnailView()->ScrollTo(i);
}

// ------------------------------------------------------------------------------- frames

TfrmFrameBrowser::TfrmFrameBrowser(QWidget* Owner) : TShadeListBrowser(Owner, kFrameKind, FrameMemory()) {}

void TfrmFrameBrowser::ResetSharedState() {
    FrameMemory() = TShadeGalleryMemory{};
}

TFrameFileChoice TfrmFrameBrowser::GetSelectedChoice() {
    const TShadeInfo* info = ShownGenre();
    const int i = SelectedEntry();
    if (!info || i < 0) return {};
    return FrameFileChoice(info->Files[size_t(i)], Folder(), ShadeAsked());
}

TfrmSelectFrame::TfrmSelectFrame(QWidget* Parent)
    : QDialog(Parent), FPicture(std::make_unique<TPictureEx>()) {
    setObjectName("frmSelectFrame");
    setWindowTitle(QString::fromUtf8("フレームの選択"));
    setProperty("HelpContext", 5054);
    setMinimumSize(526, 431);
    auto* layout = new QVBoxLayout(this);
    auto* panel = MakeDockPanel(this);
    layout->addWidget(panel, 1);
    FBrowser = new TfrmFrameBrowser(panel);
    DockInto(panel, FBrowser);
    auto* buttons = new QHBoxLayout();
    FClear = new QPushButton(QString::fromUtf8("フレームなし"), this);
    FClear->setObjectName("btnClear");
    // Without this the button would become the default while it has the focus, and Enter would
    // clear the frame instead of pressing OK.
    FClear->setAutoDefault(false);
    buttons->addWidget(FClear);
    buttons->addStretch(1);
    FOK = new QPushButton("OK", this);
    FOK->setObjectName("btnOK");
    FOK->setDefault(true);
    buttons->addWidget(FOK);
    FCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    FCancel->setObjectName("btnCancel");
    FCancel->setAutoDefault(false);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);

    FActOK = new QAction(this);
    FActOK->setObjectName("actOK");
    connect(FActOK, &QAction::triggered, this, [this] { Accept(); });
    connect(FOK, &QPushButton::clicked, FActOK, &QAction::trigger);
    connect(FClear, &QPushButton::clicked, this, [this] {
        FNoFrame = true;
        Accept();
    });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    FBrowser->SetDblClickAction(FActOK);
    FBrowser->OnSelectionChanged = [this] { UpdateActions(); };
    UpdateActions();
}

TfrmSelectFrame::~TfrmSelectFrame() = default;

void TfrmSelectFrame::UpdateActions() {
    FOK->setEnabled(FBrowser->HasSelection());
}

void TfrmSelectFrame::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    UpdateActions();
}

void TfrmSelectFrame::SelectFile(const std::string& Path) {
    FBrowser->SelectFile(Path);
    UpdateActions();
}

std::string TfrmSelectFrame::GetFrameFile() {
    return FNoFrame ? std::string() : FBrowser->GetSelectedFrameFile();
}

bool TfrmSelectFrame::HasShadedVariant() {
    return FBrowser->IsShadeAvailable();
}

// Ends the dialog only when there is a result. A missing choice, a load that returns false and a
// load that throws all give false and leave it open; only the last shows its message here.
bool TfrmSelectFrame::Accept() {
    if (FNoFrame) {
        FPicture->SetGraphic(nullptr);
        FPicture->SetImageID("");
        FAlpha = false;
        done(QDialog::Accepted);
        return true;
    }
    const TFrameFileChoice choice = FBrowser->GetSelectedChoice();
    if (choice.File.empty()) return false;
    // Loaded into a local picture, so a failed load leaves FPicture as it was.
    TPictureEx loaded;
    try {
        if (!LoadPictureFile(this, &loaded, choice.File)) return false;
    } catch (const std::exception& e) {
        AppInform(e.what());
        return false;
    }
    // The colour key applies to bitmaps only; another graphic, or none, fails the cast and is
    // passed on as loaded.
    if (auto* b = dynamic_cast<TBitmap*>(loaded.Graphic())) {
        b->SetTransparentColor(choice.TransparentColor);
        b->SetTransparent(true);
    }
    FPicture->Assign(&loaded);
    // SelectFrameFor gives this ID to SelectFile at the next opening, which is how the dialog
    // finds the current frame again.
    FPicture->SetImageID(loaded.ImageID());
    FAlpha = choice.Alpha;
    done(QDialog::Accepted);
    return true;
}

std::function<int(QDialog&)>& FrameDialogRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}

// Frame must not be null, as its ID is read first. On cancel Frame and Alpha stay untouched; after
// the no-frame button the result is still true, with Frame emptied and Alpha false.
bool SelectFrameFor(QWidget* Owner, TPictureEx* Frame, bool& Alpha) {
    TfrmSelectFrame dialog(Owner);
    dialog.SelectFile(Frame->ImageID());
    const int result = FrameDialogRunner() ? FrameDialogRunner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    Frame->Assign(dialog.FramePicture());
    Frame->SetImageID(dialog.FramePicture()->ImageID());
    Alpha = dialog.AlphaFrame();
    return true;
}

} // namespace pemtrix
