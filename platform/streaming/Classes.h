// Streams, string lists and pointer lists with the class library's behaviour.
#pragma once
#include "platform/base/Object.h"
#include "platform/streaming/Persistent.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pemtrix {

// ---- Streams ------------------------------------------------------------------------------------

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };
using enum TSeekOrigin;

class TStream : public TObject {
public:
    // Bytes actually read/written, which may be fewer than count (0 at the end).
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // The new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t position) { Seek(position, soBeginning); }
    virtual int64_t Size();
    // Streams that cannot be resized raise EStreamError.
    virtual void SetSize(int64_t newSize);

    // All or nothing: raise EReadError "Stream read error" / EWriteError "Stream write error".
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from src's position; count <= 0 copies the whole of src from its start.
    // Returns the number of bytes copied.
    int64_t CopyFrom(TStream* src, int64_t count);

    // Component streams at the stream's position (ComponentStream.h has the same as free
    // functions): "TPF0" data, and the one-component resource wrapped around it.
    void WriteComponent(TComponent* instance);
    TComponent* ReadComponent(TComponent* instance);
    void WriteComponentRes(const std::string& resName, TComponent* instance);
    TComponent* ReadComponentRes(TComponent* instance);
};

// A stream over an open file descriptor (not closed by this class).
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : fHandle(handle) {}
    int Handle() const { return fHandle; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // Truncates or extends; the position moves back when it lies beyond the new end.
    void SetSize(int64_t newSize) override;

protected:
    int fHandle;
};

// Open modes: one access mode combined with one share mode, or fmCreate (optionally combined with
// a share mode), which creates the file or empties an existing one.
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000; // as exclusive
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;
constexpr unsigned fmCreate = 0xFF00;

// Share modes are kept among the program's own opens (in this and other processes) with advisory
// locks: an open fails when it would read or write what another open denies, or deny what another
// open does. Raises EFCreateError / EFOpenError with the file name and the reason.
class TFileStream : public THandleStream {
public:
    TFileStream(const std::string& fileName, unsigned mode, unsigned rights = 0666);
    ~TFileStream() override;
    const std::string& FileName() const { return fFileName; }

private:
    std::string fFileName;
    int fLockHandle = -1; // a second descriptor holding the share locks, when the first cannot
};

// A stream over a block of memory. Constructed on outside memory it is a read-only view: writing
// writes nothing (WriteBuffer raises) and resizing raises EStreamError.
class TCustomMemoryStream : public TStream {
public:
    TCustomMemoryStream(const void* data, int64_t size);
    void* Memory() const { return fMemory; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return fSize; }
    void SetSize(int64_t newSize) override;
    void SaveToStream(TStream* stream);
    void SaveToFile(const std::string& fileName);

protected:
    TCustomMemoryStream() = default;
    void SetPointer(void* memory, int64_t size);
    uint8_t* fMemory = nullptr;
    int64_t fSize = 0;
    int64_t fPosition = 0;
};

// A growable stream in memory. Seeking beyond the end is allowed; writing there fills the gap
// with zeros. Shrinking moves the position back to the new end when it lay beyond it.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    int64_t Write(const void* buffer, int64_t count) override;
    void SetSize(int64_t newSize) override;
    int64_t Capacity() const { return fCapacity; }
    void SetCapacity(int64_t newCapacity);
    void Clear();
    void LoadFromStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);

private:
    int64_t fCapacity = 0;
};

// A memory stream whose bytes are also seen as a string.
class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(const std::string& data = {});
    std::string DataString() const;
    // count bytes from the position (fewer at the end).
    std::string ReadString(int64_t count);
    void WriteString(const std::string& s);
};

// ---- String lists -------------------------------------------------------------------------------

enum class TDuplicates { dupIgnore, dupAccept, dupError };
using enum TDuplicates;

// How SaveToStream writes bytes; LoadFromStream sets it from what it read.
enum class TTextEncoding { Cp932, Utf8 };

class TStrings : public TPersistent {
    PEMTRIX_CLASS(TStrings, TPersistent)
public:
    ~TStrings() override = default;

