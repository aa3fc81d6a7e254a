/*
 * Presents template and document files as thumbnails and returns the one chosen. In both browsers
 * a TTemplateList feeds an image pack through callbacks by index, so a change of the list is
 * framed by NotifyChanging before and Refresh after. Their first scan or selection waits for the
 * first paint. Two dialogs wrap the browsers, poll the selection to enable OK, and clamp the
 * chosen sheet and face against the file. The last choices, tab and genre live in function-local
 * statics, from which the next dialog starts.
 */
#include "papers/FTemplateBrowsers.h"

#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "document/ULabelData.h"
#include "document/UVer2Converter.h"
#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "framework/UHistoryManager.h"
#include "framework/UMiscUtils.h"
#include "imaging/UImageBrowserOps.h"
#include "imaging/UImagePack.h"
#include "imaging/UPictureEX.h"
#include "papers/UPaperInfo.h"
#include "platform/base/SysUtils.h"
#include "platform/graphics/Bitmap.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pemtrix {

namespace {

// Brings both kinds of path separator to one form, so that SelectTemplate can compare names
// written either way.
std::string Slashes(std::string S) {
    for (char& C : S)
        if (C == '\\') C = '/';
    return S;
}

std::string Lower(std::string S) {
    // The cast matters for bytes above 0x7F: where char is signed they are negative, and tolower
    // is undefined for such values.
    for (char& C : S) C = char(std::tolower(static_cast<unsigned char>(C)));
    return S;
}

void SetupEmbedded(QWidget* W, const char* Name) {
    W->setObjectName(Name);
    // Closing the widget deletes it. The dialogs below switch this off again, because they still
    // read the browser after they have closed.
    W->setAttribute(Qt::WA_DeleteOnClose);
    W->setMinimumSize(300, 200);
    // A child widget paints its palette's Window colour only with this flag on.
    W->setAutoFillBackground(true);
    QPalette P = W->palette();
    P.setColor(QPalette::Window, QColor(0xE6, 0xE6, 0xE6));
    W->setPalette(P);
}

} // namespace

// ------------------------------------------------------------------------------- shared

void TemplateEntryPicture(const TTemplateInfo& Entry, bool SkipVer2, TPicture* Picture) {
    // A blank entry needs no file; its picture is a plain white square of 100 by 100.
    if (Entry.IsBlank) {
        TBitmap B;
        B.SetPixelFormat(pf24bit);
        B.SetSize(100, 100);
        B.Canvas()->Brush()->SetColor(0xFFFFFF);
        B.Canvas()->FillRect({0, 0, 100, 100});
        B.ReleaseHandle();
        Picture->SetGraphic(&B);
        return;
    }
    bool Got = false;
    // With SkipVer2 set, an entry marked IsVer2 is not read at all and gets the mark below, as
    // does a file that raises or has no usable preview. One bad file thus costs only its own
    // thumbnail.
    if (!(SkipVer2 && Entry.IsVer2)) try {
            Got = TLabelData::LoadPreviewFromFile(Entry.FileName, Picture, Entry.SheetNo, Entry.LabelNo) &&
                  Picture->Graphic() && !Picture->Graphic()->Empty();
        } catch (const std::exception&) {
            Got = false;
        }
    if (!Got) LoadVer1Mark(Picture);
}

// Loads the document to learn its real limits. Sheet 5 of a document with 3 sheets becomes 2, and
// face 4 on a paper with 2 faces becomes 1. A file that LoadFromFile cannot read ends up at sheet
// 0 and face 0.
void ClampTemplateEntry(TTemplateInfo& Entry) {
    int Sheet = 0, Label = 0;
    try {
        TLabelData Doc(nullptr);
        Doc.LoadFromFile(Entry.FileName);
        Sheet = std::clamp(int(Entry.SheetNo), 0, std::max(0, Doc.GetSheetCount() - 1));
        Doc.SetCurrentSheet(Sheet);
        // Paper that is not a TPaperInfo counts as one face, which makes the face number 0.
        int Faces = 1;
        if (auto* Paper = dynamic_cast<TPaperInfo*>(Doc.GetPaperInfo()))
            Faces = std::max(1, Paper->GetFaceCount());
        Label = std::clamp(int(Entry.LabelNo), 0, Faces - 1);
    } catch (const std::exception&) {
    }
    Entry.SheetNo = Sheet;
    Entry.LabelNo = Label;
}

