// Binary component streams: TWriter writes a component, its published properties, the extra
// properties of DefineProperties and its children in the class library's binary form ("TPF0"),
// TReader reads them back, creating components only from registered classes (Persistent.h).
//
// Every read checks what is left in the stream: a truncated or malformed stream raises EReadError
// (an unknown class EClassNotFound) and never reads past the data or allocates more than it holds.
// An unknown property raises EReadError "Property <name> does not exist" unless the reader's
// OnError handles it; a component class that wants to skip what it no longer knows sets OnError in
// its ReadState override:
//
//     void TMyForm::ReadState(TReader* Reader) {
//         Reader->OnError = [](TReader*, const std::string&, bool& Handled) { Handled = true; };
//         TComponent::ReadState(Reader);
//     }
#pragma once
#include "platform/streaming/Classes.h"
#include "platform/streaming/Persistent.h"

#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pemtrix {

enum TValueType : uint8_t {
    vaNull,
    vaList,
    vaInt8,
    vaInt16,
    vaInt32,
    vaExtended,
    vaString,
    vaIdent,
    vaFalse,
    vaTrue,
    vaBinary,
    vaSet,
    vaLString,
    vaNil,
    vaCollection,
    vaSingle,
    vaCurrency,
    vaDate,
    vaWString,
    vaInt64,
    vaUTF8String,
    vaDouble,
};

// Flags of a child component's header (written as one byte 0xF0 | flags before the class name).
enum : uint8_t { ffInherited = 1, ffChildPos = 2, ffInline = 4 };
using TFilerFlags = uint8_t;

// The 80-bit extended format (little-endian, 10 bytes) to and from double, in software: exact
// from double, correctly rounded (half to even) to double, with zeros, denormals, infinities and
// NaNs kept.
void DoubleToExtended(double value, uint8_t out[10]);
double ExtendedToDouble(const uint8_t in[10]);

class TFiler : public TObject {
    PEMTRIX_CLASS(TFiler, TObject)
public:
    using TReaderProc = std::function<void(TReader* Reader)>;
    using TWriterProc = std::function<void(TWriter* Writer)>;
    using TStreamProc = std::function<void(TStream* Stream)>;

    explicit TFiler(TStream* Stream) : fStream(Stream) {}
    // An extra property: the reader calls ReadData when the stream holds it, the writer writes it
    // through WriteData when HasData.
    virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    // An extra property of raw bytes (vaBinary): ReadData gets a memory stream of the bytes at
    // position 0; WriteData writes them into the stream it is given.
    virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;

    TStream* Stream() const { return fStream; }
    TComponent* Root() const { return fRoot; }
    void SetRoot(TComponent* Value) { fRoot = Value; }
    TComponent* LookupRoot() const { return fLookupRoot; }
    // The object being compared against while writing (always null here: no inherited forms).
    TPersistent* Ancestor() const { return fAncestor; }

protected:
    TStream* fStream;
    TComponent* fRoot = nullptr;
    TComponent* fLookupRoot = nullptr;
    TPersistent* fAncestor = nullptr;
};

class TReader : public TFiler {
    PEMTRIX_CLASS(TReader, TFiler)
public:
    explicit TReader(TStream* Stream);
    // Gives back what was buffered but not read, so the stream stands just after the data read.
    ~TReader() override;

    // Called for an error that reading can go on after (an unknown property, a value that does
    // not fit its property, a child of an unregistered class): Handled = true skips it.
    std::function<void(TReader* Reader, const std::string& Message, bool& Handled)> OnError;
    // Called for an event property that the stream names a method for; unset: the event stays as
    // it is.
    std::function<void(TReader* Reader, TPersistent* Instance, const TPropInfo* Prop,
                       const std::string& MethodName)>
        OnSetMethod;

    // Reads "TPF0" and one component with everything in it. Root null: creates the root from its
    // registered class (freed again when reading fails); otherwise reads into Root. Component
    // references are resolved within the root, then every component read gets Loaded().
    TComponent* ReadRootComponent(TComponent* Root);
    // One child component (header, properties, children), owned by the reader's current owner.
    // Answers null when an unregistered class was skipped through OnError.
    TComponent* ReadComponent(TComponent* Component);
    // The properties and children of Instance (TComponent::ReadState calls it).
    void ReadData(TComponent* Instance);
    void ReadProperty(TPersistent* Instance);
    void ReadSignature();
    void ReadPrefix(TFilerFlags& Flags, int& AChildPos);

    TValueType ReadValue();
    TValueType NextValue();
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    void SkipValue();

    int32_t ReadInteger();
    int64_t ReadInt64();
    bool ReadBoolean();
    char ReadChar();
    double ReadFloat();
    float ReadSingle();
    double ReadCurrency();
    double ReadDate();
    // Any string value (short, long, wide, UTF-8), as UTF-8.
    std::string ReadString();
    std::string ReadWideString() { return ReadString(); }
    std::string ReadIdent();
    // A short string (length byte and bytes), as property and class names are stored.
    std::string ReadStr();
    uint32_t ReadSet(const TTypeInfo* SetType);
    void ReadCollection(TCollection* Collection);