    virtual int Count() const = 0;
    std::string Strings(int index) const { return Get(index); }
    void SetStrings(int index, const std::string& s) { Put(index, s); }
    std::string operator[](int index) const { return Get(index); }
    TObject* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, TObject* object) { PutObject(index, object); }

    virtual int Add(const std::string& s);
    virtual int AddObject(const std::string& s, TObject* object);
    virtual void Insert(int index, const std::string& s) = 0;
    virtual void InsertObject(int index, const std::string& s, TObject* object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    virtual void Move(int curIndex, int newIndex);
    virtual int IndexOf(const std::string& s) const;
    int IndexOfName(const std::string& name) const;
    int IndexOfObject(const TObject* object) const;
    void Append(const std::string& s) { Add(s); }
    void AddStrings(const TStrings* strings);
    // Copies the strings, objects and the delimiter settings of source.
    virtual void Assign(const TStrings* source);
    void Assign(TPersistent* source) override {
        if (auto* s = dynamic_cast<TStrings*>(source))
            Assign(static_cast<const TStrings*>(s));
        else
            TPersistent::Assign(source);
    }
    // Streams the items as the extra property "Strings", a list of strings (ComponentStream.cpp).
    void DefineProperties(TFiler* filer) override;
    bool Equals(const TStrings* other) const;

    // "Name=Value" items (the separator is NameValueSeparator).
    std::string Names(int index) const;
    std::string Values(const std::string& name) const;
    // Sets the value of name, adding the item when it is missing; an empty value removes it.
    void SetValues(const std::string& name, const std::string& value);
    std::string ValueFromIndex(int index) const;
    void SetValueFromIndex(int index, const std::string& value);
    char NameValueSeparator() const { return fNameValueSeparator; }
    void SetNameValueSeparator(char c) { fNameValueSeparator = c; }

    // Every item followed by CR LF. Setting splits at CR LF, LF or CR.
    std::string Text() const;
    virtual void SetText(const std::string& text);
    // Delimited with "," and '"', blanks and control characters quoted and, on reading, separating.
    std::string CommaText() const;
    void SetCommaText(const std::string& text);
    std::string DelimitedText() const;
    void SetDelimitedText(const std::string& text);
    char Delimiter() const { return fDelimiter; }
    void SetDelimiter(char c) { fDelimiter = c; }
    char QuoteChar() const { return fQuoteChar; }
    void SetQuoteChar(char c) { fQuoteChar = c; }
    // Only the delimiter separates; blanks are kept as they are.
    bool StrictDelimiter() const { return fStrictDelimiter; }
    void SetStrictDelimiter(bool v) { fStrictDelimiter = v; }

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return fUpdateCount; }

    // Bytes through the codec: UTF-8 when they decode as UTF-8 and are not plain ASCII (the BOM is
    // dropped and remembered), otherwise CP932. Saving writes Encoding() (CP932 by default; a
    // character CP932 cannot hold becomes '?', counted in ReplacedOnSave()).
    virtual void LoadFromStream(TStream* stream);
    virtual void SaveToStream(TStream* stream);
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    TTextEncoding Encoding() const { return fEncoding; }
    void SetEncoding(TTextEncoding e) { fEncoding = e; }
    bool WriteBOM() const { return fWriteBOM; }
    void SetWriteBOM(bool v) { fWriteBOM = v; }
    int ReplacedOnSave() const { return fReplacedOnSave; }

protected:
    virtual std::string Get(int index) const = 0;
    virtual void Put(int index, const std::string& s);
    virtual TObject* GetObject(int index) const { return nullptr; }
    virtual void PutObject(int index, TObject* object) {}
    // Called when the update count leaves or returns to zero.
    virtual void SetUpdateState(bool updating) {}
    // Case-insensitive by default.
    virtual int CompareStrings(const std::string& a, const std::string& b) const;
    [[noreturn]] void Error(const char* message, int index) const;

private:
    int fUpdateCount = 0;
    char fNameValueSeparator = '=';
    char fDelimiter = ',';
    char fQuoteChar = '"';
    bool fStrictDelimiter = false;
    TTextEncoding fEncoding = TTextEncoding::Cp932;
    bool fWriteBOM = false;
    int fReplacedOnSave = 0;
    std::string DelimitedTextWith(char delimiter, char quote, bool strict) const;
    void SetDelimitedTextWith(const std::string& text, char delimiter, char quote, bool strict);
};