// Written by TfrmOpenFile::GetTemplateInfo and used by the next such dialog as its initial entry;
// an empty FileName means there has been no choice yet.
TTemplateInfo& LastOpenChoice() {
    static TTemplateInfo I;
    return I;
}
// Stored together with LastTemplateTab, which tells which of the two browsers this entry came
// from.
TTemplateInfo& LastTemplateChoice() {
    static TTemplateInfo I;
    return I;
}
int& LastTemplateTab() {
    static int T = 0;
    return T;
}
// An index into the genres of the face at that time. SetFace falls back to 0 when the present face
// has fewer genres.
int& LastTemplateGenre() {
    static int G = 0;
    return G;
}

// ------------------------------------------------------------------------------- documents

TfrmLabelDataBrowser::TfrmLabelDataBrowser(QWidget* Owner)
    : QWidget(Owner), FPack(std::make_unique<TCustomImagePack>(nullptr)),
      FComponents(std::make_unique<TComponent>(nullptr)) {
    SetupEmbedded(this, "frmLabelDataBrowser");
    auto* L = new QVBoxLayout(this);
    auto* Top = new QHBoxLayout();
    Top->addWidget(new QLabel(QString::fromUtf8("フォルダ"), this));
    FPath = new QLineEdit(this);
    FPath->setObjectName("edtPath");
    FPath->setToolTip(QString::fromUtf8("ファイルのパスを入力して下さい"));
    Top->addWidget(FPath, 1);
    FHistoryButton = new QToolButton(this);
    FHistoryButton->setObjectName("btnHistory");
    FHistoryButton->setText(QString::fromUtf8("▼"));
    FHistoryButton->setToolTip(QString::fromUtf8("履歴の表示をします"));
    Top->addWidget(FHistoryButton);
    FReference = new QPushButton(QString::fromUtf8("参照"), this);
    FReference->setObjectName("btnReference");
    FReference->setAutoDefault(false);
    Top->addWidget(FReference);
    L->addLayout(Top);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, "");
    L->addWidget(FWarning, 1);
    auto* Bottom = new QHBoxLayout();
    FSize = MakeSizeGroup(this, Bottom);
    FViewGroup = new QGroupBox(QString::fromUtf8("表示形式"), this);
    auto* VL = new QHBoxLayout(FViewGroup);
    FReport = new QCheckBox(QString::fromUtf8("詳細表示"), FViewGroup);
    FReport->setObjectName("cbReport");
    VL->addWidget(FReport);
    Bottom->addWidget(FViewGroup);
    L->addLayout(Bottom);

    // The callbacks read FList directly, so the pack holds no count of its own. An index outside
    // the list leaves the picture untouched.
    FPack->OnGetCount = [this](TObject*, int& N) { N = FList.Count(); };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        if (No >= 0 && No < FList.Count()) TemplateEntryPicture(FList.Items(No), true, Picture);
    };
    FBrowser = CreateImageBrowser(FPanel);
    // The browser may be missing; the uses of FBrowser are guarded for that, and the folder
    // controls work without thumbnails.
    if (FBrowser) {
        FBrowser->SetImagePack(FPack.get());
        // Previews are read from the document files on the user-interface thread.
        FBrowser->SetBackgroundLoading(false);
        FBrowser->SetOnGetFileName([this](int i) { return GetItemFileName(i); });
        FBrowser->SetThumbnailSize(ThumbSizeOfIndex(1));
        DockInto(FPanel, FBrowser->Widget());
    }
    connect(FSize, &QButtonGroup::idClicked, this, [this](int Id) {
        if (FBrowser) FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Id));
    });

    FHistoryMenu = new QMenu(this);
    // FComponents is the owner and frees the history manager, which is why the destructor has no
    // delete for it.
    FHistory = new THistoryManager(FComponents.get());
    FHistory->SetRegistryKey("$(LabelDataHistory)");
    FHistory->SetUseAccelerator(true);
    FHistory->SetClearHistoryCaption("履歴の消去");
    FHistory->SetMenuItem(FHistoryMenu->addAction("-"));
    FHistory->OnMenuClick = [this](TObject*, const std::string& Folder) {
        // Picking the folder that is already shown does not scan it again.
        if (QString::fromStdString(Folder) == FPath->text()) return;
        FPath->setText(QString::fromStdString(Folder));
        Rescan();
    };
    // The manager is built in code rather than streamed, so Loaded is called by hand, after its
    // key, menu item and handler are set and before its items are read below.
    FHistory->Loaded();
    connect(FHistoryButton, &QToolButton::clicked, this,
            [this] { FHistoryMenu->popup(FHistoryButton->mapToGlobal(FHistoryButton->rect().topRight())); });
    connect(FReference, &QPushButton::clicked, this, [this] { Reference(); });
    connect(FPath, &QLineEdit::returnPressed, this, [this] { Reference(); });
    connect(FReport, &QCheckBox::clicked, this, [this](bool On) {
        // Before the first paint the pending scan will read the box anyway, and compact mode has
        // no report view.
        if (!FPainted || FCompact) return;
        // The parent of button 0 holds the size buttons. Thumbnail sizes mean nothing in the
        // report view, so the whole group is switched off with it.
        FSize->button(0)->parentWidget()->setEnabled(!On);
        Rescan();
    });
    TStrings* Items = FHistory->GetItems();
    // Starts in the first folder of the history, or in the user's documents folder when there is
    // none.
    if (Items && Items->Count() > 0)
        FPath->setText(QString::fromStdString(Items->Strings(0)));
    else
        FPath->setText(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    FHistoryButton->setEnabled(Items && Items->Count() > 0);
    // setChecked does not emit clicked, so restoring the view starts no scan, and the size group
    // has to be set separately on the next line.
    FReport->setChecked(ReadSettingBool("LabelDataViewStyle", false));
    FSize->button(0)->parentWidget()->setEnabled(!FReport->isChecked());
}

