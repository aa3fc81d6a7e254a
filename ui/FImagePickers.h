// The picture pickers: the folder browser of image files that every picker docks on its file page,
// the collection browsers (illustrations with a replaceable colour, calendar photos by genre,
// backgrounds by purpose and kind with their ID search), the picker dialogs built on one family
// design (collection, file, clipboard, scanner and plug-in pages), and the one entry point that
// chooses the picture of a TImageData.
#pragma once
#include "imaging/UImageBrowserOps.h"
#include "platform/base/Types.h"
#include "platform/graphics/Color.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace pemtrix {

class TBackGroundList;
class TCustomImagePack;
class TFileImagePack;
class TFolderImagePack;
class THistoryManager;
class TImageData;
class TImageFolderInfo;
class TImageIDList;
class TImagePanel;
class TPicture;
class TPictureEx;
class TStringList;
class TfrmImageBrowser;
class TfrmPluginImprt;

// ---- rules ---------------------------------------------------------------------------------------

// A file name whose extension (upper-cased, with its dot) is in the ";"-separated list; names
// without extension or ending in "." never are.
bool HasListedExtension(const std::string& FileName, const std::string& ExtensionList);
// Pixels of exactly From become To in a 24-bit copy of Source (a bitmap is copied, other pictures
// drawn at their size); Source unchanged into Target when From is clNone or equals To.
void RecolorPicture(TPicture* Source, TPicture* Target, TColor From, TColor To);
// The data path part of a path, "\" and "/" alike, upper-cased: whether Path lies below the
// folder of DataFile ("Data\BackGrnd\BackGrnd.dat").
bool IsInDataFolderOf(const std::string& Path, const std::string& DataFile);

// ---- the folder browser of image files ----------------------------------------------------------

class TfrmImageFileBrowser : public QWidget {
public:
    explicit TfrmImageFileBrowser(QWidget* Owner);
    ~TfrmImageFileBrowser() override;

    void SetDblClickAction(QAction* Action);
    bool HasSelection();
    std::string GetSelectedFile();
    // Shows the file's folder and selects it, when the folder is one of the history's.
    void SelectFile(const std::string& Path);
    std::string GetFileName(int Index);
    void ReadFolder();
    // The folder chooser (empty: cancelled); the default is the non-native folder dialog.
    std::function<std::string(const std::string& Start)> ChooseFolder;

    QLineEdit* edtPath() const { return FPath; }
    QPushButton* btnReference() const { return FReference; }
    QToolButton* btnHistory() const { return FHistoryButton; }
    QCheckBox* cbViewReport() const { return FReport; }
    QButtonGroup* rgSize() const { return FSize; }
    TfrmImageBrowser* Browser() const { return FBrowser; }
    THistoryManager* History() const { return FHistory; }
    const std::string& CurrentFolder() const { return FFolder; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void Reference();
    void HistoryPicked(const std::string& Folder);
    void ApplySize();
    std::unique_ptr<TFileImagePack> FPack;
    std::unique_ptr<class TComponent> FComponents;
    THistoryManager* FHistory = nullptr;
    QMenu* FHistoryMenu = nullptr;
    TfrmImageBrowser* FBrowser = nullptr;
    QLineEdit* FPath = nullptr;
    QPushButton* FReference = nullptr;
    QToolButton* FHistoryButton = nullptr;
    QCheckBox* FReport = nullptr;
    QButtonGroup* FSize = nullptr;
    std::string FFolder, FPending;
    std::vector<std::string> FFiles;
    bool FPainted = false;
};

// ---- collection browsers -------------------------------------------------------------------------

// The illustrations of "Data\Illust\Illust.dat": genres, each a folder with an optional colour the
// user may replace.
class TfrmOnePointBrowser : public QWidget {
public:
    explicit TfrmOnePointBrowser(QWidget* Owner);
    ~TfrmOnePointBrowser() override;
    void SetDblClickAction(QAction* Action);
    bool HasSelection();
    std::string GetSelectedFile();
    void SelectFile(const std::string& Path);
    void Recolor(TPicture* Source, TPicture* Target);
    void ShowGenre(int Index);
    // The colour chosen in the popup (shared by every instance for the run).
    void SetChosenColor(TColor Color);
    static TColor ChosenColor();
    static void ResetSharedState();

