/*
 * Builds a calendar document in three steps: choose a type file, apply a style, then set dates and
 * photos. The host owns the shared data and shows one page at a time; a page copies the shared
 * document, changes its copy and puts a result back when its finish or next action is triggered.
 * Photos are kept in a separate list, tied to objects by sheet, face and index, and go into the
 * document at the end. Much of the code moves the document's current sheet, so it has to be
 * restored after each walk. Two dialogs edit the photo list and the sheet dates.
 */
#include "ui/FWizard.h"

#include "calendar/FCalendarStyleBrowser.h"
#include "calendar/UCalendarStyleApply.h"
#include "calendar/ULOCalendar.h"
#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UPaperHooks.h"
#include "document/objects/ULOCalObj.h"
#include "document/objects/ULOImage.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "framework/UMiscUtils.h"
#include "framework/UPhasedProgress.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFolderInfo.h"
#include "imaging/UImagePack.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FImageBrowser.h"
#include "ui/FImagePickers.h"
#include "ui/UWizardGlyphs.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pemtrix {

namespace {

QString Q(const std::string& S) {
    return QString::fromStdString(S);
}

// A null source gives an empty document, so callers never receive null. Pages use such copies as
// working documents, which can be dropped without touching the shared one.
std::unique_ptr<TLabelData> CopyOf(TLabelData* Source) {
    auto D = std::make_unique<TLabelData>(nullptr);
    if (Source) D->Assign(Source);
    return D;
}

// A document without paper has no faces, which makes the face loops of the callers end at once.
int FaceCount(TLabelData* Document) {
    TComponent* Paper = Document->GetPaperInfo();
    return Paper ? std::max(0, PaperHooks().GetFaceCount(Paper)) : 0;
}

// The objects of a face, bottom-most first, freed with the holder.
struct TFaceList {
    TDOList List;
    TFaceList(TLabelData* Doc, int Face, bool Pictures) { Doc->LoadLabelObjects(Face, List, Pictures); }
    ~TFaceList() { List.FreeAll(); }
    // Saving takes the objects in the opposite order to the loaded list. The second reversal
    // restores the list, so indexes such as ObjectIndex and FMain still fit after a store.
    void Store(TLabelData* Doc, int Face) {
        ReverseDOList(List);
        Doc->SaveLabelObjects(Face, List);
        ReverseDOList(List);
    }
};

// Runs an action's work; an error is shown and marks the action failed.
void RunGuarded(QAction* Action, const std::function<void()>& Work) {
    MarkActionFailed(Action, false);
    try {
        Work();
    } catch (const std::exception& E) {
        MarkActionFailed(Action, true);
        AppInform(E.what());
    }
}

// The browser keeps reading from Pack, so the owner must delete the browser before the pack goes.
// The owners in this file do that in their destructors.
TfrmImageBrowser* MakeBrowser(QWidget* Panel, TImagePack* Pack) {
    auto* B = new TfrmImageBrowser(Panel);
    B->SetImagePack(Pack);
    B->SetThumbnailSize(120);
    B->SetFrameColor(0xA7C6E5);
    B->SetBackColor(0xC6E1EC);
    B->SetBackgroundLoading(false);
    DockInto(Panel, B);
    return B;
}

// Phases can nest, for instance when one step of a longer job runs its own. The bar appears with
// the first and is hidden when the depth is back at 0, so an inner phase ending doesn't hide it
// early.
class TWizPhasedProgress : public TSTDPhasedProgress {
public:
    using TSTDPhasedProgress::TSTDPhasedProgress;
    void BeginPhase(int Min, int Max) override {
        TSTDPhasedProgress::BeginPhase(Min, Max);
        if (Bar()) Bar()->show();
    }
    void EndPhase() override {
        TSTDPhasedProgress::EndPhase();
        if (Depth() == 0 && Bar()) Bar()->hide();
    }
};

// Ties a phase to a scope, so an exception or an early return still ends it and lets the bar hide.
// A null progress makes every call do nothing, and at least one step is declared to avoid an empty
// range.
struct TPhase {
    TPhasedProgress* P;
    TPhase(TPhasedProgress* Progress, int Steps) : P(Progress) {
        if (P) P->BeginPhase(0, std::max(1, Steps));
    }
    void Step() {
        if (P) P->StepIt();
    }
    ~TPhase() {
        if (P) P->EndPhase();
    }
};

} // namespace

// The mark is a dynamic property on the action itself, the one object that page and host both
// hold. An action that was never marked reads as not failed.
void MarkActionFailed(QAction* Action, bool Failed) {
    if (Action) Action->setProperty("pemtrixFailed", Failed);
}

bool ActionFailed(const QAction* Action) {
    return Action && Action->property("pemtrixFailed").toBool();
}

// ------------------------------------------------------------------------------- photo list

TWizPhotoInfo::TWizPhotoInfo() : Image(std::make_unique<TImageData>()) {}
TWizPhotoInfo::~TWizPhotoInfo() = default;
TWizPhotoInfo::TWizPhotoInfo(TWizPhotoInfo&&) noexcept = default;
TWizPhotoInfo& TWizPhotoInfo::operator=(TWizPhotoInfo&&) noexcept = default;

bool TWizPhotoInfo::HasImage() const {
    return Image && Image->Picture()->Graphic() && !Image->Picture()->Graphic()->Empty();
}

// Orders by sheet, face and month offset. Photos equal in all three keep the order in which they
// were collected, and Collect relies on sheet 0 coming first.
void TWizPhotoList::Sort() {
    std::stable_sort(Items.begin(), Items.end(), [](const TWizPhotoInfo& A, const TWizPhotoInfo& B) {
        if (A.Sheet != B.Sheet) return A.Sheet < B.Sheet;
        if (A.Face != B.Face) return A.Face < B.Face;
        return A.MonthOffset < B.MonthOffset;
    });
}

// Appends the photos of the current sheet without sorting; callers sort afterwards. ObjectIndex is
// the place in the face's loaded list, so it stays right as long as objects are neither added to
// nor removed from that face.
void TWizPhotoList::CollectSheet(TLabelData* Document) {
    const int Sheet = Document->CurrentSheetNo();
    const int MonthCount = std::max(1, Document->MonthCount());
    const int Faces = FaceCount(Document);
    for (int f = 0; f < Faces; ++f) {
        TFaceList L(Document, f, false);
        for (int i = 0; i < L.List.Count(); ++i) {
            auto* P = dynamic_cast<TLOCalendarPhoto*>(L.List.Items(i));
            if (!P) continue;
            TWizPhotoInfo Item;
            Item.Sheet = Sheet;
            Item.Face = f;
            Item.ObjectIndex = i;
            // The slot counts months from the first sheet, whatever month that is: with 2 months a
            // sheet, sheet 3 gets 6, and with 3 months a sheet, sheet 4 gets 12 % 12 = 0.
            // MonthIndex is the sheet's real month, from 0 for January.
            Item.MonthSlot = (MonthCount * Sheet) % 12;
            Item.MonthIndex = std::clamp(Document->Month(), 1, 12) - 1;
            Item.MonthOffset = P->MonthOffset();
            Item.Bounds = {P->Left(), P->Top(), P->Left() + P->Width(), P->Top() + P->Height()};
            Items.push_back(std::move(Item));
        }
    }
}

void TWizPhotoList::Collect(TLabelData* Document) {
    Items.clear();
    const int Current = Document->CurrentSheetNo();
    for (int s = 0; s < Document->GetSheetCount(); ++s) {
        Document->SetCurrentSheet(s);
        CollectSheet(Document);
    }
    // Reading a sheet means making it current, so the sheet the caller had is put back.
    Document->SetCurrentSheet(Current);
    Sort();
    // The frames are taken once, from the first sheet, and survive later calls. They keep the
    // space laid out for each photo, while Bounds may be changed by RefitToImages. If two photos
    // share an offset, the later one in sort order supplies the frame.
    if (Frames.empty())
        for (const TWizPhotoInfo& I : Items) {
            if (I.Sheet != 0) break;
            // Offsets are small numbers; anything else records no frame.
            if (I.MonthOffset < 0 || I.MonthOffset >= 12) continue;
            // An offset of 2 grows the list to 3. Offsets skipped on the way get an empty
            // rectangle, which RefitToImages passes over.
            if (int(Frames.size()) < I.MonthOffset + 1)
                Frames.resize(size_t(I.MonthOffset) + 1, TRect{0, 0, 0, 0});
            Frames[size_t(I.MonthOffset)] = I.Bounds;
        }
}

