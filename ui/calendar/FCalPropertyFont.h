// The font page of the calendar editor: a font's name and size, with a change event.
#pragma once
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;

namespace pemtrix {

class TFont;
class TObject;

class TfrmCalPropertyFont : public QWidget {
public:
    explicit TfrmCalPropertyFont(QWidget* Parent = nullptr);
    ~TfrmCalPropertyFont() override;
    void SetFont(const TFont* Font);
    TFont* GetFont() const { return FFont.get(); }
    QComboBox* cmbFontName() const { return FName; }
    QComboBox* cmbFontSize() const { return FSize; }
    std::function<void(TfrmCalPropertyFont* Sender)> OnChange;

private:
    void Changed();
    std::unique_ptr<TFont> FFont;
    QComboBox* FName;
    QComboBox* FSize;
    bool FLoading = false;
};

// Fills a font-name box with the usable font names and a size box with the offered sizes.
void FillFontNameBox(QComboBox* Box);
void FillFontSizeBox(QComboBox* Box);

} // namespace pemtrix
