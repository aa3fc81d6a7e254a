// The stamp and mark chooser of the schedule editor: stamps by genre (genres from 14 on) or the
// schedule marks from 20 on, as thumbnails in the docked thumbnail browser; the chosen thumbnail's
// code.
#pragma once
#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QPushButton;
class QWidget;

namespace pemtrix {

class TPictureChooser;

class TfrmCalStampStyle : public QDialog {
public:
    explicit TfrmCalStampStyle(QWidget* Parent = nullptr);
    ~TfrmCalStampStyle() override;

    void SetMode(bool Mark);
    void SetCode(int Code);
    // The code of the selected thumbnail; -1 when none is selected.
    int GetCode() const;

    QComboBox* cmbGenre() const { return FGenre; }
    QWidget* pnlGenre() const { return FGenrePanel; }
    TPictureChooser* Thumbnails() const { return FThumbs.get(); }
    QPushButton* btnOK() const { return FOK; }

private:
    void Reload();
    void UpdateOK();
    bool FMark = false;
    QWidget* FGenrePanel;
    QComboBox* FGenre;
    std::unique_ptr<TPictureChooser> FThumbs;
    QPushButton* FOK;
};

} // namespace pemtrix
