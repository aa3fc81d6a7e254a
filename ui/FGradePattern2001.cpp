/*
 * Shows the gradient presets as painted thumbnails and returns the colours of the one chosen.
 * ChooseGradientPreset first assigns the fill to FSpec; the first showing then runs LoadItems,
 * which paints each preset line with that fill. The line itself travels with its list item, and
 * CheckInput parses it again into FResult.
 */
#include "ui/FGradePattern2001.h"

#include "imaging/UColorSpec.h"
#include "platform/graphics/Canvas.h"
#include "ui/UGradientPresets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QRadioButton>

namespace pemtrix {

TfrmGradePattern2001::TfrmGradePattern2001(QWidget* Parent)
    : TPropertyForm(Parent, "frmGradePattern2001", "グラデーションのカラーパターン") {
    HelpContext = 5046;
    setSizeGripEnabled(true);
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    FSpec = std::make_unique<TColorSpec>();
    TabBar()->hide();
    QWidget* page = AddPage("", "tsPresets");
    auto* l = new QVBoxLayout(page);
    FList = new QListWidget(page);
    FList->setObjectName("cImagePack");
    FList->setViewMode(QListView::IconMode);
    FList->setResizeMode(QListView::Adjust);
    FList->setMovement(QListView::Static);
    FList->setSpacing(4);
    l->addWidget(FList, 1);
    auto* sizes = new QGroupBox("サイズ", page);
    auto* sl = new QHBoxLayout(sizes);
    auto* group = new QButtonGroup(sizes);
    const char* names[4] = {"50x50", "100x100", "150x150", "200x200"};
    for (int i = 0; i < 4; ++i) {
        FSizes[size_t(i)] = new QRadioButton(names[i], sizes);
        // The button id is the size item itself, so the order of the names must match the table in
        // ThumbnailSize: names[1] and 100 belong together.
        group->addButton(FSizes[size_t(i)], i);
        sl->addWidget(FSizes[size_t(i)]);
    }
    sl->addStretch(1);
    l->addWidget(sizes);
    FSizes[1]->setChecked(true);
    QObject::connect(group, &QButtonGroup::idClicked, this, [this](int i) { SetSizeItem(i); });
    QObject::connect(FList, &QListWidget::itemDoubleClicked, this, [this] { btnOK()->Click(); });
    QObject::connect(FList, &QListWidget::itemSelectionChanged, this,
                     [this] { btnOK()->SetEnabled(!FList->selectedItems().isEmpty()); });
    btnOK()->SetEnabled(false);
    resize(560, 460);
    FinishSetup();
}

TfrmGradePattern2001::~TfrmGradePattern2001() = default;

int TfrmGradePattern2001::ThumbnailSize(int Item) {
    static constexpr int sizes[4] = {50, 100, 150, 200};
    return Item >= 0 && Item < 4 ? sizes[Item] : 50;
}

// Before the first showing only the number is kept, as FSpec may not be filled yet; showEvent does
// the painting then.
void TfrmGradePattern2001::SetSizeItem(int Item) {
    FSizeItem = Item;
    if (FLoaded) LoadItems();
}

void TfrmGradePattern2001::LoadItems() {
    FLoaded = true;
    const int side = ThumbnailSize(FSizeItem);
    // The rows follow the order of GradientPresetLines at any size, so the row number is enough to
    // restore the choice after clear().
    const int selected = FList->currentRow();
    FList->clear();
    FList->setIconSize(QSize(side, side));
    TColorSpec spec;
    for (const std::string& line : GradientPresetLines()) {
        const std::vector<TColor> colors = ParsePresetLine(line);
        // Started afresh from FSpec each round, so a preset of three colours leaves nothing behind
        // for a following one of two. The kind is set after Assign, which would otherwise bring
        // back that of the fill.
        spec.Assign(FSpec.get());
        spec.SetKind(cskGradation);
        spec.SetGradColNum(int(colors.size()));
        for (size_t i = 0; i < colors.size(); ++i) spec.SetGradColor(int(i), colors[i]);
        QImage img(side, side, QImage::Format_RGB888);
        img.fill(Qt::white);
        {
            TCanvas c(&img);
            spec.Paint(&c, Rect(0, 0, side, side));
        }
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(img)), QString());
        item->setData(Qt::UserRole, QString::fromStdString(line));
        FList->addItem(item);
    }
    if (selected >= 0) FList->setCurrentRow(selected);
}

void TfrmGradePattern2001::showEvent(QShowEvent* Event) {
    TPropertyForm::showEvent(Event);
    if (!FLoaded) LoadItems();
}

// In Qt the current item need not be selected, hence the second test; a line that yields no
// colours is turned down too.
bool TfrmGradePattern2001::CheckInput() {
    QListWidgetItem* item = FList->currentItem();
    if (!item || !item->isSelected()) return false;
    FResult = ParsePresetLine(item->data(Qt::UserRole).toString().toStdString());
    return !FResult.empty();
}

std::vector<TColor> ChooseGradientPreset(QWidget* Owner, const TColorSpec& Spec) {
    TfrmGradePattern2001 dialog(Owner);
    // Must come before ShowModal, since the thumbnails are painted from this fill during the first
    // showing.
    dialog.Spec()->Assign(const_cast<TColorSpec*>(&Spec));
    if (dialog.ShowModal() != mrOk) return {};
    return dialog.Result();
}

} // namespace pemtrix