TfrmLabelDataBrowser::~TfrmLabelDataBrowser() {
    // Compact mode has forced the box off, and saving that would overwrite the user's own view
    // style. A failure to write is swallowed because an exception must not leave a destructor.
    if (!FCompact) try {
            WriteSettingBool("LabelDataViewStyle", FReport->isChecked());
        } catch (const std::exception&) {
        }
    // Deleted here while FPack and FList still exist. Left to the QWidget base class, the browser
    // would outlive the pack it draws from.
    if (FBrowser) delete FBrowser->Widget();
}

void TfrmLabelDataBrowser::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FPainted) return;
    FPainted = true;
    // The zero timer lets this paint finish, so the window is visible before the folder is read.
    // With this as its context, the call is dropped if the widget goes first.
    QTimer::singleShot(0, this, [this] {
        Rescan();
        if (!FHasInitial || !FBrowser) return;
        for (int i = 0; i < FList.Count(); ++i) {
            const TTemplateInfo& E = FList.Items(i);
            // File, sheet and face must all agree, since one file can be listed once for each of
            // its sheets or faces. Without a match the selection is left alone.
            if (E.FileName == FInitial.FileName && E.SheetNo == FInitial.SheetNo &&
                E.LabelNo == FInitial.LabelNo) {
                FBrowser->SetSelectedIndex(i);
                break;
            }
        }
    });
}

bool TfrmLabelDataBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

// The lines are joined without a trailing break: two lines "a" and "b" become "a", a line break,
// "b". An empty vector turns the warning off in Rescan.
void TfrmLabelDataBrowser::SetWarningText(const std::vector<std::string>& Lines) {
    FWarningLines = Lines;
    std::string T;
    for (size_t i = 0; i < Lines.size(); ++i) T += (i ? "\n" : "") + Lines[i];
    FWarning->setText(QString::fromStdString(T));
}

void TfrmLabelDataBrowser::SetCompactMode() {
    FCompact = true;
    FViewGroup->hide();
    FReport->setChecked(false);
    FSize->button(0)->parentWidget()->setEnabled(true);
    // Before the first paint there is nothing to redo, as the first scan will already see
    // FCompact.
    if (FPainted) Rescan();
}

void TfrmLabelDataBrowser::SetDoubleClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetDblClickAction(Action);
}

// Has to be called before the first paint, whose timer is the only place that looks at the entry.
void TfrmLabelDataBrowser::SetInitialEntry(const TTemplateInfo& Entry) {
    FInitial = Entry;
    FHasInitial = true;
}

void TfrmLabelDataBrowser::Rescan() {
    const auto Watch = ShowWatchCursor();
    FPack->NotifyChanging();
    std::string Folder = FPath->text().toStdString();
    // FLastFolder always ends in a slash, the form in which Reference compares a newly chosen
    // folder.
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    FLastFolder = Folder;
    const bool Report = !FCompact && FReport->isChecked();
    FPack->NotifyChanging(); // the worker stops before the list changes
    FList.ScanMode = Report ? 1 : 2;
    FList.ScanFolder(FPath->text().toStdString(), nullptr);
    // The warning takes the panel's place only when there is text for it; otherwise an empty
    // folder shows an empty panel.
    FWarning->setVisible(FList.Count() == 0 && !FWarningLines.empty());
    FPanel->setVisible(!(FList.Count() == 0 && !FWarningLines.empty()));
    std::vector<std::string> Captions;
    // Caption i belongs to list entry i, so the captions are built after the scan and passed on
    // after Refresh has made the pack take the new count.
    for (int i = 0; i < FList.Count(); ++i) Captions.push_back(ExtractFileName(FList.Items(i).FileName));
    FPack->Refresh();
    if (FBrowser) {
        FBrowser->SetReportView(Report);
        FBrowser->SetItemCaptions(Captions);
    }
}

