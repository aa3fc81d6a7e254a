// The paper forms of the current printer, in the queue's order, with their sizes in 0.1 mm: the
// paper dialogs name a paper size after the form of exactly that size.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pemtrix {

struct TPrinterPaper;

struct TPrinterFormItem {
    std::string Name;     // at most 64 characters
    uint16_t PaperID = 0; // the form's number in the queue's list, from 1
    int Width = 0;        // 0.1 mm
    int Height = 0;
};

class TPrinterForm {
public:
    // The forms of the current printer; none when there is no printer.
    TPrinterForm();
    explicit TPrinterForm(const std::vector<TPrinterPaper>& Papers);

    int Count() const { return static_cast<int>(FItems.size()); }
    const TPrinterFormItem& Items(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    // The first form of exactly this width and height (the orientation counts); -1 when none.
    int FindPaperFormBySize(int Width, int Height) const;
    // 1/100 mm as 0.1 mm, rounded half away from zero.
    static int TenthsOf(int Hundredths);

private:
    void Add(const std::vector<TPrinterPaper>& Papers);
    std::vector<TPrinterFormItem> FItems;
};

} // namespace pemtrix
