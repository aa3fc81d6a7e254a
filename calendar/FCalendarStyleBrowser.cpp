/*
 * Shows catalogues of calendar styles and calendar backgrounds as thumbnails, and wraps the
 * background one in a dialog. Both browsers find an index file through the application frame,
 * choose a section from the calendar's kind and proportions, and point a folder pack at the
 * pictures, which the image browser then loads. Style thumbnails come from previews in the files,
 * while each background thumbnail is painted by a hidden site holding one preview calendar. That
 * calendar is shared state: SetCalendar sets its size and scale, ShowGenre its insets, and
 * MakeThumbnail its picture, so they have to run in that order.
 */
#include "calendar/FCalendarStyleBrowser.h"

#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "framework/DMain.h"
#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "framework/UScaler.h"
#include "imaging/UImageBrowserOps.h"
#include "imaging/UImageFolderInfo.h"
#include "imaging/UImagePack.h"
#include "imaging/UPictureEX.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace pemtrix {

namespace {

// The text kept is the half-open range from a to b; for blank input a reaches b and the result is
// empty. The casts matter because isspace is undefined for negative char values, such as the bytes
// of Japanese text.
std::string Trim(const std::string& S) {
    size_t a = 0, b = S.size();
    while (a < b && std::isspace(static_cast<unsigned char>(S[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(S[b - 1]))) --b;
    return S.substr(a, b - a);
}

// N commas give N + 1 fields, so the result has at least one: an empty value gives one empty
// field. "3, 4,A" gives "3", "4" and "A".
std::vector<std::string> Fields(const std::string& Value) {
    std::vector<std::string> Out;
    size_t Start = 0;
    for (;;) {
        const size_t Comma = Value.find(',', Start);
        Out.push_back(
            Trim(Value.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start)));
        // The test comes after the push so that the last field is kept. After a trailing comma
        // Start equals the length, which substr allows, and an empty last field is added.
        if (Comma == std::string::npos) break;
        Start = Comma + 1;
    }
    return Out;
}

// V is written only on success, so callers keep their old value or set a fallback. The whole text
// must be a number: "12px" stops at Used = 2 and is refused. The range is checked on the long
// long, before the cast could cut it.
bool ToInt(const std::string& S, int& V) {
    if (S.empty()) return false;
    try {
        size_t Used = 0;
        const long long L = std::stoll(S, &Used);
        if (Used != S.size() || L < INT32_MIN || L > INT32_MAX) return false;
        V = int(L);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The fixed list stands in when expanding the macro throws, so the packs still have extensions to
// filter by.
std::string ImageExtensions() {
    try {
        return ExpandMacros("$(ImageFileExtentions)");
    } catch (const std::exception&) {
        return ".bmp;.jpg;.jpeg;.pcd;.wmf;.emf;.cbm;.gif;.png";
    }
}

// Turns the catalogue's backslashes into path separators usable here. S is a copy, so the
// catalogue entry itself keeps its text.
std::string Slashes(std::string S) {
    for (char& C : S)
        if (C == '\\') C = '/';
    return S;
}

void SetupBrowser(TImageBrowserOps* B, TImagePack* Pack) {
    if (!B) return;
    B->SetImagePack(Pack);
    B->SetThumbnailSize(120);
    B->SetFrameColor(0xA7C6E5);
    B->SetBackColor(0xC6E1EC);
    // The background browser's load handler works on one shared calendar and on a site that is a
    // widget, so loads must not run beside the form's own code.
    B->SetBackgroundLoading(false);
}

} // namespace

void SetupBrowserForm(QWidget* Form, const char* Name) {
    Form->setObjectName(Name);
    // A closed form deletes itself, so whoever keeps a pointer to one must turn this off, as the
    // selector dialog does.
    Form->setAttribute(Qt::WA_DeleteOnClose);
    Form->resize(434, 323);
    // Without this a form docked as a child would let its parent show through instead of painting
    // the palette colour set below.
    Form->setAutoFillBackground(true);
    QPalette P = Form->palette();
    P.setColor(QPalette::Window, QColor(0xE6, 0xE6, 0xE6));
    Form->setPalette(P);
}

// The text is used as a key in the catalogues, so it must match their spelling. Any kind other
// than the two named counts as CROSS.
const char* CalendarKindSection(TCalendarKind Kind) {
    switch (Kind) {
    case ckVertical:
        return "VERTICAL";
    case ckHorizontal:
        return "HORIZONTAL";
    default:
        return "CROSS";
    }
}

// Reads "Num,Den,Section" and ignores further fields. A missing rule arrives as empty text and
// fails on the field count. Den must be positive because it divides later. Num and Den may already
// be overwritten when this returns false, but Section changes only on success.
bool ParseProportionRule(const std::string& Value, int& Num, int& Den, std::string& Section) {
    const auto F = Fields(Value);
    if (F.size() < 3 || !ToInt(F[0], Num) || !ToInt(F[1], Den) || Den <= 0 || F[2].empty()) return false;
    Section = F[2];
    return true;
}

// LessThan is tried before MoreThan, so it wins when both match, and equality counts as a match in
// both. With LessThan = "1,2,TALL", a width of 400 and a height of 1000, the limit is 1000 * 1 / 2
// = 500, which is at least 400, so TALL is chosen.
std::string ChooseCatalogueSection(const TMemIniFile& Ini, const std::string& KindSection, int Width,
                                   int Height) {
    // Without a Default key the section holds no rules and is itself the catalogue section.
    if (!Ini.ValueExists(KindSection, "Default")) return KindSection;
    int Num = 0, Den = 1;
    std::string Section;
    if (ParseProportionRule(Ini.ReadString(KindSection, "LessThan", ""), Num, Den, Section) &&
        MulDivClamped(Height, Num, Den) >= Width)
        return Section;
    if (ParseProportionRule(Ini.ReadString(KindSection, "MoreThan", ""), Num, Den, Section) &&
        Width >= MulDivClamped(Height, Num, Den))
        return Section;
    return Ini.ReadString(KindSection, "Default", "");
}

// Reads "Folder,X,Y". "Sky,10,80" gives X = 10 and Y = 50, as insets are held to 0..50: taken from
// both sides, 50 % already meets in the middle. An inset that is no number becomes 0, and a
// missing one keeps the default of TCalBackGenre.
TCalBackGenre ParseBackGenre(const std::string& Value) {
    const auto F = Fields(Value);
    TCalBackGenre G;
    G.Folder = F.empty() ? std::string() : F[0];
    if (F.size() > 1 && !ToInt(F[1], G.X)) G.X = 0;
    if (F.size() > 2 && !ToInt(F[2], G.Y)) G.Y = 0;
    // An inset is a percentage of the picture.
    G.X = std::clamp(G.X, 0, 50);
    G.Y = std::clamp(G.Y, 0, 50);
    return G;
}

// ------------------------------------------------------------------------------- style browser

TfrmCalendarStyleBrowser::TfrmCalendarStyleBrowser(QWidget* Owner)
    : QWidget(Owner), FSample(std::make_unique<TLOCalendar>(nullptr)),
      FPack(std::make_unique<TFolderImagePack>(nullptr)) {
    SetupBrowserForm(this, "frmCalendarStyleBrowser");
    // A file with no preview, or with an empty one, gets the picture of LoadVer1Mark. Graphic() is
    // tested for null before Empty() is called on it.
    FPack->OnFileLoad = [](TObject*, const std::string& File, TPicture* Picture) {
        if (!TLabelData::LoadPreviewFromFile(File, Picture, 0, 0) || !Picture->Graphic() ||
            Picture->Graphic()->Empty())
            LoadVer1Mark(Picture);
    };
    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(0, 0, 0, 0);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel);
    FWarning = MakeWarningPanel(this, "スタイル集が見つかりません。");
    FWarning->setObjectName("pnlWarning");
    L->addWidget(FWarning);
    // The result may be null, so each later use of FBrowser is guarded; the form then simply
    // reports no selection.
    FBrowser = CreateImageBrowser(FPanel);
    SetupBrowser(FBrowser, FPack.get());
    if (FBrowser) DockInto(FPanel, FBrowser->Widget());
}

// Members are destroyed before the QWidget base deletes its children, so the browser widget would
// outlive FPack if it were left to Qt.
TfrmCalendarStyleBrowser::~TfrmCalendarStyleBrowser() {
    // The browser goes before the pack it loads from.
    if (FBrowser) delete FBrowser->Widget();
    FBrowser = nullptr;
}

// isHidden gives the panel's own state, so the answer holds even while the form is not on screen,
// when isVisible would be false.
bool TfrmCalendarStyleBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

// A null calendar keeps the previous sample and only reads the catalogue again.
void TfrmCalendarStyleBrowser::SetCalendar(TLOCalendar* Calendar) {
    if (Calendar) FSample->Assign(Calendar);
    Rebuild();
}

void TfrmCalendarStyleBrowser::Rebuild() {
    TAppFrame* Frame = CurrentAppFrame();
    const std::string Found =
        Frame ? Frame->LocateDataFile("Data\\Wizard\\Style\\Style.dat", "") : std::string();
    std::unique_ptr<TMemIniFile> Ini;
    // A file that cannot be read leaves Ini null and so ends in the same warning as a file that
    // was not found.
    if (!Found.empty()) try {
            Ini = std::make_unique<TMemIniFile>(Found);
        } catch (const std::exception&) {
        }
    if (!Ini) {
        FWarning->show();
        FPanel->hide();
        return;
    }
    const std::string Folder = ExtractFilePath(Found);
    const std::string Section = ChooseCatalogueSection(*Ini, CalendarKindSection(FSample->Kind()),
                                                       FSample->Width(), FSample->Height());
    std::string StyleFolder;
    // Every entry except Folder maps a file name to a caption pattern.
    std::vector<TMemIniFile::TEntry> Keys;
    if (const auto* S = Ini->FindSection(Section))
        for (const auto& E : S->Entries) {
            if (E.Key == "Folder") {
                // Style folders stay inside the catalogue's folder.
                StyleFolder = IsCatalogueRelativePath(E.Value) ? Folder + Slashes(E.Value) : std::string();
            } else {
                Keys.push_back(E);
            }
        }
    // The index refers to the old file list, so the selection is dropped before the list changes.
    if (FBrowser) FBrowser->SetSelectedIndex(-1);
    if (StyleFolder.empty()) {
        FPack->SetFileMask("");
    } else {
        if (StyleFolder.back() != '/') StyleFolder += '/';
        FPack->SetFileMask(StyleFolder + "*.*");
        // Captions are numbered by position, so sorting and filtering must be finished before the
        // loop below.
        FPack->FileList()->Sort();
        FPack->FilterByExtensions(ImageExtensions());
    }
    FCaptions.clear();
    TStringList* Files = FPack->FileList();
    for (int i = 0; i < Files->Count(); ++i) {
        // The key is the file name without folder and extension, compared without regard to case,
        // and the first match wins. The third file gets the number 3; a file with no entry passes
        // an empty pattern.
        const std::string Name = ChangeFileExt(ExtractFileName(Files->Strings(i)), "");
        std::string Pattern;
        for (const auto& K : Keys)
            if (SameText(K.Key, Name)) {
                Pattern = K.Value;
                break;
            }
        FCaptions.push_back(FormatCountCaption(Pattern, i + 1));
    }
    if (FBrowser) FBrowser->SetItemCaptions(FCaptions);
    FWarning->hide();
    FPanel->show();
}

bool TfrmCalendarStyleBrowser::HasSelection() {
    return FBrowser && FBrowser->GetSelectedIndex() >= 0;
}

// The browser and the pack hold their state separately, so the index is checked against the
// current list. Returns empty text when nothing is selected.
std::string TfrmCalendarStyleBrowser::GetSelectedFileName() {
    const int i = FBrowser ? FBrowser->GetSelectedIndex() : -1;
    return i >= 0 && i < FPack->FileList()->Count() ? FPack->FileList()->Strings(i) : std::string();
}

void TfrmCalendarStyleBrowser::SetDoubleClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetDblClickAction(Action);
}

void TfrmCalendarStyleBrowser::SetSingleClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetClickAction(Action);
}

