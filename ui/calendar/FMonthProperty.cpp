/*
 * Edits a month heading as text, as a picture-font string or as a month picture, working on FCopy
 * until the result is stored. The type buttons drive everything: TypeChosen switches the property
 * page and the format list, and the chosen row or picture is then written to FCopy and previewed.
 * LoadHeading fills the controls from FCopy in an order that matters, because the type has to be
 * set before the lists and choosers. FLoading keeps control changes made during loading from being
 * written back.
 */
#include "ui/calendar/FMonthProperty.h"

#include "calendar/UCalIndexList.h"
#include "calendar/ULOYearMonth.h"
#include "ui/calendar/UHeadingRules.h"
#include "ui/calendar/UPictureChooser.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pemtrix {

TfrmMonthProperty::TfrmMonthProperty(QWidget* Parent) : THeadingForm(Parent, "frmMonthProperty") {
    HelpContext = 5045;
    QWidget* main = AddPage("月", "pnlMain");
    TabBar()->hide();
    auto* g = new QGridLayout(main);
    auto* monthBox = new QGroupBox(QStringLiteral("月"), main);
    auto* ml = new QHBoxLayout(monthBox);
    FMonthBox = new QSpinBox(monthBox);
    FMonthBox->setObjectName("edMonth");
    FMonthBox->setRange(1, 12);
    FMonthBox->setWrapping(true); // above 12 shows 1, below 1 shows 12; the year stays
    ml->addWidget(FMonthBox);
    g->addWidget(monthBox, 0, 0);
    auto* typeBox = new QGroupBox(QStringLiteral("表示タイプ"), main);
    auto* tl = new QVBoxLayout(typeBox);
    const char* names[3] = {"rbTypeText", "rbTypeDecoStr", "rbTypePicStr"};
    const char* captions[3] = {"テキスト", "飾り文字", "絵文字"};
    const char* hints[3] = {"通常のテキスト文字で表示します", "Pemtrix独自の飾り文字で表示します",
                            "Pemtrix独自の絵文字で表示します"};
    auto* group = new QButtonGroup(this);
    // The button id is also the page index in FProperty: 0 text, 1 picture-font strings, 2 month
    // pictures. Pages must therefore be added in this order.
    for (int i = 0; i < 3; ++i) {
        FTypes[i] = new QRadioButton(QString::fromUtf8(captions[i]), typeBox);
        FTypes[i]->setObjectName(names[i]);
        FTypes[i]->setToolTip(QString::fromUtf8(hints[i]));
        group->addButton(FTypes[i], i);
        tl->addWidget(FTypes[i]);
    }
    g->addWidget(typeBox, 1, 0);
    FProperty = new QStackedWidget(main);
    FProperty->setObjectName("nbkProperty");
    FProperty->addWidget(BuildTextPage(FProperty));
    auto* picStrPage = new QWidget(FProperty);
    picStrPage->setObjectName("PictureString");
    // The callback writes the selection only while page 1 is current, so a selection made in this
    // chooser while another type is showing leaves FCopy alone. The OK button is refreshed in
    // either case.
    FPicStr = AddChooser(
        picStrPage, "fpnlPictureString", CountPictureFonts(),
        [](int i, TPicture* p) { LoadPictureFontGlyph(i, "1", p); },
        [this] {
            if (FProperty->currentIndex() == 1) {
                FCopy->SetPicStrNum(FPicStr->Selected());
                UpdatePreview();
            }
            btnOK()->setEnabled(OKAllowed());
        });
    FProperty->addWidget(picStrPage);
    auto* picPage = new QWidget(FProperty);
    picPage->setObjectName("Picture");
    // Same rule as the other chooser, for page 2 and the picture number.
    FPictures = AddChooser(
        picPage, "fpnlPicture", CountPictureNumberSets(),
        [](int i, TPicture* p) { LoadPictureNumber(i, 1, p); },
        [this] {
            if (FProperty->currentIndex() == 2) {
                FCopy->SetPicNum(FPictures->Selected());
                UpdatePreview();
            }
            btnOK()->setEnabled(OKAllowed());
        });
    FProperty->addWidget(picPage);
    g->addWidget(FProperty, 0, 1, 3, 1);
    auto* formatBox = new QGroupBox(QStringLiteral("フォーマット"), main);
    auto* fl = new QVBoxLayout(formatBox);
    // Holds lists for types 0 and 1 only; TypeChosen hides it for month pictures, which have no
    // format.
    FFormat = new QStackedWidget(formatBox);
    FFormat->setObjectName("nbkFormat");
    FTextFormat = new QListWidget(FFormat);
    FTextFormat->setObjectName("lstTextFormat");
    FTextFormat->setToolTip(QStringLiteral("表示形式を選択します"));
    for (const THeadingFormat& f : MonthTextFormats()) FTextFormat->addItem(QString::fromUtf8(f.Entry));
    FDecoFormat = new QListWidget(FFormat);
    FDecoFormat->setObjectName("lstDecoStrFormat");
    for (const THeadingFormat& f : MonthDecoFormats()) FDecoFormat->addItem(QString::fromUtf8(f.Entry));
    FFormat->addWidget(FTextFormat);
    FFormat->addWidget(FDecoFormat);
    fl->addWidget(FFormat);
    g->addWidget(formatBox, 2, 0);
    g->addWidget(BuildOptions(main), 3, 0, 1, 2);

    // The chosen month is not stored as such but as an origin worked out against FCopy's own
    // month; LoadHeading turns it back with HeadingShownMonth.
    connect(FMonthBox, &QSpinBox::valueChanged, this, [this](int v) {
        if (FLoading || v < 1 || v > 12) return;
        FCopy->SetMonthOrigin(HeadingOriginFor(v, FCopy->Month()));
    });
    // idClicked and itemClicked report user clicks only, so setChecked in TypeChosen and
    // setCurrentRow in LoadHeading do not come back through these handlers.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { TypeChosen(id); });
    connect(FTextFormat, &QListWidget::itemClicked, this, [this] { ApplyFormat(false); });
    connect(FDecoFormat, &QListWidget::itemClicked, this, [this] { ApplyFormat(true); });
    FinishSetup();
    setFixedSize(594, 399 + 160);
}