// Fills photos that are still empty and leaves the others alone, so it can be repeated after
// sheets were added or reset without replacing pictures the user chose. An entry with photo group
// -1 brings no photos.
void TWizPhotoList::Distribute(const TWizFileInfo& Entry, TPhasedProgress* Progress) {
    if (Entry.PhotoGroup == -1) return;
    TImageFolderInfo Catalogue(CatalogueName, Entry.Ver2Photos);
    TStringList* Files = Catalogue.GetFileList(Entry.PhotoGroup);
    TPhase Phase(Progress, int(Items.size()));
    for (TWizPhotoInfo& I : Items) {
        Phase.Step();
        if (I.HasImage() || !Files) continue;
        const int N = TWizardRules::PhotoFileIndex(
            TWizardRules::PhotoNumberFor(Entry, I.MonthSlot, I.MonthIndex), I.MonthOffset, Files->Count());
        // A negative index means the catalogue has no file for this photo, which then stays empty.
        if (N < 0) continue;
        const std::string File = Files->Strings(N);
        try {
            I.Image->Picture()->LoadFromFile(File);
            I.Image->Picture()->SetImageID(File);
        } catch (const std::exception&) {
            // A photo that cannot be read stays empty.
        }
    }
}

// Call it with the sheet current and its new month already set, as the month is read from the
// document. Known photos keep their bounds and slot and get the new month. A sheet with no
// entries, such as one just copied, is collected from scratch.
void TWizPhotoList::UpdateSheet(TLabelData* Document, bool ResetImages) {
    const int Sheet = Document->CurrentSheetNo();
    bool Any = false;
    for (TWizPhotoInfo& I : Items)
        if (I.Sheet == Sheet) {
            Any = true;
            I.MonthIndex = std::clamp(Document->Month(), 1, 12) - 1;
            // A new image data makes HasImage false, which is what lets the next Distribute choose
            // a photo for the new month.
            if (ResetImages) I.Image = std::make_unique<TImageData>();
        }
    if (!Any) {
        CollectSheet(Document);
        Sort();
    }
}

// Objects must be in the order CollectSheet saw. An index out of range, or an object there that is
// not a photo, is skipped, so a mismatch leaves the object unchanged. The document itself is not
// changed until the caller stores the list.
void TWizPhotoList::ApplyToFace(std::vector<TDrawObject*>& Objects, int Sheet, int Face) {
    for (TWizPhotoInfo& I : Items) {
        if (I.Sheet != Sheet || I.Face != Face) continue;
        if (I.ObjectIndex < 0 || I.ObjectIndex >= int(Objects.size())) continue;
        auto* P = dynamic_cast<TLOCalendarPhoto*>(Objects[size_t(I.ObjectIndex)]);
        if (!P) continue;
        P->SetImageSource(isOnePoint);
        P->SetImageData(I.Image.get());
        P->SetLogBounds(I.Bounds);
    }
}

void TWizPhotoList::ApplyToDocument(TLabelData* Document, TPhasedProgress* Progress) {
    const int Current = Document->CurrentSheetNo();
    TPhase Phase(Progress, Document->GetSheetCount());
    for (int s = 0; s < Document->GetSheetCount(); ++s) {
        Document->SetCurrentSheet(s);
        const int Faces = FaceCount(Document);
        for (int f = 0; f < Faces; ++f) {
            // Loads with pictures, unlike CollectSheet, because this list is written back over the
            // face.
            TFaceList L(Document, f, true);
            std::vector<TDrawObject*> V = L.List.Vector();
            ApplyToFace(V, s, f);
            L.Store(Document, f);
        }
        Phase.Step();
    }
    Document->SetCurrentSheet(Current);
}

// Gives each photo bounds with the proportions of its picture, using the clip rectangle if it has
// an area and the whole picture otherwise. A 100 x 100 picture in a 300 x 200 frame becomes 200 x
// 200, from x 50 to 250. Photos without a usable frame or picture keep their bounds.
void TWizPhotoList::RefitToImages() {
    for (TWizPhotoInfo& I : Items) {
        if (I.MonthOffset < 0 || I.MonthOffset >= int(Frames.size())) continue;
        const TRect Frame = Frames[size_t(I.MonthOffset)];
        if (Frame.Right <= Frame.Left || Frame.Bottom <= Frame.Top || !I.HasImage()) continue;
        TRect Aspect = I.Image->ClipFilter()->ClipRect();
        if (Aspect.Right <= Aspect.Left || Aspect.Bottom <= Aspect.Top)
            Aspect = {0, 0, I.Image->Picture()->Width(), I.Image->Picture()->Height()};
        if (Aspect.Right <= Aspect.Left || Aspect.Bottom <= Aspect.Top) continue;
        // Fits into the original frame, not the present bounds. After the square above, a 2:1
        // picture would get 200 x 100 inside the old bounds, but it gets the full 300 x 150 this
        // way.
        I.Bounds = FitRectCentered(Aspect, Frame);
    }
}

// ------------------------------------------------------------------------------- photo dialogs

TfrmCalPhotoSetSelector::TfrmCalPhotoSetSelector(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmCalPhotoSetSelector");
    setWindowTitle(QString::fromUtf8("写真の一括設定"));
    resize(560, 420);
    auto* L = new QVBoxLayout(this);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 1);
    FPhotos = new TfrmCalendarPhotoBrowser(nullptr);
    // The getters read this browser after the dialog has been accepted, so it must not delete
    // itself when closed.
    FPhotos->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Panel, FPhotos);
    FPhotos->SetHideSelectionFrame(true);
    auto* Buttons = new QHBoxLayout();
    Buttons->addStretch();
    auto* Ok = new QPushButton(QString::fromUtf8("OK"), this);
    Ok->setObjectName("btnOK");
    auto* Cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Cancel->setObjectName("btnCancel");
    Buttons->addWidget(Ok);
    Buttons->addWidget(Cancel);
    L->addLayout(Buttons);
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmCalPhotoSetSelector::IsTransparent() const {
    return FPhotos->GenreTransparent;
}

std::vector<std::string> TfrmCalPhotoSetSelector::GetPhotoFiles() const {
    return FPhotos->GetGenreFiles();
}

int TfrmCalPhotoSetSelector::GetPhotoSetIndex() const {
    return TfrmCalendarPhotoBrowser::GetGenreIndex();
}

TfrmChangePhoto::TfrmChangePhoto(QWidget* Parent)
    : QDialog(Parent), FPack(std::make_unique<TCustomImagePack>(nullptr)) {
    setObjectName("frmChangePhoto");
    setWindowTitle(QString::fromUtf8("写真の変更"));
    resize(560, 420);
    auto* L = new QVBoxLayout(this);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 1);
    // The pack holds no pictures; it asks for count and image when the browser needs them. Both
    // answers come from FCopies, so a change there shows after Refresh, and a number out of range
    // leaves the picture as passed in.
    FPack->OnGetCount = [this](TObject*, int& N) { N = int(FCopies.size()); };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        if (No >= 0 && No < int(FCopies.size())) Picture->Assign(FCopies[size_t(No)]->Picture());
    };
    FBrowser = MakeBrowser(Panel, FPack.get());
    auto* Dbl = new QAction(this);
    connect(Dbl, &QAction::triggered, this, [this] { ChangeSelected(); });
    FBrowser->SetDblClickAction(Dbl);
    auto* Buttons = new QHBoxLayout();
    FChange = new QPushButton(QString::fromUtf8("変更"), this);
    FChange->setObjectName("btnChange");
    auto* All = new QPushButton(QString::fromUtf8("一括変更"), this);
    All->setObjectName("btnChangeAll");
    Buttons->addWidget(FChange);
    Buttons->addWidget(All);
    Buttons->addStretch();
    auto* Ok = new QPushButton(QString::fromUtf8("OK"), this);
    Ok->setObjectName("btnOK");
    auto* Cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Cancel->setObjectName("btnCancel");
    Buttons->addWidget(Ok);
    Buttons->addWidget(Cancel);
    L->addLayout(Buttons);
    connect(FChange, &QPushButton::clicked, this, [this] { ChangeSelected(); });
    connect(All, &QPushButton::clicked, this, [this] { ChangeAll(); });
    connect(Ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The button follows the selection by polling ten times a second.
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    connect(Idle, &QTimer::timeout, this, [this] { FChange->setEnabled(FBrowser->GetSelectedIndex() >= 0); });
    Idle->start();
}

