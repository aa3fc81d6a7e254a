// Browsers of ready-made calendar styles and calendar backgrounds for a given block: the style
// browser lists the style documents of "Data\Wizard\Style\Style.dat" that suit the block's kind
// and proportions, the background browser the pictures of "Data\CalBack\CalBack.dat" by genre,
// each drawn with the block on it; the background selector is a dialog around the latter. Both
// browsers dock the embedded thumbnail browser through its factory.
#pragma once
#include "calendar/ULOCalendar.h"
#include "imaging/UImageBrowserOps.h"
#include "platform/base/IniFiles.h"

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;

namespace pemtrix {

class TDrawSite;
class TFolderImagePack;
class TImageBrowserOps;
class TPicture;

// The section name of a block's kind in the catalogues.
const char* CalendarKindSection(TCalendarKind Kind);
// A proportion rule "num,den,section"; absent (false) with fewer than three fields, fields that
// are not numbers, or a denominator of 0 or less.
bool ParseProportionRule(const std::string& Value, int& Num, int& Den, std::string& Section);
// The section to use for a block of Width x Height under the kind's section KindSection: with a
// "Default" key, "LessThan" (Height x num / den >= Width), then "MoreThan" (Width >= Height x
// num / den), then "Default"; without one, KindSection itself.
std::string ChooseCatalogueSection(const TMemIniFile& Ini, const std::string& KindSection, int Width,
                                   int Height);
// A background genre's value "folder,x,y": the folder and the inset in percent (0 when missing or
// not a number).
struct TCalBackGenre {
    std::string Folder;
    int X = 0, Y = 0;
};
TCalBackGenre ParseBackGenre(const std::string& Value);
// An embedded browser form's own settings: its name, freed when closed, 434 x 323 on $E6E6E6.
void SetupBrowserForm(QWidget* Form, const char* Name);

class TfrmCalendarStyleBrowser : public QWidget {
public:
    explicit TfrmCalendarStyleBrowser(QWidget* Owner);
    ~TfrmCalendarStyleBrowser() override;

    // The block the styles are for; the list is built again.
    void SetCalendar(TLOCalendar* Calendar);
    bool HasSelection();
    // The full path of the selected style document.
    std::string GetSelectedFileName();
    void SetDoubleClickAction(QAction* Action);
    void SetSingleClickAction(QAction* Action);

    bool WarningShown() const;
    const std::vector<std::string>& Captions() const { return FCaptions; }
    TImageBrowserOps* Browser() const { return FBrowser; }
    TFolderImagePack* Pack() const { return FPack.get(); }

private:
    void Rebuild();
    std::unique_ptr<TLOCalendar> FSample;
    std::unique_ptr<TFolderImagePack> FPack;
    TImageBrowserOps* FBrowser = nullptr;
    QWidget* FPanel = nullptr;
    QLabel* FWarning = nullptr;
    std::vector<std::string> FCaptions;
};

class TfrmCalendarBackBrowser : public QWidget {
public:
    explicit TfrmCalendarBackBrowser(QWidget* Owner);
    ~TfrmCalendarBackBrowser() override;

    void SetCalendar(TLOCalendar* Calendar);
    // Left = Right = x x 100, Top = Bottom = y x 100 of the current genre.
    TRect GetCalRect() const;
    // The selected picture file at full size; nothing without a selection.
    void GetBackPicture(TPicture* Picture);
    bool HasSelection();
    void SetDoubleClickAction(QAction* Action);

    bool WarningShown() const;
    QComboBox* cmbGenre() const { return FGenre; }
    TImageBrowserOps* Browser() const { return FBrowser; }
    TDrawSite* PreviewSite() const { return FSite; }
    const std::vector<std::string>& Genres() const { return FGenreNames; }

private:
    void ShowGenre(int Index);
    void MakeThumbnail(const std::string& File, TPicture* Picture);
    std::unique_ptr<TMemIniFile> FIni;
    std::string FFolder; // the catalogue's, with "/"
    std::vector<std::string> FGenreNames, FGenreValues;
    int FGenreIndex = -1;
    int FInsetX = 0, FInsetY = 0;
    TLOCalendar* FPreview = nullptr; // on the site
    TDrawSite* FSite = nullptr;
    std::unique_ptr<TFolderImagePack> FPack;
    TImageBrowserOps* FBrowser = nullptr;
    QWidget* FPanel = nullptr;
    QComboBox* FGenre = nullptr;
    QLabel* FWarning = nullptr;
};

class TfrmCalendarBackSelector : public QDialog {
public:
    explicit TfrmCalendarBackSelector(QWidget* Parent = nullptr);
    void SetCalendar(TLOCalendar* Calendar) { FBrowser->SetCalendar(Calendar); }
    void GetBackPicture(TPicture* Picture) { FBrowser->GetBackPicture(Picture); }
    TRect GetCalRect() const { return FBrowser->GetCalRect(); }
    TfrmCalendarBackBrowser* Browser() const { return FBrowser; }
    QAction* actOK() const { return FOK; }

private:
    TfrmCalendarBackBrowser* FBrowser;
    QAction* FOK;
};

} // namespace pemtrix
