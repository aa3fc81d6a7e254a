/*
 * Lets the user pick a shade figure: a browser lists the catalogue's figures with their search
 * IDs, and a modal dialog around it hands the chosen one back. The ID list is loaded only after
 * the base class has found a catalogue, so the browser shows its genre a second time at the end of
 * construction. In the dialog, the OK button and a double click both end in Accept, which loads
 * the file into the dialog's own picture. SelectShadeFigure copies that picture to the caller's
 * only after OK.
 */
#include "ui/FShadeGallery.h"

#include "framework/Mcrstr.h"
#include "framework/UAppFrame.h"
#include "imaging/UMiscPictureUtils.h"
#include "imaging/UPictureEX.h"
#include "papers/UTemplateList.h"
#include "ui/FImageBrowser.h"
#include "ui/UFrameGallery.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pemtrix {

namespace {

// One memory for the whole process, passed by reference to the base class of each browser.
// ResetSharedState assigns a fresh value to the same object, so references already held stay
// valid.
TShadeGalleryMemory& ShadeMemory() {
    static TShadeGalleryMemory memory;
    return memory;
}

const TShadeGalleryKind kShadeKind{
    "frmShadeGalleryBrowser", "Data\\Shade\\Shade.dat", "シェード図形が見つかりません。", clNone, true, true};

} // namespace

TfrmShadeGalleryBrowser::TfrmShadeGalleryBrowser(QWidget* Owner)
    : TShadeListBrowser(Owner, kShadeKind, ShadeMemory()) {
    FIDPanel = new QWidget(this);
    FIDPanel->setObjectName("pnlImageID");
    auto* il = new QHBoxLayout(FIDPanel);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(new QLabel("ID", FIDPanel));
    FID = new QLineEdit(FIDPanel);
    FID->setObjectName("edtImageID");
    FID->setMaxLength(4);
    FID->setAttribute(Qt::WA_InputMethodEnabled, false);
    FID->setFixedWidth(60);
    il->addWidget(FID);
    FIDButton = new QPushButton(QString::fromUtf8("検索"), FIDPanel);
    FIDButton->setObjectName("btnImageID");
    FIDButton->setEnabled(false);
    FIDButton->setAutoDefault(false);
    il->addWidget(FIDButton);
    FIDPanel->hide();
    TopRow()->addWidget(FIDPanel);
    // Three typed characters leave the button off and the fourth turns it on; the maximum length
    // of 4 stops a fifth.
    connect(FID, &QLineEdit::textChanged, this,
            [this](const QString& T) { FIDButton->setEnabled(T.size() == 4); });
    connect(FIDButton, &QPushButton::clicked, this, [this] { SearchID(); });
    // The ID list only beside a catalogue; one that cannot be read is none.
    if (Catalogue()) {
        // A missing or unreadable list leaves FIDs null, which FillItems and SearchID both accept.
        const std::string ids = LocateCatalogueFile("Data\\Shade\\Shade.ids");
        if (!ids.empty()) try {
                FIDs = std::make_unique<TImageIDList>(ids);
            } catch (const std::exception&) {
            }
    }
    // Shown again, now with the captions of the IDs.
    ShowGenre();
}

TfrmShadeGalleryBrowser::~TfrmShadeGalleryBrowser() = default;

void TfrmShadeGalleryBrowser::ResetSharedState() {
    ShadeMemory() = TShadeGalleryMemory{};
}

// Builds one entry per file in the order of Files(), empty where a file has no ID, so the captions
// stay aligned with the items. When no file has an ID, the base class fills the list instead and
// the search panel is hidden.
void TfrmShadeGalleryBrowser::FillItems() {
    std::vector<std::string> ids;
    bool any = false;
    if (FIDs)
        for (const std::string& f : Files()) {
            ids.push_back(FIDs->GetIDOfFile(f));
            any = any || !ids.back().empty();
        }
    if (any)
        Browser()->SetItemCaptions(ids);
    else
        TShadeListBrowser::FillItems();
    FIDPanel->setVisible(any);
}

void TfrmShadeGalleryBrowser::SearchID() {
    const std::string id = FID->text().toStdString();
    if (!FIDs || id.size() != 4) return;
    const std::string file = FIDs->GetFileOfID(id);
    // An unknown ID and a known ID without a matching file both leave this empty, so they give the
    // same message.
    const std::string found = file.empty() ? std::string() : LocateCatalogueFile(file + ".*");
    if (found.empty()) {
        AppInform(FillPattern("「%s」は見つかりませんでした", id));
        return;
    }
    SelectFile(found);
}

TfrmShadeSelecter::TfrmShadeSelecter(QWidget* Parent)
    : QDialog(Parent), FPicture(std::make_unique<TPictureEx>()) {
    setObjectName("frmShadeSelecter");
    setWindowTitle(QString::fromUtf8("シェード図形の選択"));
    setProperty("HelpContext", 5056);
    setMinimumSize(480, 380);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("fpnlGallery");
    auto* pl = new QVBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    FGallery = new TfrmShadeGalleryBrowser(panel);
    pl->addWidget(FGallery);
    layout->addWidget(panel, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    FOK = new QPushButton("OK", this);
    FOK->setObjectName("btnOK");
    FOK->setDefault(true);
    buttons->addWidget(FOK);
    FCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    FCancel->setObjectName("btnCancel");
    FCancel->setAutoDefault(false);
    buttons->addWidget(FCancel);
    layout->addLayout(buttons);
    auto* ok = new QAction(this);
    ok->setObjectName("actOK");
    connect(ok, &QAction::triggered, this, [this] { Accept(); });
    connect(FOK, &QPushButton::clicked, ok, &QAction::trigger);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
    FGallery->SetDblClickAction(ok);
    FGallery->OnSelectionChanged = [this] { UpdateActions(); };
    UpdateActions();
}

TfrmShadeSelecter::~TfrmShadeSelecter() = default;

void TfrmShadeSelecter::UpdateActions() {
    FOK->setEnabled(FGallery->HasSelection());
}

// A null picture, or one of another class, fails the cast and leaves the gallery's selection as it
// was.
void TfrmShadeSelecter::SetPicture(TPicture* Picture) {
    auto* p = dynamic_cast<TPictureEx*>(Picture);
    if (p && !p->ImageID().empty()) FGallery->SelectFile(p->ImageID());
    UpdateActions();
}

bool TfrmShadeSelecter::Accept() {
    const std::string file = FGallery->GetSelectedShadeFile();
    if (file.empty()) return false;
    // Loading goes into a local picture first, so a cancelled or failed load leaves FPicture
    // untouched and the dialog open.
    TPictureEx loaded;
    try {
        if (!LoadPictureFile(this, &loaded, file)) return false;
    } catch (const std::exception& e) {
        AppInform(e.what());
        return false;
    }
    FPicture->Assign(&loaded);
    done(QDialog::Accepted);
    return true;
}

std::function<int(QDialog&)>& ShadeDialogRunner() {
    static std::function<int(QDialog&)> runner;
    return runner;
}

// Picture must not be null, since OK assigns to it. The copy has to happen here, while the dialog
// that owns the chosen figure is still alive.
bool SelectShadeFigure(QWidget* Owner, TPicture* Picture) {
    TfrmShadeSelecter dialog(Owner);
    dialog.SetPicture(Picture);
    const int result = ShadeDialogRunner() ? ShadeDialogRunner()(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    Picture->Assign(dialog.Picture());
    return true;
}

} // namespace pemtrix