// ------------------------------------------------------------------------------- background browser

TfrmCalendarBackBrowser::TfrmCalendarBackBrowser(QWidget* Owner)
    : QWidget(Owner), FPack(std::make_unique<TFolderImagePack>(nullptr)) {
    SetupBrowserForm(this, "frmCalendarBackBrowser");
    // The site has no parent and is never shown; it only paints thumbnails, and the destructor
    // must delete it.
    FSite = new TDrawSite(nullptr, nullptr);
    FSite->setObjectName("dsPreview");
    FSite->SetBorder(false);
    // 254 units to the inch make one logical unit a tenth of a millimetre, so the 530 in
    // SetCalendar is 53 mm.
    FSite->Scaler()->SetUnitDPI(254);
    FSite->hide();
    FPreview = new TLOCalendar(FSite);
    FSite->AddDrawObject(FPreview);
    FPack->OnFileLoad = [this](TObject*, const std::string& File, TPicture* Picture) {
        MakeThumbnail(File, Picture);
    };

    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(4, 4, 4, 4);
    auto* Top = new QHBoxLayout();
    auto* Caption = new QLabel(QString::fromUtf8("種類"), this);
    FGenre = new QComboBox(this);
    FGenre->setObjectName("cmbGenre");
    FGenre->hide();
    Caption->setBuddy(FGenre);
    Top->addWidget(Caption);
    Top->addWidget(FGenre, 1);
    L->addLayout(Top);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, "カレンダー背景集が見つかりません。");
    FWarning->setObjectName("pnlWarning");
    // The warning stands until ShowGenre has a genre to show, so a missing or empty catalogue
    // leaves it up.
    FWarning->show();
    L->addWidget(FWarning, 1);
    FBrowser = CreateImageBrowser(FPanel);
    SetupBrowser(FBrowser, FPack.get());
    if (FBrowser) DockInto(FPanel, FBrowser->Widget());
    // activated fires only when the user chooses an item, not on setCurrentIndex, so refilling the
    // list in SetCalendar does not run ShowGenre; SetCalendar calls it itself.
    connect(FGenre, qOverload<int>(&QComboBox::activated), this, [this](int i) { ShowGenre(i); });

    TAppFrame* Frame = CurrentAppFrame();
    const std::string Found = Frame ? Frame->LocateDataFile("Data\\CalBack\\CalBack.dat", "") : std::string();
    if (!Found.empty()) try {
            FIni = std::make_unique<TMemIniFile>(Found);
            FFolder = ExtractFilePath(Found);
        } catch (const std::exception&) {
            FIni.reset();
        }
}