// The button and Enter in the path field both come here, so typed text is the starting folder of
// the selection rather than a folder to scan at once. When ChooseFolder is set, it answers in
// place of the dialog.
void TfrmLabelDataBrowser::Reference() {
    const std::string Start = FPath->text().toStdString();
    std::string Chosen;
    if (ChooseFolder)
        Chosen = ChooseFolder(Start);
    else {
        QFileDialog D(this, QString::fromUtf8("フォルダの選択"), QString::fromStdString(Start));
        D.setOption(QFileDialog::DontUseNativeDialog);
        D.setFileMode(QFileDialog::Directory);
        D.setOption(QFileDialog::ShowDirsOnly);
        if (D.exec() == QDialog::Accepted && !D.selectedFiles().isEmpty())
            Chosen = D.selectedFiles().first().toStdString();
    }
    // An empty result means the selection was cancelled; path, history and list stay as they are.
    if (Chosen.empty()) return;
    // Makes "/data" and "/data/" the same folder, so choosing the current one again does nothing.
    const std::string WithSlash = Chosen.back() == '/' ? Chosen : Chosen + "/";
    if (SameText(WithSlash, FLastFolder)) return;
    FPath->setText(QString::fromStdString(Chosen));
    FHistory->Add(Chosen);
    FHistoryButton->setEnabled(true);
    Rescan();
}

bool TfrmLabelDataBrowser::HasSelection() {
    return GetSelectedEntry() != nullptr;
}

// The pointer leads into FList and holds only until the next scan, so a caller that keeps the
// entry must copy it. The range test covers a browser index that no longer fits the list.
TTemplateInfo* TfrmLabelDataBrowser::GetSelectedEntry() {
    const int i = FBrowser ? FBrowser->GetSelectedIndex() : -1;
    return i >= 0 && i < FList.Count() ? &FList.Items(i) : nullptr;
}

std::string TfrmLabelDataBrowser::GetItemFileName(int Index) {
    return Index >= 0 && Index < FList.Count() ? FList.Items(Index).FileName : std::string();
}

// ------------------------------------------------------------------------------- templates

