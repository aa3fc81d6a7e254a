/*
 * Lets the user choose a picture from a collection, a folder, the clipboard, a scanner or a
 * plug-in and puts it into a TImageData. SelectImageByKind opens one of four dialogs built on
 * TPictureDialog, presets it with the current picture, runs it and copies the result back on
 * acceptance. The browsers inside show thumbnails through image packs that a worker thread may be
 * reading, so a pack is told before its list or colour changes. Genre indexes, the chosen colour
 * and the last result are shared by the whole process.
 */
#include "ui/FImagePickers.h"

#include "framework/DMain.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UHistoryManager.h"
#include "framework/UMiscUtils.h"
#include "framework/controls/UColGrid.h"
#include "framework/controls/UPanels.h"
#include "imaging/FPluginImport.h"
#include "imaging/FTwain.h"
#include "imaging/UBackGroundList.h"
#include "imaging/UGREffector.h"
#include "imaging/UImageBrowserOps.h"
#include "imaging/UImageData.h"
#include "imaging/UImageFolderInfo.h"
#include "imaging/UImagePack.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "imaging/UTwain.h"
#include "papers/UTemplateList.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"
#include "ui/FColorSpec.h"
#include "ui/FImageBrowser.h"
#include "ui/FTransparentEditor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pemtrix {

namespace {

// Paths travel through this code as bytes in the file system's encoding, and FromNative is the way
// back. Captions use toStdString instead, which is UTF-8, so the two kinds of string must not be
// mixed.
std::string Native(const QString& Path) {
    return QFile::encodeName(Path).toStdString();
}

QString FromNative(const std::string& Path) {
    return QFile::decodeName(QByteArray::fromStdString(Path));
}

std::string Upper(std::string S) {
    // The cast matters for multi-byte text: toupper is undefined for negative values other than
    // EOF, and bytes above 127 are negative where char is signed.
    for (char& C : S) C = char(std::toupper(static_cast<unsigned char>(C)));
    return S;
}

// Data paths are written with backslashes, so they are converted before a name or folder is cut
// out: "Data\\Illust\\Illust.dat" becomes "Data/Illust/Illust.dat".
std::string Slashes(std::string S) {
    for (char& C : S)
        if (C == '\\') C = '/';
    return S;
}

// Falls back to a fixed list when the macro cannot be expanded, so browsing still works without
// that setting. Both forms are semicolon-separated, as HasListedExtension expects.
std::string ImageExtensions() {
    try {
        return ExpandMacros("$(ImageFileExtentions)");
    } catch (const std::exception&) {
        return ".bmp;.jpg;.jpeg;.pcd;.wmf;.emf;.cbm;.gif;.png";
    }
}

std::string Locate(const std::string& Name) {
    TAppFrame* Frame = CurrentAppFrame();
    // No application frame gives the same empty result as a file that is not found, so callers
    // test for one case only.
    return Frame ? Frame->LocateDataFile(Name, "") : std::string();
}

// The folder (with "/") that a data path names, located through one of its files; empty when
// it cannot be found.
std::string LocateFolder(const std::string& DataFolder) {
    // The wildcard finds some file in the folder and its name is then cut off: a hit of
    // "/app/Data/Illust/Panel/a.bmp" yields "/app/Data/Illust/Panel/".
    const std::string Found = Locate(DataFolder + "\\*.*");
    return Found.empty() ? std::string() : ExtractFilePath(Found);
}

// Compares the last path part only, ignoring case and slash direction, so "Data\\Panel\\A.BMP"
// equals "/app/Data/Panel/a.bmp". Callers settle the folder first, because equal names in
// different folders match here too.
bool SameFileName(const std::string& A, const std::string& B) {
    return SameText(ExtractFileName(Slashes(A)), ExtractFileName(Slashes(B)));
}

// The browser is handed a plain pointer to the pack, so the pack must outlive it. This is why the
// owners delete their browser explicitly in their destructors.
TfrmImageBrowser* MakeBrowser(QWidget* Panel, TImagePack* Pack) {
    auto* B = new TfrmImageBrowser(Panel);
    B->SetImagePack(Pack);
    DockInto(Panel, B);
    return B;
}

// Prefers the data module's thumbnail cache and decodes the whole file only when there is no data
// module. The photo browser calls this from its worker thread.
void LoadThumbnail(const std::string& File, TPicture* Picture) {
    if (TdataMain* M = dataMain())
        M->LoadCachedThumbnail(File, Picture);
    else
        Picture->LoadFromFile(File);
}

// Shared for the run.
TColor GChosenColor = clNone;
// Set when the user picks an illustration genre or SelectFile finds one, and read when the next
// illustration browser is built.
int GLastIllustGenre = 0;
int GPhotoGenre = 0;
// Kept between background dialogs. The values may not fit the catalogue in use, so FillSubGenres
// brings them into range before using them.
int GBackGenre = 0, GBackSubGenre = 0;
// Holds 1 after a picture was taken or cleared, 6 when the photo dialog was left through its
// effect button, and 2 for a cancelled or not yet run picker.
int GLastPickerResult = 2;

} // namespace

// ------------------------------------------------------------------------------- rules

bool HasListedExtension(const std::string& FileName, const std::string& ExtensionList) {
    const std::string Name = ExtractFileName(Slashes(FileName));
    const size_t Dot = Name.rfind('.');
    // A name without a dot, or with nothing after the last one, has no extension and never
    // matches.
    if (Dot == std::string::npos || Dot + 1 >= Name.size()) return false;
    // Semicolons on both sides force a whole-entry match. With the list ".bmp;.jpg", "a.JPG"
    // searches for ";.JPG;" in ";.BMP;.JPG;" and is found, while "a.jp" searches for ";.JP;" and
    // is not.
    const std::string Ext = ";" + Upper(Name.substr(Dot)) + ";";
    return (";" + Upper(ExtensionList) + ";").find(Ext) != std::string::npos;
}

// Replaces one colour of a picture and leaves the source as it is. The work is done on a 24-bit
// copy, so a recoloured target holds a bitmap whatever kind of graphic the source was.
void RecolorPicture(TPicture* Source, TPicture* Target, TColor From, TColor To) {
    // With no colour to replace, equal colours or an empty source there is nothing to swap, and a
    // plain assignment keeps the graphic's original kind.
    if (From == clNone || From == To || !Source->Graphic() || Source->Graphic()->Empty()) {
        Target->Assign(Source);
        return;
    }
    TBitmap Work;
    if (auto* B = dynamic_cast<TBitmap*>(Source->Graphic())) {
        // Copied before the pixel format changes, because converting in place would alter the
        // source's own bitmap.
        Work.Assign(B);
        Work.SetPixelFormat(pf24bit);
    } else {
        // Other kinds of graphic are drawn onto a fresh bitmap at the picture's own size, which
        // gives the effect pixels to work on. Format and size must be set before the canvas is
        // drawn on.
        Work.SetPixelFormat(pf24bit);
        Work.SetSize(Source->Width(), Source->Height());
        Work.Canvas()->Draw(0, 0, Source->Graphic());
    }
    TBitmap Out;
    TGREffectColorChange E;
    E.Source = &Work;
    E.Dest = &Out;
    E.SourceRect = {0, 0, Work.Width(), Work.Height()};
    E.FromColor = From;
    E.ToColor = To;
    E.Apply();
    Target->SetGraphic(&Out);
}

bool IsInDataFolderOf(const std::string& Path, const std::string& DataFile) {
    // The folder is searched for anywhere in the path, since the data file is relative and the
    // path usually absolute: "DATA/BACKGRND/" is found in "/APP/DATA/BACKGRND/WOOD/A.BMP". An
    // empty folder is ruled out separately, because an empty search string would be found in every
    // path.
    const std::string Folder = Upper(Slashes(ExtractFilePath(Slashes(DataFile))));
    return !Folder.empty() && Upper(Slashes(Path)).find(Folder) != std::string::npos;
}

// ------------------------------------------------------------------------------- file browser