class TStringList;
using TStringListSortCompare = std::function<int(TStringList* list, int index1, int index2)>;

class TStringList : public TStrings {
    PEMTRIX_CLASS(TStringList, TStrings)
public:
    TStringList() = default;
    explicit TStringList(bool ownsObjects) : fOwnsObjects(ownsObjects) {}
    ~TStringList() override;

    int Count() const override { return int(fItems.size()); }
    int Add(const std::string& s) override;
    int AddObject(const std::string& s, TObject* object) override;
    void Insert(int index, const std::string& s) override;
    void InsertObject(int index, const std::string& s, TObject* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    // Moves the item and its object (an owned object stays alive).
    void Move(int curIndex, int newIndex) override;
    int IndexOf(const std::string& s) const override;
    // Binary search of a sorted list: true and the index of the (first) match, or false and the
    // index where s would be inserted.
    virtual bool Find(const std::string& s, int& index) const;
    virtual void Sort();
    // Sorts an unsorted list with compare (a sorted list is left as it is).
    virtual void CustomSort(const TStringListSortCompare& compare);
    // CompareStrings of two items.
    int CompareAt(int index1, int index2) const;

    bool Sorted() const { return fSorted; }
    void SetSorted(bool v);
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates d) { fDuplicates = d; }
    bool CaseSensitive() const { return fCaseSensitive; }
    void SetCaseSensitive(bool v);
    bool OwnsObjects() const { return fOwnsObjects; }
    void SetOwnsObjects(bool v) { fOwnsObjects = v; }
    int Capacity() const { return int(fItems.capacity()); }
    void SetCapacity(int n);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    std::string Get(int index) const override;
    void Put(int index, const std::string& s) override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    void SetUpdateState(bool updating) override;
    int CompareStrings(const std::string& a, const std::string& b) const override;
    virtual void Changed();
    virtual void Changing();
    void InsertItem(int index, const std::string& s, TObject* object);

private:
    struct Item {
        std::string str;
        TObject* obj = nullptr;
    };
    std::vector<Item> fItems;
    bool fSorted = false;
    TDuplicates fDuplicates = dupIgnore;
    bool fCaseSensitive = false;
    bool fOwnsObjects = false;
    void CheckIndex(int index) const;
    void QuickSort(int l, int r, const TStringListSortCompare& compare);
    void SortWith(const TStringListSortCompare& compare);
};

// ---- Pointer lists ------------------------------------------------------------------------------

enum class TListNotification { lnAdded, lnExtracted, lnDeleted };
using enum TListNotification;

class TList : public TObject {
public:
    ~TList() override;
    int Count() const { return int(fItems.size()); }
    void SetCount(int n); // grows with null items
    int Capacity() const { return int(fItems.capacity()); }
    void SetCapacity(int n);
    void* Items(int index) const;
    void SetItems(int index, void* item);
    void* operator[](int index) const { return Items(index); }
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    // The index the item had, or -1.
    int Remove(void* item);
    // Removes the item without the deletion notice; returns it, or nullptr when absent.
    void* Extract(void* item);
    int IndexOf(const void* item) const;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void Sort(const std::function<int(void* a, void* b)>& compare);
    // Removes the null items.
    void Pack();
    void Clear();
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    const std::vector<void*>& List() const { return fItems; }

protected:
    virtual void Notify(void* item, TListNotification action) {}
    [[noreturn]] void Error(const char* message, int index) const;

private:
    std::vector<void*> fItems;
};

// A TList guarded by a mutex: LockList locks and returns it, UnlockList releases.
class TThreadList : public TObject {
public:
    void Add(void* item);
    void Remove(void* item);
    void Clear();
    TList* LockList();
    void UnlockList();
    TDuplicates Duplicates() const { return fDuplicates; }
    void SetDuplicates(TDuplicates d) { fDuplicates = d; }

private:
    std::mutex fLock;
    TList fList;
    TDuplicates fDuplicates = dupIgnore;
};

} // namespace pemtrix
