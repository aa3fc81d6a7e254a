// What the main window asks of the view it hosts (the layout editor, the sheet window or the face
// view that stands in for them).
#pragma once
#include <QWidget>

#include <string>

namespace pemtrix {

class TMainView : public QWidget {
public:
    using QWidget::QWidget;
    // Whether the view may be closed now.
    virtual bool CanClose() { return true; }
    // Stores what the view changed back into the document; binds the view to the document again.
    virtual void StoreToDocument() {}
    virtual void BindDocument() {}
    // Whether the view holds changes not yet in the document, and forgetting them.
    virtual bool IsModified() { return false; }
    virtual void ClearModified() {}
    // Places a dropped file (a picture) in the view; false when the view does not take it.
    virtual bool DropFile(const std::string&) { return false; }
    // The printer set-up changed: the view follows the new printer's printable area.
    virtual void PrinterChanged() {}
    // Whether this is the layout view (the layout editor or its stand-in).
    virtual bool IsLayoutView() const { return false; }
};

} // namespace pemtrix