TfrmImageFileBrowser::TfrmImageFileBrowser(QWidget* Owner)
    : QWidget(Owner), FPack(std::make_unique<TFileImagePack>(nullptr)),
      FComponents(std::make_unique<TComponent>(nullptr)) {
    setObjectName("frmImageFileBrowser");
    setAttribute(Qt::WA_DeleteOnClose);
    if (dataMain())
        FPack->OnFileLoad = [](TObject*, const std::string& File, TPicture* P) { LoadThumbnail(File, P); };
    auto* L = new QVBoxLayout(this);
    L->setContentsMargins(2, 2, 2, 2);
    auto* Top = new QHBoxLayout();
    Top->addWidget(new QLabel(QString::fromUtf8("フォルダ"), this));
    FPath = new QLineEdit(this);
    FPath->setObjectName("edtPath");
    Top->addWidget(FPath, 1);
    FHistoryButton = new QToolButton(this);
    FHistoryButton->setObjectName("btnHistory");
    FHistoryButton->setText(QString::fromUtf8("▼"));
    Top->addWidget(FHistoryButton);
    FReference = new QPushButton(QString::fromUtf8("参照"), this);
    FReference->setObjectName("btnReference");
    FReference->setAutoDefault(false);
    Top->addWidget(FReference);
    L->addLayout(Top);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 1);
    FBrowser = MakeBrowser(Panel, FPack.get());
    FBrowser->SetOnGetFileName([this](int i) { return GetFileName(i); });
    auto* Bottom = new QHBoxLayout();
    FSize = MakeSizeGroup(this, Bottom);
    connect(FSize, &QButtonGroup::idClicked, this, [this](int) { ApplySize(); });
    FReport = new QCheckBox(QString::fromUtf8("詳細表示"), this);
    FReport->setObjectName("cbViewReport");
    Bottom->addWidget(FReport);
    L->addLayout(Bottom);

    FHistoryMenu = new QMenu(this);
    auto* Marker = FHistoryMenu->addAction("-");
    FHistory = new THistoryManager(FComponents.get());
    FHistory->SetRegistryKey("$(UserImageHistory)");
    FHistory->SetUseAccelerator(true);
    FHistory->SetClearHistoryCaption("履歴の消去");
    FHistory->SetMenuItem(Marker);
    FHistory->OnMenuClick = [this](TObject*, const std::string& S) { HistoryPicked(S); };
    FHistory->Loaded();
    connect(FHistoryButton, &QToolButton::clicked, this,
            [this] { FHistoryMenu->popup(FHistoryButton->mapToGlobal(FHistoryButton->rect().topRight())); });
    connect(FReference, &QPushButton::clicked, this, [this] { Reference(); });
    connect(FPath, &QLineEdit::returnPressed, this, [this] { Reference(); });
    // The thumbnail size has no bearing on the report view, so its box is disabled there. The
    // FPainted test keeps the setChecked call further down, which can fire this handler during
    // construction, from reading the folder early.
    connect(FReport, &QCheckBox::toggled, this, [this](bool On) {
        FSize->button(0)->parentWidget()->setEnabled(!On);
        if (FPainted) ReadFolder();
    });
    ApplySize();
    // The start folder: the newest history entry, else the user's pictures or documents.
    TStrings* Items = FHistory->GetItems();
    std::string Start = Items && Items->Count() > 0 ? Items->Strings(0) : std::string();
    if (Start.empty()) {
        QString P = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        // Each fallback is taken only when the previous folder is unnamed or does not exist:
        // pictures, then documents, then the program's own folder.
        if (P.isEmpty() || !QDir(P).exists())
            P = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (P.isEmpty() || !QDir(P).exists()) P = QCoreApplication::applicationDirPath();
        Start = Native(P);
    }
    FPath->setText(FromNative(Start));
    FReport->setChecked(ReadSettingBool("ImageFileViewStyle", false));
    // Set by hand because setChecked emits toggled only on a change, so a stored value of false
    // would not run the handler above.
    FSize->button(0)->parentWidget()->setEnabled(!FReport->isChecked());
    FHistoryButton->setEnabled(Items && Items->Count() > 0);
}

TfrmImageFileBrowser::~TfrmImageFileBrowser() {
    // An exception must not leave a destructor, so a failed write only loses the remembered view
    // style.
    try {
        WriteSettingBool("ImageFileViewStyle", FReport->isChecked());
    } catch (const std::exception&) {
    }
    // Members are destroyed before QWidget deletes its children, so leaving the browser to Qt
    // would let it outlive the pack it points to.
    delete FBrowser;
}

void TfrmImageFileBrowser::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FPainted) return;
    FPainted = true;
    // The first read waits until the browser is actually painted, so a page that is never opened
    // costs no folder scan. The zero timer lets this paint finish before the list is rebuilt.
    QTimer::singleShot(0, this, [this] { ReadFolder(); });
}

void TfrmImageFileBrowser::ApplySize() {
    FBrowser->SetThumbnailSize(ThumbSizeOfIndex(FSize->checkedId()));
}

void TfrmImageFileBrowser::ReadFolder() {
    const std::string List = ImageExtensions();
    std::string Folder = Native(FPath->text());
    // FFolder keeps the form with the final slash, which is what Reference compares a newly chosen
    // folder with.
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    FFolder = Folder;
    FFiles.clear();
    std::vector<std::string> Captions;
    QDir Dir(FromNative(Folder));
    const QFileInfoList Entries =
        Dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& E : Entries) {
        if (E.isDir() || !HasListedExtension(Native(E.fileName()), List)) continue;
        // FFiles, the captions and the pack's file list are filled in the same order and must stay
        // parallel: GetFileName(i) answers for the thumbnail and caption in row i.
        FFiles.push_back(Native(E.absoluteFilePath()));
        Captions.push_back(E.fileName().toStdString());
    }
    // Brackets the rebuild so that the list reports one change at the end instead of one for each
    // file.
    FPack->FileList()->BeginUpdate();
    FPack->FileList()->Clear();
    for (const auto& F : FFiles) FPack->FileList()->Add(F);
    FPack->FileList()->EndUpdate();
    FBrowser->SetReportView(FReport->isChecked());
    FBrowser->SetItemCaptions(Captions);
    // A file asked for before the list existed is selected now. The request is dropped even when
    // the file is not found, so it cannot take effect in a folder opened later.
    if (!FPending.empty()) {
        for (size_t i = 0; i < FFiles.size(); ++i)
            if (SameText(FFiles[i], FPending)) {
                FBrowser->SetSelectedIndex(int(i));
                break;
            }
        FPending.clear();
    }
}

// Preselects a file, but only when its folder is already in the history; otherwise the browser
// stays where it is. Before the first paint the file is merely noted in FPending, and ReadFolder
// selects it later. Errors are swallowed, as a missing preselection must not stop the dialog from
// opening.
void TfrmImageFileBrowser::SelectFile(const std::string& Path) {
    try {
        const QFileInfo Fi(FromNative(Path));
        if (!Fi.exists() || Fi.isDir()) return;
        const std::string Folder = Native(Fi.absolutePath()) + "/";
        TStrings* Items = FHistory->GetItems();
        bool Known = false;
        for (int i = 0; Items && i < Items->Count(); ++i) {
            std::string H = Items->Strings(i);
            // History entries may lack the final slash, so it is added before comparing:
            // "/home/u/pics" then matches "/home/u/pics/".
            if (!H.empty() && H.back() != '/') H += '/';
            if (SameText(H, Folder)) Known = true;
        }
        if (!Known) return;
        FHistory->Add(Folder);
        FPath->setText(FromNative(Folder));
        FPending = Native(Fi.absoluteFilePath());
        if (FPainted) ReadFolder();
    } catch (const std::exception&) {
    }
}

// Enter in the path field also comes here, so a typed path is the start folder of the chooser and
// is not read directly. A ChooseFolder callback, when set, takes the place of the dialog and
// returns an empty string for no choice.
void TfrmImageFileBrowser::Reference() {
    const std::string Start = Native(FPath->text());
    std::string Chosen;
    if (ChooseFolder)
        Chosen = ChooseFolder(Start);
    else {
        QFileDialog D(this, QString::fromUtf8("フォルダの選択"), FromNative(Start));
        D.setOption(QFileDialog::DontUseNativeDialog);
        D.setFileMode(QFileDialog::Directory);
        D.setOption(QFileDialog::ShowDirsOnly);
        if (D.exec() == QDialog::Accepted && !D.selectedFiles().isEmpty())
            Chosen = Native(D.selectedFiles().first());
    }
    if (Chosen.empty()) return;
    std::string WithSlash = Chosen.back() == '/' ? Chosen : Chosen + "/";
    // Choosing the folder already shown changes nothing and saves a second scan. Both sides end in
    // a slash, so "/a/b" chosen while "/a/b/" is shown counts as the same.
    if (SameText(WithSlash, FFolder)) return;
    FPath->setText(FromNative(Chosen));
    FHistory->Add(WithSlash);
    FHistoryButton->setEnabled(true);
    ReadFolder();
}

void TfrmImageFileBrowser::HistoryPicked(const std::string& Folder) {
    // The entry comes from the history, so unlike in Reference it is not added again. The
    // comparison is exact: with "/a/b" in the field, the entry "/a/b/" counts as different and the
    // folder is simply read again.
    if (Folder == Native(FPath->text())) return;
    FPath->setText(FromNative(Folder));
    ReadFolder();
}