TfrmChangePhoto::~TfrmChangePhoto() {
    // Child widgets are destroyed after the members, so without this the browser would outlive the
    // pack and the copies it reads.
    delete FBrowser;
}

// Works on copies so that Cancel leaves the list unchanged. FCopies and FMonthKeys run parallel to
// List->Items, so the list must keep its order and size while the dialog is open, and it must
// outlive the dialog's OK.
void TfrmChangePhoto::SetPhotoList(TWizPhotoList* List) {
    FPack->NotifyChanging(); // the worker stops before the copies change
    FList = List;
    FCopies.clear();
    FMonthKeys.clear();
    std::vector<std::string> Captions;
    for (const TWizPhotoInfo& I : List->Items) {
        auto Copy = std::make_unique<TImageData>();
        Copy->Assign(I.Image.get());
        // The image ID is set explicitly at each copy in this dialog, so that the picture goes on
        // naming the file it came from.
        Copy->Picture()->SetImageID(I.Image->Picture()->ImageID());
        // Gives the month the photo belongs to, from 0 to 11. December with offset 1 is (11 + 1) %
        // 12 = 0, January; January with offset -1 is -1, which the added 12 turns into 11,
        // December. The caption counts from 1.
        const int Key = ((I.MonthIndex + I.MonthOffset) % 12 + 12) % 12;
        FMonthKeys.push_back(Key);
        Captions.push_back(TWizardRules::MonthCaption(Key + 1));
        FCopies.push_back(std::move(Copy));
    }
    FPack->Refresh();
    FBrowser->SetItemCaptions(Captions);
}

void TfrmChangePhoto::ChangeSelected() {
    const int i = FBrowser->GetSelectedIndex();
    if (i < 0 || i >= int(FCopies.size())) return;
    TImagePickKind Kind{4, 1};
    // The picker works on a copy: the browser's worker may read the shown copy meanwhile.
    TImageData Chosen;
    Chosen.Assign(FCopies[size_t(i)].get());
    Chosen.Picture()->SetImageID(FCopies[size_t(i)]->Picture()->ImageID());
    if (!SelectImageByKind(&Chosen, Kind, false)) return;
    FPack->NotifyChanging(); // the worker stops before the shown copy changes
    FCopies[size_t(i)]->Assign(&Chosen);
    FCopies[size_t(i)]->Picture()->SetImageID(Chosen.Picture()->ImageID());
    FPack->Refresh();
    IndividuallyChanged = true;
}

void TfrmChangePhoto::ChangeAll() {
    TfrmCalPhotoSetSelector Sets(this);
    // A runner, if one is set, stands in for the modal loop and returns the dialog result itself.
    const int R = PickerRunner() ? PickerRunner()(Sets) : Sets.exec();
    if (R == QDialog::Accepted) {
        const std::vector<std::string> Files = Sets.GetPhotoFiles();
        const bool Transparent = Sets.IsTransparent();
        FPack->NotifyChanging(); // the worker stops before the copies change
        for (size_t i = 0; i < FCopies.size(); ++i) {
            // Keyed by month, an April photo takes file 3 wherever it stands in the list, and two
            // photos of the same month get the same file. Otherwise files are handed out by
            // position.
            const size_t N = MonthKeyed ? size_t(FMonthKeys[i]) : i;
            if (N >= Files.size()) continue; // a set too small leaves that photo as it was
            try {
                // Loads into a temporary first, so a file that is refused or throws leaves the
                // photo with its former picture and transparency.
                TPictureEx Loaded;
                if (!LoadPictureFile(this, &Loaded, Files[N])) continue;
                FCopies[i]->SetPicture(&Loaded);
                FCopies[i]->Picture()->SetImageID(Files[N]);
            } catch (const std::exception&) {
                continue;
            }
            FCopies[i]->SetTransparent(Transparent);
            FCopies[i]->SetTransparentColor(Transparent ? 0xF0F0F0 : clNone);
        }
        FBrowser->SetThumbTransparentColor(Transparent ? 0xF0F0F0 : clNone);
        FPack->Refresh();
        ChosenPhotoSet = Sets.GetPhotoSetIndex();
    }
    IndividuallyChanged = false;
}

// Writes the copies back by position, then refits, since a new picture may have other proportions
// than the one its bounds were made for. accept comes last, so the opener sees the finished list.
void TfrmChangePhoto::OkClicked() {
    if (FList) {
        for (size_t i = 0; i < FCopies.size() && i < FList->Items.size(); ++i) {
            FList->Items[i].Image->Assign(FCopies[i].get());
            FList->Items[i].Image->Picture()->SetImageID(FCopies[i]->Picture()->ImageID());
        }
        FList->RefitToImages();
    }
    accept();
}

// ------------------------------------------------------------------------------- host

TfrmWizBase::TfrmWizBase(QWidget* Parent, std::function<QDate()> Today) : QDialog(Parent) {
    setObjectName("frmWizBase");
    setMinimumSize(535, 430);
    resize(640, 480);
    // An empty function leaves the default that the data came with.
    if (Today) FData.Today = std::move(Today);
    FData.Document = std::make_unique<TLabelData>(nullptr);
    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    FPanel = MakeDockPanel(this);
    FPanel->setObjectName("pnlPage");
    L->addWidget(FPanel, 1);
    auto* Buttons = new QWidget(this);
    Buttons->setObjectName("pnlButtons");
    auto* B = new QHBoxLayout(Buttons);
    const auto Button = [&](const char* Name, const char* Caption) {
        auto* P = new QPushButton(QString::fromUtf8(Caption), Buttons);
        P->setObjectName(Name);
        // QDialog turns buttons into auto-default ones, which take over Enter when focused.
        // Switching that off leaves Next as the default.
        P->setAutoDefault(false);
        B->addWidget(P);
        return P;
    };
    FFinish = Button("btnFinish", "完了");
    B->addStretch();
    FCancel = Button("btnCancel", "キャンセル");
    FPrevious = Button("btnPrevious", "戻る");
    FNext = Button("btnNext", "次へ");
    FNext->setDefault(true);
    // Finish, Previous and Next show the wizard's glyphs; Cancel shows none.
    FFinishGlyph = StateGlyph("WIZBASE", 0, 2, 16);
    FNextGlyph = StateGlyph("WIZBASE", 2, 2, 16);
    FFinish->setIcon(FFinishGlyph);
    FPrevious->setIcon(StateGlyph("WIZBASE", 1, 2, 16));
    FNext->setIcon(FNextGlyph);
    for (QPushButton* P : {FFinish, FPrevious, FNext}) P->setIconSize(QSize(16, 16));
    FBackTile = WizardBackgroundTile();
    L->addWidget(Buttons);
    FProgressBar = new QProgressBar(this);
    FProgressBar->setObjectName("ProgressBar1");
    FProgressBar->hide();
    L->addWidget(FProgressBar);
    auto* Status = new QStatusBar(this);
    Status->setObjectName("StatusBar1");
    L->addWidget(Status);
    FProgress = std::make_unique<TWizPhasedProgress>(FProgressBar);

    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FPrevious, &QPushButton::clicked, this, [this] { PreviousCommand(); });
    // On the last page the Next button carries the Finish command and the Finish button the Next
    // command.
    connect(FFinish, &QPushButton::clicked, this, [this] {
        if (FIndex == 2)
            NextCommand();
        else
            FinishCommand();
    });
    connect(FNext, &QPushButton::clicked, this, [this] {
        if (FIndex == 2)
            FinishCommand();
        else
            NextCommand();
    });
    // Pages don't announce selection changes; the timer asks the current page again every 100 ms
    // and copies the state of its actions to the buttons.
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    connect(Idle, &QTimer::timeout, this, [this] { UpdateCommands(); });
    Idle->start();
    // Comes last because it uses the panel, buttons, glyphs and shared data set up above.
    ShowPage(0);
}

