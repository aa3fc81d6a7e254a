/*
 * Holds what the heading dialogs share: the text page, the options, the picture choosers, the
 * preview and the colour popup. SetHeading copies a heading into FCopy and fills the controls,
 * whose handlers then change FCopy alone; GetHeading writes the copy back. FLoading keeps the
 * handlers quiet during the fill. A derived dialog must build the text page and the options before
 * a heading is loaded, since SetHeading uses their controls without checking for them.
 */
#include "ui/calendar/UHeadingForm.h"

#include "calendar/UCalIndexList.h"
#include "calendar/ULOYearMonth.h"
#include "calendar/UYearMonthDay.h"
#include "document/TextUtil.h"
#include "document/ULabelData.h"
#include "framework/controls/UColGrid.h"
#include "platform/graphics/Canvas.h"
#include "ui/FColorSpec.h"
#include "ui/FMain.h"
#include "ui/UObjectPreview.h"
#include "ui/calendar/UPictureChooser.h"

#include <QAction>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>

namespace pemtrix {

namespace {

constexpr int kThumbnail = 60;
const char* const kFontSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "18", "20",
                                  "22", "24", "26", "28", "32", "36", "48", "72"};

// The colour holds red in its low byte, then green, then blue: 0xFF8000 gives red 0, green 128,
// blue 255.
QColor Q(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// A decimal integer, or 10 for text that is not one.
int FontSizeOf(const QString& Text) {
    const std::string s = Text.trimmed().toStdString();
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing text such as "12pt" stops the parse before the end and is refused, as are zero,
    // negative sizes and sizes above 1638.
    if (ec != std::errc() || p != s.data() + s.size() || s.empty() || v <= 0 || v > 1638) return 10;
    return v;
}

} // namespace

// Returns a reference to the one stored function, so assigning to the result replaces the date
// source for later calls. The default takes the main window's document and falls back to the
// current date when there is none.
THeadingDateProvider& HeadingDateProvider() {
    static THeadingDateProvider provider = [](int& Year, int& Month) {
        if (MainWindow && MainWindow->Document()) {
            Year = MainWindow->Document()->Year();
            Month = MainWindow->Document()->Month();
            return;
        }
        const TYearMonthDay today;
        Year = today.FYear;
        Month = today.FMonth;
    };
    return provider;
}

// Probes the fonts from 0 with the glyph "1" until one is missing or empty. If 0 to 4 load and 5
// does not, the count is 5; a gap in the numbering would hide the fonts after it.
int CountPictureFonts() {
    int n = 0;
    for (;; ++n) {
        TPicture p;
        if (!LoadPictureFontGlyph(n, "1", &p) || !p.Graphic() || p.Graphic()->Empty()) break;
    }
    return n;
}

// Works like CountPictureFonts, with the number 1 of each set as the probe.
int CountPictureNumberSets() {
    int n = 0;
    for (;; ++n) {
        TPicture p;
        if (!LoadPictureNumber(n, 1, &p) || !p.Graphic() || p.Graphic()->Empty()) break;
    }
    return n;
}

THeadingForm::THeadingForm(QWidget* Parent, const std::string& Name)
    : TPropertyForm(Parent, Name, ""), FCopy(std::make_unique<TLOYearMonth>(nullptr)) {
    KeyPreview = true;
    // The colour popup is shared: its callbacks go back as they were when the dialog closes.
    TfrmColorGrid* popup = SharedColorPopup();
    FSavedChosen = popup->OnColorChosen;
    FSavedCancel = popup->OnCancel;
}

// The popup outlives this dialog, and callbacks left in it would point to a destroyed object. The
// preview is detached here because FCopy is destroyed before the base class deletes the child
// widgets.
THeadingForm::~THeadingForm() {
    TfrmColorGrid* popup = SharedColorPopup();
    popup->OnColorChosen = FSavedChosen;
    popup->OnCancel = FSavedCancel;
    if (FPreview) FPreview->Detach();
}

// Also creates the preview and attaches FCopy to it, so until this has run UpdatePreview does
// nothing.
QWidget* THeadingForm::BuildTextPage(QWidget* Parent) {
    auto* page = new QWidget(Parent);
    page->setObjectName("Text");
    auto* g = new QGridLayout(page);
    auto* fontBox = new QGroupBox(QStringLiteral("フォント"), page);
    auto* fl = new QGridLayout(fontBox);
    FFontName = new QComboBox(fontBox);
    FFontName->setObjectName("cmbFontName");
    FFontSize = new QComboBox(fontBox);
    FFontSize->setObjectName("cmbFontSize");
    FFontSize->setEditable(true);
    for (const char* s : kFontSizes) FFontSize->addItem(s);
    fl->addWidget(FFontName, 0, 0, 1, 3);
    fl->addWidget(FFontSize, 0, 3);
    const char* names[4] = {"cbBold", "cbItalic", "cbUnderline", "cbStrikeOut"};
    const char* captions[4] = {"強調", "斜体", "下線", "打消し線"};
    for (int t = 0; t < 4; ++t) {
        FStyles[size_t(t)] = new QCheckBox(QString::fromUtf8(captions[t]), fontBox);
        FStyles[size_t(t)]->setObjectName(names[t]);
        fl->addWidget(FStyles[size_t(t)], 1, t);
        connect(FStyles[size_t(t)], &QCheckBox::toggled, this, [this] { FontChanged(); });
    }
    FFontColor = new QToolButton(fontBox);
    FFontColor->setObjectName("btnFontColor");
    FFontColor->setText(QStringLiteral("■"));
    FFontColor->setToolTip(QStringLiteral("文字色"));
    FFontColor->setCheckable(true);
    fl->addWidget(FFontColor, 2, 0);
    g->addWidget(fontBox, 0, 0, 1, 2);
    FAlign = new QComboBox(page);
    FAlign->setObjectName("cmbAlign");
    for (const char* s : {"左寄せ", "センタリング", "右寄せ", "均等配置"})
        FAlign->addItem(QString::fromUtf8(s));
    FVertAlign = new QComboBox(page);
    FVertAlign->setObjectName("cmbVertAlign");
    for (const char* s : {"上寄せ", "行中央"}) FVertAlign->addItem(QString::fromUtf8(s));
    g->addWidget(NewLabel(page, "lblAlign", "左右配置", FAlign), 1, 0);
    g->addWidget(FAlign, 1, 1);
    g->addWidget(NewLabel(page, "lblVertAlign", "上下配置", FVertAlign), 2, 0);
    g->addWidget(FVertAlign, 2, 1);
    auto* direction = new QGroupBox(QStringLiteral("横書き・縦書き"), page);
    auto* dl = new QHBoxLayout(direction);
    FVertical = new QCheckBox(QStringLiteral("縦書き"), direction);
    FVertical->setObjectName("cbVertical");
    dl->addWidget(FVertical);
    g->addWidget(direction, 3, 0, 1, 2);

    connect(FFontName, &QComboBox::currentTextChanged, this, [this] { FontChanged(); });
    connect(FFontSize, &QComboBox::currentTextChanged, this, [this] { FontChanged(); });
    connect(FAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        // An index of -1 means that no entry is selected and must not be stored as an alignment.
        if (!FLoading && i >= 0) FCopy->SetAlign(i);
    });
    connect(FVertAlign, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!FLoading) FCopy->SetLineCenter(i > 0);
    });
    connect(FVertical, &QCheckBox::toggled, this, [this](bool on) {
        if (FLoading) return;
        FCopy->SetVertical(on);
        UpdatePreview();
    });
    connect(FFontColor, &QToolButton::clicked, this, [this] { OpenColorPopup(); });

    FPreview = new TObjectPreview(this);
    SetupCalendarPreviewSite(FPreview, 0xE6E6E6);
    AddBelowPages(FPreview);
    FPreview->Attach(FCopy.get(), [this] { UpdatePreview(); });
    return page;
}