void TfrmImageFileBrowser::SetDblClickAction(QAction* Action) {
    FBrowser->SetDblClickAction(Action);
}

bool TfrmImageFileBrowser::HasSelection() {
    return FBrowser->GetSelectedIndex() >= 0;
}

std::string TfrmImageFileBrowser::GetSelectedFile() {
    return GetFileName(FBrowser->GetSelectedIndex());
}

std::string TfrmImageFileBrowser::GetFileName(int Index) {
    // An index of -1 for no selection, or one beyond the list, gives an empty name.
    return Index >= 0 && Index < int(FFiles.size()) ? FFiles[size_t(Index)] : std::string();
}

// ------------------------------------------------------------------------------- illustrations

TColor TfrmOnePointBrowser::ChosenColor() {
    return GChosenColor;
}

void TfrmOnePointBrowser::ResetSharedState() {
    // Returns to the state before any illustration dialog was opened: no colour chosen and the
    // first genre.
    GChosenColor = clNone;
    GLastIllustGenre = 0;
}

TfrmOnePointBrowser::TfrmOnePointBrowser(QWidget* Owner)
    : QWidget(Owner), FFolderPack(std::make_unique<TFolderImagePack>(nullptr)),
      FPack(std::make_unique<TCustomImagePack>(nullptr)) {
    setObjectName("frmOnePointBrowser");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* L = new QVBoxLayout(this);
    auto* Top = new QHBoxLayout();
    Top->addWidget(new QLabel(QString::fromUtf8("ジャンル"), this));
    FGenre = new QComboBox(this);
    FGenre->setObjectName("cmbGenre");
    Top->addWidget(FGenre, 1);
    FColorButton = new QPushButton(QString::fromUtf8("色の変更"), this);
    FColorButton->setObjectName("btnChangeColor");
    FColorButton->setCheckable(true);
    Top->addWidget(FColorButton);
    L->addLayout(Top);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, "イラスト集が見つかりません。");
    L->addWidget(FWarning, 1);
    auto* Bottom = new QHBoxLayout();
    QButtonGroup* Size = MakeSizeGroup(this, Bottom);
    L->addLayout(Bottom);

    // The design's two genres stand when the catalogue is missing.
    FGenres = {"イラスト,Data\\Illust\\OnePoint", "パネル,Data\\Illust\\Panel"};
    FColors = {clNone, clNone};
    const std::string Found = Locate("Data\\Illust\\Illust.dat");
    if (!Found.empty()) try {
            TMemIniFile Ini(Found);
            FGenres.clear();
            FColors.clear();
            for (const auto& S : Ini.Sections()) {
                const std::string Name = Ini.ReadString(S.Name, "Name", "");
                const std::string Dir = Ini.ReadString(S.Name, "Dir", "");
                // The name is cut at its own first comma so that the joined entry splits correctly
                // later: a Name of "A,B" with the Dir "Data\\X" is stored as "A,Data\\X".
                FGenres.push_back(Name.substr(0, Name.find(',')) + "," + Dir);
                FColors.push_back(TColor(Ini.ReadInteger(S.Name, "SwapColor", int(clNone))));
            }
        } catch (const std::exception&) {
        }
    for (const auto& G : FGenres) FGenre->addItem(QString::fromStdString(G.substr(0, G.find(','))));

    // Two packs are chained. FFolderPack lists and loads the files, while FPack, the one the
    // browser sees, passes on the count and recolours each picture on its way through. A change in
    // the folder pack therefore has to be forwarded as a refresh.
    FFolderPack->OnChange = [this](TObject*) { FPack->Refresh(); };
    FPack->OnGetCount = [this](TObject*, int& N) { N = FFolderPack->Count(); };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        TPictureEx Raw;
        FFolderPack->GetImage(&Raw, No);
        Recolor(&Raw, Picture);
    };
    FBrowser = MakeBrowser(FPanel, FPack.get());
    FBrowser->SetThumbTransparentColor(0xF0F0F0);
    FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Size->checkedId()));
    connect(Size, &QButtonGroup::idClicked, this,
            [this](int Id) { FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Id)); });
    connect(FGenre, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        GLastIllustGenre = i;
        ShowGenre(i);
    });
    connect(FColorButton, &QPushButton::clicked, this, [this] {
        auto* Popup = new TfrmColorGrid(nullptr, this);
        Popup->setAttribute(Qt::WA_DeleteOnClose);
        // Until a colour has been chosen, the grid opens on the genre's own colour.
        Popup->SetSelectedColor(GChosenColor == clNone ? FGenreColor : GChosenColor);
        Popup->OnColorChosen = [this, Popup](TObject*) {
            SetChosenColor(Popup->SelectedColor());
            // The button is checkable and stays down while the grid is open, so both ways of
            // closing the grid release it.
            FColorButton->setChecked(false);
            Popup->close();
        };
        Popup->OnCancel = [this, Popup](TObject*) {
            FColorButton->setChecked(false);
            Popup->close();
        };
        Popup->move(FColorButton->mapToGlobal(FColorButton->rect().bottomLeft()));
        Popup->show();
    });
    // Comes last because it uses the genre lists, both packs, the browser and the warning panel.
    ShowGenre(GLastIllustGenre);
}

TfrmOnePointBrowser::~TfrmOnePointBrowser() {
    // The browser must go before the two packs, which as members are destroyed ahead of the child
    // widgets.
    delete FBrowser;
}

bool TfrmOnePointBrowser::WarningShown() const {
    // Asks for the explicit hide flag. isVisible would also be false while the dialog or its page
    // is not on screen, and the warning would then seem absent.
    return !FWarning->isHidden();
}

// Shows one genre: locates its folder, loads the files with a listed extension and updates the
// colour button. If the folder cannot be located, the warning takes the place of the thumbnails
// and the previous file list stays in the pack.
void TfrmOnePointBrowser::ShowGenre(int Index) {
    // The remembered index may be out of range, for example 5 when the catalogue has three genres,
    // so it falls back to the first.
    if (Index < 0 || Index >= int(FGenres.size())) Index = 0;
    std::string Folder;
    if (!FGenres.empty()) {
        const std::string& G = FGenres[size_t(Index)];
        const std::string Dir = G.substr(G.find(',') + 1);
        Folder = LocateFolder(Dir);
    }
    if (!Folder.empty()) {
        FPack->NotifyChanging(); // the worker stops before the file list changes
        FFolderPack->SetFileMask(Folder + "*.*");
        FFolderPack->FilterByExtensions(ImageExtensions());
        FPack->Refresh();
        FBrowser->LoadItemsFromPack();
        FWarning->hide();
        FPanel->show();
    } else {
        FWarning->show();
        FPanel->hide();
    }
    FGenreColor = Index < int(FColors.size()) ? FColors[size_t(Index)] : clNone;
    // Recolouring is offered only where the genre names a colour to replace and its pictures are
    // shown.
    FColorButton->setVisible(FWarning->isHidden() && FGenreColor != clNone);
    // The first genre with a swap colour makes that colour the shared choice. Source and target
    // colour are then equal, so RecolorPicture copies the pictures unchanged until the user picks
    // another.
    if (GChosenColor == clNone && FGenreColor != clNone) GChosenColor = FGenreColor;
    if (GChosenColor != clNone) {
        auto Glyph = MakeColorGlyph(GChosenColor, 17, 15);
        if (Glyph) FColorButton->setIcon(QIcon(QPixmap::fromImage(Glyph->ToImage())));
    }
    // SelectFile and the constructor arrive here without the user touching the combo box, so it is
    // brought into line with its signals blocked.
    const QSignalBlocker Block(FGenre);
    FGenre->setCurrentIndex(Index);
}

void TfrmOnePointBrowser::SetChosenColor(TColor Color) {
    FPack->NotifyChanging(); // the worker stops before the colour it recolours with changes
    GChosenColor = Color;
    auto Glyph = MakeColorGlyph(Color, 17, 15);
    if (Glyph) FColorButton->setIcon(QIcon(QPixmap::fromImage(Glyph->ToImage())));
    FPack->Refresh();
    FBrowser->update();
}

void TfrmOnePointBrowser::Recolor(TPicture* Source, TPicture* Target) {
    // With no colour chosen the genre's colour is replaced by itself, which amounts to a plain
    // copy. The thumbnails and the picture finally taken both pass through here, so the result
    // matches what was shown.
    RecolorPicture(Source, Target, FGenreColor, GChosenColor == clNone ? FGenreColor : GChosenColor);
}

void TfrmOnePointBrowser::SetDblClickAction(QAction* Action) {
    FBrowser->SetDblClickAction(Action);
}

bool TfrmOnePointBrowser::HasSelection() {
    // The warning is tested as well, because the hidden browser may still hold a selection from
    // the genre shown before.
    return !WarningShown() && FBrowser->GetSelectedIndex() >= 0;
}