TfrmTemplateBrowser::TfrmTemplateBrowser(QWidget* Owner)
    : QWidget(Owner), FPack(std::make_unique<TCustomImagePack>(nullptr)) {
    SetupEmbedded(this, "frmTemplateBrowser");
    auto* L = new QVBoxLayout(this);
    auto* Top = new QHBoxLayout();
    Top->addWidget(new QLabel(QString::fromUtf8("用途"), this));
    FGenre = new QComboBox(this);
    FGenre->setObjectName("cmbGenre");
    FGenre->setToolTip(QString::fromUtf8("用途を選択して下さい"));
    Top->addWidget(FGenre, 1);
    FIDPanel = new QWidget(this);
    FIDPanel->setObjectName("pnlImageID");
    auto* IL = new QHBoxLayout(FIDPanel);
    IL->setContentsMargins(0, 0, 0, 0);
    IL->addWidget(new QLabel("ID", FIDPanel));
    FID = new QLineEdit(FIDPanel);
    FID->setObjectName("edtImageID");
    FID->setMaxLength(4);
    FID->setAttribute(Qt::WA_InputMethodEnabled, false);
    FID->setToolTip(QString::fromUtf8("素材マニュアルの検索IDを入力して下さい"));
    FID->setFixedWidth(60);
    IL->addWidget(FID);
    FSearch = new QPushButton(QString::fromUtf8("検索"), FIDPanel);
    FSearch->setObjectName("btnSearch");
    FSearch->setEnabled(false);
    FSearch->setAutoDefault(false);
    IL->addWidget(FSearch);
    FIDPanel->hide();
    Top->addWidget(FIDPanel);
    L->addLayout(Top);
    FPanel = MakeDockPanel(this);
    L->addWidget(FPanel, 1);
    FWarning = MakeWarningPanel(this, "");
    L->addWidget(FWarning, 1);
    auto* Bottom = new QHBoxLayout();
    QButtonGroup* Size = MakeSizeGroup(this, Bottom);
    L->addLayout(Bottom);

    FPack->OnGetCount = [this](TObject*, int& N) { N = FList.Count(); };
    FPack->OnGetImage = [this](TObject*, TPictureEx* Picture, int No) {
        // Unlike the document browser, this one passes false, so entries marked IsVer2 are tried
        // for a preview as well.
        if (No >= 0 && No < FList.Count()) TemplateEntryPicture(FList.Items(No), false, Picture);
    };
    FBrowser = CreateImageBrowser(FPanel);
    if (FBrowser) {
        FBrowser->SetImagePack(FPack.get());
        FBrowser->SetBackgroundLoading(false);
        FBrowser->SetThumbnailSize(ThumbSizeOfIndex(1));
        DockInto(FPanel, FBrowser->Widget());
    }
    connect(Size, &QButtonGroup::idClicked, this, [this](int Id) {
        if (FBrowser) FBrowser->SetThumbnailSize(ThumbSizeOfIndex(Id));
    });
    // IDs have four characters, so the button is enabled for exactly that length.
    connect(FID, &QLineEdit::textChanged, this,
            [this](const QString& T) { FSearch->setEnabled(T.size() == 4); });
    connect(FSearch, &QPushButton::clicked, this, [this] { SearchID(); });
    // activated is emitted for the user's picks only. Code that calls setCurrentIndex must
    // therefore call ShowGenre itself, as SetFace and SelectTemplate do.
    connect(FGenre, qOverload<int>(&QComboBox::activated), this, [this](int g) { ShowGenre(g); });

    FGroup.Open("Data\\Template\\Template.dat");
    // Without the library index the warning takes the panel's place for good; SetFace leaves both
    // alone in that case.
    if (FGroup.IsMissing()) {
        FWarning->setText(QString::fromStdString("テンプレート集が見つかりません。\n\n" +
                                                 ExpandMacros("$(AppName)の") +
                                                 "\nCDを正しくセットしてください。"));
        FWarning->show();
        FPanel->hide();
    } else {
        TAppFrame* Frame = CurrentAppFrame();
        const std::string IDs =
            Frame ? Frame->LocateDataFile("Data\\Template\\Template.ids", "") : std::string();
        // The ID list is optional. If it is absent or cannot be read, FIDs stays null and the ID
        // panel stays hidden.
        if (!IDs.empty()) try {
                FIDs = std::make_unique<TImageIDList>(IDs);
            } catch (const std::exception&) {
            }
    }
}

TfrmTemplateBrowser::~TfrmTemplateBrowser() {
    // The widget goes before FPack and FList, which it reads through the pack's callbacks.
    if (FBrowser) delete FBrowser->Widget();
}

void TfrmTemplateBrowser::paintEvent(QPaintEvent* Event) {
    QWidget::paintEvent(Event);
    if (FPainted) return;
    FPainted = true;
    // SelectTemplate filters by FFace and the group's purpose, so SetFace must have run before the
    // first paint.
    if (FHasInitial) QTimer::singleShot(0, this, [this] { SelectTemplate(FInitial); });
}

bool TfrmTemplateBrowser::WarningShown() const {
    return !FWarning->isHidden();
}

QString TfrmTemplateBrowser::WarningText() const {
    return FWarning->text();
}

void TfrmTemplateBrowser::SetFace(const TFaceInfo& Face) {
    // The face is kept because later scans in ShowGenre and SelectTemplate filter by it.
    FFace.Assign(const_cast<TFaceInfo*>(&Face));
    FGroup.Purpose = Face.FacePurpose;
    TStringList Names;
    FGroup.GetGenreNames(&Names);
    FGenre->clear();
    for (int i = 0; i < Names.Count(); ++i) FGenre->addItem(QString::fromStdString(Names.Strings(i)));
    FPack->NotifyChanging(); // the worker stops before the list changes
    FList.Clear();
    if (Names.Count() > 0) {
        FGenre->setEnabled(true);
        // A remembered genre 5 with only 3 names now available falls back to 0.
        const int G = LastTemplateGenre() < Names.Count() ? LastTemplateGenre() : 0;
        FGenre->setCurrentIndex(G);
        ShowGenre(G);
    } else {
        FGenre->setEnabled(false);
        FPack->Refresh();
        // With no genre there is no ShowGenre call to refresh the browser, so its captions are
        // emptied here.
        if (FBrowser) FBrowser->SetItemCaptions({});
    }
    if (!FGroup.IsMissing()) {
        if (Names.Count() == 0)
            FWarning->setText(QString::fromUtf8("現在のラベルに適合する\nテンプレートはありません"));
        FWarning->setVisible(FList.Count() == 0);
        FPanel->setVisible(FList.Count() != 0);
    }
}

