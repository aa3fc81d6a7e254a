// The history of recently applied fills: a compound file of its own, newest first, at most Limit
// entries, identical fills once. Each entry is the fill as a component resource of a
// TColorSpecWrapper ("ColorSpec\<key>") and a 48 x 48 PNG preview ("Preview\<key>"), listed in
// the name list "ColorSpec\NameList".
//
// The file is open only while one operation runs. Reading operations never create it; a missing
// or damaged file reads as an empty history, and the next Add moves a damaged one aside as
// "<file>.damaged" and starts anew.
#pragma once
#include "imaging/UColorSpec.h"
#include "platform/formats/Graphic.h"
#include "platform/streaming/Persistent.h"

#include <string>

namespace pemtrix {

class TReader;

// The vehicle of a fill in a component stream; the fill is not owned.
class TColorSpecWrapper : public TComponent {
    PEMTRIX_CLASS(TColorSpecWrapper, TComponent)
public:
    explicit TColorSpecWrapper(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    TColorSpec* ColorSpec() const { return FColorSpec; }
    // The fill the wrapper streams (read into in place).
    void SetColorSpecObject(TColorSpec* Value) { FColorSpec = Value; }
    void SetColorSpec(TColorSpec* Value) {
        if (FColorSpec && Value) FColorSpec->Assign(Value);
    }

    // Its own properties only: a stream that holds components inside the wrapper is refused.
    void ReadState(TReader* Reader) override;

private:
    static void DeclareProperties(TPropertyBuilder<TColorSpecWrapper>& p);
    TColorSpec* FColorSpec = nullptr;
};

// The preview of a fill: a new 48 x 48 PNG image painted with the fill's sample painter.
void MakeColorSpecPreview(TColorSpec* Fill, TPicture* Preview);
// The bytes a fill is known by: the fill without its image's pixels as a wrapper's component
// resource, the preview's picture data, then four zero bytes.
std::string ColorSpecHistoryKeyBytes(TColorSpec* Fill, TPicture* Preview);
// The key of a fill: the first 8 bytes of the SHA-256 of those bytes, as a little-endian signed
// 64-bit number in decimal.
std::string ColorSpecHistoryKey(TColorSpec* Fill, TPicture* Preview);

class TColorSpecHistory : public TComponent {
    PEMTRIX_CLASS(TColorSpecHistory, TComponent)
public:
    explicit TColorSpecHistory(TComponent* AOwner = nullptr) : TComponent(AOwner) {}

    // The history file ("\" or "/" between elements).
    const std::string& Filename() const { return FFilename; }
    void SetFilename(const std::string& Value) { FFilename = Value; }
    // Entries kept by Add; below 0 counts as 0. Setting it trims nothing until the next Add.
    int Limit() const { return FLimit; }
    void SetLimit(int Value) { FLimit = Value; }

    // Puts the fill at the top: a new key is stored with its preview, a listed one only moves up.
    // Then the oldest entries go while more than Limit are listed. Creates the file and its
    // folders. Errors pass on.
    void Add(TColorSpec* Fill);
    // Deletes entry Index with its preview. Errors pass on.
    void Delete(int Index);
    // Reads entry Index into the fill (left as it was when reading fails). Errors pass on.
    void LoadItem(int Index, TColorSpec* Fill);
    // The number of entries; 0 for a missing or damaged file.
    int GetCount();
    // The preview of entry Index; an empty picture on any error.
    void GetPreview(int Index, TPicture* Picture);
    // Deletes the file.
    void Clear();

private:
    static void DeclareProperties(TPropertyBuilder<TColorSpecHistory>& p);
    std::string FileNameOnDisk() const;

    std::string FFilename;
    int FLimit = 10;
};

} // namespace pemtrix
