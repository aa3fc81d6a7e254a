// The frame every object property dialog shares: a page strip over a notebook, OK and Cancel,
// Enter and Esc previewed for the whole dialog, F1 answered with the no-help notice, the pages
// docked into placeholders and the check of the input before OK closes.
#pragma once
#include "platform/controls/Buttons.h"
#include "platform/controls/Controls.h"
#include "ui/UPropertyEdit.h"

#include <functional>
#include <string>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class QHBoxLayout;
class QCheckBox;
class QLabel;

namespace pemtrix {

class TPropertyForm : public TForm, public IPropertyDialog {
public:
    TPropertyForm(QWidget* Parent, const std::string& Name, const std::string& Caption);
    ~TPropertyForm() override;

    QTabBar* TabBar() const { return FTabs; }
    QStackedWidget* Notebook() const { return FNotebook; }
    TBitBtn* btnOK() const { return FOK; }
    TBitBtn* btnCancel() const { return FCancel; }
    QHBoxLayout* ButtonRow() const { return FButtonRow; }

    // A new page with its tab.
    QWidget* AddPage(const std::string& Caption, const std::string& Name);
    // The tab is made invisible; its page is never shown, its controls still load and store.
    void HideTab(int Index);
    bool TabShown(int Index) const;
    int PageIndex() const;
    // Turns strip and notebook together; a hidden or missing page turns to the first shown one.
    void SetPageIndex(int Index);

    // A widget between the notebook and the buttons, shown with every page.
    void AddBelowPages(QWidget* Widget);
    // Puts a page widget into a placeholder, filling it.
    static void DockPage(QWidget* Placeholder, QWidget* Page);

    // Esc clicks Cancel in every dialog. Enter clicks OK; with KeyPreview wherever the focus is
    // (see KeepsEnter), without it not while another button has the focus.
    bool KeyPreview = false;
    int HelpContext = 0;

    bool Execute() override;

protected:
    // The standard set-up (macros expanded, colours, place); the dialogs call it once their
    // controls exist.
    void FinishSetup();
    // The check run when OK is clicked: false keeps the dialog open.
    virtual bool CheckInput() { return true; }
    // A focused control that takes Enter itself (a multi-line text box).
    virtual bool KeepsEnter(QWidget* Focus) const;
    // Called when the user turns to a page.
    virtual void PageChanged(int) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void OKClick();
    QTabBar* FTabs;
    QStackedWidget* FNotebook;
    TBitBtn* FOK;
    TBitBtn* FCancel;
    QHBoxLayout* FButtonRow;
    QVBoxLayout* FOuter;
    bool FFiltering = false;
};

// The window new dialogs are owned by: the active one (none in a test without windows).
QWidget* PropertyDialogOwner();

class TExSpinEdit;
class TObjectPreview;
// The preview and its check box "実際の大きさで表示する(&Y)" below the pages of Form; a click on
// the box runs Refresh. Answers the box.
QCheckBox* AddPreview(TPropertyForm* Form, TObjectPreview*& Preview, std::function<void()> Refresh);
// A spin field of the dialogs: ratio first, then bounds, step and value, as forms built in code do.
TExSpinEdit* NewSpinEdit(QWidget* Parent, const std::string& Name, int Min, int Max, int Step, int Ratio,
                         int Value = 0);
// A field's value within its range; its minimum for text that is not a number.
int FieldValue(const TExSpinEdit* Field);
// A label named Name with the caption, its mnemonic bound to Buddy when given.
QLabel* NewLabel(QWidget* Parent, const std::string& Name, const std::string& Caption,
                 QWidget* Buddy = nullptr);
} // namespace pemtrix
