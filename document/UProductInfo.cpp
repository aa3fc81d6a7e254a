/*
 * Keeps records of captioned text lines and a file-backed database of such records. Open resolves
 * the file name and loads the file into FStorage, or begins a new database there; FEntries then
 * gives each entry as a stream holding one whole record. A record is found by the identity stored
 * inside it, so a lookup reads entries until one matches. Changes stay in FStorage until Save
 * writes them out, and CloseProductDB does that at the end for the database of the process.
 */
#include "document/UProductInfo.h"

#include "document/UDocResource.h"
#include "framework/UAppFrame.h"
#include "framework/UDocFile.h"
#include "platform/base/ScopeExit.h"
#include "platform/streaming/ComponentStream.h"

#include <QDir>
#include <QFileInfo>

#include <filesystem>

namespace pemtrix {

// ---- TProductItem ------------------------------------------------------------------------------

TProductItem::TProductItem(TCollection* Collection) : TCollectionItem(Collection) {}

void TProductItem::DeclareProperties(TPropertyBuilder<TProductItem>& p) {
    p.Object("Info", &TProductItem::Info, &TProductItem::SetInfo);
    p.Str("FieldName", &TProductItem::FieldName, &TProductItem::SetFieldName);
}

void TProductItem::Assign(TPersistent* Source) {
    if (auto* s = dynamic_cast<TProductItem*>(Source)) {
        FInfo.Assign(static_cast<const TStrings*>(&s->FInfo));
        FFieldName = s->FFieldName;
        return;
    }
    TCollectionItem::Assign(Source);
}

// ---- TProductInfo ------------------------------------------------------------------------------

namespace {

const char* const ProductCaptions[] = {"メインタイトル", "サブタイトル", "担当者",    "コピーライト",
                                       "バージョン",     "日付",         "自由項目1", "自由項目2",
                                       "自由項目3",      "自由項目4"};
// The captions before this index are set again on each call of EnsureCaptions; from it on they are
// defaults that an existing FieldName survives.
constexpr int AlwaysCaptioned = 7;
const char* const CreatorCaptions[] = {"会社名",    "部署名",    "TEL",      "FAX",
                                       "郵便番号",  "住所1",     "住所2",    "ホームページ",
                                       "自由項目1", "自由項目2", "自由項目3"};

} // namespace

TProductInfo::TProductInfo(TComponent* Owner) : TComponent(Owner), FID(CreateGUID()) {
    EnsureCaptions();
}

void TProductInfo::DeclareProperties(TPropertyBuilder<TProductInfo>& p) {
    p.Object("Items", &TProductInfo::Items, &TProductInfo::SetItems);
}

void TProductInfo::EnsureCaptions() {
    while (FItems.Count() < 10) FItems.Add();
    for (int i = 0; i < 10; ++i) {
        TProductItem* item = FItems.Items(i);
        if (i < AlwaysCaptioned || item->FieldName().empty()) item->SetFieldName(ProductCaptions[i]);
    }
}

// A new record already has ten items with product captions, so this adds the eleventh and
// overwrites all the others.
void TProductInfo::MakeCreatorCaptions() {
    while (FItems.Count() < 11) FItems.Add();
    for (int i = 0; i < 11; ++i) FItems.Items(i)->SetFieldName(CreatorCaptions[i]);
}

void TProductInfo::DefineProperties(TFiler* Filer) {
    TComponent::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        "GUID",
        [this](TStream* S) {
            uint8_t b[16];
            // Checked before reading, so a block of another length raises EReadError and leaves
            // FID as it was.
            if (S->Size() != 16) throw EReadError("Invalid GUID data");
            S->ReadBuffer(b, 16);
            FID = TGUID::FromBytes(b);
        },
        [this](TStream* S) {
            uint8_t b[16];
            FID.ToBytes(b);
            S->WriteBuffer(b, 16);
        },
        true);
}

// The copy has the same identity, so SaveInfo on it overwrites the entry of the original. A copy
// meant as a new entry needs another identity through SetID first.
void TProductInfo::AssignTo(TPersistent* Dest) {
    if (auto* d = dynamic_cast<TProductInfo*>(Dest)) {
        d->FItems.Assign(&FItems);
        d->FID = FID;
        return;
    }
    TComponent::AssignTo(Dest);
}

// ---- TProductDB --------------------------------------------------------------------------------

namespace {

constexpr const char* EntryListPath = "Infos\\NameList";

} // namespace

std::string ProductDBFileName(const std::string& Name) {
    std::string expanded = ExpandMacros(Name);
    for (char& c : expanded)
        if (c == '\\') c = '/';
    const QFileInfo file(QString::fromStdString(expanded));
    std::string exeDir = ExpandMacros("$(ExeDir)");
    // The macro coming back unexpanded means that there is no program folder to compare with.
    if (exeDir == "$(ExeDir)") return expanded;
    for (char& c : exeDir)
        if (c == '\\') c = '/';
    // Only a file directly in the program folder is redirected, and only its file name is kept;
    // one in a subfolder stays where it is.
    if (QDir(file.absolutePath()) != QDir(QString::fromStdString(exeDir))) return expanded;
    std::string folder = ExpandMacros("$(SystemPreferenceFolder)");
    for (char& c : folder)
        if (c == '\\') c = '/';
    return (std::filesystem::path(folder) / file.fileName().toStdString()).string();
}

TProductDB::TProductDB(TComponent* Owner, const std::string& FileName)
    : TComponent(Owner), FFileName(FileName) {}

TProductDB::~TProductDB() {
    Close();
}

void TProductDB::Close() {
    // The entry list was built on the storage's pointer, so it has to go first.
    FEntries.reset();
    FStorage.reset();
}