// The browser goes first because its pack's load handler paints through FSite.
TfrmCalendarBackBrowser::~TfrmCalendarBackBrowser() {
    if (FBrowser) delete FBrowser->Widget();
    FBrowser = nullptr;
    delete FSite; // and the preview calendar with it
}

bool TfrmCalendarBackBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

// A null calendar keeps the previous preview. The copy is moved to the origin, as its place on the
// original page does not matter here.
void TfrmCalendarBackBrowser::SetCalendar(TLOCalendar* Calendar) {
    if (Calendar) FPreview->Assign(Calendar);
    TRect B;
    FPreview->GetLogBounds(B);
    const int W = RectWidth(B), H = RectHeight(B);
    FPreview->SetLeft(0);
    FPreview->SetTop(0);
    // Narrow or long calendars get a square page, which may cut them off. 300 x 900 gives 530 x
    // 530 with the calendar at left (530 - 300) / 2 = 115. 1200 x 600 gives 600 x 600, since 600
    // is under 2 * 1200 / 3 = 800. 900 x 1000 meets no case and keeps its shape.
    int SW = W, SH = H;
    if (W < 530) {
        SW = SH = 530;
        FPreview->SetLeft((530 - W) / 2);
    } else if (H < 530) {
        SW = SH = 530;
        FPreview->SetTop((530 - H) / 2);
    } else if (H < 2 * W / 3) {
        SW = SH = H;
    } else if (W < 2 * H / 3) {
        SW = SH = W;
    }
    FSite->SetLogSize(std::max(1, SW), std::max(1, SH));
    // The page fitted into a square of the thumbnail size.
    const int Size = FBrowser ? FBrowser->GetThumbnailSize() : 120;
    // With a thumbnail size of 120 the box is 118 x 108, so a square page becomes 108 x 108.
    const TRect Fit = FitRectCentered({0, 0, SW, SH}, {0, 0, Size - 2, Size - 12});
    // Nothing is drawn on this bitmap; it only supplies a canvas to measure the scale against.
    TBitmap Probe;
    Probe.SetSize(1, 1);
    FSite->Scaler()->SetScale(
        FSite->FitScale(Probe.Canvas(), {0, 0, RectWidth(Fit), RectHeight(Fit)}, true, true));

    if (!FIni) return;
    // Here the kind is first translated through the Index section, whereas the style catalogue
    // uses the kind's name as the section directly.
    const std::string KindSection = FIni->ReadString("Index", CalendarKindSection(FPreview->Kind()), "");
    const std::string Section = ChooseCatalogueSection(*FIni, KindSection, W, H);
    FGenreNames.clear();
    FGenreValues.clear();
    // Names and values are filled in step, so a position in the combo box is also the position of
    // its value in FGenreValues.
    if (const auto* S = FIni->FindSection(Section))
        for (const auto& E : S->Entries) {
            FGenreNames.push_back(E.Key);
            FGenreValues.push_back(E.Value);
        }
    FGenre->clear();
    for (const auto& N : FGenreNames) FGenre->addItem(QString::fromStdString(N));
    FGenre->setVisible(!FGenreNames.empty());
    if (FGenreNames.empty()) return;
    FGenre->setCurrentIndex(0);
    ShowGenre(0);
}

