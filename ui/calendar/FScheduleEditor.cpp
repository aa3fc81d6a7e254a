/*
 * Edits one day's schedule entry in FItem and gathers the days in FSchedule, a working copy that
 * accept writes to the file. Date steps, typing, picks in the preview, searches and code changes
 * meet in ShowDate, which commits FItem, moves the boxes and preview to the new date, then loads
 * and shows that day's item. Controls set from code would fire their handlers again, so this runs
 * under Muting, a nesting counter that the edit handlers test. Commit does nothing until an idle
 * pass has set FActive, and accept refuses to save when the current file is no longer FReadFile.
 */
#include "ui/calendar/FScheduleEditor.h"

#include "calendar/UCalIndexList.h"
#include "calendar/UCalSchedule.h"
#include "calendar/UCalendarHooks.h"
#include "calendar/ULOCalendar.h"
#include "calendar/UYearMonthDay.h"
#include "document/UDOList.h"
#include "document/UDrawSite.h"
#include "document/ULabelData.h"
#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "framework/UMiscUtils.h"
#include "framework/UNotify.h"
#include "framework/UScaler.h"
#include "platform/graphics/Canvas.h"
#include "ui/calendar/FCalStampStyle.h"
#include "ui/calendar/FSelectScheduleFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

constexpr int kClientWidth = 564, kClientHeight = 419;
constexpr int kCalBase = 220;
constexpr int kPictureSize = 66;

// The four glyphs of the editor's buttons: choose, clear, previous, next.
QPixmap ScheduleGlyph(int Cell) {
    QPixmap g(16, 16);
    g.fill(Qt::transparent);
    QPainter p(&g);
    p.setRenderHint(QPainter::Antialiasing);
    switch (Cell) {
    case 0:
        p.setPen(QPen(QColor(0x30, 0x30, 0x90), 1.5));
        p.setBrush(QColor(0xF0, 0xD0, 0x40));
        p.drawEllipse(QRectF(3, 3, 10, 10));
        break;
    case 1:
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    default: {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x60, 0x20));
        // Cell 3 has its base at x 5 and its tip at x 12, pointing right; other cells reaching
        // here have the base at 11 and the tip at 4, pointing left.
        const bool next = Cell == 3;
        QPolygonF tri;
        tri << QPointF(next ? 5 : 11, 3) << QPointF(next ? 5 : 11, 13) << QPointF(next ? 12 : 4, 8);
        p.drawPolygon(tri);
        break;
    }
    }
    return g;
}

// Gives a null pixmap for a picture without a graphic, and a label given that goes blank; ShowItem
// relies on this for a day without a stamp or mark.
QPixmap PicturePixmap(TPicture& Picture, int Size) {
    if (!Picture.Graphic() || Picture.Graphic()->Empty()) return {};
    QImage img(Size, Size, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TCanvas c(&img);
        Picture.Graphic()->Draw(&c, TRect{0, 0, Size, Size});
    }
    return QPixmap::fromImage(img);
}

TScheduleDateBox* DateBox(QWidget* Parent, const char* Name, int Min, int Max) {
    auto* box = new TScheduleDateBox(Parent);
    box->setObjectName(Name);
    box->setRange(Min, Max);
    box->setToolTip(QStringLiteral("カレンダーの年月を変更します"));
    return box;
}

QPushButton* Button(QWidget* Parent, const char* Name, const char* Caption, const char* Hint) {
    auto* b = new QPushButton(QString::fromUtf8(Caption), Parent);
    b->setObjectName(Name);
    if (Hint) b->setToolTip(QString::fromUtf8(Hint));
    return b;
}

} // namespace

// Qt calls this for the arrows, the up and down keys and the wheel; typed digits arrive through
// valueChanged instead. Without a handler, as on the year box, the box makes its plain step.
void TScheduleDateBox::stepBy(int Steps) {
    if (OnStep && OnStep(Steps)) return;
    QSpinBox::stepBy(Steps);
}

