/*
 * Builds a grey panel with a paper site in it and keeps the paper fitted: each resize of the panel
 * hands the site its own current paper again, which makes it lay itself out for the new size.
 */
#include "ui/UPaperPreview.h"

#include "papers/UPaperSite.h"

#include <QResizeEvent>
#include <QWidget>

namespace pemtrix {

namespace {

class TPreviewPanel : public QWidget {
public:
    using QWidget::QWidget;
    TPaperSite* Site = nullptr;

protected:
    void resizeEvent(QResizeEvent* E) override {
        QWidget::resizeEvent(E);
        // Resize events can arrive before CreatePaperPreview has set Site, or before a paper is
        // chosen; both are passed over.
        if (Site && Site->PaperInfo()) Site->SetPaperInfo(Site->PaperInfo());
    }
};

} // namespace

TPaperSite* CreatePaperPreview(QWidget* Parent, int MinWidth, int MinHeight, QWidget** Panel) {
    auto* P = new TPreviewPanel(Parent);
    P->setObjectName("pnlPreview");
    P->setMinimumSize(MinWidth, MinHeight);
    P->setAutoFillBackground(true);
    QPalette Colours = P->palette();
    Colours.setColor(QPalette::Window, QColor(0xB4, 0xB4, 0xB4));
    P->setPalette(Colours);
    auto* Site = new TPaperSite(nullptr, P);
    Site->setObjectName("PaperSite1");
    Site->Scaler()->SetUnitDPI(254);
    Site->SetEnabled(false);
    P->Site = Site;
    // Panel is optional; the site is returned in either case.
    if (Panel) *Panel = P;
    return Site;
}

} // namespace pemtrix