    const std::vector<std::string>& Genres() const { return FGenres; }
    TColor GenreColor() const { return FGenreColor; }
    bool WarningShown() const;
    QPushButton* btnChangeColor() const { return FColorButton; }
    QComboBox* cmbGenre() const { return FGenre; }
    TfrmImageBrowser* Browser() const { return FBrowser; }

private:
    std::vector<std::string> FGenres; // Name + "," + Dir
    std::vector<TColor> FColors;
    TColor FGenreColor = clNone;
    std::unique_ptr<TFolderImagePack> FFolderPack;
    std::unique_ptr<TCustomImagePack> FPack;
    TfrmImageBrowser* FBrowser = nullptr;
    QComboBox* FGenre = nullptr;
    QPushButton* FColorButton = nullptr;
    QLabel* FWarning = nullptr;
    QWidget* FPanel = nullptr;
};

// The photos of "Data\Photos\Photos.dat" by genre; the worker reads the file list under a lock.
class TfrmCalendarPhotoBrowser : public QWidget {
public:
    explicit TfrmCalendarPhotoBrowser(QWidget* Owner);
    ~TfrmCalendarPhotoBrowser() override;
    void SetDblClickAction(QAction* Action);
    bool HasSelection();
    std::string GetSelectedFile();
    void SelectFile(const std::string& Path);
    std::vector<std::string> GetGenreFiles();
    static int GetGenreIndex();
    void SetHideSelectionFrame(bool Hide);
    void ShowGenre(int Index);
    bool GenreTransparent = false;

    bool WarningShown() const;
    QComboBox* cmbGenre() const { return FGenre; }
    TfrmImageBrowser* Browser() const { return FBrowser; }

private:
    std::unique_ptr<TImageFolderInfo> FCatalogue;
    std::mutex FLock; // the file list: replaced on the user-interface thread, read by the worker
    std::vector<std::string> FFiles;
    std::unique_ptr<TCustomImagePack> FPack;
    TfrmImageBrowser* FBrowser = nullptr;
    QComboBox* FGenre = nullptr;
    QLabel* FWarning = nullptr;
    QWidget* FPanel = nullptr;
};

// The backgrounds of "Data\BackGrnd\BackGrnd.dat" by purpose and kind, with their IDs.
class TfrmBackImageBrowser : public QWidget {
public:
    explicit TfrmBackImageBrowser(QWidget* Owner);
    ~TfrmBackImageBrowser() override;
    void SetDblClickAction(QAction* Action);
    bool HasSelection();
    std::string GetSelectedFile();
    void SelectFile(const std::string& Path);
    bool GetTile();
    // The ID search of the edit's four characters.
    void SearchID();
    static void ResetSharedState();

    bool WarningShown() const;
    QComboBox* cmbGenre() const { return FGenre; }
    QComboBox* cmbSubGenre() const { return FSubGenre; }
    QLineEdit* edtImageID() const { return FID; }
    QPushButton* btnImageID() const { return FIDButton; }
    QWidget* pnlImageID() const { return FIDPanel; }
    TfrmImageBrowser* Browser() const { return FBrowser; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void FillSubGenres();
    void ShowFolder();
    std::unique_ptr<TBackGroundList> FCatalogue;
    std::unique_ptr<TImageIDList> FIDs;
    std::unique_ptr<TFolderImagePack> FPack;
    TfrmImageBrowser* FBrowser = nullptr;
    QComboBox *FGenre = nullptr, *FSubGenre = nullptr;
    QWidget *FPurposePanel = nullptr, *FIDPanel = nullptr, *FPanel = nullptr;
    QLineEdit* FID = nullptr;
    QPushButton* FIDButton = nullptr;
    QLabel* FWarning = nullptr;
    bool FPainted = false;
};

// ---- the picker dialogs --------------------------------------------------------------------------

// The family design: a tab strip over the pages (collection when there is one, file, clipboard,
// scanner, plug-in with its tab hidden), OK and "キャンセル".
class TPictureDialog : public QDialog {
public:
    enum TPage { pgCollection, pgFile, pgClipboard, pgTwain, pgPlugin };
    TPictureDialog(QWidget* Parent, const char* Name, const char* Caption, const char* CollectionTab,
                   int MinW, int MinH);
    ~TPictureDialog() override;

    // Whether the current page has something to take.
    bool CanAccept();
    // OK: takes the page's picture; a file that cannot be loaded shows its error and the dialog
    // stays open (false).
    bool Accept(int Result = QDialog::Accepted);
    TPage CurrentPage() const;
    void SelectPage(TPage Page);