// The schedule is loaded before the controls exist, so an EScheduleFileError leaves while the raw
// pointers are still null. LoadPreview comes after both, because it puts its site on FCalBase and
// hands FSchedule to the preview block.
TfrmScheduleEditor::TfrmScheduleEditor(QWidget* Parent, const std::string& TemplateFile) : QDialog(Parent) {
    setObjectName("frmScheduleEditor");
    setWindowTitle(QStringLiteral("スケジュール設定"));
    FSchedule = std::make_unique<TCalSchedule>(nullptr);
    FItem = std::make_unique<TCalScheduleItem>(nullptr);
    FReadFile = CurrentScheduleFileName();
    LoadCurrentSchedule(FSchedule.get());
    BuildControls();
    SetupStandardForm(this);
    setFixedSize(kClientWidth, kClientHeight);
    FNotify = std::make_unique<TGlobalNotify>(nullptr);
    // Until the first idle notification the controls can be filled without anything being
    // committed to the working copy.
    FNotify->OnIdle = [this](TObject*) { BecomeActive(); };
    LoadPreview(TemplateFile);
    ChooseCode = [this](bool Mark, int Code) -> std::optional<int> {
        TfrmCalStampStyle dlg(this);
        dlg.SetMode(Mark);
        dlg.SetCode(Code);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.GetCode();
    };
    ChooseScheduleFile = [this] {
        TfrmSelectScheduleFile dlg(this);
        return dlg.exec() == QDialog::Accepted;
    };
}

// The notification goes first, so no idle pass reaches an editor being taken down. The block then
// lets go of FSchedule and leaves the site before it is deleted, so the site holds no dead block.
// Without a preview both pointers are null.
TfrmScheduleEditor::~TfrmScheduleEditor() {
    FNotify.reset();
    if (FPreview) {
        FPreview->SetUsrSchedule(nullptr);
        if (FSite) FSite->RemoveDrawObject(FPreview);
        delete FPreview;
    }
    delete FSite;
}

// The date is set before exec, so the window opens with boxes, item and preview already in step.
bool TfrmScheduleEditor::Execute(QWidget* Parent, int Year, int Month, int Day) {
    std::unique_ptr<TfrmScheduleEditor> dlg;
    try {
        dlg = std::make_unique<TfrmScheduleEditor>(Parent);
    } catch (const EScheduleFileError& e) {
        AppInform(e.what());
        return false;
    }
    dlg->SetDate(Year, Month, Day);
    return dlg->exec() == QDialog::Accepted;
}