TfrmWizBase::~TfrmWizBase() {
    // The page goes before the data it works on.
    delete FPage.data();
}

// Hands ownership to the caller and leaves the host without a document, so it is meant for one
// call after the dialog was accepted.
std::unique_ptr<TLabelData> TfrmWizBase::TakeDocument() {
    return std::move(FData.Document);
}

void TfrmWizBase::SetFinishAction(QAction* Action) {
    FFinishAction = Action;
    UpdateCommands();
}

void TfrmWizBase::SetNextAction(QAction* Action) {
    FNextAction = Action;
    UpdateCommands();
}

// Queued, because pages call this from a double click in their own browser. Going on closes the
// page, and that must not happen while the browser is still handling the click. A click on a
// button disabled by then has no effect.
void TfrmWizBase::PressNext() {
    QMetaObject::invokeMethod(FNext, "click", Qt::QueuedConnection);
}

TPhasedProgress* TfrmWizBase::GetProgress() {
    return FProgress.get();
}

// Builds the page anew each time, so moving back or forth keeps just what is in the shared data.
// The new page is constructed before the old one closes, and gets the service once it is docked.
void TfrmWizBase::ShowPage(int Index) {
    // The actions belong to the page about to close and would dangle; the new page registers its
    // own in AttachService.
    FFinishAction = nullptr;
    FNextAction = nullptr;
    FIndex = Index;
    FPrevious->setEnabled(Index > 0);
    static const char* Captions[] = {"カレンダータイプの選択", "カレンダースタイルの選択",
                                     "年月・写真の設定"};
    static const int Help[] = {5031, 5032, 5036};
    QWidget* Page = nullptr;
    ICalWizPage* Intf = nullptr;
    if (Index == 0) {
        auto* P = new TfrmWizType(this);
        Page = P;
        Intf = P;
    } else if (Index == 1) {
        auto* P = new TfrmWizStyle(this);
        Page = P;
        Intf = P;
    } else {
        auto* P = new TfrmWizPhoto(this);
        Page = P;
        Intf = P;
    }
    Page->setProperty("HelpContext", Help[Index]);
    FNext->setText(QString::fromUtf8(Index == 2 ? "完了" : "次へ"));
    // On the last page the Next button carries the Finish command and shows its glyph.
    FNext->setIcon(Index == 2 ? FFinishGlyph : FNextGlyph);
    // Cleared before the old page closes, so that UpdateCommands can't call into it while the
    // pages change.
    FPageIntf = nullptr;
    // The previous page closes and frees itself.
    if (QWidget* Old = FPage.data()) {
        Old->hide();
        FPanel->layout()->removeWidget(Old);
        Old->close();
    }
    DockInto(FPanel, Page);
    FPage = Page;
    FPageIntf = Intf;
    Intf->AttachService(this);
    setWindowTitle(QString::fromUtf8(Captions[Index]));
    setProperty("HelpContext", Help[Index]);
    UpdateCommands();
}

void TfrmWizBase::UpdateCommands() {
    // The page sets the state of its actions first; the code below then copies that state.
    if (FPage && FPageIntf) FPageIntf->UpdateActions();
    // The Finish command.
    bool FinishVisible = true, FinishEnabled = false;
    if (FFinishAction) {
        FinishVisible = FFinishAction->isVisible();
        FinishEnabled = FFinishAction->isEnabled();
    }
    // The Next command: never visible on the last page.
    bool NextVisible = FIndex < 2, NextEnabled = false;
    if (FNextAction) {
        NextVisible = FIndex < 2 && FNextAction->isVisible();
        NextEnabled = FNextAction->isEnabled();
    }
    // On the last page the two commands trade buttons, so the rightmost button finishes there. The
    // click handlers in the constructor make the same exchange, and both have to agree on index 2.
    QPushButton* FinishButton = FIndex == 2 ? FNext : FFinish;
    QPushButton* NextButton = FIndex == 2 ? FFinish : FNext;
    FinishButton->setVisible(FinishVisible);
    FinishButton->setEnabled(FinishEnabled);
    NextButton->setVisible(NextVisible);
    NextButton->setEnabled(NextEnabled);
}

void TfrmWizBase::FinishCommand() {
    // The buttons can be up to one timer tick behind the selection, so the state is refreshed
    // before it is trusted.
    UpdateCommands();
    if (!FFinishAction || !FFinishAction->isEnabled()) return;
    FFinishAction->trigger();
    // A failed action has already shown its error; the wizard stays on the page so the user can
    // choose again.
    if (ActionFailed(FFinishAction)) return;
    accept();
}

// The action must have stored the page's result before ShowPage runs, because the next page reads
// the shared document while it is being attached.
void TfrmWizBase::NextCommand() {
    UpdateCommands();
    if (!FNextAction || !FNextAction->isEnabled() || FIndex >= 2) return;
    FNextAction->trigger();
    if (ActionFailed(FNextAction)) return;
    ShowPage(FIndex + 1);
}

void TfrmWizBase::paintEvent(QPaintEvent* Event) {
    if (FBackTile.isNull()) return QDialog::paintEvent(Event);
    QPainter P(this);
    P.drawTiledPixmap(rect(), FBackTile);
}

// Triggers no action, so choices not yet stored by the page are dropped. The earlier page starts
// from the shared data as the last Next left it.
void TfrmWizBase::PreviousCommand() {
    if (FIndex > 0) ShowPage(FIndex - 1);
}

// ------------------------------------------------------------------------------- type page

TfrmWizType::TfrmWizType(QWidget* Owner) : QWidget(Owner) {
    setObjectName("frmWizType");
    // The host just calls close() on a page it leaves; this attribute turns that into deletion.
    setAttribute(Qt::WA_DeleteOnClose);
    FActFinish = new QAction(this);
    FActFinish->setObjectName("actFinish");
    FActNext = new QAction(this);
    FActNext->setObjectName("actNext");
    FActDbl = new QAction(this);
    FActDbl->setObjectName("actDblClick");
    // Both actions do the same work. What follows, closing the wizard or showing the next page, is
    // decided by the host.
    for (QAction* A : {FActFinish, FActNext})
        connect(A, &QAction::triggered, this, [this, A] { RunGuarded(A, [this] { LoadChosenType(); }); });
    connect(FActDbl, &QAction::triggered, this, [this] {
        if (FService && FBrowser->GetSelectedIndex() >= 0) FService->PressNext();
    });

    auto* L = new QHBoxLayout(this);
    auto* Left = new QVBoxLayout();
    auto* Standard = new QToolButton(this);
    Standard->setObjectName("btnStandard");
    Standard->setText(QString::fromUtf8("標準"));
    auto* Sample = new QToolButton(this);
    Sample->setObjectName("btnSample");
    Sample->setText(QString::fromUtf8("サンプル"));
    for (QToolButton* T : {Standard, Sample}) {
        T->setCheckable(true);
        T->setAutoExclusive(true);
        T->setToolButtonStyle(Qt::ToolButtonTextOnly);
        T->setMinimumWidth(110);
        Left->addWidget(T);
    }
    Standard->setChecked(true);
    FButtonPages = new QStackedWidget(this);
    FButtonPages->setObjectName("nbPaper");
    // The paper buttons lie on two stacked pages, and auto-exclusion works among buttons with the
    // same parent. The group makes one choice hold across both pages.
    auto* Group = new QButtonGroup(this);
    Group->setExclusive(true);
    QWidget* Pages[2] = {new QWidget(), new QWidget()};
    QVBoxLayout* PageLayouts[2] = {new QVBoxLayout(Pages[0]), new QVBoxLayout(Pages[1])};
    const auto& Papers = WizardPapers();
    const QIcon PaperGlyph = StateGlyph("PAPERSELECT", 0, 4, 24);
    for (size_t i = 0; i < Papers.size(); ++i) {
        auto* B = new QToolButton(Pages[Papers[i].Sample ? 1 : 0]);
        B->setObjectName(QString("btnPaper%1").arg(i));
        B->setText(QString::fromUtf8(Papers[i].Caption));
        B->setCheckable(true);
        B->setMinimumWidth(110);
        B->setProperty("Tag", int(i));
        if (!PaperGlyph.isNull()) {
            B->setIcon(PaperGlyph);
            B->setIconSize(QSize(24, 24));
            B->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        }
        Group->addButton(B, int(i));
        PageLayouts[Papers[i].Sample ? 1 : 0]->addWidget(B);
        connect(B, &QToolButton::clicked, this, [this, i] { SelectPaperSection(int(i)); });
        FPaperButtons.push_back(B);
    }
    for (auto* PL : PageLayouts) PL->addStretch();
    FButtonPages->addWidget(Pages[0]);
    FButtonPages->addWidget(Pages[1]);
    Left->addWidget(FButtonPages, 1);
    L->addLayout(Left);
    connect(Standard, &QToolButton::clicked, this, [this] { ShowDesign(false); });
    connect(Sample, &QToolButton::clicked, this, [this] { ShowDesign(true); });

    auto* Right = new QVBoxLayout();
    auto* Panel = MakeDockPanel(this);
    Right->addWidget(Panel, 1);
    FWarning = MakeWarningPanel(this, "カレンダータイプ集が見つかりません。");
    Right->addWidget(FWarning, 1);
    L->addLayout(Right, 1);

    FPack = std::make_unique<TCustomImagePack>(nullptr);
    FPack->OnGetCount = [this](TObject*, int& Count) { Count = int(FEntries.size()); };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        if (No < 0 || No >= int(FEntries.size())) return;
        // The stored preview of sheet 0, face 0, read straight from the file.
        if (!TLabelData::LoadPreviewFromFile(FEntries[size_t(No)]->FileName, Picture, 0, 0) ||
            !Picture->Graphic() || Picture->Graphic()->Empty())
            LoadVer1Mark(Picture);
    };
    FBrowser = MakeBrowser(Panel, FPack.get());
    FBrowser->SetDblClickAction(FActDbl);
    FInfo = std::make_unique<TWizardInfo>("Data\\Wizard\\Wizard.dat");
    // Needs the browser, the pack and the opened index from above, since it selects the first
    // paper at once.
    ShowDesign(false);
}