std::string TfrmOnePointBrowser::GetSelectedFile() {
    const int i = FBrowser->GetSelectedIndex();
    return i >= 0 && i < FFolderPack->FileList()->Count() ? FFolderPack->FileList()->Strings(i)
                                                          : std::string();
}

// Opens the first genre whose folder holds Path and selects the file there by name. A path that
// belongs to no genre leaves the browser as it is.
void TfrmOnePointBrowser::SelectFile(const std::string& Path) {
    for (int g = 0; g < int(FGenres.size()); ++g) {
        const std::string& G = FGenres[size_t(g)];
        const std::string Folder = LocateFolder(G.substr(G.find(',') + 1));
        // The path to compare with is built from the genre's located folder and Path's own file
        // name: "Panel/a.bmp" and the folder "/app/Data/Illust/Panel/" give
        // "/app/Data/Illust/Panel/a.bmp". A genre that cannot be located is skipped.
        if (Folder.empty() || !IsFileOfDataFolder(Slashes(Path), Folder + ExtractFileName(Slashes(Path))))
            continue;
        GLastIllustGenre = g;
        ShowGenre(g);
        // ShowGenre has just replaced the list, so the indexes are those of the new genre.
        for (int i = 0; i < FFolderPack->FileList()->Count(); ++i)
            if (SameFileName(FFolderPack->FileList()->Strings(i), Path)) {
                FBrowser->SetSelectedIndex(i);
                break;
            }
        return;
    }
}

// ------------------------------------------------------------------------------- photos

int TfrmCalendarPhotoBrowser::GetGenreIndex() {
    return GPhotoGenre;
}

TfrmCalendarPhotoBrowser::TfrmCalendarPhotoBrowser(QWidget* Owner)
    : QWidget(Owner), FPack(std::make_unique<TCustomImagePack>(nullptr)) {
    setObjectName("frmCalendarPhotoBrowser");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* L = new QVBoxLayout(this);
    auto* Top = new QHBoxLayout();
    Top->addWidget(new QLabel(QString::fromUtf8("ジャンル"), this));
    FGenre = new QComboBox(this);
    FGenre->setObjectName("cmbGenre");
    Top->addWidget(FGenre, 1);
    L->addLayout(Top);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, "オリジナル写真・イラスト集が見つかりません。");
    L->addWidget(FWarning, 1);
    auto* Bottom = new QHBoxLayout();
    QButtonGroup* Size = MakeSizeGroup(this, Bottom);
    L->addLayout(Bottom);
    // Every new photo browser starts with the first genre, unlike the illustration browser, which
    // returns to the last one.
    GPhotoGenre = 0;
    FCatalogue = std::make_unique<TImageFolderInfo>("Data\\Photos\\Photos.dat", false);
    TStringList Captions;
    FCatalogue->GetCaptions(&Captions);
    for (int i = 0; i < Captions.Count(); ++i) FGenre->addItem(QString::fromStdString(Captions.Strings(i)));
    if (GPhotoGenre < 0 || GPhotoGenre >= FCatalogue->FolderCount()) GPhotoGenre = 0;
    FPack->OnGetCount = [this](TObject*, int& N) {
        // FFiles is replaced on the dialog's side while the worker may be asking for the count or
        // an entry, so access goes through FLock.
        std::lock_guard<std::mutex> G(FLock);
        N = int(FFiles.size());
    };
    // Runs on the browser's worker: the entry under the lock, the load outside it.
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        std::string File;
        {
            std::lock_guard<std::mutex> G(FLock);
            // A request may have been made for the previous, longer list. It is ignored and the
            // picture left as it came.
            if (No < 0 || No >= int(FFiles.size())) return;
            File = FFiles[size_t(No)];
        }
        LoadThumbnail(File, Picture);
    };
    FBrowser = MakeBrowser(FPanel, FPack.get());
    FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Size->checkedId()));
    connect(Size, &QButtonGroup::idClicked, this,
            [this](int Id) { FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Id)); });
    connect(FGenre, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        GPhotoGenre = i;
        ShowGenre(i);
    });
    ShowGenre(GPhotoGenre);
}

TfrmCalendarPhotoBrowser::~TfrmCalendarPhotoBrowser() {
    // The pack's callbacks use FFiles and FLock, so the browser is removed while these members
    // still exist.
    delete FBrowser;
}

bool TfrmCalendarPhotoBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

// Replaces the photo list with that of one genre. An index out of range or a catalogue that did
// not load shows the warning and leaves the list and GPhotoGenre untouched.
void TfrmCalendarPhotoBrowser::ShowGenre(int Index) {
    if (Index >= 0 && FCatalogue->Loaded() && Index < FCatalogue->FolderCount()) {
        GPhotoGenre = Index;
        // Read later by TfrmCalendarPhoto, which passes the flag on with the picture taken from
        // this genre.
        GenreTransparent = FCatalogue->GetTransparent(Index);
        std::vector<std::string> Files;
        if (TStringList* L = FCatalogue->GetFileList(Index))
            for (int i = 0; i < L->Count(); ++i) Files.push_back(L->Strings(i));
        FPack->NotifyChanging(); // the worker stops before the list changes
        {
            std::lock_guard<std::mutex> G(FLock);
            // The names were collected beforehand, so the lock is held just for the move and the
            // worker hardly waits.
            FFiles = std::move(Files);
        }
        FPack->Refresh();
        FBrowser->LoadItemsFromPack();
        FWarning->hide();
        FPanel->show();
        const QSignalBlocker Block(FGenre);
        FGenre->setCurrentIndex(Index);
    } else {
        FWarning->show();
        FPanel->hide();
    }
}

std::vector<std::string> TfrmCalendarPhotoBrowser::GetGenreFiles() {
    // Returns a copy made under the lock, so the caller can walk it while the worker goes on
    // reading.
    std::lock_guard<std::mutex> G(FLock);
    return FFiles;
}

void TfrmCalendarPhotoBrowser::SetHideSelectionFrame(bool Hide) {
    FBrowser->SetHideSelectionFrame(Hide);
}

void TfrmCalendarPhotoBrowser::SetDblClickAction(QAction* Action) {
    FBrowser->SetDblClickAction(Action);
}

bool TfrmCalendarPhotoBrowser::HasSelection() {
    return !WarningShown() && FBrowser->GetSelectedIndex() >= 0;
}

std::string TfrmCalendarPhotoBrowser::GetSelectedFile() {
    const int i = FBrowser->GetSelectedIndex();
    std::lock_guard<std::mutex> G(FLock);
    return i >= 0 && i < int(FFiles.size()) ? FFiles[size_t(i)] : std::string();
}

void TfrmCalendarPhotoBrowser::SelectFile(const std::string& Path) {
    if (!FCatalogue->Loaded()) return;
    for (int g = 0; g < FCatalogue->FolderCount(); ++g) {
        TStringList* L = FCatalogue->GetFileList(g);
        // A genre's folder is derived from its first file, so a genre without files cannot be
        // matched.
        if (!L || L->Count() == 0) continue;
        const std::string Folder = ExtractFilePath(Slashes(L->Strings(0)));
        if (!IsFileOfDataFolder(Slashes(Path), Folder + ExtractFileName(Slashes(Path)))) continue;
        GPhotoGenre = g;
        ShowGenre(g);
        const auto Files = GetGenreFiles();
        for (size_t i = 0; i < Files.size(); ++i)
            if (SameFileName(Files[i], Path)) {
                FBrowser->SetSelectedIndex(int(i));
                break;
            }
        // The first genre whose folder matches ends the search, even if the file itself is no
        // longer in its list.
        return;
    }
}

// ------------------------------------------------------------------------------- backgrounds

void TfrmBackImageBrowser::ResetSharedState() {
    GBackGenre = GBackSubGenre = 0;
}

