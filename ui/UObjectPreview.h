// The live preview of the text and code dialogs: a disabled draw site (240 units per inch, no border)
// inside a scroll box that shows the dialog's working copy centred, at true size or fitted.
// Kept apart from the dialogs, whose control headers and the draw site's do not meet.
#pragma once
#include <QScrollArea>

#include <functional>

namespace pemtrix {

class TDrawSite;
class TLORectBase;

class TObjectPreview : public QScrollArea {
public:
    explicit TObjectPreview(QWidget* Parent = nullptr);
    ~TObjectPreview() override;
    TDrawSite* Site() const { return FSite; }
    // Puts Copy on the site (again) and runs Changed whenever it changes.
    void Attach(TLORectBase* Copy, std::function<void()> Changed);
    // Takes the copy off the site without freeing it.
    void Detach();
    // Sizes the copy (AutoSize: a text fitted to its text), sizes and centres the site around it and
    // scales it: 100 % when TrueSize, else the largest that fits. ShowSite hides an empty text.
    void Refresh(bool AutoSize, bool TrueSize, bool ShowSite);
    int Scale() const;

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    TDrawSite* FSite;
    bool FTrueSize = false, FShowSite = true;
    TLORectBase* FCopy = nullptr;
    QWidget* FCanvas;
};

} // namespace pemtrix
