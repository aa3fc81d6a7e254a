// The year heading dialog: text or picture-font string, the format and the options, with a
// preview of a private copy; and the designer that opens the year or the month dialog.
#pragma once
#include "document/UDODesigner.h"
#include "ui/calendar/UHeadingForm.h"

class QListWidget;
class QRadioButton;
class QStackedWidget;

namespace pemtrix {

class TPictureChooser;

class TfrmYearProperty : public THeadingForm {
public:
    explicit TfrmYearProperty(QWidget* Parent = nullptr);

    QRadioButton* rbTypeText() const { return FTypes[0]; }
    QRadioButton* tbTypePicture() const { return FTypes[1]; }
    QStackedWidget* Notebook1() const { return FNotebook; }
    QListWidget* lstFormat() const { return FFormat; }
    TPictureChooser* PictureStrings() const { return FPicStr; }
    bool OKAllowed() const;

protected:
    void LoadHeading(bool Inserting) override;
    bool CheckInput() override { return OKAllowed(); }

private:
    void TypeChosen(int Type);
    void ApplyFormat();
    int FDocumentYear = 0, FDocumentMonth = 1;
    QRadioButton* FTypes[2];
    QStackedWidget* FNotebook;
    QListWidget* FFormat;
    TPictureChooser* FPicStr;
};

// Year and month headings: the year dialog for a year heading, else the month dialog.
class TDOYearMonthEditor : public TDODesigner {
public:
    bool Edit(TLabelObject* Obj, bool& Cancelled) override;
};

} // namespace pemtrix