TfrmWizType::~TfrmWizType() {
    // The browser reads FPack and FEntries, which are members and would be destroyed before a
    // child widget.
    delete FBrowser;
}

void TfrmWizType::AttachService(ICalWizService* Service) {
    FService = Service;
    Service->SetFinishAction(FActFinish);
    Service->SetNextAction(FActNext);
}

void TfrmWizType::UpdateActions() {
    const bool Selected = FBrowser->GetSelectedIndex() >= 0;
    FActFinish->setEnabled(Selected);
    FActNext->setEnabled(Selected);
}

bool TfrmWizType::WarningShown() const {
    return !FWarning->isHidden();
}

void TfrmWizType::ShowDesign(bool Sample) {
    FButtonPages->setCurrentIndex(Sample ? 1 : 0);
    // Button 7 is the first on the sample page. It matches the order of WizardPapers, so adding or
    // removing a standard paper there means changing this number.
    const int First = Sample ? 7 : 0;
    FPaperButtons[size_t(First)]->setChecked(true);
    // Called directly because setChecked doesn't emit clicked, the signal the buttons are
    // connected to.
    SelectPaperSection(First);
}

// Reloads the entries for another paper; the same paper again, a bad index or an unopened index
// file leaves them as they are. The warning and the browser panel are updated in every case, so
// with no entries the warning takes the browser's place.
void TfrmWizType::SelectPaperSection(int Index) {
    if (FInfo->Opened && Index != FSection && Index >= 0 && Index < int(WizardPapers().size())) {
        FSection = Index;
        FPack->NotifyChanging(); // the worker stops before the entries change
        FEntries.clear();
        const int N = FInfo->SelectPaper(WizardPapers()[size_t(Index)].Section);
        std::vector<std::string> Captions;
        for (int i = 0; i < N; ++i) {
            FEntries.push_back(FInfo->GetEntry(i));
            Captions.push_back(FormatCountCaption(FEntries.back()->Caption, i + 1));
        }
        FPack->Refresh();
        FBrowser->SetItemCaptions(Captions);
    }
    const bool None = FEntries.empty();
    FWarning->setVisible(None);
    FBrowser->parentWidget()->setVisible(!None);
}

// Loads into a local document and stores it at the very end. A file that can't be read or has an
// unsuitable month count throws before the shared data is touched, and RunGuarded keeps the wizard
// on this page.
void TfrmWizType::LoadChosenType() {
    const int Selected = FBrowser->GetSelectedIndex();
    if (Selected < 0 || Selected >= int(FEntries.size())) return;
    const TWizFileInfo& Entry = *FEntries[size_t(Selected)];
    auto Doc = std::make_unique<TLabelData>(nullptr);
    Doc->LoadFromFile(Entry.FileName);
    // A calendar type covers 1 to 12 months a sheet; anything else is not one of ours.
    if (!TWizardRules::ValidMonthCount(Doc->MonthCount()))
        throw Exception(FillPattern("指定されたファイルは「%s」のデータではありません", ApplicationTitle()));
    // The whole entry is kept because the photo page later takes the photo group and the design
    // flags from it.
    FService->Data().ChosenType = Entry;
    const QDate Today = FService->Data().Today();
    int Year = Today.year(), Month = Today.month();
    // The calendar is dated from the month after today's, and the sheet name is taken from that
    // same month.
    TWizardRules::NextMonth(Year, Month);
    SetLabelYearMonth(Doc.get(), Year, Month, false);
    Doc->SetSheetName(TWizardRules::MonthCaption(Month));
    FService->Data().Document = std::move(Doc);
}

// ------------------------------------------------------------------------------- style page

TfrmWizStyle::TfrmWizStyle(QWidget* Owner) : QWidget(Owner) {
    setObjectName("frmWizStyle");
    setAttribute(Qt::WA_DeleteOnClose);
    FActFinish = new QAction(this);
    FActFinish->setObjectName("actFinish");
    FActNext = new QAction(this);
    FActNext->setObjectName("actNext");
    FActClick = new QAction(this);
    FActDbl = new QAction(this);
    // Stores a copy, so the page's working document stays intact whatever the host does with the
    // result.
    for (QAction* A : {FActFinish, FActNext})
        connect(A, &QAction::triggered, this,
                [this, A] { RunGuarded(A, [this] { FService->Data().Document = CopyOf(FDoc.get()); }); });
    connect(FActClick, &QAction::triggered, this, [this] { StyleClicked(); });
    connect(FActDbl, &QAction::triggered, this, [this] {
        if (FService && FStyles->HasSelection()) FService->PressNext();
    });
    auto* L = new QHBoxLayout(this);
    auto* Left = new QVBoxLayout();
    FPreview = new QLabel(this);
    FPreview->setObjectName("dsPreview");
    FPreview->setAlignment(Qt::AlignCenter);
    FPreview->setMinimumSize(160, 200);
    FPreview->setAutoFillBackground(true);
    QPalette P = FPreview->palette();
    P.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    FPreview->setPalette(P);
    Left->addWidget(FPreview, 1);
    FBackButton = new QPushButton(QString::fromUtf8("カレンダー背景"), this);
    FBackButton->setObjectName("btnCalendarBack");
    Left->addWidget(FBackButton);
    L->addLayout(Left, 2);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 3);
    FStyles = new TfrmCalendarStyleBrowser(nullptr);
    FStyles->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Panel, FStyles);
    FStyles->SetSingleClickAction(FActClick);
    FStyles->SetDoubleClickAction(FActDbl);
    connect(FBackButton, &QPushButton::clicked, this, [this] { ChooseBackground(); });
}

TfrmWizStyle::~TfrmWizStyle() {
    delete FStyles;
}