QGroupBox* THeadingForm::BuildOptions(QWidget* Parent) {
    FOption = new QGroupBox(QStringLiteral("オプション"), Parent);
    FOption->setObjectName("gbOption");
    auto* l = new QHBoxLayout(FOption);
    FKanji = new QCheckBox(QStringLiteral("漢数字(漢字)にする"), FOption);
    FKanji->setObjectName("cbKanji");
    l->addWidget(FKanji);
    connect(FKanji, &QCheckBox::toggled, this, [this](bool on) {
        if (!FLoading) FCopy->SetKanji(on);
    });
    return FOption;
}

// Fills Page with a chooser of Count pictures drawn by Load and runs OnClick when one is clicked.
// FChoosers owns the chooser; the returned pointer stays valid when the vector grows, because the
// vector holds pointers to the choosers.
TPictureChooser* THeadingForm::AddChooser(QWidget* Page, const char* Name, int Count,
                                          std::function<void(int, TPicture*)> Load,
                                          std::function<void()> OnClick) {
    auto chooser = std::make_unique<TPictureChooser>(Page, Name, kThumbnail);
    (new QVBoxLayout(Page))->addWidget(chooser->Panel());
    auto* click = new QAction(this);
    connect(click, &QAction::triggered, this, std::move(OnClick));
    chooser->SetClickAction(click);
    chooser->Reload(Count, std::move(Load));
    FChoosers.push_back(std::move(chooser));
    return FChoosers.back().get();
}

// Fits the copy to its content and redraws it. Call it after a change that can alter the size of
// the text or picture.
void THeadingForm::UpdatePreview() {
    if (!FPreview) return;
    TNotifyEvent saved = std::move(FCopy->OnModify);
    // The resizing below must not notify the OnModify handler, which could lead back into this
    // method. The handler is put back before the refresh.
    FCopy->OnModify = nullptr;
    // Clearing both sizes first keeps the previous width and height out of the new fit.
    FCopy->SetWidth(0);
    FCopy->SetHeight(0);
    FCopy->FitToContent();
    FCopy->OnModify = std::move(saved);
    FPreview->Refresh(false, false, true);
}