    TPictureEx* Picture() const { return FPicture.get(); }
    int SourceKind() const { return FKind; }
    QTabBar* TabbedPanel1() const { return FTabs; }
    QPushButton* btnOK() const { return FOK; }
    QAction* actOK() const { return FActOK; }
    TfrmImageFileBrowser* FileBrowser() const { return FFiles; }
    QLabel* imgPanel() const { return FClipboard; }
    QPushButton* btnTwain() const { return FTwainButton; }
    TImagePanel* ipTwain() const { return FTwainPanel; }
    TfrmPluginImprt* PluginPage() const { return FPlugin; }
    // "取り込み": the scanner's source chosen and its image taken into the scanner page; a failure
    // is reported and leaves the page as it was.
    void btnTwainClick();
    // The clipboard page shows the clipboard's picture (on every change while open).
    void ClipboardChanged();
    // The chosen picture into Picture; the source kind.
    int GetPicture(TPicture* Picture);

protected:
    // Keeps a copy of the picture and its kind, which the dialog's picture starts as.
    void Preset(int SourceKind, TPicture* Picture);
    // Preselects by the kind (the file, the collection's file, the scanner or plug-in page; the
    // page itself first when SelectTab) and runs; 0 at once for a kind outside 0..3.
    int RunPreset(const std::function<void(const std::string&)>& SelectInCollection, bool SelectTab);
    // The collection page's selection and its picture; kind 1.
    virtual bool CollectionHasSelection() { return false; }
    virtual void TakeCollection(TPictureEx* Into) { (void)Into; }
    QWidget* CollectionPage() const { return FCollectionPage; }
    QWidget* ButtonBar() const { return FButtonBar; }

private:
    int PageIndexOf(TPage Page) const;
    std::unique_ptr<TPictureEx> FPicture;
    std::unique_ptr<TPictureEx> FClipPicture;
    std::unique_ptr<TPictureEx> FPreset;
    int FKind = 0, FPresetKind = 0;
    bool FHasCollection;
    QTabBar* FTabs = nullptr;
    QStackedWidget* FNotebook = nullptr;
    QWidget* FCollectionPage = nullptr;
    QWidget* FButtonBar = nullptr;
    TfrmImageFileBrowser* FFiles = nullptr;
    QLabel* FClipboard = nullptr;
    QPushButton* FTwainButton = nullptr;
    TImagePanel* FTwainPanel = nullptr;
    TfrmPluginImprt* FPlugin = nullptr;
    QPushButton *FOK = nullptr, *FCancel = nullptr;
    QAction* FActOK = nullptr;
};

class TfrmIllust2 : public TPictureDialog {
public:
    explicit TfrmIllust2(QWidget* Parent = nullptr);
    void SetPicture(int SourceKind, TPicture* Picture);
    // Preselects by the kind and runs; any kind outside 0..3 answers 0 without showing.
    int ShowModal();
    TfrmOnePointBrowser* OnePoint() const { return FOnePoint; }

protected:
    bool CollectionHasSelection() override;
    void TakeCollection(TPictureEx* Into) override;

private:
    TfrmOnePointBrowser* FOnePoint;
};

class TfrmCalendarPhoto : public TPictureDialog {
public:
    explicit TfrmCalendarPhoto(QWidget* Parent = nullptr);
    void SetPicture(int SourceKind, TPicture* Picture);
    void SetShowEffect(bool Show);
    int ShowModal();
    bool Transparent() const { return FTransparent; }
    TfrmCalendarPhotoBrowser* Photos() const { return FPhotos; }
    QPushButton* btnEffect() const { return FEffect; }

protected:
    bool CollectionHasSelection() override;
    void TakeCollection(TPictureEx* Into) override;

private:
    TfrmCalendarPhotoBrowser* FPhotos;
    QPushButton* FEffect;
    bool FTransparent = false;
};

class TfrmBackground2 : public TPictureDialog {
public:
    explicit TfrmBackground2(QWidget* Parent = nullptr);
    void SetPicture(TPicture* Picture);
    bool GetTile();
    // "クリア" ended the dialog: the picture is to be removed.
    bool Cleared() const { return FCleared; }
    TfrmBackImageBrowser* Backs() const { return FBacks; }
    QPushButton* btnClear() const { return FClear; }

protected:
    bool CollectionHasSelection() override;
    void TakeCollection(TPictureEx* Into) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TfrmBackImageBrowser* FBacks;
    QPushButton* FClear;
    bool FCleared = false;
};

class TfrmSelectUserImage : public TPictureDialog {
public:
    explicit TfrmSelectUserImage(QWidget* Parent = nullptr);
    void SetPicture(TPicture* Picture);
};

// ---- the entry point -------------------------------------------------------------------------------

struct TImagePickKind {
    uint8_t PickerKind = 0; // 1 background, 2 illustration, 4 photo, any other the user's images
    uint8_t SourceKind = 0; // 0 file or clipboard, 1 collection, 2 scanner, 3 plug-in
};
// Opens the picker of the kind for the image data and stores the choice in it; true when a
// picture was taken.
bool SelectImageByKind(TImageData* Image, TImagePickKind& Kind, bool WithEffect);
bool SelectImage(TImageData* Image, TImagePickKind& Kind);
bool SelectImageWithEffect(TImageData* Image, TImagePickKind& Kind);
// 2 after a cancelled picker, 1 after OK, 6 after "画質調整".
int GetLastPickerResult();
// Runs a picker dialog modally (replaced in tests, which accept or cancel it themselves).
std::function<int(QDialog&)>& PickerRunner();
// The scanner import of the pickers' scanner page: the source chosen in the selection box, then
// the acquisition window; true with the image in Into. Replaced in tests; unset, the scanner
// library does it.
std::function<bool(QWidget* Owner, TPicture* Into)>& ScannerImport();
// Gives the property dialogs' picture choices these pickers.
void RegisterImagePickers();

} // namespace pemtrix
