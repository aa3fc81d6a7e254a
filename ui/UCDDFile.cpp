/*
 * Reads distortion patterns by index from a stream list inside a storage file. While no file is
 * open the count is zero, so loading does nothing and searching finds nothing.
 */
#include "ui/UCDDFile.h"

#include "framework/UDocFile.h"
#include "imaging/UCoonsDistortion.h"

namespace pemtrix {

TCDDFile::TCDDFile(TComponent* AOwner) : TComponent(AOwner) {}

TCDDFile::~TCDDFile() {
    Close();
}

void TCDDFile::Open(const std::string& FileName) {
    Close();
    // Both objects are built before FStorage is set, so a constructor that throws leaves the file
    // closed.
    auto storage = std::make_unique<TFileStorage>(FileName, 0);
    FList = std::make_unique<TDocStreamList>(storage.get(), kListPath);
    FStorage = std::move(storage);
}

void TCDDFile::Close() {
    // The list was built on a raw pointer to the storage, so it goes first.
    FList.reset();
    FStorage.reset();
}

int TCDDFile::Count() const {
    return FList ? FList->Count() : 0;
}

std::unique_ptr<TDocStream> TCDDFile::OpenPattern(int Index) {
    if (!FList) return nullptr;
    return FList->OpenStream(Index, 0);
}

void TCDDFile::LoadPattern(TCoonsDistortion* Distortion, int Index) {
    std::unique_ptr<TDocStream> s = OpenPattern(Index);
    if (s) Distortion->ReadData(s.get());
}

int TCDDFile::IndexOfPattern(const TCoonsDistortion* Distortion) {
    if (!Distortion || Distortion->IsEmpty()) return -1;
    TCoonsDistortion scratch;
    for (int i = 0; i < Count(); ++i) {
        LoadPattern(&scratch, i);
        if (scratch.IsSameID(Distortion)) return i;
    }
    return -1;
}

} // namespace pemtrix