    // The name of the property being read (for DefineProperties).
    const std::string& PropName() const { return fPropName; }
    TComponent* Owner() const { return fOwner; }
    void SetOwner(TComponent* Value) { fOwner = Value; }
    TComponent* Parent() const { return fParent; }
    void SetParent(TComponent* Value) { fParent = Value; }
    // Offset in the stream of the next byte to be read.
    int64_t Position() const;

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

protected:
    // Offers Message to OnError; true when handled.
    virtual bool Error(const std::string& Message);

private:
    struct Value;
    struct Fixup {
        TComponent* Component; // the component being read when the reference was met
        TPersistent* Instance;
        const TPropInfo* Prop;
        std::string Name;
    };
    class DepthGuard;

    uint8_t ReadByte();
    void ReadBytes(void* buf, int64_t count);
    void SkipBytes(int64_t count);
    int64_t Remaining() const;
    void Need(int64_t count);
    int64_t ReadCount(int64_t unitSize); // a 32-bit length checked against what is left
    void Fill();
    [[noreturn]] void Truncated() const;
    [[noreturn]] void Invalid(const std::string& what) const;
    std::string ReadRawShort();
    Value ReadAnyValue();
    double ValueToFloat(const Value& v, const TPropInfo* prop);
    void ReadPropValue(TPersistent* Instance, const TPropInfo* Prop);
    void ApplyValue(TPersistent* Instance, const TPropInfo* Prop, const Value& v);
    void SkipProperty();
    void SkipComponent(bool SkipHeader);
    void PropertyError(const std::string& Name);
    void FixupReferences();
    void Forget(TComponent* Gone); // drop a freed component and what it owns from the lists
    void DropFixupsUnder(TPersistent* Object);

    std::vector<uint8_t> fBuf;
    size_t fBufPos = 0;
    size_t fBufEnd = 0;
    int64_t fStreamPos; // the stream's own position (after the buffered bytes)
    int64_t fStreamSize;
    std::string fPropName;
    TComponent* fOwner = nullptr;
    TComponent* fParent = nullptr;
    TComponent* fCurrent = nullptr;
    std::vector<TComponent*> fLoaded;
    std::vector<Fixup> fFixups;
    int fDepth = 0;
};

class TWriter : public TFiler {
    PEMTRIX_CLASS(TWriter, TFiler)
public:
    explicit TWriter(TStream* Stream);
    // Writes out what is still buffered (errors are lost here: call FlushBuffer to see them).
    ~TWriter() override;

    // Called for an assigned event property: the method name to store, or "" to leave it out.
    std::function<std::string(TPersistent* Instance, const TPropInfo* Prop)> OnGetMethodName;

    // "TPF0" and the component with its properties and children.
    void WriteRootComponent(TComponent* Root);
    void WriteDescendent(TComponent* Root, TComponent* Ancestor);
    void WriteComponent(TComponent* Component);
    // Header, properties and children of Instance (TComponent::WriteState calls it).
    void WriteData(TComponent* Instance);
    void WriteProperties(TPersistent* Instance);
    void WriteProperty(TPersistent* Instance, const TPropInfo* Prop);
    void WriteSignature();
    void WritePrefix(TFilerFlags Flags, int AChildPos);
    void WritePropName(const std::string& Name);

    void WriteValue(TValueType Value);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteInteger(int64_t Value); // the smallest of vaInt8, vaInt16, vaInt32, vaInt64
    void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
    void WriteChar(char Value);
    void WriteFloat(double Value); // vaExtended
    void WriteDouble(double Value);
    void WriteSingle(float Value);
    void WriteCurrency(double Value); // EWriteError outside the currency range
    void WriteDate(double Value);
    // CP932 (vaString, or vaLString beyond 255 bytes) when CP932 holds the text, else vaWString.
    void WriteString(const std::string& Value);
    void WriteWideString(const std::string& Value);
    void WriteUTF8String(const std::string& Value);
    // "False", "True", "nil" and "Null" become their own value types.
    void WriteIdent(const std::string& Ident);
    void WriteStr(const std::string& Value); // short string; EWriteError beyond 255 bytes
    void WriteSet(const TTypeInfo* SetType, uint32_t Bits);
    void WriteCollection(TCollection* Collection);

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    void Write(const void* Buf, int64_t Count);
    void FlushBuffer();
    int64_t Position() const;

private:
    std::string ComponentRef(TComponent* c) const;
    void WriteRawShort(const std::string& bytes);
    void WriteTagged(TValueType Type, uint64_t Bits, int Size);

    std::string fBuf;
    std::string fPropPath;
};

// ---- Stream helpers ----------------------------------------------------------------------------

// "TPF0" and Instance, at the stream's position.
void WriteComponent(TStream* Stream, TComponent* Instance);
// Reads a component written by WriteComponent into Instance, or (Instance null) into a new
// component of the registered class that the stream names.
TComponent* ReadComponent(TStream* Stream, TComponent* Instance);
// The one-component resource: byte 0xFF, 16-bit type 10, the upper-cased name and NUL, 16-bit
// flags 0x1030, 32-bit length of the component data, then the data.
void WriteComponentRes(TStream* Stream, const std::string& ResName, TComponent* Instance);
TComponent* ReadComponentRes(TStream* Stream, TComponent* Instance);
// Reads and checks that header (EReadError "Invalid stream format"); answers the data length.
int64_t ReadResHeader(TStream* Stream);
void WriteComponentResFile(const std::string& FileName, TComponent* Instance);
TComponent* ReadComponentResFile(const std::string& FileName, TComponent* Instance);

} // namespace pemtrix