// Widgets are built first and their signals connected last, so ranges and values set on the way
// call no handler.
void TfrmScheduleEditor::BuildControls() {
    auto* top = new QHBoxLayout(this);
    auto* dateBox = new QGroupBox(QStringLiteral("スケジュールを設定する日付"), this);
    auto* dateLayout = new QVBoxLayout(dateBox);
    auto* boxes = new QHBoxLayout;
    FYear = DateBox(dateBox, "edYear", ScheduleFirstYear, ScheduleLastYear);
    FMonth = DateBox(dateBox, "edMonth", 1, 12);
    FDay = DateBox(dateBox, "edDay", 1, 31);
    boxes->addWidget(FYear);
    boxes->addWidget(new QLabel(QStringLiteral("年"), dateBox));
    boxes->addWidget(FMonth);
    boxes->addWidget(new QLabel(QStringLiteral("月"), dateBox));
    boxes->addWidget(FDay);
    boxes->addWidget(new QLabel(QStringLiteral("日"), dateBox));
    dateLayout->addLayout(boxes);
    FCalBase = new QWidget(dateBox);
    FCalBase->setObjectName("pnlCalBase");
    FCalBase->setFixedSize(kCalBase, kCalBase);
    FCalBase->setAutoFillBackground(true);
    QPalette pal = FCalBase->palette();
    pal.setColor(QPalette::Window, Qt::white);
    FCalBase->setPalette(pal);
    dateLayout->addWidget(FCalBase, 0, Qt::AlignHCenter);
    auto* steps = new QHBoxLayout;
    FPrev = Button(dateBox, "btnPrevtSchedule", "前スケジュール",
                   "前の設定されているスケジュールの日付に移動します");
    FNext = Button(dateBox, "btnNextSchedule", "次スケジュール",
                   "次の設定されているスケジュールの日付に移動します");
    FPrev->setIcon(ScheduleGlyph(2));
    FNext->setIcon(ScheduleGlyph(3));
    steps->addWidget(FPrev);
    steps->addWidget(FNext);
    dateLayout->addLayout(steps);
    top->addWidget(dateBox);

    auto* right = new QVBoxLayout;
    auto* content = new QGroupBox(QStringLiteral("スケジュール内容"), this);
    auto* grid = new QGridLayout(content);
    grid->addWidget(new QLabel(QStringLiteral("コメント"), content), 0, 0);
    FComment = new QLineEdit(content);
    FComment->setObjectName("edComment");
    FComment->setToolTip(QStringLiteral("カレンダーに表示したい文字列を入力します"));
    grid->addWidget(FComment, 0, 1, 1, 2);
    FHoliday = new QCheckBox(QStringLiteral("休日扱いにする"), content);
    FHoliday->setObjectName("cbHoliday");
    FHoliday->setToolTip(QStringLiteral("この日付を休日扱いにします"));
    grid->addWidget(FHoliday, 1, 0, 1, 3);
    auto picture = [&](const char* Caption, const char* ImageName, QLabel*& Image, QPushButton*& Change,
                       QPushButton*& Clear, const char* ChangeName, const char* ClearName,
                       const char* ChangeHint, const char* ClearHint, int Row) {
        auto* g = new QGroupBox(QString::fromUtf8(Caption), content);
        auto* l = new QHBoxLayout(g);
        Image = new QLabel(g);
        Image->setObjectName(ImageName);
        Image->setFixedSize(kPictureSize, kPictureSize);
        Image->setScaledContents(true);
        l->addWidget(Image);
        auto* b = new QVBoxLayout;
        Change = Button(g, ChangeName, "変更", ChangeHint);
        Clear = Button(g, ClearName, "クリア", ClearHint);
        Change->setIcon(ScheduleGlyph(0));
        Clear->setIcon(ScheduleGlyph(1));
        b->addWidget(Change);
        b->addWidget(Clear);
        l->addLayout(b);
        grid->addWidget(g, Row, 0, 1, 3);
    };
    picture("スタンプ(余白部)", "imgStamp", FStampImage, FStampButton, FDelStamp, "btnStamp", "btnDelStamp",
            "スタンプを変更します", "スタンプを削除します", 2);
    picture("マーク(日付部)", "imgStyle", FMarkImage, FMarkButton, FDelMark, "btnMark", "btnDelStyle",
            "マークを変更します", "マークを削除します", 3);
    right->addWidget(content);
    auto* fileRow = new QHBoxLayout;
    auto* buttons = new QHBoxLayout;
    FSelectFile =
        Button(this, "btnSelectScheduleFile", "スケジュールの選択...", "スケジュールファイルの選択をします");
    FOK = Button(this, "btnOK", "OK", nullptr);
    FCancel = Button(this, "btnCancel", "キャンセル", nullptr);
    FOK->setDefault(true);
    // The file button on a row of its own: beside OK and Cancel its caption would not fit.
    fileRow->addStretch();
    fileRow->addWidget(FSelectFile);
    buttons->addStretch();
    buttons->addWidget(FOK);
    buttons->addWidget(FCancel);
    right->addLayout(fileRow);
    right->addLayout(buttons);
    top->addLayout(right);

    // When StepDay answers with a date to show, ShowDate moves the three boxes together under
    // Muting, so their valueChanged signals do not start DateEdited on a half-changed date.
    // Refused then tells stepBy whether to leave out the box's own step.
    FDay->OnStep = [this](int Steps) {
        if (Muted()) return false;
        const TStepResult r = StepDay(BoxDate(), Steps);
        if (r.Show) Muting([&] { ShowDate(r.Show->Year, r.Show->Month, r.Show->Day); });
        return r.Refused;
    };
    FMonth->OnStep = [this](int Steps) {
        if (Muted()) return false;
        const TStepResult r = StepMonth(BoxDate(), Steps);
        if (r.Show) Muting([&] { ShowDate(r.Show->Year, r.Show->Month, r.Show->Day); });
        return r.Refused;
    };
    for (QSpinBox* box :
         {static_cast<QSpinBox*>(FYear), static_cast<QSpinBox*>(FMonth), static_cast<QSpinBox*>(FDay)})
        connect(box, &QSpinBox::valueChanged, this, [this] { DateEdited(); });
    // textChanged also fires for text set by ShowItem, so Edited needs its mute test; clicked on
    // the check box fires for a click, not for setChecked.
    connect(FComment, &QLineEdit::textChanged, this, [this] { Edited(); });
    connect(FHoliday, &QCheckBox::clicked, this, [this] { Edited(); });
    connect(FPrev, &QPushButton::clicked, this, [this] { GoNext(false); });
    connect(FNext, &QPushButton::clicked, this, [this] { GoNext(true); });
    connect(FStampButton, &QPushButton::clicked, this, [this] { ChangeCode(false); });
    connect(FMarkButton, &QPushButton::clicked, this, [this] { ChangeCode(true); });
    connect(FDelStamp, &QPushButton::clicked, this, [this] { ClearCode(false); });
    connect(FDelMark, &QPushButton::clicked, this, [this] { ClearCode(true); });
    connect(FSelectFile, &QPushButton::clicked, this, [this] { SelectScheduleFile(); });
    connect(FOK, &QPushButton::clicked, this, [this] { accept(); });
    connect(FCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Uses the first calendar block found on sheet 0 of the template. A missing path, an unreadable
// template or one without such a block leaves FSite and FPreview null, which the other methods
// test for.
void TfrmScheduleEditor::LoadPreview(const std::string& TemplateFile) {
    TAppFrame* frame = CurrentAppFrame();
    const std::string path = !TemplateFile.empty() ? TemplateFile
                             : frame               ? frame->LocateDataFile("Schedule.qvt", "")
                                                   : std::string();
    if (path.empty()) return;
    std::unique_ptr<TLOCalendar> block;
    try {
        TLabelData doc(nullptr);
        doc.LoadFromFile(path);
        doc.SetCurrentSheet(0);
        TDOList list;
        doc.LoadLabelObjects(0, list, true);
        for (int i = 0; i < list.Count() && !block; ++i)
            if (auto* cal = dynamic_cast<TLOCalendar*>(list.Items(i))) {
                // Copied with Assign, because the loaded objects are freed with the list just
                // below.
                block = std::make_unique<TLOCalendar>(nullptr);
                block->Assign(cal);
            }
        list.FreeAll();
    } catch (const std::exception&) {
        // A template that cannot be read leaves the editor without its preview.
        return;
    }
    if (!block) return;
    FSite = new TDrawSite(nullptr, FCalBase);
    FSite->SetName("DrawSite");
    FSite->Scaler()->SetUnitDPI(254);
    FSite->SetBorder(false);
    FSite->setCursor(Qt::PointingHandCursor);
    FSite->setToolTip(QStringLiteral("設定したい日付を選択します"));
    FSite->OnMouseDown = [this](TObject*, Qt::MouseButton Button, TShiftState, int X, int Y) {
        if (Button == Qt::LeftButton) DayPicked(X, Y);
    };
    FPreview = block.release();
    FPreview->SetSelectable(false);
    FSite->AddDrawObject(FPreview);
    FPreview->SetHighlightDate(FDate.Year, FDate.Month, FDate.Day);
    FitPreview();
    FPreview->SetUsrSchedule(FSchedule.get());
    FSite->show();
}

void TfrmScheduleEditor::FitPreview() {
    TRect b;
    FPreview->GetLogBounds(b);
    const int w = std::max(1, b.Right - b.Left), h = std::max(1, b.Bottom - b.Top);
    // Moves the block so that its bounds start at the origin. With Left 60 and bounds from 50 it
    // goes to 10, keeping the 10 units between the two.
    FPreview->SetLogBounds(TRect{FPreview->Left() - b.Left, FPreview->Top() - b.Top,
                                 FPreview->Left() - b.Left + FPreview->Width(),
                                 FPreview->Top() - b.Top + FPreview->Height()});
    FSite->SetLogSize(w, h);
    QImage probe(1, 1, QImage::Format_RGB32);
    // Dots per metre from dots per inch: 96 gives 96 / 0.0254 = 3779.5, rounded to 3780. The probe
    // thus has the site's resolution when FitScale uses its canvas.
    probe.setDotsPerMeterX(qRound(FSite->logicalDpiX() / 0.0254));
    probe.setDotsPerMeterY(qRound(FSite->logicalDpiY() / 0.0254));
    TCanvas c(&probe);
    const TRect area{0, 0, FCalBase->width(), FCalBase->height()};
    // Back to 100 first, so the site's size is read at a known scale and not at an earlier zoom.
    FSite->Scaler()->SetScale(100);
    const TRect current{0, 0, FSite->width(), FSite->height()};
    const TRect fitted = FitRectCentered(current, area);
    FSite->Scaler()->SetScale(
        FSite->FitScale(&c, TRect{0, 0, fitted.Right - fitted.Left, fitted.Bottom - fitted.Top}, true, true));
    FSite->move((FCalBase->width() - FSite->width()) / 2, (FCalBase->height() - FSite->height()) / 2);
}

// A counter and not a flag, since calls nest: SetDate raises it to 1, ShowDate inside to 2 and
// back to 1, and the handlers stay quiet until the outer call ends. Without the catch, one
// exception would leave them muted for good.
void TfrmScheduleEditor::Muting(const std::function<void()>& Body) {
    ++FMute;
    try {
        Body();
    } catch (...) {
        --FMute;
        throw;
    }
    --FMute;
}

TScheduleDate TfrmScheduleEditor::BoxDate() const {
    return TScheduleDate{FYear->value(), FMonth->value(), FDay->value()};
}

// The date is read before the maximum changes, as setMaximum itself cuts the value. For 2023/2/31
// the length is 28: the box drops to 28, and the 31 read earlier fails the date test and sets 28.
// A longer month raises the maximum again.
void TfrmScheduleEditor::DayCheck() {
    const TScheduleDate d = BoxDate();
    const int length = CalDaysInMonth(d.Year, d.Month);
    Muting([&] {
        FDay->setMaximum(length);
        if (!IsCalendarDate(d.Year, d.Month, d.Day)) FDay->setValue(length);
    });
}

// Takes the comment and holiday flag from the controls and stores the item under the date it
// carries itself, not the date in the boxes. That lets ShowDate commit the old day after the user
// has already changed a box. An item without a valid date is not stored.
void TfrmScheduleEditor::Commit() {
    if (!FActive || !IsCalendarDate(FItem->Year(), FItem->Month(), FItem->Day())) return;
    FItem->SetDescription(FComment->text().toStdString());
    FItem->SetAsHoliday(FHoliday->isChecked());
    CommitScheduleItem(*FSchedule, *FItem);
}

void TfrmScheduleEditor::SetDate(int Year, int Month, int Day) {
    Muting([&] { ShowDate(Year, Month, Day); });
}

// The commit must come while the comment and holiday controls still show the old day, and before
// LoadItem overwrites FItem. Calling this with the date already shown is how the edit handlers
// store a change: the item is committed, read back and shown again. Arguments out of range are
// clamped, not refused.
void TfrmScheduleEditor::ShowDate(int Year, int Month, int Day) {
    Year = std::clamp(Year, ScheduleFirstYear, ScheduleLastYear);
    Month = std::clamp(Month, 1, 12);
    Day = std::clamp(Day, 1, 31);
    FDate = TScheduleDate{Year, Month, Day};
    Commit();
    Muting([&] {
        FYear->setValue(Year);
        FMonth->setValue(Month);
        // The box may still carry a shorter month's maximum: coming from a February of 29 days, 31
        // would be cut to 29 even for March. DayCheck then sets the real month length.
        if (Day > FDay->maximum()) FDay->setMaximum(Day);
        FDay->setValue(Day);
    });
    DayCheck();
    // Read back from the boxes, since DayCheck may have shortened the day: 2024/2/31 becomes
    // 2024/2/29.
    FDate = BoxDate();
    if (FPreview) {
        FPreview->SetYear(FDate.Year);
        FPreview->SetMonth(FDate.Month);
        FPreview->SetHighlightDate(FDate.Year, FDate.Month, FDate.Day);
    }
    LoadItem();
    ShowItem();
}

// For a day without an entry the fields are reset by hand, or the previous day's text and codes
// would carry over and be committed under the new date. -1 means no stamp or mark.
void TfrmScheduleEditor::LoadItem() {
    FItem->SetDate(FDate.Year, FDate.Month, FDate.Day);
    const int i = FSchedule->IndexOfDate(FDate.Year, FDate.Month, FDate.Day);
    if (i >= 0) {
        FItem->Assign(FSchedule->GetItem(i));
    } else {
        FItem->SetDescription("");
        FItem->SetAsHoliday(false);
        FItem->SetHowToDisplay(-1);
        FItem->SetIcon(-1);
    }
}

void TfrmScheduleEditor::ShowItem() {
    Muting([&] {
        const QString text = QString::fromStdString(FItem->Description());
        // Typing passes through here on each change, and setText would move the cursor to the end,
        // so equal text is left alone.
        if (FComment->text() != text) FComment->setText(text);
        FHoliday->setChecked(FItem->AsHoliday());
        TPicture stamp, mark;
        if (FItem->Icon() != -1) LoadStampPictureByCode(FItem->Icon(), &stamp);
        if (FItem->HowToDisplay() != -1) LoadScheduleStylePicture(FItem->HowToDisplay(), &mark);
        FStampImage->setPixmap(PicturePixmap(stamp, kPictureSize));
        FMarkImage->setPixmap(PicturePixmap(mark, kPictureSize));
    });
    if (FSite) FSite->update();
}

void TfrmScheduleEditor::Edited() {
    if (Muted()) return;
    Muting([&] {
        DayCheck();
        const TScheduleDate d = BoxDate();
        if (IsCalendarDate(d.Year, d.Month, d.Day)) ShowDate(d.Year, d.Month, d.Day);
    });
}

// DayCheck goes first because a new month can strand the day: 3/31 with the month changed to 2
// must become 28 or 29 before it is shown.
void TfrmScheduleEditor::DateEdited() {
    if (Muted()) return;
    Muting([&] {
        DayCheck();
        const TScheduleDate d = BoxDate();
        ShowDate(d.Year, d.Month, d.Day);
    });
}

// X and Y are pixels of the site, turned into logical units for the hit test. The date starts as
// 0/0/0, so a click that sets no day fails the date test. Years outside the range are dropped, as
// ShowDate would clamp them to a year not clicked.
void TfrmScheduleEditor::DayPicked(int X, int Y) {
    if (Muted() || !FSite || !FPreview) return;
    const TPoint p = FSite->ClientToLog(TPoint{X, Y});
    int y = 0, m = 0, d = 0;
    FPreview->DateAtPoint(p.X, p.Y, y, m, d);
    if (y < ScheduleFirstYear || y > ScheduleLastYear || !IsCalendarDate(y, m, d)) return;
    Muting([&] { ShowDate(y, m, d); });
}

// Jumps to the first item the search hands back; with none, a message is given and the date stays.
void TfrmScheduleEditor::GoNext(bool Next) {
    DayCheck();
    const TScheduleDate d = BoxDate();
    // What is typed counts: commit first, so the search sees the working item.
    Muting([&] { ShowDate(d.Year, d.Month, d.Day); });
    TCalScheduleList found;
    if (Next)
        FSchedule->FindNext(&found, d.Year, d.Month, d.Day);
    else
        FSchedule->FindPrevious(&found, d.Year, d.Month, d.Day);
    if (found.Count() == 0) {
        AppInform(Next ? "これ以降にスケジュールは設定されていません"
                       : "これ以前にスケジュールは設定されていません");
        return;
    }
    const TCalScheduleItem* item = found.GetItem(0);
    const int y = item->Year(), m = item->Month(), day = item->Day();
    Muting([&] { ShowDate(y, m, day); });
}

// The chosen code goes into FItem, and ShowDate with the unchanged date stores it and redraws the
// picture. This works because ShowDate commits before LoadItem, which would otherwise bring back
// the old code. Cancel changes nothing.
void TfrmScheduleEditor::ChangeCode(bool Mark) {
    if (!ChooseCode) return;
    const std::optional<int> code = ChooseCode(Mark, Mark ? FItem->HowToDisplay() : FItem->Icon());
    if (!code) return;
    if (Mark)
        FItem->SetHowToDisplay(*code);
    else
        FItem->SetIcon(*code);
    const TScheduleDate d = BoxDate();
    Muting([&] { ShowDate(d.Year, d.Month, d.Day); });
}

void TfrmScheduleEditor::ClearCode(bool Mark) {
    if (Mark)
        FItem->SetHowToDisplay(-1);
    else
        FItem->SetIcon(-1);
    const TScheduleDate d = BoxDate();
    Muting([&] { ShowDate(d.Year, d.Month, d.Day); });
}

void TfrmScheduleEditor::ReloadWorkingCopy() {
    FActive = false;
    auto fresh = std::make_unique<TCalSchedule>(nullptr);
    const std::string file = CurrentScheduleFileName();
    try {
        LoadCurrentSchedule(fresh.get());
    } catch (const EScheduleFileError& e) {
        AppInform(e.what());
    }
    // The preview is pointed at the new copy before the move below destroys the old one.
    if (FPreview) FPreview->SetUsrSchedule(fresh.get());
    FSchedule = std::move(fresh);
    FReadFile = file;
    // Inactive, so nothing of the old file's copy is committed: the date is shown afresh.
    SetDate(FDate.Year, FDate.Month, FDate.Day);
}

// An OK reloads even when the same file was picked, which drops changes not yet saved by accept.
void TfrmScheduleEditor::SelectScheduleFile() {
    const bool ok = ChooseScheduleFile ? ChooseScheduleFile() : false;
    // Adding or deleting files changes the current file even when the dialog is cancelled; the
    // working copy must then be the new file's, or OK would write it into the wrong file.
    if (ok || CurrentScheduleFileName() != FReadFile) ReloadWorkingCopy();
}

// Commits first, so the last edits are in what is saved. A failure returns without closing, and
// the working copy stays for another try.
void TfrmScheduleEditor::accept() {
    Commit();
    try {
        // A copy read from one file must not be written over another; the throw lands in the catch
        // below, like a failed write.
        if (CurrentScheduleFileName() != FReadFile)
            throw EScheduleFileError("the current schedule file changed");
        SaveCurrentSchedule(FSchedule.get());
        if (CalendarHooks().ScheduleProvider)
            if (TCalSchedule* shared = CalendarHooks().ScheduleProvider()) LoadCurrentSchedule(shared);
    } catch (const std::exception&) {
        AppInform("スケジュールファイルを保存できません");
        return;
    }
    QDialog::accept();
}

} // namespace pemtrix
