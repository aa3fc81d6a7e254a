/*
 * Gives dialogs a thumbnail browser through an installable factory and supplies the arithmetic,
 * captions and Qt pieces used around it. The factory has to be installed before CreateImageBrowser
 * is called, which otherwise returns null. The rule functions keep no state of their own: the sort
 * column belongs to the caller, and a grid comes from Arrange before Position and Rows are asked.
 * The factory and the picture of LoadVer1Mark are shared by the whole process.
 */
#include "imaging/UImageBrowserOps.h"

#include "framework/UAppFrame.h"
#include "framework/UCoordUtil.h"
#include "imaging/UPictureEX.h"
#include "platform/base/Codec.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace pemtrix {

namespace {
// A local static is built on first use, so a registration that runs during static initialisation
// already finds a constructed object.
TImageBrowserFactory& Factory() {
    static TImageBrowserFactory F;
    return F;
}
std::string WarningText(const char* First) {
    return std::string(First) + "\n\n" + ExpandMacros("$(AppName)の") + "\nCDを正しくセットしてください。";
}

} // namespace

void SetImageBrowserFactory(TImageBrowserFactory F) {
    Factory() = std::move(F);
}

TImageBrowserOps* CreateImageBrowser(QWidget* Owner) {
    return Factory() ? Factory()(Owner) : nullptr;
}

TRect ThumbnailRect(int SourceW, int SourceH, int Size) {
    if (SourceW <= 0 || SourceH <= 0) return {0, 0, 0, 0};
    // For Size 100 the box is 98 x 88, and a 200 x 100 source gets 98 x 49. The lower bounds of 1
    // keep tiny cells and very thin images from vanishing.
    const TRect R = ScaleRectToFit({0, 0, SourceW, SourceH}, std::max(1, Size - 2), std::max(1, Size - 12));
    return {0, 0, std::max(1, RectWidth(R)), std::max(1, RectHeight(R))};
}

uint16_t ThumbnailCacheLimit(int Size) {
    if (Size <= 0) return 1;
    const int64_t Cell = int64_t(Size) * Size * 3;
    // Size 100 takes 30,000 bytes a cell and gives 349. Size 2000 would give 0 and is raised to 1;
    // very small sizes are cut to 65535 so that the result fits its type.
    const int64_t N = 10485760 / Cell;
    return uint16_t(std::clamp<int64_t>(N, 1, 65535));
}

std::string EllipsizeText(const std::string& Text, int Width,
                          const std::function<int(const std::string&)>& Measure) {
    if (Measure(Text) <= Width) return Text;
    // Byte offsets of the character boundaries.
    std::vector<size_t> Ends;
    for (size_t Pos = 0; Pos < Text.size();) {
        // Advancing by at least one byte guarantees that the loop ends, and the minimum below
        // keeps a truncated last character inside the text.
        Pos += std::max<size_t>(1, Utf8CharLength(Text, Pos));
        Ends.push_back(std::min(Pos, Text.size()));
    }
    // Here n is the number of characters kept, starting at one less than all: "abcd" tries
    // "abc...", "ab...", "a..." and then "...". The last is returned even when it is too wide.
    for (size_t n = Ends.size(); n-- > 0;) {
        const std::string S = Text.substr(0, n == 0 ? 0 : Ends[n - 1]) + "...";
        if (Measure(S) <= Width || n == 0) return S;
    }
    // Reached only for an empty text that measures wider than Width.
    return "...";
}

TThumbnailGrid TThumbnailGrid::Arrange(int ItemW, int ItemH, int ViewWidth) {
    TThumbnailGrid G;
    G.CellWidth = std::max(1, ItemW + 10);
    G.CellHeight = std::max(1, ItemH + 10);
    G.Columns = ViewWidth / G.CellWidth;
    if (G.Columns <= 0) {
        G.Columns = 1;
        G.Margin = 0;
    } else {
        // The last column's 10-pixel gap is not counted. Items 100 wide in a view of 350 give
        // cells of 110, 3 columns and a margin of (350 - 320) / 2 = 15. A view narrower than one
        // cell gets a single column at the left edge, so Columns stays a valid divisor.
        G.Margin = (ViewWidth - (G.Columns * G.CellWidth - 10)) / 2;
    }
    return G;
}

TPoint TThumbnailGrid::Position(int Index, int LeftOffset) const {
    return {(Index % Columns) * CellWidth + LeftOffset + Margin, (Index / Columns) * CellHeight};
}

int TThumbnailGrid::Rows(int Count) const {
    return Count <= 0 ? 0 : (Count + Columns - 1) / Columns;
}

std::string ReportSizeText(int64_t Bytes) {
    // Negative sizes count as 0. For example, 1,500,000 bytes round to 1465 and read "1,465KB",
    // while anything below 512 bytes reads "0KB".
    const int64_t K = int64_t(std::llround(double(std::max<int64_t>(0, Bytes)) / 1024.0));
    std::string Digits = std::to_string(K), Out;
    for (size_t i = 0; i < Digits.size(); ++i) {
        if (i > 0 && (Digits.size() - i) % 3 == 0) Out += ',';
        Out += Digits[i];
    }
    return Out + "KB";
}