// Refills the list from one genre's folder, filtered by the current face. A folder that cannot be
// determined counts as empty, which leaves the list empty and shows the warning.
void TfrmTemplateBrowser::ShowGenre(int Genre) {
    if (Genre < 0) return;
    const auto Watch = ShowWatchCursor();
    FPack->NotifyChanging();
    std::string Folder;
    try {
        Folder = FGroup.GetGenreFolder(Genre);
    } catch (const std::exception&) {
    }
    FList.ScanMode = 0;
    FList.Clear();
    if (!Folder.empty()) FList.ScanFolder(Folder, &FFace);
    FPack->Refresh();
    std::vector<std::string> IDs;
    bool Any = false;
    if (FIDs)
        for (int i = 0; i < FList.Count(); ++i) {
            // One ID is added for each entry, empty ones included, so the captions stay in step
            // with the list.
            IDs.push_back(FIDs->GetIDOfTemplate(FList.Items(i)));
            Any = Any || !IDs.back().empty();
        }
    if (FBrowser) {
        // Captions are used as soon as one entry has an ID; otherwise the browser takes plain
        // items from the pack and the ID search is hidden.
        if (Any)
            FBrowser->SetItemCaptions(IDs);
        else
            FBrowser->LoadItemsFromPack();
    }
    FIDPanel->setVisible(Any);
    LastTemplateGenre() = Genre;
    FWarning->setVisible(FList.Count() == 0);
    FPanel->setVisible(FList.Count() != 0);
}

void TfrmTemplateBrowser::SearchID() {
    const std::string ID = FID->text().toStdString();
    // The size counts UTF-8 bytes: four full-width digits enable the button but take 12 bytes, and
    // the search ends here without a message.
    if (!FIDs || ID.size() != 4) return;
    TTemplateInfo Found;
    if (!FIDs->Lookup(ID, Found)) {
        AppInform(FillPattern("「%s」は見つかりませんでした", ID));
        return;
    }
    TAppFrame* Frame = CurrentAppFrame();
    // The extension becomes a wildcard, so the file that is found decides it. Found takes over
    // that name but keeps the sheet and face from the ID list.
    const std::string File =
        Frame ? Frame->LocateDataFile(ChangeFileExt(Found.FileName, ".*"), "") : std::string();
    if (File.empty()) return;
    Found.FileName = File;
    if (!SelectTemplate(Found))
        AppInform(FillPattern("「%s」のテンプレートは現在のラベルに適合しません", ID));
}

// Works in two steps: find the genre whose folder holds the file, then look for the same file,
// sheet and face in a scan of that folder. Only the first genre that holds the file is tried; if
// the face filter leaves the entry out there, the result is false and the shown genre does not
// change.
bool TfrmTemplateBrowser::SelectTemplate(const TTemplateInfo& Entry) {
    TStringList Names;
    FGroup.GetGenreNames(&Names);
    for (int g = 0; g < Names.Count(); ++g) {
        std::string Folder;
        try {
            Folder = FGroup.GetGenreFolder(g);
        } catch (const std::exception&) {
            // A genre whose folder raises is passed over, so it cannot stop the search in the
            // others.
            continue;
        }
        if (Folder.empty() ||
            !IsFileOfDataFolder(Slashes(Entry.FileName), Folder + ExtractFileName(Slashes(Entry.FileName))))
            continue;
        TTemplateList Scan;
        // The scan uses the same folder and face as ShowGenre, which is why index i is used below
        // for the browser's list as well.
        Scan.ScanFolder(Folder, &FFace);
        for (int i = 0; i < Scan.Count(); ++i) {
            const TTemplateInfo& E = Scan.Items(i);
            // Only the bare names are compared, without regard to ASCII case, because the folder
            // has been matched already.
            if (Lower(ExtractFileName(Slashes(E.FileName))) ==
                    Lower(ExtractFileName(Slashes(Entry.FileName))) &&
                E.SheetNo == Entry.SheetNo && E.LabelNo == Entry.LabelNo) {
                FGenre->setCurrentIndex(g);
                // ShowGenre must fill the list before the selection is set, since the index refers
                // to the new contents.
                ShowGenre(g);
                if (FBrowser) FBrowser->SetSelectedIndex(i);
                return true;
            }
        }
        return false;
    }
    return false;
}

void TfrmTemplateBrowser::SetDoubleClickAction(QAction* Action) {
    if (FBrowser) FBrowser->SetDblClickAction(Action);
}

void TfrmTemplateBrowser::SetInitialEntry(const TTemplateInfo& Entry) {
    FInitial = Entry;
    FHasInitial = true;
}