void TfrmCalendarBackBrowser::ShowGenre(int Index) {
    if (Index < 0 || Index >= int(FGenreValues.size())) return;
    FGenreIndex = Index;
    const TCalBackGenre G = ParseBackGenre(FGenreValues[size_t(Index)]);
    // The preview takes hundredths of a percent: an inset of 10 becomes 1000. The insets must be
    // set before LoadItemsFromPack, because the thumbnails are painted with them.
    FInsetX = G.X * 100;
    FInsetY = G.Y * 100;
    FPreview->SetCalRectLeft(FInsetX);
    FPreview->SetCalRectRight(FInsetX);
    FPreview->SetCalRectTop(FInsetY);
    FPreview->SetCalRectBottom(FInsetY);
    if (FBrowser) FBrowser->SetSelectedIndex(-1);
    // A folder that is empty or leads out of the catalogue gets an empty mask instead of a
    // folder's files.
    if (!G.Folder.empty() && IsCatalogueRelativePath(G.Folder)) {
        std::string Folder = FFolder + Slashes(G.Folder);
        if (Folder.back() != '/') Folder += '/';
        FPack->SetFileMask(Folder + "*.*");
        FPack->FilterByExtensions(ImageExtensions());
    } else {
        FPack->SetFileMask("");
    }
    if (FBrowser) FBrowser->LoadItemsFromPack();
    FWarning->hide();
    FPanel->show();
}

