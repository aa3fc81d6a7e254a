// The month heading dialog: the month shown, the kind of heading (text, picture-font string or
// month picture), the format and the options, with a preview of a private copy.
#pragma once
#include "ui/calendar/UHeadingForm.h"

class QListWidget;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace pemtrix {

class TPictureChooser;

class TfrmMonthProperty : public THeadingForm {
public:
    explicit TfrmMonthProperty(QWidget* Parent = nullptr);

    QSpinBox* edMonth() const { return FMonthBox; }
    QRadioButton* rbTypeText() const { return FTypes[0]; }
    QRadioButton* rbTypeDecoStr() const { return FTypes[1]; }
    QRadioButton* rbTypePicStr() const { return FTypes[2]; }
    QStackedWidget* nbkProperty() const { return FProperty; }
    QStackedWidget* nbkFormat() const { return FFormat; }
    QListWidget* lstTextFormat() const { return FTextFormat; }
    QListWidget* lstDecoStrFormat() const { return FDecoFormat; }
    TPictureChooser* PictureStrings() const { return FPicStr; }
    TPictureChooser* Pictures() const { return FPictures; }
    // OK's state as the idle pass sets it.
    bool OKAllowed() const;

protected:
    void LoadHeading(bool Inserting) override;
    void StoreHeading(TLOYearMonth* Heading) override;
    bool CheckInput() override { return OKAllowed(); }

private:
    void TypeChosen(int Type);
    void ApplyFormat(bool Deco);
    QSpinBox* FMonthBox;
    QRadioButton* FTypes[3];
    QStackedWidget* FProperty;
    QStackedWidget* FFormat;
    QListWidget* FTextFormat;
    QListWidget* FDecoFormat;
    TPictureChooser* FPicStr;
    TPictureChooser* FPictures;
};

} // namespace pemtrix
