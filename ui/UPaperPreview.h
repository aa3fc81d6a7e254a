// The preview of the paper dialogs: a panel of grey ($B4B4B4) holding a paper site at 254 dpi that
// does not answer the mouse and fits itself into the panel whenever the panel is resized.
#pragma once

class QWidget;

namespace pemtrix {

class TPaperSite;

// Creates the panel (object name "pnlPreview", at least MinWidth x MinHeight) and its site.
TPaperSite* CreatePaperPreview(QWidget* Parent, int MinWidth, int MinHeight, QWidget** Panel);

} // namespace pemtrix
