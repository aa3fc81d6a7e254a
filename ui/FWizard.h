// The new-calendar wizard: a host dialog that docks three pages one at a time (the calendar type,
// the calendar style, the year/month and photos), each page recreated when it is shown. Host and
// pages meet only through ICalWizService and ICalWizPage; the document being built and the chosen
// calendar type live in the host's TWizardData. The year/month and count dialog belongs to the
// third page.
#pragma once
#include "platform/base/Types.h"
#include "ui/UWizardInfo.h"

#include <QDate>
#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

namespace pemtrix {

class TCustomImagePack;
class TImageData;
class TLabelData;
class TPhasedProgress;
class TPicture;
class TfrmCalendarStyleBrowser;
class TfrmImageBrowser;
class TfrmChangePhoto;

// What the pages build: the document (replaced by a page's Finish or Next action) and the chosen
// calendar type.
struct TWizardData {
    std::unique_ptr<TLabelData> Document;
    TWizFileInfo ChosenType;
    // "Today" of the wizard's dates.
    std::function<QDate()> Today = [] { return QDate::currentDate(); };
};

class ICalWizService {
public:
    virtual void SetFinishAction(QAction* Action) = 0;
    virtual void SetNextAction(QAction* Action) = 0;
    // A click on the Next button, queued, so that it runs whatever command the button carries.
    virtual void PressNext() = 0;
    virtual TPhasedProgress* GetProgress() = 0;
    virtual TWizardData& Data() = 0;

protected:
    ~ICalWizService() = default;
};

class ICalWizPage {
public:
    // Keeps the service and hands it the page's Finish and Next actions.
    virtual void AttachService(ICalWizService* Service) = 0;
    // The page's actions' enabled states brought up to date.
    virtual void UpdateActions() = 0;

protected:
    ~ICalWizPage() = default;
};

// An action's work failed (the message was shown): the host goes no further.
void MarkActionFailed(QAction* Action, bool Failed);
bool ActionFailed(const QAction* Action);

// ---- photos of the document under construction ---------------------------------------------------

struct TWizPhotoInfo {
    int Sheet = 0, Face = 0, ObjectIndex = 0;
    std::unique_ptr<TImageData> Image;
    int MonthSlot = 0, MonthIndex = 0, MonthOffset = 0;
    TRect Bounds{};
    TWizPhotoInfo();
    ~TWizPhotoInfo();
    TWizPhotoInfo(TWizPhotoInfo&&) noexcept;
    TWizPhotoInfo& operator=(TWizPhotoInfo&&) noexcept;
    bool HasImage() const;
};

class TWizPhotoList {
public:
    std::vector<TWizPhotoInfo> Items; // sorted by sheet, face, month offset
    std::vector<TRect> Frames;        // by month offset, as found on sheet 0

    void Collect(TLabelData* Document);
    void CollectSheet(TLabelData* Document);
    // Fills the empty photos from the entry's photo set; a number outside the set leaves the photo
    // empty. One progress step per item.
    void Distribute(const TWizFileInfo& Entry, TPhasedProgress* Progress);
    // The items of the current sheet take its month (their photos cleared when asked), or the
    // sheet is collected when it has none.
    void UpdateSheet(TLabelData* Document, bool ResetImages);
    // The photo objects of one face's list (bottom-most first) get their items' photos and bounds.
    void ApplyToFace(std::vector<class TDrawObject*>& Objects, int Sheet, int Face);
    void ApplyToDocument(TLabelData* Document, TPhasedProgress* Progress);
    // Each item's bounds: the largest rectangle of its photo's clip (or picture) aspect inside the
    // frame of its month offset, centred; items without a frame keep theirs.
    void RefitToImages();
    void Sort();
    // The photo catalogue; replaced in tests.
    std::string CatalogueName = "Data\\Photos\\Photos.dat";
};

// ---- the host ---------------------------------------------------------------------------------

class TfrmWizBase : public QDialog, public ICalWizService {
public:
    explicit TfrmWizBase(QWidget* Parent = nullptr, std::function<QDate()> Today = nullptr);
    ~TfrmWizBase() override;

    void SetFinishAction(QAction* Action) override;
    void SetNextAction(QAction* Action) override;
    void PressNext() override;
    TPhasedProgress* GetProgress() override;
    TWizardData& Data() override { return FData; }