// Rebuilds the whole font from the controls, whichever of them changed; the colour is set
// separately in FontColorChosen.
void THeadingForm::FontChanged() {
    if (FLoading) return;
    TFont* f = FCopy->Font();
    f->SetName(FFontName->currentText().toStdString());
    f->SetSize(FontSizeOf(FFontSize->currentText()));
    TFontStyles s = 0;
    for (int t = 0; t < 4; ++t)
        if (FStyles[size_t(t)]->isChecked()) s |= TFontStyles(1 << t);
    f->SetStyle(s);
    FCopy->SetFont(f);
    UpdatePreview();
}

// The button stays down while the popup is open, and either callback raises it again. The
// callbacks are set at each opening because other users of the shared popup can replace them.
void THeadingForm::OpenColorPopup() {
    TfrmColorGrid* popup = SharedColorPopup();
    popup->SetMode(0);
    popup->SetSelectedColor(FCopy->Font()->Color());
    FFontColor->setChecked(true);
    popup->OnColorChosen = [this, popup](TObject*) { FontColorChosen(popup->SelectedColor()); };
    popup->OnCancel = [this](TObject*) { FFontColor->setChecked(false); };
    popup->move(FFontColor->mapToGlobal(QPoint(0, FFontColor->height())));
    popup->show();
}

void THeadingForm::FontColorChosen(TColor Color) {
    FCopy->Font()->SetColor(Color);
    FCopy->SetFont(FCopy->Font());
    QPalette p = FFontColor->palette();
    p.setColor(QPalette::ButtonText, Q(Color));
    FFontColor->setPalette(p);
    FFontColor->setChecked(false);
}

void THeadingForm::SetHeading(TLOYearMonth* Heading) {
    // Filling the controls emits their change signals at once. Without this flag, clearing the
    // font list would make FontChanged store an empty font name in the copy before the real one
    // had been read.
    FLoading = true;
    FCopy->Assign(Heading);
    FCopy->SetTransparent(true);
    // A heading without a parent is not in a document yet and is treated as new. It takes its date
    // from the provider with an origin of 0, so it starts at that very month.
    const bool inserting = Heading->Parent() == nullptr;
    if (inserting) {
        int y = 0, m = 0;
        HeadingDateProvider()(y, m);
        FCopy->SetYear(y);
        FCopy->SetMonth(m);
        FCopy->SetMonthOrigin(0);
    }
    FKanji->setChecked(FCopy->Kanji());
    TStringList names;
    GetUsableFontNames(&names);
    FFontName->clear();
    for (int i = 0; i < names.Count(); ++i) FFontName->addItem(QString::fromStdString(names.Strings(i)));
    const TFont* f = FCopy->Font();
    FFontName->setCurrentIndex(FFontName->findText(QString::fromStdString(f->Name())));
    FFontName->setEditText(QString::fromStdString(f->Name()));
    FFontSize->setEditText(QString::number(f->Size()));
    FVertAlign->setCurrentIndex(FCopy->LineCenter() ? 1 : 0);
    // The list has entries 0 to 3; an alignment outside them shows the nearest one, and the copy
    // keeps its own value.
    FAlign->setCurrentIndex(std::clamp(FCopy->Align(), 0, 3));
    for (int t = 0; t < 4; ++t) FStyles[size_t(t)]->setChecked(f->Style() & (1 << t));
    FVertical->setChecked(FCopy->Vertical());
    QPalette p = FFontColor->palette();
    p.setColor(QPalette::ButtonText, Q(f->Color()));
    FFontColor->setPalette(p);
    LoadHeading(inserting);
    // The bounds come from the heading, not the copy, because UpdatePreview resizes the copy. They
    // are kept as edges: left 100 and width 300 give right 400.
    FKept = TRect{Heading->Left(), Heading->Top(), Heading->Left() + Heading->Width(),
                  Heading->Top() + Heading->Height()};
    // Loading must end before the first preview, which is drawn once from the finished copy.
    FLoading = false;
    UpdatePreview();
}

void THeadingForm::StoreHeading(TLOYearMonth* Heading) {
    Heading->SetLogBounds(FKept);
}

// The order matters: Assign brings over the copy's values, then StoreHeading puts back the bounds
// saved on loading, so an edited heading keeps its place and size. A heading still without a
// parent is fitted to its content last, or the saved bounds would undo the fit.
void THeadingForm::GetHeading(TLOYearMonth* Heading) {
    Heading->Assign(FCopy.get());
    StoreHeading(Heading);
    if (!Heading->Parent()) Heading->FitToContent();
}

// An object of another kind is ignored, here and in StoreToObject.
void THeadingForm::LoadFromObject(TLabelObject* Obj) {
    if (auto* h = dynamic_cast<TLOYearMonth*>(Obj)) SetHeading(h);
}

void THeadingForm::StoreToObject(TLabelObject* Obj) {
    if (auto* h = dynamic_cast<TLOYearMonth*>(Obj)) GetHeading(h);
}

} // namespace pemtrix