void TfrmWizStyle::AttachService(ICalWizService* Service) {
    FService = Service;
    // Keeps resizes and style clicks from acting on a half prepared page: FMain and FDoc have to
    // fit together first.
    FMuted = true;
    FDoc = CopyOf(Service->Data().Document.get());
    FMain.clear();
    {
        TFaceList F(FDoc.get(), 0, false);
        const int MonthCount = FDoc->MonthCount();
        // Collects the main calendars of face 0 from the top-most down, at most 256 of them. The
        // front one represents them all in the style browser and the background dialog. The
        // indexes stay usable later because each load gives the same order.
        for (int i = F.List.Count() - 1; i >= 0 && FMain.size() < 256; --i)
            if (IsMainCalendar(F.List.Items(i), MonthCount)) FMain.push_back(i);
        if (!FMain.empty()) FStyles->SetCalendar(dynamic_cast<TLOCalendar*>(F.List.Items(FMain.front())));
    }
    FBackButton->setEnabled(!FMain.empty());
    RenderPreview();
    FMuted = false;
    Service->SetFinishAction(FActFinish);
    Service->SetNextAction(FActNext);
}

// Renders to the label's size less 8 pixels, so a label 160 wide gets a preview of 152. The floor
// of 50 covers a label that is still tiny before layout.
void TfrmWizStyle::RenderPreview() {
    if (!FDoc) return;
    TBitmap B;
    RenderSheetPreview(FDoc.get(), &B, std::max(50, FPreview->width() - 8),
                       std::max(50, FPreview->height() - 8));
    FPreview->setPixmap(QPixmap::fromImage(B.ToImage()));
}

void TfrmWizStyle::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    if (!FMuted) RenderPreview();
}

void TfrmWizStyle::StyleClicked() {
    if (FMuted || !FService) return;
    // Removing the selection goes back to the document as the page received it, which also drops a
    // background chosen here.
    if (!FStyles->HasSelection()) {
        FStyleFile.clear();
        FDoc = CopyOf(FService->Data().Document.get());
        RenderPreview();
        return;
    }
    const std::string File = FStyles->GetSelectedFileName();
    // A second click on the same style would load and apply it again, and overwrite a background
    // set in between.
    if (File == FStyleFile) return;
    FStyleFile = File;
    std::unique_ptr<TLOCalendar> Style(LoadStyleCalendar(File));
    if (!Style) return; // a style document without a calendar applies nothing
    // Loaded with pictures because the list is saved over the face again. Styles are applied one
    // after another to the same working document.
    TFaceList F(FDoc.get(), 0, true);
    for (int i : FMain)
        if (auto* C = dynamic_cast<TLOCalendar*>(F.List.Items(i))) ApplyCalendarStyle(Style.get(), C);
    F.Store(FDoc.get(), 0);
    RenderPreview();
}

// Changes all main calendars alike, with the first one as the model for the dialog. The face list
// is declared before the dialog, so the calendar shown there lives until the dialog is gone.
// Leaving early stores nothing, and the working document stays unchanged.
void TfrmWizStyle::ChooseBackground() {
    if (FMain.empty()) return;
    TFaceList F(FDoc.get(), 0, true);
    auto* First = dynamic_cast<TLOCalendar*>(F.List.Items(FMain.front()));
    if (!First) return;
    TfrmCalendarBackSelector Selector(this);
    Selector.SetCalendar(First);
    if (Selector.exec() != QDialog::Accepted) return;
    TPictureEx Picture;
    Selector.GetBackPicture(&Picture);
    const TRect R = Selector.GetCalRect();
    for (int i : FMain)
        if (auto* C = dynamic_cast<TLOCalendar*>(F.List.Items(i))) {
            C->SetCalRectLeft(R.Left);
            C->SetCalRectRight(R.Right);
            C->SetCalRectTop(R.Top);
            C->SetCalRectBottom(R.Bottom);
            C->SetBasePic(&Picture);
        }
    F.Store(FDoc.get(), 0);
    RenderPreview();
}

// ------------------------------------------------------------------------------- photo page

TfrmWizPhoto::TfrmWizPhoto(QWidget* Owner) : QWidget(Owner) {
    setObjectName("frmWizPhoto");
    setAttribute(Qt::WA_DeleteOnClose);
    FActFinish = new QAction(this);
    FActFinish->setObjectName("actFinish");
    FActNext = new QAction(this);
    FActNext->setObjectName("actNext");
    // This is the last page, so there is no next step; the action exists to fill the host's slot.
    FActNext->setEnabled(false);
    connect(FActFinish, &QAction::triggered, this,
            [this] { RunGuarded(FActFinish, [this] { FinishDocument(); }); });
    auto* L = new QVBoxLayout(this);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 1);
    auto* Bar = new QHBoxLayout();
    FDatesButton = new QPushButton(QString::fromUtf8("年月・枚数の指定"), this);
    FDatesButton->setObjectName("btnChangeDates");
    FPhotosButton = new QPushButton(QString::fromUtf8("写真の変更"), this);
    FPhotosButton->setObjectName("btnChangePhotos");
    FPhotosButton->setEnabled(false);
    Bar->addWidget(FDatesButton);
    Bar->addWidget(FPhotosButton);
    Bar->addStretch();
    L->addLayout(Bar);
    FPack = std::make_unique<TCustomImagePack>(nullptr);
    FPack->OnGetCount = [this](TObject*, int& Count) { Count = FDoc ? FDoc->GetSheetCount() : 0; };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) { MakeThumbnail(No, Picture); };
    FBrowser = MakeBrowser(Panel, FPack.get());
    FBrowser->SetHideSelectionFrame(true);
    connect(FDatesButton, &QPushButton::clicked, this, [this] { ChangeDates(); });
    connect(FPhotosButton, &QPushButton::clicked, this, [this] { ChangePhotos(); });
}

TfrmWizPhoto::~TfrmWizPhoto() {
    delete FBrowser;
}

void TfrmWizPhoto::AttachService(ICalWizService* Service) {
    // Draws the empty page first, as preparing the sheets and loading photos can take a while. The
    // watch cursor lasts until the method returns.
    repaint();
    const auto Watch = ShowWatchCursor();
    FService = Service;
    FDoc = CopyOf(Service->Data().Document.get());
    PrepareSheets();
    RefreshThumbnails();
    bool AnyPhoto = false;
    // Sheet 0 is the pattern for sheets added by copying, so its photos decide whether there is
    // anything to change.
    for (const TWizPhotoInfo& I : FPhotos.Items) AnyPhoto = AnyPhoto || I.Sheet == 0;
    FPhotosButton->setEnabled(AnyPhoto);
    Service->SetFinishAction(FActFinish);
    Service->SetNextAction(FActNext);
}

void TfrmWizPhoto::PrepareSheets() {
    FDoc->SetCurrentSheet(0);
    const int MonthCount = FDoc->MonthCount();
    if (!TWizardRules::ValidMonthCount(MonthCount)) return; // refused when the type was loaded
    // Sheets for a full year: 1 month a sheet gives 12, 3 give 4, 12 give 1. Division drops the
    // rest, so 5 months a sheet give 2 sheets for 10 months. A document that already has more
    // keeps them.
    const int Wanted = 12 / MonthCount;
    while (FDoc->GetSheetCount() < Wanted) {
        FDoc->SetCurrentSheet(0);
        FDoc->CopySheet();
    }
    FDoc->SetCurrentSheet(0);
    int Year = FDoc->Year(), Month = FDoc->Month();
    // May move the document's own date to the start of the calendar; every sheet is then dated
    // from there, each MonthCount months after the one before.
    TWizardRules::CalendarStart(Year, Month);
    {
        TPhase Phase(FService ? FService->GetProgress() : nullptr, FDoc->GetSheetCount());
        for (int i = 0; i < FDoc->GetSheetCount(); ++i) {
            FDoc->SetCurrentSheet(i);
            SetLabelYearMonth(FDoc.get(), Year, Month, false);
            if (FService && FService->Data().ChosenType.Ver2Design) ApplyMonthBackColors(FDoc.get());
            FDoc->SetSheetName(TWizardRules::MonthCaption(Month));
            TWizardRules::StepMonths(Year, Month, MonthCount);
            Phase.Step();
        }
    }
    // Comes after the dating loop because the list records each sheet's month, which decides the
    // photo that Distribute picks.
    FPhotos.Collect(FDoc.get());
    if (FService) FPhotos.Distribute(FService->Data().ChosenType, FService->GetProgress());
    FDoc->SetCurrentSheet(0);
}