    void ShowPage(int Index);
    int PageIndex() const { return FIndex; }
    QWidget* Page() const { return FPage; }
    // The commands' states (also run on every idle pass).
    void UpdateCommands();
    void FinishCommand();
    void NextCommand();
    void PreviousCommand();
    QPushButton* btnFinish() const { return FFinish; }
    QPushButton* btnNext() const { return FNext; }
    QPushButton* btnPrevious() const { return FPrevious; }
    QPushButton* btnCancel() const { return FCancel; }
    // The document the wizard built, handed over (after OK).
    std::unique_ptr<TLabelData> TakeDocument();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TWizardData FData;
    int FIndex = -1;
    QIcon FFinishGlyph, FNextGlyph;
    QPixmap FBackTile;
    QPointer<QWidget> FPage;
    ICalWizPage* FPageIntf = nullptr;
    QPointer<QAction> FFinishAction, FNextAction;
    QWidget* FPanel = nullptr;
    QPushButton *FFinish = nullptr, *FCancel = nullptr, *FPrevious = nullptr, *FNext = nullptr;
    QProgressBar* FProgressBar = nullptr;
    std::unique_ptr<TPhasedProgress> FProgress;
};

// ---- pages ------------------------------------------------------------------------------------

class TfrmWizType : public QWidget, public ICalWizPage {
public:
    explicit TfrmWizType(QWidget* Owner);
    ~TfrmWizType() override;
    void AttachService(ICalWizService* Service) override;
    void UpdateActions() override;

    void SelectPaperSection(int Index);
    // The selected entry's document becomes the wizard's, dated the month after today.
    void LoadChosenType();
    TfrmImageBrowser* Browser() const { return FBrowser; }
    QToolButton* PaperButton(int Index) const { return FPaperButtons[size_t(Index)]; }
    bool WarningShown() const;
    int EntryCount() const { return int(FEntries.size()); }
    QAction* actFinish() const { return FActFinish; }
    QAction* actNext() const { return FActNext; }

private:
    void ShowDesign(bool Sample);
    std::unique_ptr<TWizardInfo> FInfo;
    int FSection = -1;
    std::vector<std::unique_ptr<TWizFileInfo>> FEntries;
    std::unique_ptr<TCustomImagePack> FPack;
    TfrmImageBrowser* FBrowser = nullptr;
    QLabel* FWarning = nullptr;
    QStackedWidget* FButtonPages = nullptr;
    std::vector<QToolButton*> FPaperButtons;
    QAction *FActFinish = nullptr, *FActNext = nullptr, *FActDbl = nullptr;
    ICalWizService* FService = nullptr;
};

class TfrmWizStyle : public QWidget, public ICalWizPage {
public:
    explicit TfrmWizStyle(QWidget* Owner);
    ~TfrmWizStyle() override;
    void AttachService(ICalWizService* Service) override;
    void UpdateActions() override {}

    TfrmCalendarStyleBrowser* StyleBrowser() const { return FStyles; }
    TLabelData* PageDocument() const { return FDoc.get(); }
    const std::vector<int>& MainCalendars() const { return FMain; }
    // The style browser's single click.
    void StyleClicked();
    void ChooseBackground();
    QPushButton* btnBackground() const { return FBackButton; }
    QLabel* Preview() const { return FPreview; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void RenderPreview();
    std::unique_ptr<TLabelData> FDoc;
    TfrmCalendarStyleBrowser* FStyles = nullptr;
    std::string FStyleFile;
    std::vector<int> FMain; // indexes in face 0 as read (bottom-most first), top-most first
    bool FMuted = true;
    QLabel* FPreview = nullptr;
    QPushButton* FBackButton = nullptr;
    QAction *FActFinish = nullptr, *FActNext = nullptr, *FActClick = nullptr, *FActDbl = nullptr;
    ICalWizService* FService = nullptr;
};

class TfrmWizPhoto : public QWidget, public ICalWizPage {
public:
    explicit TfrmWizPhoto(QWidget* Owner);
    ~TfrmWizPhoto() override;
    void AttachService(ICalWizService* Service) override;
    void UpdateActions() override {}

