/*
 * Edits a string drawn with picture fonts, trying changes on the private copy FCopy that the
 * preview shows. The constructor scans the font folder into FFontNumbers and a parallel combo box,
 * then attaches the preview and connects the handlers. LoadFromObject fills the copy and the
 * controls with FLoading set, so the handlers stay quiet. Later edits go to the copy through
 * TextChanged, FontChanged and PositionChanged. The real object changes only in StoreToObject,
 * which reads the controls and not the copy.
 */
#include "ui/FDecoString.h"

#include "document/UImageFont.h"
#include "document/objects/ULODecoString.h"
#include "framework/UAppFrame.h"
#include "ui/FPosition.h"
#include "ui/UObjectPreview.h"
#include "ui/UPropertyRules.h"

#include <QBitmap>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace pemtrix {

const char* const kDecoStringEmpty = "文字列が入力されていません";
const char* const kDecoStringInvalid = "飾り文字には「A～Z、a～z、0～9、?、!」しか使えません";

namespace {
// The constructor reads the remembered page under this key and the destructor writes it, so both
// must use the same one.
const char* const kMemory = "DecoString";
constexpr int kItemHeight = 30;
const char* const kSample = "PemtrixVer3!";

// A font's sample line on the key colour, the key made transparent.
QPixmap FontSample(int FontNo, int Height) {
    TImageFont font;
    font.SetFontNo(FontNo);
    font.SetHeight(Height);
    const TSize extent = font.TextExtent(kSample);
    // Held to at least 1 by 1, because a QImage with a zero side is null and cannot be painted on.
    QImage img(std::max(1, extent.cx), std::max(1, extent.cy), QImage::Format_RGB32);
    img.fill(QColor(0xF0, 0xF0, 0xF0));
    {
        // The inner block ends the canvas before the image is read for the pixmap and its mask.
        TCanvas c(&img);
        font.DrawText(&c, 0, 0, kSample);
    }
    QPixmap pm = QPixmap::fromImage(img);
    // The key must equal the fill colour exactly. Any sample pixel that happens to have this
    // colour becomes transparent too.
    pm.setMask(QBitmap::fromImage(img.createMaskFromColor(QColor(0xF0, 0xF0, 0xF0).rgb(), Qt::MaskInColor)));
    return pm;
}
} // namespace

