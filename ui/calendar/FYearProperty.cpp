/*
 * Builds the year heading dialog and routes heading objects to it or to the month dialog. The
 * constructor lays out the controls, and LoadHeading, run by the base class while it loads a
 * heading, sets them from the private copy FCopy. From then on, a click on a type, picture or
 * format writes to FCopy and the preview is redrawn from it. The heading being edited is not
 * touched here; the base class copies FCopy back to it.
 */
#include "ui/calendar/FYearProperty.h"

#include "calendar/UCalIndexList.h"
#include "calendar/ULOYearMonth.h"
#include "ui/calendar/FMonthProperty.h"
#include "ui/calendar/UHeadingRules.h"
#include "ui/calendar/UPictureChooser.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QListWidget>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pemtrix {

TfrmYearProperty::TfrmYearProperty(QWidget* Parent) : THeadingForm(Parent, "frmYearProperty") {
    HelpContext = 5044;
    QWidget* main = AddPage("年", "pnlMain");
    TabBar()->hide();
    auto* g = new QGridLayout(main);
    auto* typeBox = new QGroupBox(QStringLiteral("表示タイプ"), main);
    auto* tl = new QVBoxLayout(typeBox);
    auto* group = new QButtonGroup(this);
    FTypes[0] = new QRadioButton(QStringLiteral("テキスト"), typeBox);
    FTypes[0]->setObjectName("rbTypeText");
    FTypes[1] = new QRadioButton(QStringLiteral("飾り文字"), typeBox);
    FTypes[1]->setObjectName("tbTypePicture");
    FTypes[1]->setToolTip(QStringLiteral("Pemtrix独自の飾り文字で表示します"));
    for (int i = 0; i < 2; ++i) {
        group->addButton(FTypes[i], i);
        tl->addWidget(FTypes[i]);
    }
    g->addWidget(typeBox, 0, 0);
    FNotebook = new QStackedWidget(main);
    FNotebook->setObjectName("Notebook1");
    // The page order is fixed by the button ids: TypeChosen uses the id as the page index, so the
    // text page must be added first (0) and the picture page second (1).
    FNotebook->addWidget(BuildTextPage(FNotebook));
    auto* picPage = new QWidget(FNotebook);
    picPage->setObjectName("PictureString");
    FPicStr = AddChooser(
        picPage, "fpnlPicture", CountPictureFonts(),
        [](int i, TPicture* p) { LoadPictureFontGlyph(i, "123", p); },
        [this] {
            FCopy->SetPicStrNum(FPicStr->Selected());
            UpdatePreview();
            btnOK()->setEnabled(OKAllowed());
        });
    FNotebook->addWidget(picPage);
    g->addWidget(FNotebook, 0, 1, 2, 1);
    auto* formatBox = new QGroupBox(QStringLiteral("フォーマット"), main);
    auto* fl = new QVBoxLayout(formatBox);
    FFormat = new QListWidget(formatBox);
    FFormat->setObjectName("lstFormat");
    FFormat->setToolTip(QStringLiteral("表示形式を選択します"));
    fl->addWidget(FFormat);
    g->addWidget(formatBox, 1, 0);
    g->addWidget(BuildOptions(main), 2, 0, 1, 2);

    // The entries show the document's year in each format.
    HeadingDateProvider()(FDocumentYear, FDocumentMonth);
    // Rows must stay in the order of YearFormats(), because ApplyFormat uses the row number as an
    // index into that list.
    for (const std::string& e : YearFormatEntries(FDocumentYear, FDocumentMonth))
        FFormat->addItem(QString::fromStdString(e));

    connect(group, &QButtonGroup::idClicked, this, [this](int id) { TypeChosen(id); });
    connect(FFormat, &QListWidget::itemClicked, this, [this] { ApplyFormat(); });
    FinishSetup();
    setFixedSize(594, 354 + 160);
}

// A text heading needs no further choice, while a picture heading needs a selected picture font; a
// selection of -1 keeps OK disabled.
bool TfrmYearProperty::OKAllowed() const {
    return FTypes[0]->isChecked() || FPicStr->Selected() >= 0;
}

// Serves both a click and LoadHeading. Checking the button from code does not emit idClicked, so
// the call does not come back here.
void TfrmYearProperty::TypeChosen(int Type) {
    FTypes[Type]->setChecked(true);
    FNotebook->setCurrentIndex(Type);
    if (!FLoading) {
        // The two types are stored as styles 0 and 2. While loading this is skipped, so a copy
        // with another style appears as text but keeps its style until a type is clicked.
        FCopy->SetYMStyle(Type == 0 ? 0 : 2);
        UpdatePreview();
    }
    btnOK()->setEnabled(OKAllowed());
}

void TfrmYearProperty::ApplyFormat() {
    if (FLoading) return;
    const int i = FFormat->currentRow();
    const auto& formats = YearFormats();
    if (i < 0 || i >= int(formats.size())) return;
    FCopy->SetYearStyle(formats[size_t(i)].Style);
    // The era entry names the era in force for the document's year.
    FCopy->SetHeaderText(i == 6 ? YearFormatEraName(FDocumentYear, FDocumentMonth)
                                : formats[size_t(i)].Header);
    FCopy->SetFooterText(formats[size_t(i)].Footer);
    // With the picture type the format is still stored, but no redraw is requested.
    if (FCopy->YMStyle() == 0) UpdatePreview();
}

void TfrmYearProperty::LoadHeading(bool Inserting) {
    setWindowTitle(Inserting ? QStringLiteral("年オブジェクトの追加")
                             : QStringLiteral("年オブジェクトの編集"));
    TypeChosen(FCopy->YMStyle() == 2 ? 1 : 0);
    // Selecting the row from code does not emit itemClicked, so ApplyFormat does not run and the
    // loaded header and footer stay as they are.
    FFormat->setCurrentRow(YearFormatIndex(FCopy->YearStyle(), FCopy->HeaderText(), FCopy->FooterText()));
    FPicStr->Select(FCopy->PicStrNum());
    // TypeChosen has already set the button, but before the picture was selected; the state has to
    // be worked out again from the final selection.
    btnOK()->setEnabled(OKAllowed());
}

// Returns false for an object that is not a year or month heading and leaves Cancelled alone. True
// means that a dialog was run, even if the user cancelled it.
bool TDOYearMonthEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    auto* heading = dynamic_cast<TLOYearMonth*>(Obj);
    if (!heading) return false;
    if (heading->IsYear())
        RunPropertyEdit(Obj, Cancelled,
                        [] { return std::make_unique<TfrmYearProperty>(PropertyDialogOwner()); });
    else
        RunPropertyEdit(Obj, Cancelled,
                        [] { return std::make_unique<TfrmMonthProperty>(PropertyDialogOwner()); });
    return true;
}

} // namespace pemtrix
