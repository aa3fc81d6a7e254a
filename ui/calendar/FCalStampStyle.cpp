/*
 * Lets the user pick a stamp or a mark as a thumbnail and translates between its code and its
 * place in the list. SetMode has to come first: it chooses the kind, fills the genre box and loads
 * the thumbnails. SetCode then finds a code within that kind, and GetCode turns the selection back
 * into a code. OK is enabled from the thumbnail selection, which is tested again after every
 * reload.
 */
#include "ui/calendar/FCalStampStyle.h"

#include "calendar/UCalIndexList.h"
#include "framework/UMiscUtils.h"
#include "ui/calendar/UPictureChooser.h"
#include "ui/calendar/UScheduleRules.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

constexpr int kThumbnail = 66;

} // namespace

TfrmCalStampStyle::TfrmCalStampStyle(QWidget* Parent) : QDialog(Parent) {
    setObjectName("frmCalStampStyle");
    auto* layout = new QVBoxLayout(this);
    FGenrePanel = new QWidget(this);
    FGenrePanel->setObjectName("pnlGenre");
    auto* genreRow = new QHBoxLayout(FGenrePanel);
    genreRow->setContentsMargins(0, 0, 0, 0);
    genreRow->addWidget(new QLabel(QStringLiteral("種類"), FGenrePanel));
    FGenre = new QComboBox(FGenrePanel);
    FGenre->setObjectName("cmbGenre");
    genreRow->addWidget(FGenre, 1);
    layout->addWidget(FGenrePanel);
    FThumbs = std::make_unique<TPictureChooser>(this, "FormPanel1", kThumbnail);
    FThumbs->Panel()->setMinimumSize(420, 260);
    layout->addWidget(FThumbs->Panel(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    FOK = new QPushButton(QStringLiteral("OK"), this);
    FOK->setObjectName("btnOK");
    FOK->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName("btnCancel");
    buttons->addWidget(FOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    SetupStandardForm(this);
    // Nothing is selected until a list is loaded and a thumbnail picked.
    FOK->setEnabled(false);
    // OK only while a thumbnail is selected; a double click on one confirms it.
    auto* click = new QAction(this);
    click->setObjectName("actClick");
    connect(click, &QAction::triggered, this, [this] { UpdateOK(); });
    FThumbs->SetClickAction(click);
    auto* open = new QAction(this);
    open->setObjectName("actOK");
    connect(open, &QAction::triggered, this, [this] {
        // The selection is read afresh, so a double click that leaves nothing selected does not
        // close the dialog.
        UpdateOK();
        if (FOK->isEnabled()) accept();
    });
    FThumbs->SetDblClickAction(open);
    connect(FGenre, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The chooser (and the browser's worker with it) goes before the dialog's children.
TfrmCalStampStyle::~TfrmCalStampStyle() = default;

void TfrmCalStampStyle::SetMode(bool Mark) {
    FMark = Mark;
    setWindowTitle(Mark ? QStringLiteral("マークの選択") : QStringLiteral("スタンプの選択"));
    // Clearing and filling the box change its index, and each change would reload the thumbnails;
    // blocked, they load once at the end.
    const QSignalBlocker block(FGenre);
    FGenre->clear();
    if (!Mark)
        for (int g = FirstOfferedStampGenre; g < StampGenreCount(); ++g)
            FGenre->addItem(QString::fromStdString(StampGenreCaption(g)));
    // Marks have no genres, so their box stays empty and the whole row disappears.
    FGenrePanel->setVisible(FGenre->count() > 0);
    if (FGenre->count() > 0) FGenre->setCurrentIndex(0);
    Reload();
}

void TfrmCalStampStyle::Reload() {
    if (FMark) {
        // Thumbnails count from 0, marks from FirstOfferedMark: with 20 as the first, thumbnail 3
        // loads picture 23.
        FThumbs->Reload(ScheduleStyleCount() - FirstOfferedMark,
                        [](int i, TPicture* p) { LoadScheduleStylePicture(i + FirstOfferedMark, p); });
    } else if (FGenre->currentIndex() >= 0) {
        // The box lists genres from FirstOfferedStampGenre on, so its index needs that offset. The
        // loader holds the genre by value and does not depend on a later change of the box.
        const int genre = FGenre->currentIndex() + FirstOfferedStampGenre;
        FThumbs->Reload(StampCount(genre), [genre](int i, TPicture* p) { LoadStampPicture(genre, i, p); });
    } else {
        // Stamp mode without any genre shows an empty list.
        FThumbs->Reload(0, nullptr);
    }
    UpdateOK();
}

void TfrmCalStampStyle::UpdateOK() {
    FOK->setEnabled(FThumbs->Selected() >= 0);
}

void TfrmCalStampStyle::SetCode(int Code) {
    // Stays -1 when the code has no thumbnail in this mode or its genre is not in the box.
    int thumb = -1;
    if (FMark) {
        thumb = MarkSelectionOf(Code);
    } else if (const auto sel = StampSelectionOf(Code, StampGenreCount())) {
        if (sel->ComboIndex < FGenre->count()) {
            // The genre goes before the selection, because reloading replaces the list that the
            // thumbnail number refers to. An unchanged index sends no signal and keeps the loaded
            // list.
            FGenre->setCurrentIndex(sel->ComboIndex); // reloads
            thumb = sel->Thumbnail;
        }
    }
    FThumbs->Select(thumb);
    UpdateOK();
}

int TfrmCalStampStyle::GetCode() const {
    const int thumb = FThumbs->Selected();
    // Tested before the conversion, so that "none" is not turned into a code.
    if (thumb < 0) return -1;
    return FMark ? MarkCode(thumb) : StampCode(FGenre->currentIndex(), thumb);
}

} // namespace pemtrix