TfrmBackImageBrowser::TfrmBackImageBrowser(QWidget* Owner)
    : QWidget(Owner), FPack(std::make_unique<TFolderImagePack>(nullptr)) {
    setObjectName("frmBackImageBrowser");
    setAttribute(Qt::WA_DeleteOnClose);
    if (dataMain())
        FPack->OnFileLoad = [](TObject*, const std::string& File, TPicture* P) { LoadThumbnail(File, P); };
    auto* L = new QVBoxLayout(this);
    auto* Top = new QHBoxLayout();
    FPurposePanel = new QWidget(this);
    FPurposePanel->setObjectName("pnlPurpose");
    auto* PL = new QHBoxLayout(FPurposePanel);
    PL->setContentsMargins(0, 0, 0, 0);
    PL->addWidget(new QLabel(QString::fromUtf8("用途"), FPurposePanel));
    FGenre = new QComboBox(FPurposePanel);
    FGenre->setObjectName("cmbGenre");
    PL->addWidget(FGenre, 1);
    Top->addWidget(FPurposePanel, 1);
    auto* SubPanel = new QWidget(this);
    SubPanel->setObjectName("pnlGenre");
    auto* SL = new QHBoxLayout(SubPanel);
    SL->setContentsMargins(0, 0, 0, 0);
    SL->addWidget(new QLabel(QString::fromUtf8("種類"), SubPanel));
    FSubGenre = new QComboBox(SubPanel);
    FSubGenre->setObjectName("cmbSubGenre");
    SL->addWidget(FSubGenre, 1);
    Top->addWidget(SubPanel, 1);
    FIDPanel = new QWidget(this);
    FIDPanel->setObjectName("pnlImageID");
    auto* IL = new QHBoxLayout(FIDPanel);
    IL->setContentsMargins(0, 0, 0, 0);
    IL->addWidget(new QLabel("ID", FIDPanel));
    FID = new QLineEdit(FIDPanel);
    FID->setObjectName("edtImageID");
    FID->setMaxLength(4);
    FID->setAttribute(Qt::WA_InputMethodEnabled, false);
    FID->setFixedWidth(60);
    IL->addWidget(FID);
    FIDButton = new QPushButton(QString::fromUtf8("検索"), FIDPanel);
    FIDButton->setObjectName("btnImageID");
    FIDButton->setEnabled(false);
    FIDButton->setAutoDefault(false);
    IL->addWidget(FIDButton);
    // The ID search appears only after ShowFolder has found at least one picture with an ID.
    FIDPanel->hide();
    Top->addWidget(FIDPanel);
    L->addLayout(Top);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, "背景集が見つかりません。");
    L->addWidget(FWarning, 1);
    auto* Bottom = new QHBoxLayout();
    QButtonGroup* Size = MakeSizeGroup(this, Bottom);
    L->addLayout(Bottom);
    FBrowser = MakeBrowser(FPanel, FPack.get());
    FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Size->checkedId()));
    connect(Size, &QButtonGroup::idClicked, this,
            [this](int Id) { FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Id)); });
    connect(FID, &QLineEdit::textChanged, this,
            [this](const QString& T) { FIDButton->setEnabled(T.size() == 4); });
    connect(FIDButton, &QPushButton::clicked, this, [this] { SearchID(); });
    connect(FGenre, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        GBackGenre = i;
        // The old sub-genre index belongs to another genre, so it returns to the first before the
        // list is refilled.
        GBackSubGenre = 0;
        FillSubGenres();
    });
    connect(FSubGenre, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        GBackSubGenre = i;
        ShowFolder();
    });

    const std::string Found = Locate("Data\\BackGrnd\\BackGrnd.dat");
    if (!Found.empty()) {
        FCatalogue = std::make_unique<TBackGroundList>(Found);
        for (int i = 0; i < FCatalogue->GetCount(); ++i)
            FGenre->addItem(QString::fromStdString(FCatalogue->GetInfo(i)->Caption()));
        // With a single purpose there is nothing to choose, so its combo box is hidden.
        FPurposePanel->setVisible(FCatalogue->GetCount() > 1);
        const std::string IDs = Locate("Data\\BackGrnd\\BackGrnd.ids");
        // The ID list is optional. If it cannot be read, FIDs stays empty and the backgrounds work
        // without captions and search.
        if (!IDs.empty()) try {
                FIDs = std::make_unique<TImageIDList>(IDs);
            } catch (const std::exception&) {
            }
    } else {
        FPurposePanel->hide();
        SubPanel->hide();
    }
    // The warning stands until the first paint, or SelectFile, loads a folder and replaces it with
    // the thumbnails.
    FWarning->show();
    FPanel->hide();
}

TfrmBackImageBrowser::~TfrmBackImageBrowser() {
    // Removes the browser while FPack, which it reads from, is still alive.
    delete FBrowser;
}

void TfrmBackImageBrowser::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FPainted) return;
    FPainted = true;
    // Set off by the first paint, so a dialog opened on another page does not load the
    // backgrounds.
    FillSubGenres();
}

bool TfrmBackImageBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

// Fills the sub-genre list for the current genre, then lets ShowFolder load the pictures. Both
// shared indexes are brought into range here first, because ShowFolder and GetTile read them.
void TfrmBackImageBrowser::FillSubGenres() {
    if (!FCatalogue || FCatalogue->GetCount() == 0) {
        ShowFolder();
        return;
    }
    if (GBackGenre < 0 || GBackGenre >= FCatalogue->GetCount()) GBackGenre = 0;
    TBackGroundInfo* Info = FCatalogue->GetInfo(GBackGenre);
    {
        const QSignalBlocker Block(FSubGenre);
        FSubGenre->clear();
        for (int i = 0; i < Info->GetSubGenreCount(); ++i)
            FSubGenre->addItem(QString::fromStdString(Info->GetSubGenre(i).Caption));
        // A genre without sub-genres disables the combo box, and ShowFolder takes that as the sign
        // to use the genre's own folder.
        FSubGenre->setEnabled(Info->GetSubGenreCount() > 0);
        if (GBackSubGenre < 0 || GBackSubGenre >= Info->GetSubGenreCount()) GBackSubGenre = 0;
        if (FSubGenre->isEnabled()) FSubGenre->setCurrentIndex(GBackSubGenre);
    }
    ShowFolder();
    const QSignalBlocker Block(FGenre);
    FGenre->setCurrentIndex(GBackGenre);
}

void TfrmBackImageBrowser::ShowFolder() {
    // Before the first paint no folder is loaded. The test for an empty catalogue also protects
    // the clamp below, whose upper bound would otherwise be -1.
    if (!FCatalogue || !FPainted || FCatalogue->GetCount() == 0) {
        FWarning->show();
        FPanel->hide();
        return;
    }
    TBackGroundInfo* Info = FCatalogue->GetInfo(std::clamp(GBackGenre, 0, FCatalogue->GetCount() - 1));
    const std::string DataFolder = FSubGenre->isEnabled() && GBackSubGenre < Info->GetSubGenreCount()
                                       ? Info->GetSubGenre(GBackSubGenre).Folder
                                       : Info->Genre();
    const std::string Folder = DataFolder.empty() ? std::string() : LocateFolder(DataFolder);
    if (Folder.empty()) {
        // Empties the list as well as hiding it, so no file of the previous folder can still be
        // reached.
        FPack->SetFileMask("");
        FBrowser->LoadItemsFromPack();
        FWarning->show();
        FPanel->hide();
        return;
    }
    FPack->SetFileMask(Folder + "*.*");
    FPack->FilterByExtensions(ImageExtensions());
    std::vector<std::string> IDs;
    bool AnyID = false;
    // One entry is stored for each file, blank where it has no ID, which keeps captions and files
    // parallel. IDs of "0012", "" and "0013" give three captions and show the search; three blanks
    // give none and hide it.
    if (FIDs)
        for (int i = 0; i < FPack->FileList()->Count(); ++i) {
            IDs.push_back(FIDs->GetIDOfFile(FPack->FileList()->Strings(i)));
            AnyID = AnyID || !IDs.back().empty();
        }
    if (AnyID)
        FBrowser->SetItemCaptions(IDs);
    else
        FBrowser->LoadItemsFromPack();
    FIDPanel->setVisible(AnyID);
    FWarning->hide();
    FPanel->show();
}

void TfrmBackImageBrowser::SearchID() {
    const std::string ID = FID->text().toStdString();
    // Counts bytes where the button counts characters: four ASCII characters pass, but four
    // full-width ones make 12 bytes in UTF-8 and are turned away.
    if (!FIDs || ID.size() != 4) return;
    const std::string File = FIDs->GetFileOfID(ID);
    if (File.empty()) {
        AppInform(FillPattern("「%s」は見つかりませんでした", ID));
        return;
    }
    // The ID list gives a name without an extension, so the wildcard finds whichever image type is
    // installed.
    const std::string Found = Locate(File + ".*");
    if (!Found.empty()) SelectFile(Found);
}

// Finds the genre and sub-genre of a file in the catalogue, makes them current and selects the
// file by name. Without a catalogue, or for a file it does not know, nothing changes.
void TfrmBackImageBrowser::SelectFile(const std::string& Path) {
    if (!FCatalogue) return;
    int Genre = -1, Sub = -1;
    if (!FCatalogue->FindFile(Slashes(Path), Genre, Sub)) return;
    GBackGenre = Genre;
    // A file lying directly in a genre has no sub-genre and reports a negative index; the shared
    // index must still be usable, so it becomes 0.
    GBackSubGenre = Sub < 0 ? 0 : Sub;
    // Opens the guard in ShowFolder, which would otherwise refuse to load before the first paint.
    // It also stops that paint from filling the lists a second time, which could lose the
    // selection made below.
    FPainted = true;
    FillSubGenres();
    for (int i = 0; i < FPack->FileList()->Count(); ++i)
        if (SameFileName(FPack->FileList()->Strings(i), Path)) {
            FBrowser->SetSelectedIndex(i);
            break;
        }
}

