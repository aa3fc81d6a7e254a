/*
 * Turns the papers a printer reports into a list of forms measured in 0.1 mm, which can then be
 * searched for an exact size.
 */
#include "papers/UPrinterForm.h"

#include "platform/base/SysUtils.h"
#include "platform/print/Printers.h"

#include <QString>

namespace pemtrix {

TPrinterForm::TPrinterForm() {
    try {
        Add(Printer().Papers());
    } catch (const Exception&) {
        FItems.clear(); // no printer: no forms
    }
}

TPrinterForm::TPrinterForm(const std::vector<TPrinterPaper>& Papers) {
    Add(Papers);
}

// Integer division truncates towards zero, so a negative length is mirrored, rounded and mirrored
// back: 25 gives 3 and -25 gives -3.
int TPrinterForm::TenthsOf(int Hundredths) {
    return Hundredths >= 0 ? (Hundredths + 5) / 10 : -((-Hundredths + 5) / 10);
}

void TPrinterForm::Add(const std::vector<TPrinterPaper>& Papers) {
    for (const TPrinterPaper& P : Papers) {
        TPrinterFormItem Item;
        // The cut is made on a QString, so it counts UTF-16 units and not bytes.
        Item.Name =
            QString::fromStdString(P.DisplayName.empty() ? P.Name : P.DisplayName).left(64).toStdString();
        // Taken before the push, so the number is the item's index plus 1.
        Item.PaperID = static_cast<uint16_t>(FItems.size() + 1);
        Item.Width = TenthsOf(P.Width);
        Item.Height = TenthsOf(P.Height);
        FItems.push_back(std::move(Item));
    }
}

int TPrinterForm::FindPaperFormBySize(int Width, int Height) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Width == Width && FItems[i].Height == Height) return static_cast<int>(i);
    return -1;
}

} // namespace pemtrix