void TProductDB::OpenFile() {
    // Both objects are built and checked as locals, so an exception leaves the members untouched.
    // They replace the open database only after every entry has been read.
    auto storage = std::make_unique<TTemporaryStorage>();
    storage->LoadFromFile(FFileName);
    auto entries = std::make_unique<TDocStreamList>(storage.get(), EntryListPath);
    // Every record must read: a database that fails later would fail in the middle of an edit.
    if (entries->Count() < FirstProduct) throw EReadError("The product database has too few entries");
    for (int i = 0; i < entries->Count(); ++i) {
        TProductInfo probe(nullptr);
        auto s = entries->OpenStream(i, 0);
        ReadResourceInto(s.get(), &probe);
    }
    Close();
    FStorage = std::move(storage);
    FEntries = std::move(entries);
}

void TProductDB::StartNew() {
    Close();
    FStorage = std::make_unique<TTemporaryStorage>();
    FEntries = std::make_unique<TDocStreamList>(FStorage.get(), EntryListPath);
    for (int i = 0; i < 2; ++i) {
        // A fresh object for each entry gives each its own identity; with a shared one IndexOf
        // would find only the first.
        TProductInfo creator(nullptr);
        creator.MakeCreatorCaptions();
        WriteEntry(FEntries->AddNewName(), &creator);
    }
    while (EntryCount() < FirstProduct) {
        TProductInfo reserved(nullptr);
        WriteEntry(FEntries->AddNewName(), &reserved);
    }
}

void TProductDB::Open() {
    FFileName = ProductDBFileName(FFileName);
    FSetAside.clear();
    try {
        if (std::filesystem::exists(FFileName)) {
            try {
                OpenFile();
            } catch (const Exception&) {
                // A database that cannot be read must not end the start-up: it is kept aside for
                // the user, and a new one begins.
                std::string aside = FFileName + ".damaged";
                // Looks for a free name, so that an earlier set-aside file is not overwritten:
                // ".damaged", then ".damaged1", then ".damaged2".
                for (int n = 1; std::filesystem::exists(aside); ++n)
                    aside = FFileName + ".damaged" + std::to_string(n);
                std::filesystem::rename(FFileName, aside);
                FSetAside = aside;
                StartNew();
                AppInform("製品情報ファイル「" + FFileName + "」を読み込めませんでした。$(CRLF)「" + aside +
                          "」に移して新しく作成します");
            }
        } else {
            StartNew();
        }
    } catch (...) {
        FModified = false;
        throw;
    }
    // A database just started also counts as unmodified, so CloseProductDB writes no file for it
    // unless an entry was saved or deleted.
    FModified = false;
}

void TProductDB::Save() {
    if (!FStorage) throw EInvalidOperation("The product database is not open");
    const std::filesystem::path dir = std::filesystem::path(FFileName).parent_path();
    if (!dir.empty()) std::filesystem::create_directories(dir);
    FStorage->SaveToFile(FFileName);
    FModified = false;
}

int TProductDB::EntryCount() const {
    return FEntries ? FEntries->Count() : 0;
}

void TProductDB::ReadEntry(int Index, TProductInfo* Record) {
    if (!FEntries || Index < 0 || Index >= FEntries->Count())
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    auto s = FEntries->OpenStream(Index, 0);
    // Read into a local record first: if the stream fails, the caller's Record is unchanged. The
    // ten items made by the constructor are cleared so that they do not mix with the stored ones.
    TProductInfo read(nullptr);
    read.Items()->Clear();
    ReadResourceInto(s.get(), &read);
    Record->Assign(&read);
}

void TProductDB::WriteEntry(int Index, TProductInfo* Record) {
    auto s = FEntries->OpenStream(Index, kModeCreate);
    WriteComponentRes(s.get(), "ProductInfo", Record);
}

int TProductDB::IndexOf(const TProductInfo* Record) {
    TProductInfo probe(nullptr);
    for (int i = 0; i < EntryCount(); ++i) {
        ReadEntry(i, &probe);
        if (probe.SameIdentity(Record)) return i;
    }
    return -1;
}

// A match among the first five entries is not a product: entry 3 gives -1, entry 7 gives 2.
int TProductDB::IndexOfProduct(const TProductInfo* Record) {
    const int i = IndexOf(Record);
    return i >= FirstProduct ? i - FirstProduct : -1;
}

// A record fetched with GetCreatorJ carries the identity of entry 0, so saving it after an edit
// writes entry 0 again and keeps the fixed order of the first entries.
void TProductDB::SaveInfo(TProductInfo* Record) {
    if (!FEntries) throw EInvalidOperation("The product database is not open");
    int i = IndexOf(Record);
    if (i < 0) i = FEntries->AddNewName();
    WriteEntry(i, Record);
    FModified = true;
}

void TProductDB::DeleteInfo(const TProductInfo* Record) {
    const int i = IndexOf(Record);
    if (i < 0) return;
    FEntries->DeleteStream(i);
    FModified = true;
}

// ---- the database of the process ----------------------------------------------------------------

namespace {

std::unique_ptr<TProductDB>& TheDB() {
    static std::unique_ptr<TProductDB> db;
    return db;
}

} // namespace

// The database is not opened here. Until Open has run, EntryCount is 0, and reading an entry or
// calling SaveInfo throws.
TProductDB& ProductDB() {
    auto& db = TheDB();
    if (!db) db = std::make_unique<TProductDB>();
    return *db;
}

void CloseProductDB() {
    auto& db = TheDB();
    // Frees the database even when Save throws.
    ScopeExit free([&db] { db.reset(); });
    if (db && db->IsOpen() && db->Modified()) db->Save();
}

} // namespace pemtrix