// Tiling is stored with the sub-genre, so a genre without any, or a missing catalogue, answers
// false. It reads the shared indexes, not the selected file.
bool TfrmBackImageBrowser::GetTile() {
    if (!FCatalogue || FCatalogue->GetCount() == 0) return false;
    TBackGroundInfo* Info = FCatalogue->GetInfo(std::clamp(GBackGenre, 0, FCatalogue->GetCount() - 1));
    if (Info->GetSubGenreCount() == 0 || GBackSubGenre >= Info->GetSubGenreCount()) return false;
    return Info->GetSubGenre(GBackSubGenre).Tile;
}

void TfrmBackImageBrowser::SetDblClickAction(QAction* Action) {
    FBrowser->SetDblClickAction(Action);
}

bool TfrmBackImageBrowser::HasSelection() {
    return !WarningShown() && FBrowser->GetSelectedIndex() >= 0;
}

std::string TfrmBackImageBrowser::GetSelectedFile() {
    const int i = FBrowser->GetSelectedIndex();
    return i >= 0 && i < FPack->FileList()->Count() ? FPack->FileList()->Strings(i) : std::string();
}

// ------------------------------------------------------------------------------- dialogs

TPictureDialog::TPictureDialog(QWidget* Parent, const char* Name, const char* Caption,
                               const char* CollectionTab, int MinW, int MinH)
    : QDialog(Parent), FPicture(std::make_unique<TPictureEx>()), FClipPicture(std::make_unique<TPictureEx>()),
      FPreset(std::make_unique<TPictureEx>()), FHasCollection(CollectionTab != nullptr) {
    setObjectName(Name);
    setWindowTitle(QString::fromUtf8(Caption));
    setMinimumSize(MinW, MinH);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* L = new QVBoxLayout(this);
    FTabs = new QTabBar(this);
    FTabs->setObjectName("TabbedPanel1");
    L->addWidget(FTabs);
    FNotebook = new QStackedWidget(this);
    FNotebook->setObjectName("Notebook1");
    L->addWidget(FNotebook, 1);
    // Tabs and notebook pages are added in the same order, because a tab change is passed on as a
    // bare index. A page added to one and not the other would shift the pages after it.
    if (FHasCollection) {
        FTabs->addTab(QString::fromUtf8(CollectionTab));
        FCollectionPage = new QWidget();
        new QVBoxLayout(FCollectionPage);
        FCollectionPage->layout()->setContentsMargins(0, 0, 0, 0);
        FNotebook->addWidget(FCollectionPage);
    }
    FTabs->addTab(QString::fromUtf8("ファイル"));
    auto* FilePage = MakeDockPanel(nullptr);
    FNotebook->addWidget(FilePage);
    FFiles = new TfrmImageFileBrowser(nullptr);
    // The browser deletes itself on close by default. Docked here it belongs to the dialog, whose
    // destructor deletes it, so that must be switched off.
    FFiles->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(FilePage, FFiles);
    FTabs->addTab(QString::fromUtf8("クリップボード"));
    FClipboard = new QLabel();
    FClipboard->setObjectName("imgPanel");
    FClipboard->setAlignment(Qt::AlignCenter);
    FNotebook->addWidget(FClipboard);
    FTabs->addTab(QString::fromUtf8("TWAIN"));
    auto* Twain = new QWidget();
    auto* TL = new QVBoxLayout(Twain);
    FTwainPanel = new TImagePanel();
    FTwainPanel->SetName("ipTwain");
    FTwainPanel->SetParent(Twain);
    FTwainPanel->SetVisible(true);
    TL->addWidget(FTwainPanel, 1);
    FTwainButton = new QPushButton(QString::fromUtf8("取り込み"), Twain);
    FTwainButton->setObjectName("btnTwain");
    FTwainButton->setAutoDefault(false);
    connect(FTwainButton, &QPushButton::clicked, this, [this] { btnTwainClick(); });
    TL->addWidget(FTwainButton);
    FNotebook->addWidget(Twain);
    FTabs->addTab(QString::fromUtf8("プラグイン"));
    auto* Plugin = MakeDockPanel(nullptr);
    Plugin->setObjectName("pnlPlugin");
    FNotebook->addWidget(Plugin);
    FPlugin = new TfrmPluginImprt(nullptr);
    FPlugin->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Plugin, FPlugin);
    // Hidden, not removed, so the plug-in page keeps its index.
    FTabs->setTabVisible(FTabs->count() - 1, false);
    connect(FTabs, &QTabBar::currentChanged, FNotebook, &QStackedWidget::setCurrentIndex);

    FButtonBar = new QWidget(this);
    auto* B = new QHBoxLayout(FButtonBar);
    B->setContentsMargins(0, 0, 0, 0);
    B->addStretch();
    FOK = new QPushButton(QString::fromUtf8("OK"), FButtonBar);
    FOK->setObjectName("btnOK");
    FOK->setDefault(true);
    FCancel = new QPushButton(QString::fromUtf8("キャンセル"), FButtonBar);
    FCancel->setObjectName("btnCancel");
    FCancel->setAutoDefault(false);
    B->addWidget(FOK);
    B->addWidget(FCancel);
    L->addWidget(FButtonBar);
    auto* Status = new QStatusBar(this);
    Status->setObjectName("StatusBar1");
    L->addWidget(Status);
    FActOK = new QAction(this);
    FActOK->setObjectName("actOK");
    // The OK button and a double-click on a thumbnail both trigger this action, so either way of
    // accepting passes the checks in Accept.
    connect(FActOK, &QAction::triggered, this, [this] { Accept(); });
    connect(FOK, &QPushButton::clicked, FActOK, &QAction::trigger);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    FFiles->SetDblClickAction(FActOK);
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ClipboardChanged(); });
    // The signal reports later changes only, so an image already on the clipboard is fetched now.
    ClipboardChanged();
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    // Acceptability depends on the current page and its browser's selection, so it is polled ten
    // times a second instead of tracking each source. Accept tests it again, as the button can lag
    // behind by one interval.
    connect(Idle, &QTimer::timeout, this, [this] { FOK->setEnabled(CanAccept()); });
    Idle->start();
}

TPictureDialog::~TPictureDialog() {
    // Done while the dialog's other widgets and actions still exist, among them the OK action the
    // browser was given.
    delete FFiles;
}

int TPictureDialog::PageIndexOf(TPage Page) const {
    // Without a collection tab the later pages move up by one: pgFile is index 1 with it and 0
    // without. pgCollection then gives -1, which SelectPage ignores. CurrentPage does the reverse.
    return FHasCollection ? int(Page) : int(Page) - 1;
}

TPictureDialog::TPage TPictureDialog::CurrentPage() const {
    return TPage(FNotebook->currentIndex() + (FHasCollection ? 0 : 1));
}

void TPictureDialog::SelectPage(TPage Page) {
    const int i = PageIndexOf(Page);
    if (i < 0 || i >= FTabs->count()) return;
    FTabs->setCurrentIndex(i);
    // The tab bar signals only a real change, so the notebook is set directly in case the two
    // differ.
    FNotebook->setCurrentIndex(i);
}

// Stores the starting picture and its source for RunPreset. The image ID is handed over separately
// after each Assign, and only a TPictureEx carries one. A null picture leaves the stored one in
// place.
void TPictureDialog::Preset(int SourceKind, TPicture* Picture) {
    FPresetKind = SourceKind;
    if (Picture) FPreset->Assign(Picture);
    if (auto* Ex = dynamic_cast<TPictureEx*>(Picture)) FPreset->SetImageID(Ex->ImageID());
    FPicture->Assign(FPreset.get());
    FPicture->SetImageID(FPreset->ImageID());
}

// Opens the page matching the preset source, selects the old picture there and runs the dialog.
// SelectTab is false when the caller has already chosen the page; the scanner and plug-in pages
// are selected regardless.
int TPictureDialog::RunPreset(const std::function<void(const std::string&)>& SelectInCollection,
                              bool SelectTab) {
    switch (FPresetKind) {
    case 0:
        if (SelectTab) SelectPage(pgFile);
        FFiles->SelectFile(FPreset->ImageID());
        break;
    case 1:
        if (SelectTab) SelectPage(pgCollection);
        SelectInCollection(FPreset->ImageID());
        break;
    case 2:
        SelectPage(pgTwain);
        break;
    case 3:
        SelectPage(pgPlugin);
        break;
    default:
        // An unknown source kind returns 0, the value of QDialog::Rejected, without showing the
        // dialog.
        return 0;
    }
    return PickerRunner() ? PickerRunner()(*this) : exec();
}