TfrmDecoString::TfrmDecoString(QWidget* Parent)
    : TPropertyForm(Parent, "frmDecoString", "飾り文字の編集・設定") {
    HelpContext = 5024;
    FCopy = std::make_unique<TLODecoString>(nullptr);
    QWidget* text = AddPage("文字", "tsText");
    auto* tl = new QGridLayout(text);
    auto* box = new QGroupBox("文字(&T)", text);
    auto* bl = new QVBoxLayout(box);
    FText = new QLineEdit(box);
    FText->setObjectName("edtDecoString");
    // Keeps input methods off, since the strings accepted here consist of plain letters, digits
    // and two signs.
    FText->setAttribute(Qt::WA_InputMethodEnabled, false);
    FText->setToolTip("飾り文字にしたい文字を入力してください");
    bl->addWidget(FText);
    tl->addWidget(box, 0, 0, 1, 2);
    FAlign = new QComboBox(text);
    FAlign->setObjectName("cmbAlign");
    // The item position is itself the alignment value, 0 to 3, in loading and storing, so the
    // order of these captions must not change.
    for (const char* a : {"左寄せ", "ｾﾝﾀﾘﾝｸﾞ", "右寄せ", "均等配置"}) FAlign->addItem(QString::fromUtf8(a));
    FFont = new QComboBox(text);
    FFont->setObjectName("cmbFont");
    FFont->setToolTip("飾り文字のパターンを選んで下さい");
    FFont->setIconSize(QSize(240, kItemHeight - 4));
    tl->addWidget(FAlign, 1, 0);
    tl->addWidget(FFont, 1, 1);
    tl->setRowStretch(2, 1);
    QWidget* pos = AddPage("位置", "tsPosition");
    FPosition = new TfrmPosition(this);
    DockPage(pos, FPosition);
    FPosition->OnPositionChange = [this](TfrmPosition*) { PositionChanged(); };
    SetPageIndex(RememberedPage(kMemory));
    // Runs before the font signal is connected. Filling an empty combo box selects its first item,
    // which would otherwise already call FontChanged.
    ScanPictureFonts();
    FTrueSize = AddPreview(this, FPreview, [this] { UpdatePreview(); });
    FPreview->Attach(FCopy.get(), [this] { UpdatePreview(); });
    HideTab(1);
    QObject::connect(FText, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    QObject::connect(FFont, &QComboBox::currentIndexChanged, this, [this] { FontChanged(); });
    FinishSetup();
}

// The preview only borrows FCopy, which is destroyed right after this body while the child widgets
// still exist, so it has to let go here.
TfrmDecoString::~TfrmDecoString() {
    RememberPage(kMemory, PageIndex());
    FPreview->Detach();
}

void TfrmDecoString::ScanPictureFonts() {
    // Both lists are cleared together because combo item i stands for FFontNumbers[i]. Without a
    // folder both stay empty, and the designer then shows no dialog.
    FFontNumbers.clear();
    FFont->clear();
    TAppFrame* frame = CurrentAppFrame();
    const std::string folder =
        frame ? frame->LocateDataFile("Data\\PicFont", "飾り文字データ") : std::string();
    if (folder.empty()) return;
    std::vector<std::string> names;
    for (const QString& n :
         QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        names.push_back(n.toStdString());
    // Numeric order, so that the list follows the font numbers whatever the folder listing does.
    FFontNumbers = PictureFontNumbers(names);
    for (int n : FFontNumbers) FFont->addItem(QIcon(FontSample(n, kItemHeight - 4)), QString());
}

// Gives 0 for an item outside the list, such as the index -1 of a combo box with nothing selected.
int TfrmDecoString::FontNumber(int Item) const {
    return Item >= 0 && Item < FontCount() ? FFontNumbers[size_t(Item)] : 0;
}

void TfrmDecoString::TextChanged() {
    if (FLoading) return;
    FCopy->SetText(FText->text().toStdString());
    // Only a new string follows its text in size. It is measured at height 100, so a text 340 wide
    // gets bounds from Left to Left + 340 and from Top to Top + 100.
    if (FNew) {
        TImageFont measure;
        measure.SetFontNo(FontNumber(FFont->currentIndex()));
        measure.SetHeight(100);
        const int width = measure.TextExtent(FCopy->Text()).cx;
        FCopy->SetLogBounds(TRect{FCopy->Left(), FCopy->Top(), FCopy->Left() + width, FCopy->Top() + 100});
    }
    UpdatePreview();
}

void TfrmDecoString::FontChanged() {
    if (FLoading || FFont->currentIndex() < 0) return;
    FCopy->SetFontNo(FontNumber(FFont->currentIndex()));
}

void TfrmDecoString::PositionChanged() {
    // The preview takes over only the size, not the place, and skips it for a new string, whose
    // size comes from the text. A width or height of zero or less is ignored.
    if (FNew) return;
    const TPositionInfo info = FPosition->GetInfo();
    if (info.Width > 0 && info.Height > 0)
        FCopy->SetLogBounds(
            TRect{FCopy->Left(), FCopy->Top(), FCopy->Left() + info.Width, FCopy->Top() + info.Height});
}

void TfrmDecoString::UpdatePreview() {
    FPreview->Refresh(false, FTrueSize->isChecked(), true);
}

void TfrmDecoString::LoadFromObject(TLabelObject* Obj) {
    auto* s = dynamic_cast<TLODecoString*>(Obj);
    if (!s) return;
    FNew = !s->Parent();
    FLoading = true;
    FCopy->Assign(s);
    FText->setText(QString::fromStdString(s->Text()));
    FPosition->SetInfo(ReadPositionInfo(s));
    // Turns only the copy upright for the preview. The position page has already read its values
    // from the object itself, which keeps its angle.
    FCopy->SetAngle(0);
    // Stays -1 when the object's font is not installed. An existing string then opens with no font
    // selected, and StoreToObject leaves its font number alone unless one is chosen.
    int item = -1;
    for (int i = 0; i < FontCount() && item < 0; ++i)
        if (FFontNumbers[size_t(i)] == s->FontNo()) item = i;
    FFont->setCurrentIndex(item);
    if (s->Align() >= 0 && s->Align() < 4) FAlign->setCurrentIndex(s->Align());
    FLoading = false;
    if (FNew) {
        setWindowTitle("飾り文字の追加");
        SetPageIndex(0);
        FPosition->EnableSize(false);
        // FLoading is already false here, so selecting item 0 runs FontChanged and the copy
        // receives that font's number.
        if (FFont->currentIndex() < 0 && FontCount() > 0) FFont->setCurrentIndex(0);
    }
    UpdatePreview();
}

bool TfrmDecoString::CheckInput() {
    switch (CheckDecoString(FText->text().toStdString())) {
    case 1:
        AppMessageBox(kDecoStringEmpty, {bkYes}, 0, -1);
        return false;
    case 2:
        AppMessageBox(kDecoStringInvalid, {bkYes}, 0, -1);
        return false;
    default:
        return true;
    }
}

void TfrmDecoString::StoreToObject(TLabelObject* Obj) {
    auto* s = dynamic_cast<TLODecoString*>(Obj);
    if (!s) return;
    s->SetText(FText->text().toStdString());
    WritePositionInfo(s, FPosition->GetInfo());
    if (FFont->currentIndex() >= 0) s->SetFontNo(FontNumber(FFont->currentIndex()));
    s->SetAlign(FAlign->currentIndex() >= 0 ? FAlign->currentIndex() : s->Align());
    // Comes after the text and the font number, so a new string gets its size with both already in
    // place.
    if (FNew) s->ResetSize();
}

bool TDODecoStringEditor::Edit(TLabelObject* Obj, bool& Cancelled) {
    if (!dynamic_cast<TLODecoString*>(Obj)) return false;
    auto dialog = std::make_unique<TfrmDecoString>(PropertyDialogOwner());
    if (dialog->FontCount() == 0) return true;
    RunPropertyEdit(Obj, Cancelled,
                    [&dialog] { return std::unique_ptr<IPropertyDialog>(std::move(dialog)); });
    return true;
}

} // namespace pemtrix
