#include "ui/calendar/FCalStampStyle.h"

#include "calendar/UCalIndexList.h"
#include "framework/UMiscUtils.h"
#include "platform/formats/Graphic.h"
#include "platform/graphics/Canvas.h"
#include "ui/calendar/UHeadingForm.h"
#include "ui/calendar/UScheduleRules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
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
    FThumbs = new QListWidget(this);
    FThumbs->setObjectName("FormPanel1");
    FThumbs->setViewMode(QListView::IconMode);
    FThumbs->setIconSize(QSize(kThumbnail, kThumbnail));
    FThumbs->setResizeMode(QListView::Adjust);
    FThumbs->setMovement(QListView::Static);
    FThumbs->setSelectionMode(QAbstractItemView::SingleSelection);
    FThumbs->setMinimumSize(420, 260);
    layout->addWidget(FThumbs, 1);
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
    FOK->setEnabled(false);
    // OK only while a thumbnail is selected.
    connect(FThumbs, &QListWidget::itemSelectionChanged, this,
            [this] { FOK->setEnabled(!FThumbs->selectedItems().isEmpty()); });
    connect(FThumbs, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(FGenre, &QComboBox::currentIndexChanged, this, [this] { Reload(); });
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCalStampStyle::SetMode(bool Mark) {
    FMark = Mark;
    setWindowTitle(Mark ? QStringLiteral("マークの選択") : QStringLiteral("スタンプの選択"));
    const QSignalBlocker block(FGenre);
    FGenre->clear();
    if (!Mark)
        for (int g = FirstOfferedStampGenre; g < StampGenreCount(); ++g)
            FGenre->addItem(QString::fromStdString(StampGenreCaption(g)));
    FGenrePanel->setVisible(FGenre->count() > 0);
    if (FGenre->count() > 0) FGenre->setCurrentIndex(0);
    Reload();
}

void TfrmCalStampStyle::Reload() {
    FThumbs->clear();
    if (FMark) {
        const int count = ScheduleStyleCount() - FirstOfferedMark;
        for (int i = 0; i < count; ++i) {
            TPicture p;
            LoadScheduleStylePicture(i + FirstOfferedMark, &p);
            FThumbs->addItem(new QListWidgetItem(PictureThumbnail(p, kThumbnail), QString()));
        }
    } else if (FGenre->currentIndex() >= 0) {
        const int genre = FGenre->currentIndex() + FirstOfferedStampGenre;
        for (int i = 0; i < StampCount(genre); ++i) {
            TPicture p;
            LoadStampPicture(genre, i, &p);
            FThumbs->addItem(new QListWidgetItem(PictureThumbnail(p, kThumbnail), QString()));
        }
    }
    FOK->setEnabled(false);
}

void TfrmCalStampStyle::SetCode(int Code) {
    int thumb = -1;
    if (FMark) {
        thumb = MarkSelectionOf(Code);
    } else if (const auto sel = StampSelectionOf(Code, StampGenreCount())) {
        if (sel->ComboIndex < FGenre->count()) {
            FGenre->setCurrentIndex(sel->ComboIndex); // reloads
            thumb = sel->Thumbnail;
        }
    }
    FThumbs->clearSelection();
    if (thumb >= 0 && thumb < FThumbs->count()) FThumbs->setCurrentRow(thumb);
}

int TfrmCalStampStyle::GetCode() const {
    const QList<QListWidgetItem*> sel = FThumbs->selectedItems();
    if (sel.isEmpty()) return -1;
    const int thumb = FThumbs->row(sel.front());
    return FMark ? MarkCode(thumb) : StampCode(FGenre->currentIndex(), thumb);
}

} // namespace pemtrix