// The working document doesn't receive the photos before the end, so they are put into a freshly
// loaded object list here. The current sheet is moved for the load and restored. A sheet number
// out of range leaves Picture as it was.
void TfrmWizPhoto::MakeThumbnail(int Sheet, TPicture* Picture) {
    if (!FDoc || Sheet < 0 || Sheet >= FDoc->GetSheetCount()) return;
    const int Current = FDoc->CurrentSheetNo();
    FDoc->SetCurrentSheet(Sheet);
    TFaceInfo Face;
    if (TComponent* Paper = FDoc->GetPaperInfo(); Paper && FaceCount(FDoc.get()) > 0)
        PaperHooks().GetFaceInfo(Paper, 0, Face);
    // A plain list, not TFaceList: the objects pass to Owned and on to the renderer, and TFaceList
    // would free them a second time.
    TDOList List;
    FDoc->LoadLabelObjects(0, List, true);
    std::vector<TDrawObject*> V = List.Vector();
    FPhotos.ApplyToFace(V, Sheet, 0);
    TOwnedDOList Owned;
    for (TDrawObject* O : V) Owned.emplace_back(O);
    auto B = std::make_unique<TBitmap>();
    RenderFaceThumbnail(Face, std::move(Owned), B.get(), 200, 200, 200);
    Picture->SetGraphic(B.get());
    FDoc->SetCurrentSheet(Current);
}

void TfrmWizPhoto::RefreshThumbnails() {
    std::vector<std::string> Names;
    FPack->NotifyChanging(); // the worker stops before the current sheet moves
    const int Current = FDoc->CurrentSheetNo();
    for (int i = 0; i < FDoc->GetSheetCount(); ++i) {
        // The sheet name is read from the current sheet, so each one is visited to gather the
        // captions.
        FDoc->SetCurrentSheet(i);
        Names.push_back(FDoc->SheetName());
    }
    FDoc->SetCurrentSheet(Current);
    FPack->Refresh();
    FBrowser->SetItemCaptions(Names);
}

// Makes the document match the chosen count first, then dates every sheet, and fills photos last.
// Surplus sheets go from the end, so the remaining ones keep their numbers; missing ones are
// copies of sheet 0.
void TfrmWizPhoto::ChangeDates() {
    TfrmChangeMonthAndCount Dialog(this);
    Dialog.SetDocument(FDoc.get());
    const bool Ok = RunDatesDialog ? RunDatesDialog(Dialog) : Dialog.exec() == QDialog::Accepted;
    if (!Ok) return;
    repaint();
    const int Count = std::clamp(Dialog.Count(), 1, 12);
    while (FDoc->GetSheetCount() > Count) FDoc->DeleteSheet(FDoc->GetSheetCount() - 1);
    while (FDoc->GetSheetCount() < Count) {
        FDoc->SetCurrentSheet(0);
        FDoc->CopySheet();
    }
    // Entries of deleted sheets must go too. If the count grew again later, UpdateSheet would take
    // them for the new sheet's photos.
    FPhotos.Items.erase(std::remove_if(FPhotos.Items.begin(), FPhotos.Items.end(),
                                       [&](const TWizPhotoInfo& I) { return I.Sheet >= Count; }),
                        FPhotos.Items.end());
    const bool Ver2 = FService && FService->Data().ChosenType.Ver2Design;
    for (int j = 0; j < Count; ++j) {
        FDoc->SetCurrentSheet(j);
        const QDate D = Dialog.GetMonthDate(j);
        SetLabelYearMonth(FDoc.get(), D.year(), D.month(), false);
        // Needs the date set just above. Unless the user changed photos one by one, the old
        // pictures are dropped so that Distribute can pick those of the new months; individual
        // choices stay where they are.
        FPhotos.UpdateSheet(FDoc.get(), !PhotosChangedIndividually);
        if (Ver2) ApplyMonthBackColors(FDoc.get());
        FDoc->SetSheetName(TWizardRules::MonthCaption(D.month()));
    }
    FDoc->SetCurrentSheet(0);
    if (FService) FPhotos.Distribute(FService->Data().ChosenType, FService->GetProgress());
    RefreshThumbnails();
}

void TfrmWizPhoto::ChangePhotos() {
    TfrmChangePhoto Dialog(this);
    // Set before the dialog runs, so that a whole set is dealt out by calendar month.
    Dialog.MonthKeyed = true;
    Dialog.SetPhotoList(&FPhotos);
    const bool Ok = RunPhotosDialog ? RunPhotosDialog(Dialog) : Dialog.exec() == QDialog::Accepted;
    if (!Ok) return;
    PhotosChangedIndividually = Dialog.IndividuallyChanged;
    // A whole set replaces the type's own photos for good: the entry now names the chosen group,
    // without the older per-month numbers. A later ChangeDates then distributes from this set and
    // not from the one the type came with.
    if (!Dialog.IndividuallyChanged && Dialog.ChosenPhotoSet != -1 && FService) {
        TWizFileInfo& Type = FService->Data().ChosenType;
        Type.PhotoGroup = Dialog.ChosenPhotoSet;
        Type.Ver2Photos = false;
        Type.Photos.clear();
    }
    repaint();
    RefreshThumbnails();
}

// Puts the photos into a copy, so an error halfway leaves the page's document as it was and a
// second try starts from the same state. The shared document is replaced at the end.
void TfrmWizPhoto::FinishDocument() {
    auto Doc = CopyOf(FDoc.get());
    FPhotos.ApplyToDocument(Doc.get(), FService ? FService->GetProgress() : nullptr);
    FService->Data().Document = std::move(Doc);
}

// ------------------------------------------------------------------------------- year/month dialog

bool TfrmChangeMonthAndCount::LastMonthlyMode = false;

// Carries the month over the year's end in either direction: December plus 1 becomes January of
// the next year, January minus 1 December of the year before. If that leaves the allowed years,
// both values stay unchanged.
void TMonthCountRules::StepStart(int& Year, int& Month, int Delta) {
    int Y = Year, M = Month + Delta;
    while (M > 12) {
        M -= 12;
        ++Y;
    }
    while (M < 1) {
        M += 12;
        --Y;
    }
    if (Y < MinYear || Y > MaxYear) return;
    Year = Y;
    Month = M;
}

// Gives the first month of each sheet. November 2024 with 3 sheets of 2 months gives November
// 2024, January 2025 and March 2025. On false, Dates may hold the sheets before the one that left
// the year range, so it must not be used.
bool TMonthCountRules::SerialDates(int Year, int Month, int Count, int MonthCount,
                                   std::vector<QDate>& Dates) {
    Dates.clear();
    if (Count < 1 || Count > 12 || Month < 1 || Month > 12 || MonthCount < 1 || MonthCount > 12) return false;
    for (int i = 0; i < Count; ++i) {
        if (Year < MinYear || Year > MaxYear) return false;
        Dates.emplace_back(Year, Month, 1);
        TWizardRules::StepMonths(Year, Month, MonthCount);
    }
    return true;
}

