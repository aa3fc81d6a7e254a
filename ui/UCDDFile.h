// A library of text distortions: a structured-storage file whose list "Patterns\List" names one
// stream per pattern, each holding a distortion's data. Nothing in the program opens one yet; an
// empty distortion is never looked up.
#pragma once
#include "platform/streaming/Persistent.h"

#include <memory>
#include <string>

namespace pemtrix {

class TCoonsDistortion;
class TDocStream;
class TDocStreamList;
class TRootStorage;

class TCDDFile : public TComponent {
    PEMTRIX_CLASS(TCDDFile, TComponent)
public:
    explicit TCDDFile(TComponent* AOwner = nullptr);
    ~TCDDFile() override;
    // Opens the library for reading (raises what the storage raises); Close first.
    void Open(const std::string& FileName);
    void Close();
    bool IsOpen() const { return FStorage != nullptr; }
    int Count() const;
    // The stream of pattern Index, for reading.
    std::unique_ptr<TDocStream> OpenPattern(int Index);
    void LoadPattern(TCoonsDistortion* Distortion, int Index);
    // The first pattern with Distortion's identity; -1 for none and for an empty distortion.
    int IndexOfPattern(const TCoonsDistortion* Distortion);

    static constexpr const char* kListPath = "Patterns\\List";

private:
    std::unique_ptr<TRootStorage> FStorage;
    std::unique_ptr<TDocStreamList> FList;
};

} // namespace pemtrix