// Puts the file's picture behind the shared preview calendar and paints the whole page. Each call
// replaces the picture of the one before. If the direct load throws, the page is still painted
// with whatever Base holds.
void TfrmCalendarBackBrowser::MakeThumbnail(const std::string& File, TPicture* Picture) {
    TPictureEx Base;
    if (TdataMain* M = dataMain())
        M->LoadCachedThumbnail(File, &Base);
    else
        try {
            Base.LoadFromFile(File);
        } catch (const std::exception&) {
        }
    FPreview->BasePic()->Assign(&Base);
    TBitmap Probe;
    Probe.SetSize(1, 1);
    // The page size in pixels follows from the scale SetCalendar chose, and the clamp below bounds
    // the bitmap at 2048 a side.
    const TPoint Size =
        FSite->Scaler()->LogToDevice(Probe.Canvas(), TPoint{FSite->LogWidth(), FSite->LogHeight()});
    auto B = std::make_unique<TBitmap>();
    B->SetPixelFormat(pf24bit);
    B->SetSize(std::clamp(Size.X, 1, 2048), std::clamp(Size.Y, 1, 2048));
    // The calendar may not cover the page, as when it is centred on a square, so the rest needs a
    // defined colour.
    B->Canvas()->Brush()->SetColor(0xFFFFFF);
    B->Canvas()->FillRect({0, 0, B->Width(), B->Height()});
    FSite->DrawTo(B->Canvas(), TPoint{0, 0}, FSite->Scaler()->Scale());
    B->ReleaseHandle();
    // A side of one pixel means that the page has no usable size, so the mark is shown instead.
    if (B->Width() <= 1 || B->Height() <= 1) {
        LoadVer1Mark(Picture);
        return;
    }
    Picture->SetGraphic(B.get());
}