int ReportSortParameter(int Column, int& SortColumn) {
    // Repeated clicks on column 2 give 3, -3, 3 and so on, since -1 matches no column the next
    // time. The added 1 lets column 0 carry a sign.
    if (Column == SortColumn) {
        SortColumn = -1;
        return -(Column + 1);
    }
    SortColumn = Column;
    return Column + 1;
}

std::string FormatCountCaption(const std::string& Pattern, int Number) {
    std::string Out;
    bool Used = false;
    for (size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] != '%') {
            Out += Pattern[i];
            continue;
        }
        if (i + 1 < Pattern.size() && Pattern[i + 1] == '%') {
            Out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool Left = false, Zero = false;
        for (; j < Pattern.size() && (Pattern[j] == '-' || Pattern[j] == '0'); ++j)
            (Pattern[j] == '-' ? Left : Zero) = true;
        int Width = 0, WidthDigits = 0;
        // Further digits are counted but not added, so a long run cannot overflow Width and is
        // still rejected below.
        for (; j < Pattern.size() && std::isdigit(static_cast<unsigned char>(Pattern[j])); ++j, ++WidthDigits)
            if (WidthDigits < 3) Width = Width * 10 + (Pattern[j] - '0');
        // Only the first valid placeholder takes the number. For anything else just the "%" is
        // emitted and i stays put, so the following characters are copied by the normal loop.
        if (Used || WidthDigits > 2 || j >= Pattern.size() ||
            (Pattern[j] != 'd' && Pattern[j] != 'i' && Pattern[j] != 'u')) {
            Out += '%';
            continue;
        }
        std::string Digits = std::to_string(Number);
        if (int(Digits.size()) < Width) {
            // Zeros go between the sign and the digits: -5 with "%04d" becomes "-005". The "-"
            // flag overrides "0" and pads with spaces on the right.
            const std::string Pad(size_t(Width) - Digits.size(), Zero && !Left ? '0' : ' ');
            if (Left)
                Digits += Pad;
            else if (Zero && Number < 0)
                Digits = "-" + Pad + Digits.substr(1);
            else
                Digits = Pad + Digits;
        }
        Out += Digits;
        Used = true;
        // Stops on the conversion letter; the loop's own increment steps past it.
        i = j;
    }
    return Out;
}

// A panel that holds one docked form, filling it.
QWidget* MakeDockPanel(QWidget* Parent) {
    auto* P = new QWidget(Parent);
    P->setObjectName("FormPanel1");
    auto* L = new QVBoxLayout(P);
    L->setContentsMargins(0, 0, 0, 0);
    return P;
}

void DockInto(QWidget* Panel, QWidget* Form) {
    Form->setWindowFlags(Qt::Widget);
    Form->setParent(Panel);
    // Panel must already have a layout, as one from MakeDockPanel does.
    Panel->layout()->addWidget(Form);
    // Needed because setParent hides the widget, even if it was visible before.
    Form->show();
}

QLabel* MakeWarningPanel(QWidget* Parent, const char* First) {
    auto* L = new QLabel(QString::fromStdString(WarningText(First)), Parent);
    L->setObjectName("lblWarning");
    L->setAlignment(Qt::AlignCenter);
    L->setWordWrap(true);
    QFont F = L->font();
    F.setBold(true);
    F.setPixelSize(15);
    L->setFont(F);
    L->hide();
    return L;
}

void LoadVer1Mark(TPicture* Picture) {
    static std::once_flag Once;
    static TPictureEx* Mark = nullptr;
    // The load is tried once. A std::exception is swallowed inside, so the call counts as done:
    // later calls do not retry and assign Mark as the failed load left it. Mark is kept until the
    // process ends.
    std::call_once(Once, [] {
        Mark = new TPictureEx();
        TResourceImageLoader Loader(Mark);
        Loader.SetResFile("Images.res");
        Loader.SetResType("RT_BITMAP");
        Loader.SetResName("VER1MARK");
        try {
            Loader.Load();
        } catch (const std::exception&) {
        }
    });
    Picture->Assign(Mark);
}

int ThumbSizeOfIndex(int Index) {
    switch (Index) {
    case 1:
        return 100;
    case 2:
        return 150;
    case 3:
        return 200;
    default:
        return 50;
    }
}

QButtonGroup* MakeSizeGroup(QWidget* Parent, QBoxLayout* Into) {
    auto* Box = new QGroupBox(QString::fromUtf8("サイズ"), Parent);
    Box->setObjectName("rgSize");
    auto* L = new QHBoxLayout(Box);
    auto* G = new QButtonGroup(Box);
    const char* Items[] = {"50x50", "100x100", "150x150", "200x200"};
    for (int i = 0; i < 4; ++i) {
        auto* R = new QRadioButton(QString::fromUtf8(Items[i]), Box);
        // The ids must stay in step with ThumbSizeOfIndex: id 1 is labelled "100x100" and maps to
        // 100 there.
        G->addButton(R, i);
        L->addWidget(R);
    }
    G->button(1)->setChecked(true);
    Into->addWidget(Box);
    return G;
}

} // namespace pemtrix
