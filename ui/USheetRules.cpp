/*
 * Makes the sheet window's decisions in static functions that keep no state. A face's size travels
 * as the name of the first object in a clipboard block, and ReadFaceBlock takes it from there
 * before it clears the names. The number OverwriteKind returns is the one that OverwriteQuestion
 * and ConfirmOverwrite expect.
 */
#include "ui/USheetRules.h"

#include "document/UDOFunc.h"
#include "document/UDOList.h"
#include "platform/base/SysUtils.h"
#include "platform/streaming/Classes.h"

#include <QChar>
#include <QString>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace pemtrix {

const char* const TSheetRules::DeleteQuestion = "指定されたﾗﾍﾞﾙﾃﾞｰﾀを削除します。よろしいですか？";
const char* const TSheetRules::DeleteSheetQuestion = "「%s」を削除しますか？";

std::string TSheetRules::SizeName(int Width, int Height) {
    char buf[32];
    // Width 1000 and height 500 give "Size000003E8000001F4".
    std::snprintf(buf, sizeof buf, "Size%08X%08X", static_cast<unsigned>(Width),
                  static_cast<unsigned>(Height));
    return buf;
}

bool TSheetRules::ParseSizeName(const std::string& Name, int& Width, int& Height) {
    if (Name.size() != 20 || Name.compare(0, 4, "Size") != 0) return false;
    // Both numbers are collected before either output is set, so a bad second half leaves Width
    // untouched.
    unsigned long v[2];
    for (int k = 0; k < 2; ++k) {
        const std::string digits = Name.substr(4 + 8 * k, 8);
        // strtoul alone would also accept leading blanks, a sign or "0x".
        for (char c : digits)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        v[k] = std::strtoul(digits.c_str(), nullptr, 16);
    }
    // The way through unsigned restores negative values: FFFFFFFF becomes -1.
    Width = static_cast<int>(static_cast<unsigned>(v[0]));
    Height = static_cast<int>(static_cast<unsigned>(v[1]));
    return true;
}

bool TSheetRules::ReadFaceBlock(const std::string& Bytes, const TRect& Frame, TDOList& List, int& Width,
                                int& Height) {
    List.Clear();
    TMemoryStream Stream;
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    // Writing left the position at the end, where loading would find nothing.
    Stream.SetPosition(0);
    try {
        List.LoadFromStream(&Stream);
    } catch (const Exception&) {
        // Objects read before the failure may already be in the list; they are freed here because
        // the caller is handed an empty one.
        List.FreeAll();
        List.Clear();
        return false;
    }
    if (List.Count() == 0 || !ParseSizeName(List.Items(0)->Name(), Width, Height)) {
        List.FreeAll();
        List.Clear();
        return false;
    }
    KeepObjectsInRect(List, Frame);
    // The names may go only now, after the size has been parsed from the first.
    for (TDrawObject* O : List.Vector()) O->SetName("");
    return true;
}

int TSheetRules::OverwriteKind(int SourceWidth, int SourceHeight, int TargetWidth, int TargetHeight,
                               bool TargetHasData) {
    // Widened first, because the difference of two ints can overflow. A difference of exactly 20
    // still counts as the same size: 1000 against 1020 passes, 1021 does not.
    const long long dw = static_cast<long long>(SourceWidth) - TargetWidth;
    const long long dh = static_cast<long long>(SourceHeight) - TargetHeight;
    if (std::llabs(dw) > 20 || std::llabs(dh) > 20) return TargetHasData ? 3 : 2;
    return TargetHasData ? 1 : 0;
}

std::string TSheetRules::OverwriteQuestion(int Kind) {
    switch (Kind) {
    case 1:
        return "複写先ﾗﾍﾞﾙのﾃﾞｰﾀを削除してから複写します。\r\n複写してもよろしいですか？";
    case 2:
    case 3:
        return "複写先のﾗﾍﾞﾙｻｲｽﾞが異なっています。\r\nﾃﾞｰﾀの位置関係が変わりますが複写しますか？";
    default:
        return {};
    }
}

bool TSheetRules::ConfirmOverwrite(int Kind) {
    if (Kind == 0) return true;
    // Any answer other than Yes refuses.
    return AppMessageBox(OverwriteQuestion(Kind), {bkYes, bkNo}, 0, 1) == mrYes;
}

int TSheetRules::ZoomIndex(int Scale) {
    for (int i = 0; i < static_cast<int>(std::size(ZoomSteps)); ++i)
        if (ZoomSteps[i] == Scale) return i;
    return -1;
}

std::string TSheetRules::DefaultTitle(const std::string& ExecutableName) {
    // "/opt/LABEL.x.bin" loses its path, then everything from the first dot, and "LABEL" becomes
    // "Label". A name that starts with a dot gives an empty title.
    QString name = QString::fromStdString(ExecutableName);
    const qsizetype slash = name.lastIndexOf('/');
    if (slash >= 0) name = name.mid(slash + 1);
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name = name.left(dot);
    if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
    return name.toStdString();
}

std::string TSheetRules::ClipboardType(const std::string& Title) {
    return Title + ".SheetLabel";
}

} // namespace pemtrix
