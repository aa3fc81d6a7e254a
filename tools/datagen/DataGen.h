// The data-folder generator: every area of the program adds the items it reads at start-up or on
// demand (catalogues, pictures, papers, templates, sample documents) as one source file here that
// registers its items. The generator runs at build time and writes them beside the executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QImage;

namespace pemtrix::datagen {

struct TGenContext {
    std::filesystem::path ProgramDir; // the executable's folder (tables, "Images.res")
    std::filesystem::path DataDir;    // ProgramDir / "Data"

    // A path below the data folder from a data path with "\" separators ("Photos\Photos.dat").
    std::filesystem::path Data(const std::string& dataPath) const;
    // Writes bytes beside the target and renames them over it; creates the folders on the way.
    void WriteFile(const std::filesystem::path& path, const std::string& bytes) const;
    void WriteText(const std::filesystem::path& path, const std::string& utf8) const {
        WriteFile(path, utf8);
    }
};

using TGenItem = std::function<void(const TGenContext&)>;

// The resource file "Images.res" beside the executable, which the program's image packs read. Any
// item adds its pictures to it with ImagesRes().Add (a type such as "CBM", or an ordinal such as
// 2 for RT_BITMAP, and a name; names are stored in upper case); the file is written once, after
// every other item has run (the item "Images.res", order kImagesResOrder). AddBitmap stores a DIB
// (a BMP file without its file header) as RT_BITMAP, AddCompressedBitmap a whole BMP file in the
// compressed container as "CBM".
class TResFileBuilder {
public:
    void Add(const std::string& type, const std::string& name, const std::string& bytes);
    void Add(uint16_t typeOrdinal, const std::string& name, const std::string& bytes);
    void AddBitmap(const std::string& name, const QImage& image);
    void AddCompressedBitmap(const std::string& name, const QImage& image);
    bool Has(const std::string& name) const;
    // The 32-bit .RES image: the empty leading record, then the entries in the order added.
    std::string Bytes() const;

private:
    struct TEntry {
        bool Ordinal;
        uint16_t TypeOrdinal;
        std::string Type, Name, Data;
    };
    std::vector<TEntry> FEntries;
};
TResFileBuilder& ImagesRes();
constexpr int kImagesResOrder = 1000000;

// Registers the program's classes for streaming (imaging, document, calendar, papers) once, for the
// items that write documents or papers.
void RegisterProgramClasses();

// Registers an item. Items run in ascending order, then by name, so that an item can read what an
// earlier one wrote (templates read the paper library, for example).
bool RegisterItem(int order, const char* name, TGenItem item);

} // namespace pemtrix::datagen

#define PEMTRIX_DATAGEN_CONCAT2(a, b) a##b
#define PEMTRIX_DATAGEN_CONCAT(a, b) PEMTRIX_DATAGEN_CONCAT2(a, b)
// PEMTRIX_DATAGEN_ITEM(order, "name") { ...body using ctx... }
#define PEMTRIX_DATAGEN_ITEM(order, name)                                                                    \
    static void PEMTRIX_DATAGEN_CONCAT(DataGenItem_, __LINE__)(const ::pemtrix::datagen::TGenContext&);      \
    static const bool PEMTRIX_DATAGEN_CONCAT(DataGenReg_, __LINE__) =                                        \
        ::pemtrix::datagen::RegisterItem(order, name, &PEMTRIX_DATAGEN_CONCAT(DataGenItem_, __LINE__));      \
    static void PEMTRIX_DATAGEN_CONCAT(DataGenItem_, __LINE__)(const ::pemtrix::datagen::TGenContext& ctx)