bool TfrmTemplateBrowser::HasSelection() {
    return GetSelectedEntry() != nullptr;
}

TTemplateInfo* TfrmTemplateBrowser::GetSelectedEntry() {
    const int i = FBrowser ? FBrowser->GetSelectedIndex() : -1;
    return i >= 0 && i < FList.Count() ? &FList.Items(i) : nullptr;
}

// ------------------------------------------------------------------------------- dialogs

namespace {

// The button triggers the action instead of accepting the dialog itself, so OK and a double click
// in a browser run the same check. It is returned for the dialog's timer to enable and disable.
QPushButton* AddOkCancel(QDialog* D, QVBoxLayout* L, QAction* Ok) {
    auto* Buttons = new QHBoxLayout();
    Buttons->addStretch();
    auto* OkButton = new QPushButton(QString::fromUtf8("OK"), D);
    OkButton->setObjectName("btnOK");
    OkButton->setDefault(true);
    auto* Cancel = new QPushButton(QString::fromUtf8("キャンセル"), D);
    Cancel->setObjectName("btnCancel");
    Cancel->setAutoDefault(false);
    Buttons->addWidget(OkButton);
    Buttons->addWidget(Cancel);
    L->addLayout(Buttons);
    QObject::connect(OkButton, &QPushButton::clicked, Ok, &QAction::trigger);
    QObject::connect(Cancel, &QPushButton::clicked, D, &QDialog::reject);
    return OkButton;
}

} // namespace

TfrmOpenFile::TfrmOpenFile(QWidget* Parent) : QDialog(Parent) {
    const auto Watch = ShowWatchCursor();
    setObjectName("frmOpenFile");
    setWindowTitle(QString::fromUtf8("ファイルを開く"));
    setMinimumSize(489, 347);
    resize(640, 480);
    setProperty("HelpContext", 5051);
    auto* L = new QVBoxLayout(this);
    auto* Panel = MakeDockPanel(this);
    L->addWidget(Panel, 1);
    FBrowser = new TfrmLabelDataBrowser(nullptr);
    // The browser must survive the closing of the dialog, because GetTemplateInfo reads its
    // selection afterwards.
    FBrowser->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Panel, FBrowser);
    auto* Ok = new QAction(this);
    Ok->setObjectName("actOK");
    connect(Ok, &QAction::triggered, this, [this] { OkClicked(); });
    FOK = AddOkCancel(this, L, Ok);
    FBrowser->SetDoubleClickAction(Ok);
    FBrowser->SetWarningText({ExpandMacros("$(AppName)のデータが"), "見つかりません"});
    if (!LastOpenChoice().FileName.empty()) FBrowser->SetInitialEntry(LastOpenChoice());
    // OK follows the selection by polling every 100 ms, so its state can lag by that much.
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    connect(Idle, &QTimer::timeout, this, [this] { FOK->setEnabled(FBrowser->HasSelection()); });
    Idle->start();
    FOK->setEnabled(false);
}

void TfrmOpenFile::OkClicked() {
    // Tested again because a double click can trigger the action without a selection, whatever the
    // state of the button.
    if (FBrowser->HasSelection()) accept();
}

// Returns null without a selection, otherwise a pointer to FChoice, which lives as long as the
// dialog and is overwritten by the next call.
const TTemplateInfo* TfrmOpenFile::GetTemplateInfo() {
    TTemplateInfo* E = FBrowser->GetSelectedEntry();
    if (!E) return nullptr;
    FChoice.Assign(*E);
    // Opening concerns the whole document, so the face is reset and only the sheet of the choice
    // is kept.
    FChoice.LabelNo = 0;
    ClampTemplateEntry(FChoice);
    LastOpenChoice().Assign(FChoice);
    return &FChoice;
}

