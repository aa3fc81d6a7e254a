// The calendar editor's style chooser: the ready-made styles that suit a sample of the edited block,
// by kind ("格子型", "縦型", "横型") and proportions; on OK the chosen style is applied to the sample,
// which keeps its place, size, dates, split and connection.
#pragma once
#include <QDialog>

#include <memory>

class QAction;
class QPushButton;
class QRadioButton;

namespace pemtrix {

class TLOCalendar;
class TfrmCalendarStyleBrowser;

class TfrmCalStyleSelector : public QDialog {
public:
    explicit TfrmCalStyleSelector(QWidget* Parent = nullptr);
    ~TfrmCalStyleSelector() override;

    // The sample becomes a copy of Calendar; the styles for its kind are listed.
    void SetCalendar(TLOCalendar* Calendar);
    // The sample with the selected style applied (owned by the selector). A style document that
    // cannot be read (its reader's message is shown) or that holds no calendar leaves it as it was.
    TLOCalendar* GetStyledCalendar();

    TfrmCalendarStyleBrowser* Browser() const { return FBrowser; }
    QAction* actOK() const { return FOK; }
    QPushButton* btnOk() const { return FOkButton; }
    QPushButton* btnCancel() const { return FCancelButton; }
    QRadioButton* btnCross() const { return FKinds[0]; }
    QRadioButton* btnVert() const { return FKinds[1]; }
    QRadioButton* btnHorz() const { return FKinds[2]; }

private:
    void KindClicked(int Kind);
    void UpdateOK();

    std::unique_ptr<TLOCalendar> FSample;
    TfrmCalendarStyleBrowser* FBrowser;
    QAction* FOK;
    QPushButton* FOkButton;
    QPushButton* FCancelButton;
    QRadioButton* FKinds[3];
};

} // namespace pemtrix