    void PrepareSheets();
    // "年月・枚数の指定"; Run shows the dialog (replaceable in tests).
    void ChangeDates();
    std::function<bool(class TfrmChangeMonthAndCount&)> RunDatesDialog;
    // "写真の変更"; the dialog is run by RunPhotosDialog when set.
    void ChangePhotos();
    std::function<bool(TfrmChangePhoto&)> RunPhotosDialog;
    void FinishDocument();
    TLabelData* PageDocument() const { return FDoc.get(); }
    TWizPhotoList& Photos() { return FPhotos; }
    TfrmImageBrowser* Browser() const { return FBrowser; }
    QPushButton* btnChangeDates() const { return FDatesButton; }
    QPushButton* btnChangePhotos() const { return FPhotosButton; }
    bool PhotosChangedIndividually = false;

private:
    void RefreshThumbnails();
    void MakeThumbnail(int Sheet, TPicture* Picture);
    std::unique_ptr<TLabelData> FDoc;
    TWizPhotoList FPhotos;
    std::unique_ptr<TCustomImagePack> FPack;
    TfrmImageBrowser* FBrowser = nullptr;
    QPushButton *FDatesButton = nullptr, *FPhotosButton = nullptr;
    QAction *FActFinish = nullptr, *FActNext = nullptr;
    ICalWizService* FService = nullptr;
};

// ---- the photo dialogs of the photo page ------------------------------------------------------------

class TfrmCalendarPhotoBrowser;

// "写真の一括設定": one photo set of the photo catalogue.
class TfrmCalPhotoSetSelector : public QDialog {
public:
    explicit TfrmCalPhotoSetSelector(QWidget* Parent = nullptr);
    bool IsTransparent() const;
    std::vector<std::string> GetPhotoFiles() const;
    int GetPhotoSetIndex() const;
    TfrmCalendarPhotoBrowser* Photos() const { return FPhotos; }

private:
    TfrmCalendarPhotoBrowser* FPhotos;
};

// "写真の変更": the photos of the sheets, changed one by one or all from a photo set.
class TfrmChangePhoto : public QDialog {
public:
    explicit TfrmChangePhoto(QWidget* Parent = nullptr);
    ~TfrmChangePhoto() override;
    bool MonthKeyed = false;
    void SetPhotoList(TWizPhotoList* List);
    // "変更" on the selected photo (the photo picker on its collection page).
    void ChangeSelected();
    // "一括変更".
    void ChangeAll();
    void OkClicked();
    bool IndividuallyChanged = false;
    int ChosenPhotoSet = -1;
    TfrmImageBrowser* Browser() const { return FBrowser; }
    TImageData* Copy(int Index) const { return FCopies.at(size_t(Index)).get(); }
    int CopyCount() const { return int(FCopies.size()); }

private:
    TWizPhotoList* FList = nullptr;
    std::vector<std::unique_ptr<TImageData>> FCopies;
    std::vector<int> FMonthKeys;
    std::unique_ptr<TCustomImagePack> FPack;
    TfrmImageBrowser* FBrowser = nullptr;
    QPushButton* FChange = nullptr;
};

// ---- the year/month and count dialog -----------------------------------------------------------

struct TMonthCountRules {
    static constexpr int MinYear = 1990, MaxYear = 2150;
    // The start month stepped by Delta: past 12 to January of the next year, below 1 to December
    // of the previous one, within MinYear..MaxYear (else unchanged).
    static void StepStart(int& Year, int& Month, int Delta);
    // Count months from Year/Month, each MonthCount later; false when one leaves the years.
    static bool SerialDates(int Year, int Month, int Count, int MonthCount, std::vector<QDate>& Dates);
    static bool CanAdd(int Count) { return Count < 12; }
    static bool CanDelete(int Count, int Selected) { return Count >= 2 && Selected >= 0; }
};

class TfrmChangeMonthAndCount : public QDialog {
public:
    explicit TfrmChangeMonthAndCount(QWidget* Parent = nullptr);
    void SetDocument(TLabelData* Document);
    int Count() const { return int(FDates.size()); }
    QDate GetMonthDate(int Index) const { return FDates.at(size_t(Index)); }
    // OK: the dates are formed (or the message shown and the dialog kept open).
    void OkClicked();

    QRadioButton* rbSerial() const { return FSerial; }
    QRadioButton* rbMonthly() const { return FMonthly; }
    QSpinBox* edtStartYear() const { return FStartYear; }
    QSpinBox* edtStartMonth() const { return FStartMonth; }
    QSpinBox* edtCount() const { return FCount; }
    QListWidget* lstMonths() const { return FList; }
    QSpinBox* edtYear() const { return FYear; }
    QSpinBox* edtMonth() const { return FMonth; }
    QPushButton* btnAdd() const { return FAdd; }
    QPushButton* btnDelete() const { return FDelete; }

    static bool LastMonthlyMode;

private:
    void RebuildList(int Select);
    void UpdateButtons();
    int FMonthCount = 1;
    std::vector<QDate> FDates;
    QRadioButton *FSerial = nullptr, *FMonthly = nullptr;
    QStackedWidget* FPages = nullptr;
    QSpinBox *FStartYear = nullptr, *FStartMonth = nullptr, *FCount = nullptr, *FYear = nullptr,
             *FMonth = nullptr;
    QListWidget* FList = nullptr;
    QPushButton *FAdd = nullptr, *FDelete = nullptr;
    bool FFilling = false;
};

} // namespace pemtrix