// Copies the accepted picture with its ID and returns where it came from: 0 for a file or the
// clipboard, 1 for the collection, 2 for the scanner, 3 for a plug-in.
int TPictureDialog::GetPicture(TPicture* Target) {
    Target->Assign(FPicture.get());
    if (auto* Ex = dynamic_cast<TPictureEx*>(Target)) Ex->SetImageID(FPicture->ImageID());
    return FKind;
}

void TPictureDialog::ClipboardChanged() {
    const QImage I = QApplication::clipboard()->image();
    // When the clipboard turns to something other than an image, the last image stays available on
    // the page.
    if (I.isNull()) return;
    TBitmap B;
    B.AssignImage(I.convertToFormat(QImage::Format_RGB32));
    FClipPicture->SetGraphic(&B);
    // The label may not have its final size yet, so the preview is scaled to at least 64 by 64.
    // The picture that gets taken is the unscaled one above.
    FClipboard->setPixmap(QPixmap::fromImage(I.scaled(FClipboard->size().expandedTo(QSize(64, 64)),
                                                      Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TPictureDialog::CanAccept() {
    switch (CurrentPage()) {
    case pgCollection:
        return CollectionHasSelection();
    case pgFile:
        return FFiles->HasSelection();
    case pgClipboard:
        return FClipPicture->Graphic() && !FClipPicture->Graphic()->Empty();
    case pgTwain:
        return FTwainPanel->Picture()->Graphic() && !FTwainPanel->Picture()->Graphic()->Empty();
    case pgPlugin:
        return FPlugin->HasImage();
    }
    return false;
}

namespace {
// The scanner library's import: the source chosen in the selection box, its image taken by the
// acquisition window.
bool ScanFromSource(QWidget* Owner, TPicture* Into) {
    // Either window can be cancelled, and then Into is left unchanged. The image is copied before
    // the acquisition window goes out of scope.
    if (!TTWainSelectDialog(Owner).Execute()) return false;
    TfrmTwain Window(nullptr, Owner);
    if (Window.ShowModal() != mrOk) return false;
    Into->Assign(Window.Picture());
    return true;
}
} // namespace

void TPictureDialog::btnTwainClick() {
    try {
        TPicture Scanned;
        const bool Taken = ScannerImport() ? ScannerImport()(this, &Scanned) : ScanFromSource(this, &Scanned);
        // A cancelled or empty scan keeps the image of an earlier one on the page.
        if (!Taken || !Scanned.Graphic() || Scanned.Graphic()->Empty()) return;
        FTwainPanel->Picture()->Assign(&Scanned);
        FKind = 2;
    } catch (const std::exception& E) {
        ApplicationHandleException(nullptr, E);
    }
}

// Takes the picture from the current page and closes the dialog with Result. Callers pass their
// own code to tell the buttons apart; the photo dialog uses 6 for its effect button. False means
// the dialog is still open.
bool TPictureDialog::Accept(int Result) {
    if (!CanAccept()) return false;
    try {
        switch (CurrentPage()) {
        case pgCollection: {
            TPictureEx Taken;
            TakeCollection(&Taken);
            FPicture->Assign(&Taken);
            FPicture->SetImageID(Taken.ImageID());
            FKind = 1;
            break;
        }
        case pgFile: {
            // Loaded into a local picture first, so a file that cannot be read leaves FPicture
            // with its earlier content.
            TPictureEx Taken;
            const std::string File = FFiles->GetSelectedFile();
            if (!LoadPictureFile(this, &Taken, File)) return false;
            FPicture->Assign(&Taken);
            // The path serves as the image ID, which is what SelectFile is given when the dialog
            // is opened again for this picture.
            FPicture->SetImageID(File);
            FKind = 0;
            break;
        }
        case pgClipboard:
            FPicture->Assign(FClipPicture.get());
            // No file stands behind a clipboard image, so the ID left from the preset picture must
            // not remain.
            FPicture->SetImageID("");
            FKind = 0;
            break;
        case pgTwain:
            FPicture->Assign(FTwainPanel->Picture());
            FPicture->SetImageID("");
            FKind = 2;
            break;
        case pgPlugin:
            FPicture->Assign(FPlugin->GetPicture());
            FPicture->SetImageID("");
            FKind = 3;
            break;
        }
    } catch (const std::exception& E) {
        // The picture and its kind stay as they were, and so does the dialog.
        AppInform(E.what());
        return false;
    }
    // Reached only after a picture was taken; each failure above returns earlier and keeps the
    // dialog open.
    done(Result);
    return true;
}

// ---- the four dialogs ----

TfrmIllust2::TfrmIllust2(QWidget* Parent)
    : TPictureDialog(Parent, "frmIllust2", "イラストの選択", "イラスト集", 532, 347) {
    FOnePoint = new TfrmOnePointBrowser(nullptr);
    // Switched off because the browser is a child of the collection page here and must live as
    // long as the dialog.
    FOnePoint->setAttribute(Qt::WA_DeleteOnClose, false);
    FOnePoint->setParent(CollectionPage());
    CollectionPage()->layout()->addWidget(FOnePoint);
    FOnePoint->SetDblClickAction(actOK());
    setProperty("HelpContext", 5005);
}

void TfrmIllust2::SetPicture(int SourceKind, TPicture* Picture) {
    Preset(SourceKind, Picture);
    // Indexed by source kind, whose order differs from that of the tabs: kind 0 is the file page
    // and kind 1 the collection. An unknown kind leaves the page as it is.
    const TPage Pages[] = {pgFile, pgCollection, pgTwain, pgPlugin};
    if (SourceKind >= 0 && SourceKind <= 3) SelectPage(Pages[SourceKind]);
}

int TfrmIllust2::ShowModal() {
    // Passes false because SetPicture has already selected the page.
    return RunPreset([this](const std::string& ID) { FOnePoint->SelectFile(ID); }, false);
}

bool TfrmIllust2::CollectionHasSelection() {
    return FOnePoint->HasSelection();
}

void TfrmIllust2::TakeCollection(TPictureEx* Into) {
    const std::string File = FOnePoint->GetSelectedFile();
    TPictureEx Loaded;
    // The exception is caught in Accept, which shows its text and keeps the dialog open.
    if (!LoadPictureFile(this, &Loaded, File)) throw Exception("イメージの読み込みに失敗しました");
    // The full-size picture goes through the same recolouring as its thumbnail. The ID is set
    // afterwards, on the picture that is handed over.
    FOnePoint->Recolor(&Loaded, Into);
    Into->SetImageID(File);
}

TfrmCalendarPhoto::TfrmCalendarPhoto(QWidget* Parent)
    : TPictureDialog(Parent, "frmCalendarPhoto", "写真の選択", "オリジナル", 580, 347) {
    FPhotos = new TfrmCalendarPhotoBrowser(nullptr);
    FPhotos->setAttribute(Qt::WA_DeleteOnClose, false);
    FPhotos->setParent(CollectionPage());
    CollectionPage()->layout()->addWidget(FPhotos);
    FPhotos->SetDblClickAction(actOK());
    FEffect = new QPushButton(QString::fromUtf8("画質調整"), ButtonBar());
    FEffect->setObjectName("btnEffect");
    FEffect->setAutoDefault(false);
    // Position 0 of the bar holds the stretch, so 1 puts the button directly to the left of OK.
    static_cast<QHBoxLayout*>(ButtonBar()->layout())->insertWidget(1, FEffect);
    connect(FEffect, &QPushButton::clicked, this, [this] {
        // Takes the picture just as OK does but closes with 6, from which SelectImageByKind learns
        // that the effect editor was asked for.
        if (CanAccept()) Accept(6);
    });
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    // The base dialog's timer looks after OK only, so this button needs its own.
    connect(Idle, &QTimer::timeout, this, [this] { FEffect->setEnabled(CanAccept()); });
    Idle->start();
    setProperty("HelpContext", 5047);
}

void TfrmCalendarPhoto::SetShowEffect(bool Show) {
    FEffect->setVisible(Show);
}

void TfrmCalendarPhoto::SetPicture(int SourceKind, TPicture* Picture) {
    // Unlike in the illustration dialog, the page is not switched here; ShowModal does that by
    // passing true to RunPreset.
    Preset(SourceKind, Picture);
}

int TfrmCalendarPhoto::ShowModal() {
    return RunPreset([this](const std::string& ID) { FPhotos->SelectFile(ID); }, true);
}

bool TfrmCalendarPhoto::CollectionHasSelection() {
    return FPhotos->HasSelection();
}

void TfrmCalendarPhoto::TakeCollection(TPictureEx* Into) {
    const std::string File = FPhotos->GetSelectedFile();
    if (!LoadPictureFile(this, Into, File)) throw Exception("イメージの読み込みに失敗しました");
    Into->SetImageID(File);
    // Copied on acceptance, so it describes the genre the picture was taken from. Pictures from
    // the other pages do not set it.
    FTransparent = FPhotos->GenreTransparent;
}

TfrmBackground2::TfrmBackground2(QWidget* Parent)
    : TPictureDialog(Parent, "frmBackground2", "背景柄の選択", "背景集", 578, 459) {
    FBacks = new TfrmBackImageBrowser(nullptr);
    FBacks->setAttribute(Qt::WA_DeleteOnClose, false);
    FBacks->setParent(CollectionPage());
    CollectionPage()->layout()->addWidget(FBacks);
    FBacks->SetDblClickAction(actOK());
    FClear = new QPushButton(QString::fromUtf8("クリア"), ButtonBar());
    FClear->setObjectName("btnClear");
    FClear->setToolTip(QString::fromUtf8("背景柄を削除します"));
    FClear->setAutoDefault(false);
    // Placed before the stretch, which pushes it to the left edge, away from OK and Cancel.
    static_cast<QHBoxLayout*>(ButtonBar()->layout())->insertWidget(0, FClear);
    connect(FClear, &QPushButton::clicked, this, [this] {
        // Clearing closes the dialog as accepted although no picture was taken, so callers must
        // ask for FCleared before using the picture.
        FCleared = true;
        done(QDialog::Accepted);
    });
    setProperty("HelpContext", 5022);
}

void TfrmBackground2::SetPicture(TPicture* Picture) {
    auto* Ex = dynamic_cast<TPictureEx*>(Picture);
    // Without a picture that has an ID there is nothing to look up, and a dialog already on
    // another page is left there.
    if (CurrentPage() != pgCollection || !Ex || !Ex->Graphic() || Ex->Graphic()->Empty() ||
        Ex->ImageID().empty())
        return;
    // Pictures under the background data folder are looked up in the collection, others in the
    // file browser.
    if (IsInDataFolderOf(Ex->ImageID(), "Data\\BackGrnd\\BackGrnd.dat")) {
        FBacks->SelectFile(Ex->ImageID());
        SelectPage(pgCollection);
    } else {
        FileBrowser()->SelectFile(Ex->ImageID());
        SelectPage(pgFile);
    }
}

bool TfrmBackground2::GetTile() {
    // The flag belongs to the collection, so a picture from any other page, a cleared background
    // or a cancelled dialog counts as not tiled.
    return result() == QDialog::Accepted && !FCleared && SourceKind() == 1 && FBacks->GetTile();
}

bool TfrmBackground2::CollectionHasSelection() {
    return FBacks->HasSelection();
}

void TfrmBackground2::TakeCollection(TPictureEx* Into) {
    const std::string File = FBacks->GetSelectedFile();
    if (!LoadPictureFile(this, Into, File)) throw Exception("イメージの読み込みに失敗しました");
    Into->SetImageID(File);
}

void TfrmBackground2::keyPressEvent(QKeyEvent* Event) {
    // Enter accepts as soon as there is something to take, wherever the key event comes up from.
    // Otherwise the base class handles it.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && CanAccept()) {
        actOK()->trigger();
        return;
    }
    TPictureDialog::keyPressEvent(Event);
}

TfrmSelectUserImage::TfrmSelectUserImage(QWidget* Parent)
    : TPictureDialog(Parent, "frmSelectUserImage", "イメージファイルの選択", nullptr, 489, 347) {
    setProperty("HelpContext", 5019);
}

void TfrmSelectUserImage::SetPicture(TPicture* Picture) {
    if (auto* Ex = dynamic_cast<TPictureEx*>(Picture)) FileBrowser()->SelectFile(Ex->ImageID());
}

// ------------------------------------------------------------------------------- entry point

std::function<int(QDialog&)>& PickerRunner() {
    // Returned by reference so that it can be assigned. While it is set, it runs the picker
    // dialogs in place of exec and its return value counts as the dialog result.
    static std::function<int(QDialog&)> Runner;
    return Runner;
}

std::function<bool(QWidget*, TPicture*)>& ScannerImport() {
    // Works the same way for scanning: when set, it replaces the source selection and acquisition
    // windows, and returning false means nothing was scanned.
    static std::function<bool(QWidget*, TPicture*)> Import;
    return Import;
}

int GetLastPickerResult() {
    return GLastPickerResult;
}

namespace {
int RunPicker(QDialog& D) {
    return PickerRunner() ? PickerRunner()(D) : D.exec();
}
} // namespace

bool SelectImageByKind(TImageData* Image, TImagePickKind& Kind, bool WithEffect) {
    // Set to the cancelled value first, so each early return below leaves the right result behind.
    GLastPickerResult = 2;
    switch (Kind.PickerKind) {
    case 1: {
        TfrmBackground2 D;
        D.SetPicture(Image->Picture());
        if (RunPicker(D) != QDialog::Accepted) return false;
        // Clearing is tested first, because the dialog's own picture is not the result then. It
        // still counts as a successful choice.
        if (D.Cleared())
            Image->Picture()->SetGraphic(nullptr);
        else {
            Image->SetPicture(D.Picture());
            // The ID is handed over in a step of its own, so that the next opening can find the
            // file again.
            Image->Picture()->SetImageID(D.Picture()->ImageID());
        }
        GLastPickerResult = 1;
        return true;
    }
    case 2: {
        TfrmIllust2 D;
        D.SetPicture(Kind.SourceKind, Image->Picture());
        if (D.ShowModal() != QDialog::Accepted) return false;
        // GetPicture fills the image's own picture directly and returns its source, which Kind
        // carries back to the caller for the next preset.
        Kind.SourceKind = uint8_t(D.GetPicture(Image->Picture()));
        // The same colour the illustration thumbnails use as transparent, set only for pictures
        // from the collection.
        if (Kind.SourceKind == 1) Image->SetTransparentColor(0xF0F0F0);
        GLastPickerResult = 1;
        return true;
    }
    case 4: {
        TfrmCalendarPhoto D;
        D.SetPicture(Kind.SourceKind, Image->Picture());
        D.SetShowEffect(WithEffect);
        const int R = D.ShowModal();
        // Two codes count as success here: 1 for OK and 6 for the effect button. Both return true,
        // so a caller that offers the effect button has to read GetLastPickerResult to know which
        // it was.
        GLastPickerResult = R == QDialog::Accepted ? 1 : R == 6 ? 6 : 2;
        if (R != QDialog::Accepted && R != 6) return false;
        Kind.SourceKind = uint8_t(D.GetPicture(Image->Picture()));
        Image->SetTransparent(D.Transparent());
        // Flag and colour are set together, so a picture that is not transparent does not keep the
        // colour of the one before.
        Image->SetTransparentColor(D.Transparent() ? 0xF0F0F0 : clNone);
        return true;
    }
    default: {
        TfrmSelectUserImage D;
        D.SetPicture(Image->Picture());
        if (RunPicker(D) != QDialog::Accepted) return false;
        Image->SetPicture(D.Picture());
        Image->Picture()->SetImageID(D.Picture()->ImageID());
        GLastPickerResult = 1;
        return true;
    }
    }
}

bool SelectImage(TImageData* Image, TImagePickKind& Kind) {
    return SelectImageByKind(Image, Kind, false);
}

bool SelectImageWithEffect(TImageData* Image, TImagePickKind& Kind) {
    return SelectImageByKind(Image, Kind, true);
}

void RegisterImagePickers() {
    // The fill page's "イメージ選択..." takes the user's own images.
    ColorSpecImageHooks().SelectImage = [](QWidget*, TImageData* Data) {
        // Picker kind 0 has no case of its own and leads to the default, the dialog without a
        // collection.
        TImagePickKind Kind{0, 0};
        return SelectImage(Data, Kind);
    };
    // "再選択..." of the picture pages: the picker of the page's kind, with the effect button when
    // the page asks for it.
    ImagePickHook() = [](TImageData* Data, int PickerKind, int SourceKind, bool WithEffect) {
        TImagePickKind Kind{uint8_t(PickerKind), uint8_t(SourceKind)};
        TImagePickOutcome Out;
        Out.Chosen = SelectImageByKind(Data, Kind, WithEffect);
        Out.PickerOK = Out.Chosen;
        // On cancel the source kind that came in is handed back, so the page goes on describing
        // the picture it still has.
        Out.SourceKind = Out.Chosen ? Kind.SourceKind : SourceKind;
        return Out;
    };
}

} // namespace pemtrix
