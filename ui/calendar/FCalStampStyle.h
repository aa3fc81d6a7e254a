// The stamp and mark chooser of the schedule editor: stamps by genre (genres from 14 on) or the
// schedule marks from 20 on, as thumbnails; the chosen thumbnail's code.
#pragma once
#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;
class QWidget;

namespace pemtrix {

class TfrmCalStampStyle : public QDialog {
public:
    explicit TfrmCalStampStyle(QWidget* Parent = nullptr);

    void SetMode(bool Mark);
    void SetCode(int Code);
    // The code of the selected thumbnail; -1 when none is selected.
    int GetCode() const;

    QComboBox* cmbGenre() const { return FGenre; }
    QWidget* pnlGenre() const { return FGenrePanel; }
    QListWidget* Thumbnails() const { return FThumbs; }
    QPushButton* btnOK() const { return FOK; }

private:
    void Reload();
    bool FMark = false;
    QWidget* FGenrePanel;
    QComboBox* FGenre;
    QListWidget* FThumbs;
    QPushButton* FOK;
};

} // namespace pemtrix
