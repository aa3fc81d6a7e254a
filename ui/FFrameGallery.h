// The galleries of the frame and shade catalogues: one browser over a catalogue of genres (a genre
// combo, the "フチをぼかす" check box, the size choice and the thumbnail browser, or the warning panel
// when the catalogue or the genre's folder is missing), the frame browser of "Data\Illust\IlstFram.dat"
// built on it, and the frame dialog "フレームの選択" that loads the chosen frame.
#pragma once
#include "platform/graphics/Color.h"
#include "ui/UFrameGallery.h"

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace pemtrix {

class TFileImagePack;
class TPictureEx;
class TfrmImageBrowser;

// What tells the galleries apart.
struct TShadeGalleryKind {
    const char* ObjectName;
    const char* Catalogue; // data path of the catalogue
    const char* Warning;   // the first line of the warning panel
    TColor ThumbTransparentColor;
    bool ShadeEnabledAtStart;
    // The blurred-edge picture is used only while "フチをぼかす" is both checked and enabled.
    bool ShadeNeedsEnabled;
};

// The genre and the shade flag a gallery kind keeps for the run, shared by its instances.
struct TShadeGalleryMemory {
    int Genre = 0;
    bool Shade = false;
};

class TShadeListBrowser : public QWidget {
public:
    TShadeListBrowser(QWidget* Owner, const TShadeGalleryKind& Kind, TShadeGalleryMemory& Memory);
    ~TShadeListBrowser() override;

    // Shows the genre of a catalogue file and selects its entry; a path of no genre changes nothing.
    void SelectFile(const std::string& Path);
    // The full path of the selected entry's file to use (empty without a selection).
    std::string GetSelectedFile();
    // The selected entry (the first when none is selected) has a blurred-edge picture.
    bool IsShadeAvailable();
    bool HasSelection();
    void SetDblClickAction(QAction* Action);
    // Shows the remembered genre (the warning panel without a catalogue or folder).
    void ShowGenre();

    const TShadeList* Catalogue() const { return FCatalogue.get(); }
    // The genre shown, null when the warning panel is.
    const TShadeInfo* ShownGenre() const;
    const std::string& Folder() const { return FFolder; }
    const std::vector<std::string>& Files() const { return FFiles; }
    int SelectedEntry();
    // Whether the selection's blurred-edge picture is asked for.
    bool ShadeAsked() const;
    bool WarningShown() const;
    QComboBox* cmbGenre() const { return FGenre; }
    QCheckBox* cbShade() const { return FShade; }
    TfrmImageBrowser* Browser() const { return FBrowser; }
    QHBoxLayout* TopRow() const { return FTop; }
    // Run after every change of the selection (a click, a preset).
    std::function<void()> OnSelectionChanged;

protected:
    // Fills the browser from the file list; by default the items are captioned "No.%d".
    virtual void FillItems();
    void showEvent(QShowEvent* Event) override;

private:
    void UpdateShadeEnabled();
    TShadeGalleryKind FKind;
    TShadeGalleryMemory& FMemory;
    std::unique_ptr<TShadeList> FCatalogue;
    std::unique_ptr<TFileImagePack> FPack;
    std::vector<std::string> FFiles;
    std::string FFolder;
    int FShown = -1; // the genre whose files the browser holds
    TfrmImageBrowser* FBrowser = nullptr;
    QAction* FClick = nullptr;
    QComboBox* FGenre = nullptr;
    QCheckBox* FShade = nullptr;
    QLabel* FWarning = nullptr;
    QWidget* FPanel = nullptr;
    QHBoxLayout* FTop = nullptr;
};

// The photo frames.
class TfrmFrameBrowser : public TShadeListBrowser {
public:
    explicit TfrmFrameBrowser(QWidget* Owner);
    std::string GetSelectedFrameFile() { return GetSelectedFile(); }
    // The choice of the selected entry: file, keying (empty without a selection).
    TFrameFileChoice GetSelectedChoice();
    static void ResetSharedState();
};

// "フレームの選択": OK loads the chosen frame; a frame that cannot be loaded says so and the dialog
// stays open.
class TfrmSelectFrame : public QDialog {
public:
    explicit TfrmSelectFrame(QWidget* Parent = nullptr);
    ~TfrmSelectFrame() override;
    void SelectFile(const std::string& Path);
    // Empty after "フレームなし", else the browser's frame file.
    std::string GetFrameFile();
    bool HasShadedVariant();
    // After OK: the loaded frame (empty after "フレームなし") and whether it is a blurred-edge one.
    TPictureEx* FramePicture() const { return FPicture.get(); }
    bool AlphaFrame() const { return FAlpha; }
    bool NoFrame() const { return FNoFrame; }
    // actOK: ends the dialog with OK once the frame is loaded; false while it stays open.
    bool Accept();

    TfrmFrameBrowser* Browser() const { return FBrowser; }
    QAction* actOK() const { return FActOK; }
    QPushButton* btnOK() const { return FOK; }
    QPushButton* btnClear() const { return FClear; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void UpdateActions();
    TfrmFrameBrowser* FBrowser;
    std::unique_ptr<TPictureEx> FPicture;
    QAction* FActOK;
    QPushButton *FOK, *FClear, *FCancel;
    bool FNoFrame = false, FAlpha = false;
};

// The frame dialog run for a picture's frame, preset with Frame's image identity. On OK Frame takes
// the loaded frame (emptied after "フレームなし") and Alpha its kind; false when cancelled.
bool SelectFrameFor(QWidget* Owner, TPictureEx* Frame, bool& Alpha);
// Runs the frame dialog modally (replaced in tests).
std::function<int(QDialog&)>& FrameDialogRunner();

} // namespace pemtrix