TfrmTemplate2::TfrmTemplate2(QWidget* Parent) : QDialog(Parent) {
    const auto Watch = ShowWatchCursor();
    setObjectName("frmTemplate2");
    setWindowTitle(QString::fromUtf8("テンプレートの選択"));
    setMinimumSize(489, 347);
    resize(640, 480);
    setProperty("HelpContext", 5009);
    auto* L = new QVBoxLayout(this);
    FTabs = new QTabBar(this);
    FTabs->setObjectName("TabbedPanel1");
    FTabs->addTab(QString::fromUtf8("テンプレート集"));
    FTabs->addTab(QString::fromUtf8("保存したファイルから"));
    FTabs->setToolTip(QString::fromUtf8("取り込むテンプレートの種類を切替えます"));
    L->addWidget(FTabs);
    FPages = new QStackedWidget(this);
    FPages->setObjectName("Notebook1");
    L->addWidget(FPages, 1);
    auto* Illust = MakeDockPanel(nullptr);
    Illust->setObjectName("Illust");
    auto* File = MakeDockPanel(nullptr);
    File->setObjectName("File");
    // The pages are added in the order of the tabs, because the tab index is used directly as the
    // page index: 0 is the library, 1 the saved files.
    FPages->addWidget(Illust);
    FPages->addWidget(File);
    FTemplates = new TfrmTemplateBrowser(nullptr);
    FTemplates->setAttribute(Qt::WA_DeleteOnClose, false);
    DockInto(Illust, FTemplates);
    FFiles = new TfrmLabelDataBrowser(nullptr);
    FFiles->setAttribute(Qt::WA_DeleteOnClose, false);
    FFiles->SetCompactMode();
    FFiles->SetWarningText({"現在のラベルに適合するデータが", "見つかりません"});
    DockInto(File, FFiles);
    auto* Ok = new QAction(this);
    Ok->setObjectName("actOK");
    connect(Ok, &QAction::triggered, this, [this] {
        // Only the visible page counts; a selection left behind on the other one does not confirm
        // the dialog.
        const bool Has = FPages->currentIndex() == 0 ? FTemplates->HasSelection() : FFiles->HasSelection();
        if (Has) accept();
    });
    FOK = AddOkCancel(this, L, Ok);
    FTemplates->SetDoubleClickAction(Ok);
    FFiles->SetDoubleClickAction(Ok);
    connect(FTabs, &QTabBar::currentChanged, FPages, &QStackedWidget::setCurrentIndex);
    const int Tab = std::clamp(LastTemplateTab(), 0, 1);
    FTabs->setCurrentIndex(Tab);
    // Set explicitly, since the tab bar emits no change when Tab is already its current index.
    FPages->setCurrentIndex(Tab);
    if (!LastTemplateChoice().FileName.empty()) {
        // The remembered entry goes only to the browser it came from; the other page starts
        // without a selection.
        if (Tab == 1)
            FFiles->SetInitialEntry(LastTemplateChoice());
        else
            FTemplates->SetInitialEntry(LastTemplateChoice());
    }
    auto* Idle = new QTimer(this);
    Idle->setInterval(100);
    connect(Idle, &QTimer::timeout, this, [this] {
        FOK->setEnabled(FPages->currentIndex() == 0 ? FTemplates->HasSelection() : FFiles->HasSelection());
    });
    Idle->start();
    FOK->setEnabled(false);
}

void TfrmTemplate2::SetFaceFilter(const TFaceInfo& Face) {
    // Only the library is filtered by the face; the browser of saved files does not receive it.
    FTemplates->SetFace(Face);
    // A face of no extent can take no template.
    FPrepared = Face.FaceRect.Right > Face.FaceRect.Left && Face.FaceRect.Bottom > Face.FaceRect.Top;
}

// Call after the dialog was confirmed. Without a selection it returns false and leaves both
// outputs and the remembered choice untouched.
bool TfrmTemplate2::GetTemplateObjects(TDOList& Objects, TRect& FaceRect) {
    const bool FromLibrary = FPages->currentIndex() == 0;
    TTemplateInfo* E = FromLibrary ? FTemplates->GetSelectedEntry() : FFiles->GetSelectedEntry();
    if (!E) return false;
    LastTemplateTab() = FromLibrary ? 0 : 1;
    // A copy is clamped, so the entry in the browser's list keeps its own numbers.
    TTemplateInfo Choice;
    Choice.Assign(*E);
    ClampTemplateEntry(Choice);
    LastTemplateChoice().Assign(Choice);
    // A template of the preceding version is converted; a file neither reads raises.
    const std::unique_ptr<TLabelData> Doc = LoadDocumentOrVer2(Choice.FileName);
    // Clamped once more against the document loaded here, which may be the result of a conversion.
    Doc->SetCurrentSheet(std::clamp(int(Choice.SheetNo), 0, std::max(0, Doc->GetSheetCount() - 1)));
    Doc->LoadLabelObjects(Choice.LabelNo, Objects, true);
    ReverseDOList(Objects);
    // The rectangle stays empty when the paper is not a TPaperInfo or has no face of that number;
    // the result is still true.
    FaceRect = {0, 0, 0, 0};
    if (auto* Paper = dynamic_cast<TPaperInfo*>(Doc->GetPaperInfo()))
        if (Choice.LabelNo < Paper->GetFaceCount()) FaceRect = FaceRectOf(Paper, Choice.LabelNo);
    return true;
}

} // namespace pemtrix