TfrmChangeMonthAndCount::TfrmChangeMonthAndCount(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmChangeMonthAndCount");
    setWindowTitle(QString::fromUtf8("年月・枚数の指定"));
    auto* L = new QVBoxLayout(this);
    auto* Modes = new QHBoxLayout();
    FSerial = new QRadioButton(QString::fromUtf8("連続した月"), this);
    FSerial->setObjectName("rbSerial");
    FMonthly = new QRadioButton(QString::fromUtf8("月ごとに指定"), this);
    FMonthly->setObjectName("rbMonthly");
    Modes->addWidget(FSerial);
    Modes->addWidget(FMonthly);
    L->addLayout(Modes);
    FPages = new QStackedWidget(this);
    L->addWidget(FPages);
    const auto Spin = [](QWidget* P, const char* Name, int Min, int Max) {
        auto* S = new QSpinBox(P);
        S->setObjectName(Name);
        S->setRange(Min, Max);
        return S;
    };
    // Serial page.
    auto* Serial = new QWidget();
    auto* SL = new QHBoxLayout(Serial);
    FStartYear = Spin(Serial, "edtStartYear", TMonthCountRules::MinYear, TMonthCountRules::MaxYear);
    FStartMonth = Spin(Serial, "edtStartMonth", 0, 13); // 0 and 13 wrap at once
    FCount = Spin(Serial, "edtCount", 1, 12);
    SL->addWidget(FStartYear);
    SL->addWidget(new QLabel(QString::fromUtf8("年"), Serial));
    SL->addWidget(FStartMonth);
    SL->addWidget(new QLabel(QString::fromUtf8("月から"), Serial));
    SL->addWidget(FCount);
    SL->addWidget(new QLabel(QString::fromUtf8("枚"), Serial));
    FPages->addWidget(Serial);
    // The range has one extra step at each end. Going down from January gives 0, which becomes
    // December of the year before; 13 becomes January of the next. At the edge of the year range
    // StepStart refuses, and the month returns to 1 or 12.
    connect(FStartMonth, qOverload<int>(&QSpinBox::valueChanged), this, [this](int M) {
        if (M >= 1 && M <= 12) return;
        int Y = FStartYear->value(), Mo = M < 1 ? 1 : 12;
        TMonthCountRules::StepStart(Y, Mo, M < 1 ? -1 : 1);
        // Without the blockers, setting the month here would call this handler again.
        const QSignalBlocker B1(FStartMonth), B2(FStartYear);
        FStartYear->setValue(Y);
        FStartMonth->setValue(Mo);
    });
    // Monthly page.
    auto* Monthly = new QWidget();
    auto* ML = new QHBoxLayout(Monthly);
    FList = new QListWidget(Monthly);
    FList->setObjectName("lstMonths");
    ML->addWidget(FList, 1);
    auto* Side = new QVBoxLayout();
    FYear = Spin(Monthly, "edtYear", TMonthCountRules::MinYear, TMonthCountRules::MaxYear);
    FMonth = Spin(Monthly, "edtMonth", 1, 12);
    FAdd = new QPushButton(QString::fromUtf8("追加"), Monthly);
    FAdd->setObjectName("btnAdd");
    FDelete = new QPushButton(QString::fromUtf8("削除"), Monthly);
    FDelete->setObjectName("btnDelete");
    for (QWidget* W : {static_cast<QWidget*>(FYear), static_cast<QWidget*>(FMonth),
                       static_cast<QWidget*>(FAdd), static_cast<QWidget*>(FDelete)})
        Side->addWidget(W);
    Side->addStretch();
    ML->addLayout(Side);
    FPages->addWidget(Monthly);
    connect(FList, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (FFilling || Row < 0 || Row >= int(FDates.size())) return;
        // Setting the year would fire Edited while the month field still shows the previous row,
        // and write that mixed date into the list.
        const QSignalBlocker B1(FYear), B2(FMonth);
        FYear->setValue(FDates[size_t(Row)].year());
        FMonth->setValue(FDates[size_t(Row)].month());
        UpdateButtons();
    });
    // Writes the fields into the selected date and rebuilds the list with the same row selected,
    // so the text follows each step of the fields.
    const auto Edited = [this] {
        const int Row = FList->currentRow();
        if (FFilling || Row < 0 || Row >= int(FDates.size())) return;
        FDates[size_t(Row)] = QDate(FYear->value(), FMonth->value(), 1);
        RebuildList(Row);
    };
    connect(FYear, qOverload<int>(&QSpinBox::valueChanged), this, Edited);
    connect(FMonth, qOverload<int>(&QSpinBox::valueChanged), this, Edited);
    connect(FAdd, &QPushButton::clicked, this, [this] {
        // The new sheet starts as a duplicate of the selected date and is selected for editing.
        // Equal dates are allowed.
        const int Row = FList->currentRow();
        if (!TMonthCountRules::CanAdd(int(FDates.size())) || Row < 0) return;
        FDates.push_back(FDates[size_t(Row)]);
        RebuildList(int(FDates.size()) - 1);
    });
    connect(FDelete, &QPushButton::clicked, this, [this] {
        const int Row = FList->currentRow();
        if (!TMonthCountRules::CanDelete(int(FDates.size()), Row)) return;
        FDates.erase(FDates.begin() + Row);
        // Selects the row that moved up. After deleting row 2 of three, the minimum gives row 1,
        // the new last one.
        RebuildList(std::min(Row, int(FDates.size()) - 1));
    });
    connect(FSerial, &QRadioButton::toggled, this, [this](bool On) { FPages->setCurrentIndex(On ? 0 : 1); });
    (LastMonthlyMode ? FMonthly : FSerial)->setChecked(true);
    // Set directly, because checking the monthly button at the start doesn't toggle the serial
    // one, whose signal turns the page.
    FPages->setCurrentIndex(LastMonthlyMode ? 1 : 0);
    auto* Buttons = new QHBoxLayout();
    Buttons->addStretch();
    auto* Ok = new QPushButton(QString::fromUtf8("OK"), this);
    Ok->setObjectName("btnOK");
    Ok->setDefault(true);
    auto* Cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Cancel->setObjectName("btnCancel");
    Buttons->addWidget(Ok);
    Buttons->addWidget(Cancel);
    L->addLayout(Buttons);
    connect(Ok, &QPushButton::clicked, this, [this] { OkClicked(); });
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads at most 12 sheets, with years and months forced into the range of the fields. The month
// count is taken from sheet 0, and the document's current sheet is put back, so the document comes
// out as it went in.
void TfrmChangeMonthAndCount::SetDocument(TLabelData* Document) {
    const int Current = Document->CurrentSheetNo();
    const int Count = std::min(12, Document->GetSheetCount());
    FDates.clear();
    for (int i = 0; i < Count; ++i) {
        Document->SetCurrentSheet(i);
        FDates.emplace_back(
            std::clamp(Document->Year(), TMonthCountRules::MinYear, TMonthCountRules::MaxYear),
            std::clamp(Document->Month(), 1, 12), 1);
    }
    Document->SetCurrentSheet(0);
    FMonthCount = std::clamp(Document->MonthCount(), 1, 12);
    Document->SetCurrentSheet(Current);
    // Signals are held back so that filling the start fields can't set off the month wrap.
    const QSignalBlocker B1(FStartYear), B2(FStartMonth);
    FCount->setValue(std::max(1, Count));
    if (!FDates.empty()) {
        FStartYear->setValue(FDates[0].year());
        FStartMonth->setValue(FDates[0].month());
    }
    RebuildList(0);
}

void TfrmChangeMonthAndCount::RebuildList(int Select) {
    // Clearing moves the current row and would load the fields from it. The flag is lowered before
    // setCurrentRow, so the one wanted row does reach the fields.
    FFilling = true;
    FList->clear();
    for (const QDate& D : FDates) FList->addItem(QString::fromUtf8("%1年%2月").arg(D.year()).arg(D.month()));
    FFilling = false;
    if (Select >= 0 && Select < FList->count()) FList->setCurrentRow(Select);
    UpdateButtons();
}

void TfrmChangeMonthAndCount::UpdateButtons() {
    FAdd->setEnabled(TMonthCountRules::CanAdd(int(FDates.size())) && FList->currentRow() >= 0);
    FDelete->setEnabled(TMonthCountRules::CanDelete(int(FDates.size()), FList->currentRow()));
}

void TfrmChangeMonthAndCount::OkClicked() {
    // Kept in a static member, so the next dialog opens in the same mode, even if the input is
    // refused below.
    LastMonthlyMode = FMonthly->isChecked();
    if (!LastMonthlyMode) {
        // Built in a local list, so refused input leaves FDates alone and the dialog open. In
        // serial mode the result replaces the dates edited on the monthly page, and callers read
        // both modes from the same list.
        std::vector<QDate> Dates;
        if (!TMonthCountRules::SerialDates(FStartYear->value(), FStartMonth->value(), FCount->value(),
                                           FMonthCount, Dates)) {
            AppInform("年月・枚数を正しく指定してください");
            return;
        }
        FDates = Dates;
    } else if (FDates.empty()) {
        AppInform("年月・枚数を正しく指定してください");
        return;
    }
    accept();
}

} // namespace pemtrix
