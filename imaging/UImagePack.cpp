/*
 * Serves numbered pictures that come from files, folder listings or event handlers. A fetch runs
 * from GetImage through DoGetImage to the cache, and on a miss on to the virtual LoadImage, whose
 * result stays cached. A failure ends as the shared error picture, so the caller has something to
 * draw and no exception to handle. The file packs hang on their string list: a change to it is
 * announced first, then empties the cache and is broadcast, because cache entries are keyed by
 * position and not by file name.
 */
#include "imaging/UImagePack.h"

#include "framework/UDataLocator.h"
#include "framework/USupportUtil.h"
#include "imaging/UMaskedImage.h"
#include "platform/formats/Metafile.h"

#include <QString>

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace pemtrix {

namespace fs = std::filesystem;

// ------------------------------------------------------------------------------- error picture

namespace {

std::unique_ptr<TPicture> MakeErrorPicture() {
    static const char* const kText = "イメージ処理\r\nエラー";
    auto picture = std::make_unique<TPicture>();
    TMetafile metafile;
    {
        // The canvas gets a block of its own because a metafile receives the recorded drawing when
        // its canvas is destroyed, and SetGraphic below needs the finished recording.
        TMetafileCanvas canvas(&metafile, nullptr);
        const uint32_t flags = DT_CENTER | DT_NOPREFIX | DT_NOCLIP;
        TRect r{0, 0, 0, 0};
        // DT_CALCRECT paints nothing and only stretches r to the text, so r can then size both the
        // metafile and the white background.
        canvas.DrawText(kText, r, flags | DT_CALCRECT);
        metafile.SetWidth(r.Right);
        metafile.SetHeight(r.Bottom);
        canvas.Brush()->SetColor(clWhite);
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas.FillRect(r);
        canvas.SetBkMode(TRANSPARENT);
        canvas.Font()->SetColor(clRed);
        canvas.DrawText(kText, r, flags);
    }
    picture->SetGraphic(&metafile);
    return picture;
}

} // namespace

TPicture* ImagePackErrorPicture() {
    static std::once_flag once;
    static std::unique_ptr<TPicture> picture;
    // If making the picture throws, call_once leaves the flag unset and a later call tries again.
    // Callers share the one picture and must not free or change it.
    std::call_once(once, [] { picture = MakeErrorPicture(); });
    return picture.get();
}

// ------------------------------------------------------------------------------- TImagePack

TImagePack::TImagePack(TComponent* AOwner)
    : TComponent(AOwner), FBroadcaster(std::make_unique<TBroadcaster>(this)) {}

TImagePack::~TImagePack() {
    // Listeners hear that the pack goes away while it is still whole, then unhook through this
    // pack's Disconnect; the pointer must still lead to the broadcaster meanwhile (reset would
    // clear it first and leave the pack's Disconnect with nothing to reach).
    delete FBroadcaster.get();
    (void)FBroadcaster.release();
}

void TImagePack::DeclareProperties(TPropertyBuilder<TImagePack>& p) {
    p.Event("OnChange", &TImagePack::OnChange);
}

int32_t TImagePack::QueryInterface(const TGUID& iid, void** obj) {
    // Both IDs lead to the IBroadcaster part of the pack, with an explicit cast because the pack
    // has several bases. A null obj turns the call into a mere test for support.
    if (iid == IInterface::IID || iid == IBroadcaster::IID) {
        if (obj) *obj = static_cast<IBroadcaster*>(this);
        return S_OK;
    }
    if (obj) *obj = nullptr;
    return E_NOINTERFACE;
}

void TImagePack::Notify(TObject* Sender, const TGUID& ID) {
    if (FBroadcaster) FBroadcaster->Notify(Sender, ID);
}
void TImagePack::Connect(IListener* Listener) {
    if (FBroadcaster) FBroadcaster->Connect(Listener);
}
void TImagePack::Disconnect(IListener* Listener) {
    if (FBroadcaster) FBroadcaster->Disconnect(Listener);
}

void TImagePack::Changed() {
    Notify(this, NID_ImagePackChanged);
    if (OnChange) OnChange(this);
}

void TImagePack::Changing() {
    Notify(this, NID_ImagePackChanging);
}

void TImagePack::SetCount(int) {
    throw EImagePack("Cannot set count of ImagePack");
}

// The four setters below end here, so they work only in a subclass that overrides this method.
void TImagePack::SetImageRect(int, const TRect&) {
    throw EImagePack("Cannot set ImageRect of ImagePack");
}

namespace {
// The file and custom packs answer GetImageRect by fetching the image, so asking for left, top,
// width and height means four fetches, cheap only while the picture is cached.
TRect RectOf(TImagePack* pack, int index) {
    TRect r;
    pack->GetImageRect(index, r);
    return r;
}
} // namespace

int TImagePack::GetImageLeft(int Index) {
    return RectOf(this, Index).Left;
}
// Moves the rectangle and keeps its width: Left 10 and Right 40 with Value 25 become 25 and 55.
void TImagePack::SetImageLeft(int Index, int Value) {
    const TRect r = RectOf(this, Index);
    SetImageRect(Index, TRect{Value, r.Top, Value + r.Width(), r.Bottom});
}
int TImagePack::GetImageTop(int Index) {
    return RectOf(this, Index).Top;
}
void TImagePack::SetImageTop(int Index, int Value) {
    const TRect r = RectOf(this, Index);
    SetImageRect(Index, TRect{r.Left, Value, r.Right, Value + r.Height()});
}
int TImagePack::GetImageWidth(int Index) {
    return RectOf(this, Index).Width();
}
// Keeps the left edge and moves the right one: Left 10 with Value 50 puts Right at 60.
void TImagePack::SetImageWidth(int Index, int Value) {
    const TRect r = RectOf(this, Index);
    SetImageRect(Index, TRect{r.Left, r.Top, r.Left + Value, r.Bottom});
}
int TImagePack::GetImageHeight(int Index) {
    return RectOf(this, Index).Height();
}
void TImagePack::SetImageHeight(int Index, int Value) {
    const TRect r = RectOf(this, Index);
    SetImageRect(Index, TRect{r.Left, r.Top, r.Right, r.Top + Value});
}

void TImagePack::DrawImageAt(TCanvas* Canvas, int X, int Y, int Index) {
    const TRect r = RectOf(this, Index);
    DrawImage(Canvas, TRect{X, Y, X + r.Width(), Y + r.Height()}, Index);
}

// The answer of GetImage can be ignored, since after a failure the picture holds the error picture
// and that is drawn. A picture without a graphic draws nothing.
void TImagePack::DrawImage(TCanvas* Canvas, const TRect& Rect, int Index) {
    TPicture picture;
    GetImage(&picture, Index);
    if (picture.Graphic()) Canvas->StretchDraw(Rect, picture.Graphic());
}

// A non-negative index asks GetCount each time, which in a custom pack fires OnGetCount.
bool TImagePack::IsInvalidIndex(int Index) {
    return Index < 0 || Index >= GetCount();
}

bool TImagePack::GetImage(TPicture* Picture, int Index) {
    try {
        DoGetImage(Picture, Index);
        return true;
    } catch (...) {
        // Making or assigning the error picture can throw too; swallowing that here keeps GetImage
        // from raising.
        try {
            Picture->Assign(ImagePackErrorPicture());
        } catch (...) {
        }
        return false;
    }
}

// ------------------------------------------------------------------------------- TCachedImagePack

TCachedImagePack::TCachedImagePack(TComponent* AOwner) : TImagePack(AOwner) {}

TCachedImagePack::~TCachedImagePack() {
    ClearCache();
}

void TCachedImagePack::ClearCache() {
    while (!FCache.empty()) FCache.pop_back();
}

// Searches from the back, where the latest used entries sit, and moves a hit to the end: with 3,
// 5, 7 cached, asking for 5 leaves 3, 7, 5. The cache owns the result, which lives until its entry
// is trimmed or cleared; moving entries about does not disturb it, as the vector holds only
// pointers.
TPictureEx* TCachedImagePack::GetCachedPicture(int Index) {
    for (size_t i = FCache.size(); i-- > 0;) {
        if (FCache[i].first != Index) continue;
        // Taken out before the erase, which would otherwise free the picture along with its entry.
        auto entry = std::move(FCache[i]);
        FCache.erase(FCache.begin() + static_cast<std::ptrdiff_t>(i));
        FCache.push_back(std::move(entry));
        return FCache.back().second.get();
    }
    FCache.emplace_back(Index, std::make_unique<TPictureEx>());
    TPictureEx* picture = FCache.back().second.get();
    TrimCache();
    return picture;
}

// A null Picture empties the entry, so the next fetch loads the image again.
void TCachedImagePack::SetCachedPicture(TPicture* Picture, int Index) {
    GetCachedPicture(Index)->SetGraphic(Picture ? Picture->Graphic() : nullptr);
}

void TCachedImagePack::DoGetImage(TPicture* Picture, int Index) {
    // Cleared first, so an invalid index yields an empty picture and not a leftover one. That is
    // no error, and GetImage answers true for it.
    Picture->SetGraphic(nullptr);
    if (IsInvalidIndex(Index)) return;
    TPictureEx* cached = GetCachedPicture(Index);
    // Covers a new entry as well as one whose load produced nothing; the latter is tried again at
    // each fetch.
    if (!cached->Graphic() || cached->Graphic()->Empty()) {
        try {
            LoadImage(cached, Index);
        } catch (...) {
            // The error picture is cached like an image, so a failing file is not read again until
            // its entry leaves the cache.
            cached->Assign(ImagePackErrorPicture());
        }
    }
    Picture->SetGraphic(cached->Graphic());
}

// Lowering the limit frees the oldest pictures at once, and pointers got earlier from
// GetCachedPicture may end with them.
void TCachedImagePack::SetCacheLimit(uint16_t Value) {
    if (Value == FCacheLimit) return;
    FCacheLimit = Value;
    TrimCache();
}

std::vector<int> TCachedImagePack::CachedIndexes() const {
    std::vector<int> out;
    for (const auto& e : FCache) out.push_back(e.first);
    return out;
}

void TCachedImagePack::TrimCache() {
    // At least one entry survives, even at limit 0. GetCachedPicture counts on this: it trims
    // right after adding its new entry at the back, while trimming takes from the front.
    const size_t limit = std::max<size_t>(1, FCacheLimit);
    while (FCache.size() > limit) FCache.erase(FCache.begin());
}

// ------------------------------------------------------------------------------- file packs

TFileImagePackBase::TFileImagePackBase(TComponent* AOwner)
    : TCachedImagePack(AOwner), FFileList(std::make_unique<TStringList>()) {
    FFileList->OnChanging = [this](TObject*) { Changing(); };
    FFileList->OnChange = [this](TObject*) {
        // The cache goes before the broadcast because a listener may fetch at once, and index 2
        // may by now mean another file.
        ClearCache();
        Changed();
    };
}

// Both handlers hold this pack's pointer and call its methods, so they are unhooked before the
// list and the pack's other parts are taken down.
TFileImagePackBase::~TFileImagePackBase() {
    FFileList->OnChanging = nullptr;
    FFileList->OnChange = nullptr;
}

int TFileImagePackBase::GetCount() {
    return FFileList->Count();
}

// The size is known only from the picture itself, so an uncached image is loaded here. A failed
// load reports the size of the error picture.
void TFileImagePackBase::GetImageRect(int Index, TRect& Rect) {
    Rect = TRect{0, 0, 0, 0};
    if (IsInvalidIndex(Index)) return;
    TPicture picture;
    GetImage(&picture, Index);
    Rect = TRect{0, 0, picture.Width(), picture.Height()};
}

void TFileImagePackBase::LoadImage(TPicture* Picture, int Index) {
    const std::string fileName = FFileList->Strings(Index);
    if (OnFileLoad) {
        // A handler that raises leaves the error picture, which is not empty, so the file is not
        // loaded after it.
        try {
            OnFileLoad(this, fileName, Picture);
        } catch (...) {
            Picture->Assign(ImagePackErrorPicture());
        }
    }
    if (!Picture->Graphic() || Picture->Graphic()->Empty()) Picture->LoadFromFile(fileName);
    SetPictureTransparent(Picture, FTransparentColor, FTransparent);
    // Mask and draw image are made during the load, so the first drawing need not wait for them;
    // TSafetyBitmap's Assign carries them on to copies.
    if (auto* bitmap = dynamic_cast<TSafetyBitmap*>(Picture->Graphic())) PrepareMaskedImage(bitmap);
}

void TFileImagePackBase::FilterByExtensions(const std::string& ListText) {
    const std::string list = UpperCase(ListText) + ";";
    // Between BeginUpdate and EndUpdate the deletions count as one change, so the cache is cleared
    // and the listeners are told once, not per file.
    FFileList->BeginUpdate();
    try {
        // Runs backwards so that a deletion does not shift entries still to be checked.
        for (int i = FFileList->Count() - 1; i >= 0; --i) {
            // The semicolon closes the extension: "a.jp" gives ".JP;", which is not in
            // ".BMP;.JPG;", though ".JP" alone would be.
            const std::string key = UpperCase(ExtractFileExt(FFileList->Strings(i))) + ";";
            if (list.find(key) == std::string::npos) FFileList->Delete(i);
        }
    } catch (...) {
        // Without this the list would stay in its update state and keep later changes to itself.
        FFileList->EndUpdate();
        throw;
    }
    FFileList->EndUpdate();
}

void TFileImagePack::DeclareProperties(TPropertyBuilder<TFileImagePack>& p) {
    // The default mirrors the initial value of FCacheLimit; change both together.
    p.Int("CacheLimit", &TCachedImagePack::CacheLimit, &TCachedImagePack::SetCacheLimit).Default(1);
    p.Object("FileList", &TFileImagePackBase::FileList, &TFileImagePackBase::SetFileList);
    p.Event<TOnFileLoadEvent>("OnFileLoad", &TFileImagePackBase::OnFileLoad, "TOnFileLoadEvent");
}

// ------------------------------------------------------------------------------- TFolderImagePack

namespace {

// At a star the rest of the mask is tried at each remaining position of the name, its end
// included. For "a*c" and "abcc" the "c" fails at position 1, leaves a letter over at 2 and fits
// at 3.
bool MatchFrom(const QString& name, int n, const QString& mask, int m) {
    while (m < mask.size()) {
        const QChar c = mask[m];
        if (c == '*') {
            while (m < mask.size() && mask[m] == '*') ++m;
            if (m == mask.size()) return true;
            for (int k = n; k <= name.size(); ++k)
                if (MatchFrom(name, k, mask, m)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (c != '?' && c != name[n]) return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

// The path of a list entry below the folder, elements matched without regard to case when the
// exact path does not exist.
std::string EntryBelow(const std::string& folder, const std::string& relative) {
    const std::string native = DataPathToNative(relative);
    const std::string plain = WithTrailingSlash(folder) + native;
    std::error_code ec;
    // An existing path needs no search, and one with wildcards names no single entry to look for.
    if (fs::exists(plain, ec) || native.find_first_of("*?") != std::string::npos) return plain;
    const std::string found = TryFolder(folder.empty() ? "." : folder, native);
    // The entry stays in the list under its plain path; the failure shows when the image is
    // loaded.
    if (found.empty()) return plain;
    // With an empty folder the search ran in ".", so a leading "./" is cut off again:
    // "./sea/a.bmp" becomes "sea/a.bmp".
    return folder.empty() && found.rfind("./", 0) == 0 ? found.substr(2) : found;
}

bool IsAbsoluteEntry(const std::string& line) {
    // Knows drive names on every platform: "C:a.bmp" counts because its second character is a
    // colon.
    return !line.empty() && (line[0] == '/' || line[0] == '\\' || (line.size() > 1 && line[1] == ':'));
}

} // namespace

// For "readme" and "read*.*" the first try fails for want of a dot; the second drops the ".*" and
// matches "read*".
bool MatchesFileMask(const std::string& Name, const std::string& Mask) {
    const QString name = QString::fromStdString(Name).toCaseFolded();
    const QString mask = QString::fromStdString(Mask).toCaseFolded();
    if (MatchFrom(name, 0, mask, 0)) return true;
    // "name.*" also finds "name" without an extension.
    return mask.endsWith(".*") && !name.contains('.') && MatchFrom(name, 0, mask.left(mask.size() - 2), 0);
}

TFolderImagePack::TFolderImagePack(TComponent* AOwner) : TFileImagePackBase(AOwner) {
    // A directory scan promises no order, so sorting is what gives the images steady indexes.
    FileList()->SetSorted(true);
}

void TFolderImagePack::DeclareProperties(TPropertyBuilder<TFolderImagePack>& p) {
    p.Int("CacheLimit", &TCachedImagePack::CacheLimit, &TCachedImagePack::SetCacheLimit).Default(1);
    p.Str("FileMask", &TFolderImagePack::FileMask, &TFolderImagePack::SetFileMask);
    p.Event<TOnFileLoadEvent>("OnFileLoad", &TFileImagePackBase::OnFileLoad, "TOnFileLoadEvent");
}

void TFolderImagePack::SetFileMask(const std::string& Value) {
    if (Value == FFileMask) return;
    // Stored before the build, because BuildFileList reads the mask from this field.
    FFileMask = Value;
    BuildFileList();
}

std::string TFolderImagePack::BaseFolder() const {
    return ExtractFilePath(DataPathToNative(FFileMask));
}

void TFolderImagePack::BuildFileList() {
    TStringList* list = FileList();
    list->BeginUpdate();
    try {
        list->Clear();
        if (!FFileMask.empty()) {
            const std::string native = DataPathToNative(FFileMask);
            const std::string base = ExtractFilePath(native);
            const std::string mask = ExtractFileName(native);
            if (mask.find_first_of("*?") == std::string::npos) {
                // A list file keeps its own order; sorting would part the group lines from the
                // names below them.
                list->SetSorted(false);
                ReadListFile(native, base);
            } else {
                // Only files are listed: a folder has no picture to show.
                std::error_code ec;
                // A mask without a folder scans the current directory, yet the entries stay bare
                // names because base is empty.
                const fs::path dir = base.empty() ? fs::path(".") : fs::path(base);
                // The error code keeps the scan from throwing: a missing folder ends the loop at
                // once and leaves the list empty.
                for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
                     it.increment(ec)) {
                    const std::string name = it->path().filename().string();
                    if (name.empty() || name[0] == '.') continue;
                    // A separate code, so that a file whose type cannot be read is skipped without
                    // ending the scan.
                    std::error_code e2;
                    if (!it->is_regular_file(e2)) continue;
                    if (MatchesFileMask(name, mask)) list->Add(base + name);
                }
            }
        }
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

void TFolderImagePack::ReadListFile(const std::string& ListFile, const std::string& Base) {
    TStringList lines;
    lines.LoadFromFile(ListFile);
    TStringList* list = FileList();
    std::string folder = Base;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = Trim(lines.Strings(i));
        if (line.empty() || line[0] == ';') continue;
        // A group line becomes an entry with an index of its own, and LoadImage spares it the
        // folder check.
        if (line[0] == '[') {
            list->Add(line);
            continue;
        }
        // "FOLDER", optional blanks, "=": the names that follow are below that sub-folder.
        const std::string upper = UpperCase(line);
        if (upper.rfind("FOLDER", 0) == 0) {
            const std::string rest = TrimLeft(line.substr(6));
            // Without the "=" this is a file name that happens to begin that way, such as
            // "folder1.bmp", and is added below.
            if (!rest.empty() && rest[0] == '=') {
                const std::string sub = Trim(rest.substr(1));
                // Resolved from Base and not from the previous sub-folder, so FOLDER lines do not
                // nest; an empty one returns to Base.
                folder = sub.empty() ? Base : WithTrailingSlash(EntryBelow(Base, sub));
                continue;
            }
        }
        list->Add(IsAbsoluteEntry(line) ? line : EntryBelow(folder, line));
    }
}

void TFolderImagePack::LoadImage(TPicture* Picture, int Index) {
    const std::string entry = FileList()->Strings(Index);
    if (entry.empty() || entry[0] != '[') {
        // However the entry was written, it must name a file inside the mask's folder.
        const std::string base = ExcludeTrailingPathDelimiter(BaseFolder());
        const fs::path b = fs::absolute(base.empty() ? fs::path(".") : fs::path(base)).lexically_normal();
        const fs::path p = fs::absolute(fs::path(DataPathToNative(entry))).lexically_normal();
        // With the folder /pics, /pics/sea/a.bmp gives "sea/a.bmp" and passes, while /pics2/a.bmp
        // gives "../pics2/a.bmp" and fails, which a comparison of leading text would miss.
        const fs::path rel = p.lexically_relative(b);
        const bool inside = !rel.empty() && *rel.begin() != ".." && rel != ".";
        // DoGetImage catches this and caches the error picture, so fetching callers see that and
        // no exception.
        if (!inside) throw EImagePack("The image \"" + entry + "\" lies outside the pack's folder");
    }
    TFileImagePackBase::LoadImage(Picture, Index);
}

// ------------------------------------------------------------------------------- TCustomImagePack

void TCustomImagePack::DeclareProperties(TPropertyBuilder<TCustomImagePack>& p) {
    p.Int("CacheLimit", &TCachedImagePack::CacheLimit, &TCachedImagePack::SetCacheLimit).Default(1);
    p.Event("OnGetCount", &TCustomImagePack::OnGetCount, "TIPOnGetCount");
    p.Event("OnGetImage", &TCustomImagePack::OnGetImage, "TIPOnGetImage");
}

// Without a handler the count is 0 and each index is invalid.
int TCustomImagePack::GetCount() {
    int count = 0;
    if (OnGetCount) OnGetCount(this, count);
    return count;
}

void TCustomImagePack::GetImageRect(int Index, TRect& Rect) {
    Rect = TRect{0, 0, 0, 0};
    if (IsInvalidIndex(Index)) return;
    TPicture picture;
    GetImage(&picture, Index);
    Rect = TRect{0, 0, picture.Width(), picture.Height()};
}

void TCustomImagePack::LoadImage(TPicture* Picture, int Index) {
    if (!OnGetImage) return;
    // The handler takes a TPictureEx. Cache entries are of that type and are filled directly;
    // another kind of picture gets its image through a temporary one.
    if (auto* ex = dynamic_cast<TPictureEx*>(Picture)) {
        OnGetImage(this, ex, Index);
        return;
    }
    TPictureEx temp;
    OnGetImage(this, &temp, Index);
    Picture->Assign(&temp);
}

void TCustomImagePack::Refresh() {
    // A browser's worker may be filling a picture of this cache: the changing notice stops it
    // (and waits for the load in hand) before the cache goes.
    Changing();
    ClearCache();
    Changed();
}

} // namespace pemtrix