// Text needs no further choice. The two picture types need a selected entry, and a negative
// Selected() means there is none.
bool TfrmMonthProperty::OKAllowed() const {
    if (FTypes[0]->isChecked()) return true;
    const TPictureChooser* chooser = FTypes[1]->isChecked() ? FPicStr : FPictures;
    return chooser->Selected() >= 0;
}

// Takes a button id, not a YMStyle. While FLoading is set it only arranges the controls; otherwise
// it also writes the style to FCopy.
void TfrmMonthProperty::TypeChosen(int Type) {
    // Text writes YMStyle 0, picture-font strings 2, month pictures 1.
    static const int styles[3] = {0, 2, 1};
    FTypes[Type]->setChecked(true);
    FProperty->setCurrentIndex(Type);
    if (!FLoading) FCopy->SetYMStyle(styles[Type]);
    const bool options = Type != 2;
    FFormat->setVisible(options);
    if (options) FFormat->setCurrentIndex(Type);
    gbOption()->setEnabled(options);
    cbKanji()->setEnabled(options);
    if (!FLoading) {
        // The list now showing has its own current row, so its month style and footer replace
        // those of the previous type.
        if (options) ApplyFormat(Type == 1);
        UpdatePreview();
    }
    btnOK()->setEnabled(OKAllowed());
}

// The lists were filled in table order, so the row is the index into the format table. With no
// current row, i is -1 and FCopy stays as it is.
void TfrmMonthProperty::ApplyFormat(bool Deco) {
    if (FLoading) return;
    const QListWidget* list = Deco ? FDecoFormat : FTextFormat;
    const auto& formats = Deco ? MonthDecoFormats() : MonthTextFormats();
    const int i = list->currentRow();
    if (i < 0 || i >= int(formats.size())) return;
    FCopy->SetMonthStyle(formats[size_t(i)].Style);
    FCopy->SetFooterText(formats[size_t(i)].Footer);
    UpdatePreview();
}

void TfrmMonthProperty::LoadHeading(bool Inserting) {
    setWindowTitle(Inserting ? QStringLiteral("月オブジェクトの追加")
                             : QStringLiteral("月オブジェクトの編集"));
    FMonthBox->setValue(HeadingShownMonth(FCopy->Month(), FCopy->MonthOrigin()));
    const int style = FCopy->YMStyle();
    // Reverses the table in TypeChosen: style 2 gives button 1, style 1 gives button 2, and
    // anything else falls back to text.
    TypeChosen(style == 2 ? 1 : style == 1 ? 2 : 0);
    // Both lists start on their first row, so the one not in use has a format to apply if the user
    // later switches type.
    FTextFormat->setCurrentRow(0);
    FDecoFormat->setCurrentRow(0);
    // A picture-font string is matched by its footer alone, while text below needs both month
    // style and footer.
    if (style == 2) FDecoFormat->setCurrentRow(MonthDecoFormatIndex(FCopy->FooterText()));
    if (style == 0)
        FTextFormat->setCurrentRow(MonthTextFormatIndex(FCopy->MonthStyle(), FCopy->FooterText()));
    FPicStr->Select(FCopy->PicStrNum());
    FPictures->Select(FCopy->PicNum());
    // TypeChosen tested this before the choosers had their selections, so the answer is worked out
    // again.
    btnOK()->setEnabled(OKAllowed());
}

// Month pictures get their bounds from the fitted size together with FKept; other styles leave
// this to the base form.
void TfrmMonthProperty::StoreHeading(TLOYearMonth* Heading) {
    if (Heading->YMStyle() == 1) {
        Heading->FitToContent();
        // Read after FitToContent, since fitting can change the size. The rectangle holds edges
        // rather than a size: Left 10 and Width 40 give a right edge of 50.
        const TRect fitted{Heading->Left(), Heading->Top(), Heading->Left() + Heading->Width(),
                           Heading->Top() + Heading->Height()};
        Heading->SetLogBounds(MonthPictureBounds(fitted, FKept));
    } else {
        THeadingForm::StoreHeading(Heading);
    }
    // Applies to every style, whichever branch placed the heading.
    Heading->SetTransparent(true);
}

} // namespace pemtrix
