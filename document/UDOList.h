// Lists of drawing objects, and the block in which such lists travel through the clipboard and
// files: a count, then each object as a component stream. Blocks are outside input: every object
// is checked whole before anything is created from it.
#pragma once
#include "document/UDrawObject.h"

#include <string>
#include <vector>

namespace pemtrix {

// A list of drawing-object references; it owns its items only through FreeAll. Lists gathered
// from a site are ordered top-most first.
class TDOList {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TDrawObject* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
    void SetItem(int i, TDrawObject* o) { FItems.at(static_cast<size_t>(i)) = o; }
    void Add(TDrawObject* o) { FItems.push_back(o); }
    void Clear() { FItems.clear(); }
    int IndexOf(const TDrawObject* o) const;
    void FreeAll();
    const std::vector<TDrawObject*>& Vector() const { return FItems; }

    // A signed 32-bit count, then each object as a component stream.
    void SaveToStream(TStream* Stream);
    // Clears the list, then reads the objects of a block. The count is checked against the bytes
    // left, and each object is checked whole before it is created: components of other
    // registered classes (or holding such) are skipped, unknown classes and broken data raise
    // EReadError and leave the list empty. Objects with nothing to show (a group without members)
    // are dropped. The objects read belong to the caller.
    void LoadFromStream(TStream* Stream);
    // Clones of the objects, keeping their names, under the private format; nothing for an empty
    // list.
    void CopyToClipboard(const std::string& Format = DefaultObjectClipboardFormat);
    // Reads the objects of the private format when the clipboard holds it (names cleared, no
    // owner, no parent); leaves the list alone otherwise.
    void PasteFromClipboard(const std::string& Format = DefaultObjectClipboardFormat);

    // The private clipboard format of drawing objects: the application's name.
    static constexpr const char* DefaultObjectClipboardFormat = "$(AppName)";

private:
    std::vector<TDrawObject*> FItems;
};

// The name under which object blocks of a private clipboard format travel: Format with its
// macros expanded (so "$(AppName)" becomes the application's name).
std::string ClipboardFormatName(const std::string& Format);

} // namespace pemtrix