// These are the insets from the left, top, right and bottom edges, not the corners of a rectangle.
TRect TfrmCalendarBackBrowser::GetCalRect() const {
    return {FInsetX, FInsetY, FInsetX, FInsetY};
}

// Loads the chosen file itself, not its thumbnail. Picture stays untouched when nothing is
// selected or the load throws, because the file is read into a local picture first. Only a
// TPictureEx can also take the path as its image ID.
void TfrmCalendarBackBrowser::GetBackPicture(TPicture* Picture) {
    const int i = FBrowser ? FBrowser->GetSelectedIndex() : -1;
    if (i < 0 || i >= FPack->FileList()->Count()) return;
    try {
        TPictureEx Loaded;
        Loaded.LoadFromFile(FPack->FileList()->Strings(i));
        Picture->Assign(&Loaded);
        if (auto* Ex = dynamic_cast<TPictureEx*>(Picture)) Ex->SetImageID(FPack->FileList()->Strings(i));
    } catch (const std::exception&) {
    }
}

bool TfrmCalendarBackBrowser::HasSelection() {
    return FBrowser && FBrowser->GetSelectedIndex() >= 0;
}

void TfrmCalendarBackBrowser::SetDoubleClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetDblClickAction(Action);
}

// ------------------------------------------------------------------------------- selector

TfrmCalendarBackSelector::TfrmCalendarBackSelector(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmCalendarBackSelector");
    setWindowTitle(QString::fromUtf8("カレンダー背景の変更"));
    resize(632, 425);
    auto* L = new QVBoxLayout(this);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 1);
    FBrowser = new TfrmCalendarBackBrowser(nullptr);
    // SetupBrowserForm made the form delete itself on close, which would leave FBrowser dangling
    // while the dialog still uses it.
    FBrowser->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Panel, FBrowser);
    auto* Buttons = new QHBoxLayout();
    Buttons->addStretch();
    auto* Ok = new QPushButton(QString::fromUtf8("OK"), this);
    Ok->setObjectName("btnOk");
    auto* Cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    Cancel->setObjectName("btnCancel");
    Buttons->addWidget(Ok);
    Buttons->addWidget(Cancel);
    L->addLayout(Buttons);
    auto* Status = new QStatusBar(this);
    Status->setObjectName("StatusBar1");
    L->addWidget(Status);
    FOK = new QAction(QString::fromUtf8("OK"), this);
    FOK->setObjectName("actOK");
    // The button and a double click both end here, and a double click does not pass through the
    // button's enabled state, so the selection is checked again.
    connect(FOK, &QAction::triggered, this, [this] {
        if (FBrowser->HasSelection()) accept();
    });
    connect(Ok, &QPushButton::clicked, FOK, &QAction::trigger);
    Ok->setEnabled(false);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    FBrowser->SetDoubleClickAction(FOK);
    // The OK button follows the selection on idle; the action itself checks it when run.
    auto* Idle = new QTimer(this);
    // The button may lag behind the selection by about a tenth of a second.
    Idle->setInterval(100);
    connect(Idle, &QTimer::timeout, Ok, [this, Ok] { Ok->setEnabled(FBrowser->HasSelection()); });
    Idle->start();
}

} // namespace pemtrix
