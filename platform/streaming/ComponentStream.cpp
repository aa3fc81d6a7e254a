/*
 * Loads trees of components from a tagged binary stream and saves them to one. A component is an
 * optional prefix byte, a class name, an instance name, a list of properties and a list of child
 * components. TReader pulls bytes through a buffer, turns tagged values into property settings and
 * records references to other components, which it resolves once the whole tree has been read and
 * before it calls Loaded. TWriter walks the same structure in the same order, so a change to one
 * side needs its match on the other. Failures travel as exceptions, and the code on the way
 * restores the reader and writer state that nested calls share. The helpers at the end run both
 * over whole streams, with or without a resource header, and over files.
 */
#include "platform/streaming/ComponentStream.h"

#include "platform/base/Codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_set>

namespace pemtrix {

namespace {

constexpr int kMaxDepth = 100; // nested components, lists and collections
// Size of the read buffer, and the fill level at which the writer hands its bytes to the stream.
constexpr size_t kBufferSize = 4096;
const char kSignature[4] = {'T', 'P', 'F', '0'};

// Builds the value arithmetically from the highest byte down, so the host's byte order plays no
// part: bytes 34 12 give 0x1234. The result is zero-extended, so callers cast it to the stored
// width to get a sign back. n may be at most 8.
uint64_t LoadLE(const uint8_t* p, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
// Keeps just the low n bytes of v, which is enough for negative numbers in two's complement: -2
// with n = 1 is stored as FE.
void StoreLE(uint8_t* p, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

bool IsIntValue(TValueType t) {
    return t == vaInt8 || t == vaInt16 || t == vaInt32 || t == vaInt64;
}

} // namespace

// ---- 80-bit extended <-> double ------------------------------------------------------------------

void DoubleToExtended(double value, uint8_t out[10]) {
    // Widens without loss: the extended format has more exponent and mantissa bits, and unlike a
    // double it stores the leading 1 of the mantissa. For 1.0, e is 1023, so exp becomes 16383 and
    // mant is 2^63.
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    const uint16_t sign = uint16_t((bits >> 63) << 15);
    const int e = int((bits >> 52) & 0x7FF);
    const uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    uint16_t exp = 0;
    uint64_t mant = 0;
    if (e == 0x7FF) { // infinity or NaN: the payload moves up with the quiet bit
        exp = 0x7FFF;
        // For infinity m is 0, which leaves just the leading bit; any other m stays non-zero and
        // so remains a NaN.
        mant = (uint64_t(1) << 63) | (m << 11);
    } else if (e == 0) {
        if (m != 0) { // double denormal: a normal extended
            // Shifts the mantissa up until its top bit is set, counting the steps. For the
            // smallest denormal, m = 1 needs 63 steps and exp becomes 16383 + 0 - 1074 = 15309.
            int shift = 0;
            uint64_t x = m;
            while (!(x & (uint64_t(1) << 63))) {
                x <<= 1;
                ++shift;
            }
            mant = x;
            // value = m * 2^-1074 = x * 2^(-1074 - shift); x has its top bit at 63.
            exp = uint16_t(16383 + (63 - shift) - 1074);
        }
    } else {
        // Changes the exponent bias from 1023 to 16383; the 52 fraction bits move up by 11 to sit
        // right below the explicit leading bit.
        exp = uint16_t(e - 1023 + 16383);
        mant = (uint64_t(1) << 63) | (m << 11);
    }
    // The mantissa takes the first eight bytes, sign and exponent the last two.
    StoreLE(out, mant, 8);
    StoreLE(out + 8, uint16_t(sign | exp), 2);
}

// Narrows to a double, rounding to nearest with ties to even. Values too large become infinity and
// values too small become zero, both with the sign kept.
double ExtendedToDouble(const uint8_t in[10]) {
    uint64_t mant = LoadLE(in, 8);
    const uint16_t se = uint16_t(LoadLE(in + 8, 2));
    const uint64_t sign = uint64_t(se >> 15) << 63;
    const int exp = se & 0x7FFF;
    auto make = [sign](uint64_t bits) {
        bits |= sign;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    };
    if (exp == 0x7FFF) {
        // The explicit leading bit is ignored here, so infinity is recognised whether or not it is
        // set.
        uint64_t frac = mant & ~(uint64_t(1) << 63);
        if (frac == 0) return make(uint64_t(0x7FF) << 52);
        uint64_t payload = frac >> 11;
        if (payload == 0) payload = uint64_t(1) << 51; // keep it a NaN
        return make((uint64_t(0x7FF) << 52) | payload);
    }
    // Must come before the normalising loop, which would never end on a zero mantissa.
    if (mant == 0) return make(0);
    // value = mant * 2^k with k as below (exponent 0 is the denormal range: like exponent 1).
    int k = (exp == 0 ? 1 : exp) - 16383 - 63;
    // Brings the leading 1 to bit 63 for denormal and unnormalised input, lowering k by one per
    // step so that the value stays the same.
    while (!(mant & (uint64_t(1) << 63))) {
        mant <<= 1;
        --k;
    }
    // Now value = mant * 2^k with mant in [2^63, 2^64): unbiased exponent k + 63.
    const int ue = k + 63;
    if (ue > 1023) return make(uint64_t(0x7FF) << 52);
    int shift = 11;                      // bits dropped for a normal double (64 - 53)
    if (ue < -1022) shift += -1022 - ue; // denormal: fewer bits kept
    if (shift > 64) return make(0);      // below half the smallest denormal
    uint64_t kept, rem, half;
    // Shifting a 64-bit number by 64 is undefined in C++, so this case is spelled out. Nothing is
    // kept, and the result rounds up to the smallest denormal only when mant is above 2^63.
    if (shift == 64) {
        kept = 0;
        rem = mant;
        half = uint64_t(1) << 63;
    } else {
        kept = mant >> shift;
        rem = mant & ((uint64_t(1) << shift) - 1);
        half = uint64_t(1) << (shift - 1);
    }
    // Rounds up when the dropped bits exceed half, or equal half while kept is odd. For 1 + 2^-53,
    // mant is 2^63 + 2^10, so rem equals half and the even kept value 2^52 stays: the result is
    // 1.0.
    if (rem > half || (rem == half && (kept & 1))) ++kept;
    if (ue < -1022) {
        // kept is the denormal mantissa; a carry into bit 52 makes it the smallest normal.
        return make(kept);
    }
    uint64_t biased = uint64_t(ue + 1023);
    // A mantissa of all ones that rounds up becomes 2^53; halving it and raising the exponent
    // gives the same value in 53 bits. At the top of the range this step can still reach infinity.
    if (kept >> 53) { // rounding carried out
        kept >>= 1;
        ++biased;
        if (biased >= 0x7FF) return make(uint64_t(0x7FF) << 52);
    }
    // Bit 52 is masked off because a normal double leaves its leading 1 unstored.
    return make((biased << 52) | (kept & ((uint64_t(1) << 52) - 1)));
}

// ---- TReader ------------------------------------------------------------------------------------

struct TReader::Value {
    // Tells which of the other fields are meaningful; consumers test it before they use them.
    TValueType Type = vaNull;
    // Integer types, and the currency amount as stored, in ten-thousandths.
    int64_t Int = 0;
    // Filled for integer types as well as floating ones, so a float property accepts a stored
    // integer.
    double Float = 0;
    // For vaFalse, vaTrue, vaNil and vaNull this holds the matching word, so they can be looked up
    // like identifiers.
    std::string Raw;                // vaString, vaLString: the CP932 bytes; vaIdent: the identifier
    std::string Text;               // every string type as UTF-8
    std::vector<std::string> Items; // vaSet
};

// Bounds the recursion of the reading and skipping methods that create one, so deeply nested input
// ends in an EReadError instead of using up the stack. They share one counter: level 100 is
// accepted and level 101 throws.
class TReader::DepthGuard {
public:
    explicit DepthGuard(TReader* r) : r_(r) {
        if (++r_->fDepth > kMaxDepth) {
            // A destructor does not run for an object whose constructor throws, so the increment
            // has to be taken back here.
            --r_->fDepth;
            throw EReadError("Component stream nested too deeply");
        }
    }
    ~DepthGuard() { --r_->fDepth; }

private:
    TReader* r_;
};

TReader::TReader(TStream* Stream)
    : TFiler(Stream), fBuf(kBufferSize), fStreamPos(Stream->Position()), fStreamSize(Stream->Size()) {}

// Gives the bytes that were buffered but not consumed back to the stream, so its position ends
// right after the last byte used. With 4096 bytes buffered and 1000 consumed it seeks back by
// 3096. An exception must not leave a destructor, hence the empty catch.
TReader::~TReader() {
    try {
        if (fBufEnd > fBufPos) fStream->Seek(-int64_t(fBufEnd - fBufPos), TSeekOrigin::soCurrent);
    } catch (...) {
    }
}

// The stream is not moved by anyone else while the reader works, so its position and size are
// tracked here rather than asked for at every length check.
int64_t TReader::Position() const {
    // fStreamPos is where the stream itself stands, which is the end of the buffer; the unread
    // part lies before it.
    return fStreamPos - int64_t(fBufEnd - fBufPos);
}

// Counts the unread buffer plus what the stream still holds, the latter never below zero.
int64_t TReader::Remaining() const {
    int64_t rest = fStreamSize - fStreamPos;
    return int64_t(fBufEnd - fBufPos) + std::max<int64_t>(rest, 0);
}

void TReader::Truncated() const {
    throw EReadError(Format("Component stream ends unexpectedly at offset %d", Position()));
}

void TReader::Invalid(const std::string& what) const {
    throw EReadError(Format("Invalid component stream at offset %d: %s", Position(), what));
}

// Checks a length taken from the stream before memory is allocated or bytes are skipped for it, so
// a corrupt length fails here. Negative counts fail too.
void TReader::Need(int64_t count) {
    if (count < 0 || count > Remaining()) Truncated();
}

// Discards the buffer, so it may only be called when everything in it has been consumed, as the
// callers check. Running out of data is an error, never an empty result.
void TReader::Fill() {
    fBufPos = 0;
    fBufEnd = 0;
    int64_t n = fStream->Read(fBuf.data(), int64_t(fBuf.size()));
    if (n <= 0) Truncated();
    fStreamPos += n;
    fBufEnd = size_t(n);
}

uint8_t TReader::ReadByte() {
    if (fBufPos >= fBufEnd) Fill();
    return fBuf[fBufPos++];
}

// Copies piecewise across refills, so count may exceed the buffer size. It makes no length check
// up front: on a short stream Fill throws after part of buf has been written.
void TReader::ReadBytes(void* buf, int64_t count) {
    auto* out = static_cast<uint8_t*>(buf);
    while (count > 0) {
        if (fBufPos >= fBufEnd) Fill();
        size_t n = std::min<size_t>(size_t(count), fBufEnd - fBufPos);
        std::memcpy(out, fBuf.data() + fBufPos, n);
        fBufPos += n;
        out += n;
        count -= int64_t(n);
    }
}

// Uses up the buffer first and seeks over the rest: with 10 bytes buffered, skipping 50 seeks by
// 40. The check has to come first, because a seek does not pass through Fill, where the end of the
// data would be noticed.
void TReader::SkipBytes(int64_t count) {
    Need(count);
    int64_t inBuf = std::min<int64_t>(count, int64_t(fBufEnd - fBufPos));
    fBufPos += size_t(inBuf);
    count -= inBuf;
    if (count > 0) fStreamPos = fStream->Seek(count, TSeekOrigin::soCurrent);
}

// Reads a 32-bit length counted in units and returns that count, not the byte size. The product is
// formed in 64 bits, so even 2147483647 units of 2 bytes do not overflow. On return the announced
// bytes are known to be there, which callers rely on when they size their strings.
int64_t TReader::ReadCount(int64_t unitSize) {
    uint8_t b[4];
    Need(4);
    ReadBytes(b, 4);
    int32_t n = int32_t(uint32_t(LoadLE(b, 4)));
    if (n < 0) Invalid("negative length");
    Need(int64_t(n) * unitSize);
    return n;
}

// Consumes the type tag and rejects numbers above vaDouble, which is taken as the highest type.
TValueType TReader::ReadValue() {
    uint8_t b = ReadByte();
    if (b > vaDouble) Invalid(Format("unknown value type %d", int(b)));
    return TValueType(b);
}

// Peeks at the next byte without consuming it. There is no range check, because ReadPrefix also
// looks at prefix bytes this way, and those are not value types.
TValueType TReader::NextValue() {
    if (fBufPos >= fBufEnd) Fill();
    uint8_t b = fBuf[fBufPos];
    return TValueType(b);
}

// Leaves the terminator in place, so the loop that ends on it must be followed by ReadListEnd. The
// byte tested may be a value's tag, the length of a property name or the start of a component,
// depending on the list.
bool TReader::EndOfList() {
    return NextValue() == vaNull;
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList) Invalid("list expected");
}

void TReader::ReadListEnd() {
    if (ReadValue() != vaNull) Invalid("end of list expected");
}

void TReader::ReadSignature() {
    char sig[4];
    Need(4);
    ReadBytes(sig, 4);
    if (std::memcmp(sig, kSignature, 4) != 0) throw EReadError("Invalid stream format");
}

// The prefix is optional. A byte whose high half is F carries flags in its low half, so F2 gives
// flags 2; any other byte stays unread as the length of the class name. That split works only
// while class names are shorter than 240 bytes.
void TReader::ReadPrefix(TFilerFlags& Flags, int& AChildPos) {
    Flags = 0;
    AChildPos = 0;
    uint8_t b = NextValue();
    if ((b & 0xF0) == 0xF0) {
        ReadByte();
        Flags = b & 0x0F;
        if (Flags & ffChildPos) AChildPos = ReadInteger();
    }
}

// Returns the bytes undecoded; the one-byte length limits them to 255.
std::string TReader::ReadRawShort() {
    uint8_t len = ReadByte();
    Need(len);
    std::string s(len, '\0');
    ReadBytes(s.data(), len);
    return s;
}

std::string TReader::ReadStr() {
    return Cp932ToUtf8(ReadRawShort());
}

// Accepts an integer of any stored width and checks the value rather than the tag, so a small
// number stored as vaInt64 is fine.
int32_t TReader::ReadInteger() {
    int64_t v = ReadInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        Invalid("integer out of range");
    return int32_t(v);
}

// The cast to the signed type of the stored width comes before the widening, which extends the
// sign: the byte FF read as vaInt8 gives -1, not 255.
int64_t TReader::ReadInt64() {
    uint8_t b[8];
    switch (ReadValue()) {
    case vaInt8:
        ReadBytes(b, 1);
        return int8_t(b[0]);
    case vaInt16:
        ReadBytes(b, 2);
        return int16_t(uint16_t(LoadLE(b, 2)));
    case vaInt32:
        ReadBytes(b, 4);
        return int32_t(uint32_t(LoadLE(b, 4)));
    case vaInt64:
        ReadBytes(b, 8);
        return int64_t(LoadLE(b, 8));
    default:
        Invalid("integer expected");
    }
}

bool TReader::ReadBoolean() {
    TValueType t = ReadValue();
    if (t == vaTrue) return true;
    if (t == vaFalse) return false;
    Invalid("Boolean expected");
}

// A character is stored as a string of length one; the byte is returned as it is, without
// decoding.
char TReader::ReadChar() {
    TValueType t = ReadValue();
    if (t != vaString) Invalid("character expected");
    uint8_t len = ReadByte();
    if (len != 1) Invalid("character expected");
    return char(ReadByte());
}

// Reads one value of whatever type comes next and leaves the reader right behind it, even for
// types it cannot represent. Callers can therefore reject a value by its Type and still go on with
// the next property.
TReader::Value TReader::ReadAnyValue() {
    Value v;
    uint8_t b[10];
    v.Type = NextValue();
    switch (v.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
        // ReadInt64 consumes the tag itself, which is why the tag has only been peeked at so far.
        v.Int = ReadInt64();
        v.Float = double(v.Int);
        return v;
    case vaList:
    case vaBinary:
    case vaCollection: // no value of a published property here
        SkipValue();
        return v;
    default:
        break;
    }
    // Consumes the tag seen above, and throws on an unknown type, which the peek let through.
    ReadValue();
    switch (v.Type) {
    case vaExtended:
        ReadBytes(b, 10);
        v.Float = ExtendedToDouble(b);
        break;
    case vaDouble:
    case vaDate: {
        ReadBytes(b, 8);
        uint64_t bits = LoadLE(b, 8);
        std::memcpy(&v.Float, &bits, 8);
        break;
    }
    case vaSingle: {
        ReadBytes(b, 4);
        uint32_t bits = uint32_t(LoadLE(b, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        v.Float = f;
        break;
    }
    case vaCurrency:
        ReadBytes(b, 8);
        v.Int = int64_t(LoadLE(b, 8));
        // Currency is a 64-bit integer scaled by 10000: a stored 12345 means 1.2345.
        v.Float = double(v.Int) / 10000.0;
        break;
    case vaString:
        v.Raw = ReadRawShort();
        v.Text = Cp932ToUtf8(v.Raw);
        break;
    case vaLString: {
        int64_t n = ReadCount(1);
        v.Raw.resize(size_t(n));
        ReadBytes(v.Raw.data(), n);
        v.Text = Cp932ToUtf8(v.Raw);
        break;
    }
    case vaUTF8String: {
        int64_t n = ReadCount(1);
        std::string s(size_t(n), '\0');
        ReadBytes(s.data(), n);
        v.Text = IsValidUtf8(s) ? std::move(s) : Utf16ToUtf8(Utf8ToUtf16(s));
        break;
    }
    case vaWString: {
        // The count is in 16-bit units, so a count of 3 is followed by 6 bytes.
        int64_t n = ReadCount(2);
        std::u16string w(size_t(n), u'\0');
        std::string bytes(size_t(n) * 2, '\0');
        ReadBytes(bytes.data(), n * 2);
        for (int64_t i = 0; i < n; ++i)
            w[size_t(i)] = char16_t(LoadLE(reinterpret_cast<const uint8_t*>(bytes.data()) + 2 * i, 2));
        v.Text = Utf16ToUtf8(w);
        break;
    }
    case vaIdent:
        v.Raw = ReadStr();
        break;
    case vaFalse:
        v.Raw = "False";
        break;
    case vaTrue:
        v.Raw = "True";
        break;
    case vaNil:
        v.Raw = "nil";
        break;
    case vaNull:
        v.Raw = "Null";
        break;
    case vaSet:
        // The element names have no count in front; an empty name ends them.
        for (;;) {
            std::string item = ReadStr();
            if (item.empty()) break;
            v.Items.push_back(std::move(item));
        }
        break;
    default:
        break;
    }
    return v;
}

// Goes by what the value is, not by how it was stored, so integers and currency pass as well.
double TReader::ReadFloat() {
    Value v = ReadAnyValue();
    switch (v.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
    case vaExtended:
    case vaDouble:
    case vaSingle:
    case vaCurrency:
    case vaDate:
        return v.Float;
    default:
        Invalid("number expected");
    }
}
// This and the next two readers take any numeric tag through ReadFloat, so the stored type need
// not match the one asked for.
float TReader::ReadSingle() {
    return float(ReadFloat());
}
double TReader::ReadCurrency() {
    return ReadFloat();
}
double TReader::ReadDate() {
    return ReadFloat();
}

std::string TReader::ReadString() {
    Value v = ReadAnyValue();
    switch (v.Type) {
    case vaString:
    case vaLString:
    case vaWString:
    case vaUTF8String:
        return v.Text;
    default:
        Invalid("string expected");
    }
}

// The words False, True, nil and Null are stored as bare tags, and ReadAnyValue has already turned
// them back into text.
std::string TReader::ReadIdent() {
    Value v = ReadAnyValue();
    switch (v.Type) {
    case vaIdent:
    case vaFalse:
    case vaTrue:
    case vaNil:
    case vaNull:
        return v.Raw;
    default:
        Invalid("identifier expected");
    }
}

// An element's enumeration value is its bit number: elements with the values 0 and 3 give 1 + 8 =
// 9. An unknown name is an error rather than being dropped.
uint32_t TReader::ReadSet(const TTypeInfo* SetType) {
    if (ReadValue() != vaSet) Invalid("set expected");
    uint32_t bits = 0;
    for (;;) {
        std::string item = ReadStr();
        if (item.empty()) break;
        int e = GetEnumValue(SetType->CompType, item);
        if (e < 0) Invalid("unknown set element " + item);
        bits |= 1u << e;
    }
    return bits;
}

// Steps over one value, tag included, without keeping it. It must consume exactly the bytes that
// reading the same type would, or whatever follows is misread; a new value type needs a case here.
void TReader::SkipValue() {
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        break;
    case vaList: {
        DepthGuard g(this);
        while (!EndOfList()) SkipValue();
        ReadListEnd();
        break;
    }
    case vaInt8:
        SkipBytes(1);
        break;
    case vaInt16:
        SkipBytes(2);
        break;
    case vaInt32:
    case vaSingle:
        SkipBytes(4);
        break;
    case vaInt64:
    case vaDouble:
    case vaDate:
    case vaCurrency:
        SkipBytes(8);
        break;
    case vaExtended:
        SkipBytes(10);
        break;
    case vaString:
    case vaIdent:
        // Short strings and identifiers carry a one-byte length, the long forms below a four-byte
        // one.
        SkipBytes(ReadByte());
        break;
    case vaBinary:
    case vaLString:
    case vaUTF8String:
        SkipBytes(ReadCount(1));
        break;
    case vaWString:
        // ReadCount returns units, so the count is doubled to get bytes.
        SkipBytes(ReadCount(2) * 2);
        break;
    // Ends on the zero length of the empty closing name.
    case vaSet:
        while (uint8_t len = ReadByte()) SkipBytes(len);
        break;
    case vaCollection: {
        DepthGuard g(this);
        while (!EndOfList()) {
            // An item may start with an integer index, which WriteCollection does not produce but
            // the reader accepts.
            if (IsIntValue(NextValue())) SkipValue();
            ReadListBegin();
            while (!EndOfList()) SkipProperty();
            ReadListEnd();
        }
        ReadListEnd();
        break;
    }
    }
}

void TReader::SkipProperty() {
    SkipBytes(ReadByte()); // the name
    SkipValue();
}

// SkipHeader is false when the caller has already consumed the prefix and both names, as
// ReadComponent has when it meets an unknown class. Child components always have their own header,
// so the recursion passes true.
void TReader::SkipComponent(bool SkipHeader) {
    DepthGuard g(this);
    if (SkipHeader) {
        TFilerFlags flags;
        int pos;
        ReadPrefix(flags, pos);
        // Class name, then instance name.
        SkipBytes(ReadByte());
        SkipBytes(ReadByte());
    }
    while (!EndOfList()) SkipProperty();
    ReadListEnd();
    while (!EndOfList()) SkipComponent(true);
    ReadListEnd();
}

// Returns whether the handler accepted the error. Without a handler the answer is false, and
// callers then throw.
bool TReader::Error(const std::string& Message) {
    bool handled = false;
    if (OnError) OnError(this, Message, handled);
    return handled;
}

// Skips the value before asking the handler, so that if the error is accepted the reader already
// stands at the next property.
void TReader::PropertyError(const std::string& Name) {
    SkipValue();
    std::string msg = Format("Property %s does not exist", Name);
    if (!Error(msg)) throw EReadError(msg);
}

// Called back from the object's DefineProperties while ReadProperty looks for a name that is not
// published. Clearing fPropName tells ReadProperty that the property was found, and keeps further
// definitions in the same pass from matching.
void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc&, bool) {
    if (ReadData && !fPropName.empty() && SameText(Name, fPropName)) {
        fPropName.clear();
        ReadData(this);
    }
}

// Hands the callback a separate memory stream with just this property's bytes, so the callback
// cannot run on into the data after it, and whatever it leaves unread does not disturb the reader.
void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData, const TStreamProc&,
                                   bool) {
    if (!ReadData || fPropName.empty() || !SameText(Name, fPropName)) return;
    fPropName.clear();
    if (ReadValue() != vaBinary) Invalid("binary data expected for " + Name);
    int64_t n = ReadCount(1);
    TMemoryStream data;
    // Copies in pieces of at most 64 KB: 150000 bytes go as 65536, 65536 and 18928. With n = 0 the
    // chunk is empty, the loop does not run and the callback gets an empty stream.
    std::vector<uint8_t> chunk(size_t(std::min<int64_t>(n, 65536)));
    for (int64_t left = n; left > 0;) {
        int64_t k = std::min<int64_t>(left, int64_t(chunk.size()));
        ReadBytes(chunk.data(), k);
        data.WriteBuffer(chunk.data(), k);
        left -= k;
    }
    // Writing left the position at the end; the callback expects to read from the start.
    data.SetPosition(0);
    ReadData(&data);
}

// The name may be a dotted path through sub-objects. For "Font.Size" the loop moves from Instance
// to its Font object, and Size is then looked up there. A published property is set directly; any
// other name is offered to DefineProperties.
void TReader::ReadProperty(TPersistent* Instance) {
    const std::string path = ReadStr();
    TPersistent* inst = Instance;
    size_t start = 0;
    for (;;) {
        size_t dot = path.find('.', start);
        if (dot == std::string::npos) break;
        const TPropInfo* p = GetPropInfo(inst, path.substr(start, dot - start));
        TPersistent* sub = nullptr;
        // A sub-object has to exist already, since the path only walks into it and never creates
        // one.
        if (p && p->Kind() == tkClass) sub = dynamic_cast<TPersistent*>(p->GetObj(inst));
        if (!sub) return PropertyError(path);
        inst = sub;
        start = dot + 1;
    }
    fPropName = path.substr(start);
    if (const TPropInfo* p = GetPropInfo(inst, fPropName)) {
        ReadPropValue(inst, p);
        return;
    }
    inst->DefineProperties(this);
    // Still set means that no DefineProperty call claimed the name, so its value has not been
    // consumed and PropertyError can skip it.
    if (!fPropName.empty()) PropertyError(path);
}

// Expects the vaCollection tag to have been consumed by the caller. BeginUpdate is paired with
// EndUpdate on the error path too.
void TReader::ReadCollection(TCollection* Collection) {
    DepthGuard g(this);
    Collection->BeginUpdate();
    try {
        // Existing items are replaced only if the stream brings any; an empty stored collection
        // leaves them alone. Pending references are dropped first, because they hold plain
        // pointers to items that Clear removes.
        if (!EndOfList() && Collection->Count() > 0) {
            DropFixupsUnder(Collection);
            Collection->Clear();
        }
        while (!EndOfList()) {
            if (IsIntValue(NextValue())) ReadInt64(); // the item's index: not needed
            TCollectionItem* item = Collection->Add();
            ReadListBegin();
            while (!EndOfList()) ReadProperty(item);
            ReadListEnd();
        }
        ReadListEnd();
    } catch (...) {
        Collection->EndUpdate();
        throw;
    }
    Collection->EndUpdate();
}

void TReader::ReadPropValue(TPersistent* Instance, const TPropInfo* Prop) {
    // Collections are caught here because ReadAnyValue would merely skip them. They are read into
    // the object the property already holds.
    if (Prop->Kind() == tkClass && NextValue() == vaCollection) {
        auto* coll = dynamic_cast<TCollection*>(Prop->GetObj(Instance));
        if (!coll) {
            SkipValue();
            std::string msg = Format("Invalid property value for %s", Prop->Name);
            if (!Error(msg)) throw EReadError(msg);
            return;
        }
        ReadValue();
        ReadCollection(coll);
        return;
    }
    // The value is read completely outside the try block. A failure to apply it leaves the reader
    // behind the value, so a handler may accept it and loading goes on; a failure while reading
    // leaves the position unreliable and always propagates.
    Value v = ReadAnyValue();
    try {
        ApplyValue(Instance, Prop, v);
    } catch (const Exception& e) {
        if (!Error(e.Message())) throw;
    }
}

double TReader::ValueToFloat(const Value& v, const TPropInfo* prop) {
    switch (v.Type) {
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64:
    case vaExtended:
    case vaDouble:
    case vaSingle:
    case vaCurrency:
    case vaDate:
        return v.Float;
    default:
        throw EReadError(Format("Invalid property value for %s", prop->Name));
    }
}

// Converts a value that has already been read to the property's kind and sets it, without touching
// the stream. Class and method properties are dealt with first, so the check for writability
// further down does not apply to them.
void TReader::ApplyValue(TPersistent* Instance, const TPropInfo* Prop, const Value& v) {
    auto invalid = [Prop]() { return EReadError(Format("Invalid property value for %s", Prop->Name)); };
    const bool isString =
        v.Type == vaString || v.Type == vaLString || v.Type == vaWString || v.Type == vaUTF8String;
    const bool isIdent =
        v.Type == vaIdent || v.Type == vaFalse || v.Type == vaTrue || v.Type == vaNil || v.Type == vaNull;
    const TTypeInfo* type = Prop->PropType;
    if (Prop->Kind() == tkClass) {
        if (v.Type == vaNil) {
            if (Prop->SetObj) Prop->SetObj(Instance, nullptr);
        } else if (v.Type == vaIdent) {
            // The named component may come later in the stream, so only the name is recorded;
            // FixupReferences sets the property afterwards. fCurrent is stored along with it so
            // that Forget can find the entry if that component is discarded.
            if (Prop->SetObj) fFixups.push_back({fCurrent, Instance, Prop, v.Raw});
        } else {
            throw invalid();
        }
        return;
    }
    if (Prop->Kind() == tkMethod) {
        if (v.Type == vaNil) {
            if (Prop->SetMethod) Prop->SetMethod(Instance, std::any());
        } else if (v.Type == vaIdent) {
            // The name of an event method means something only to the handler; without one the
            // event stays as it is.
            if (OnSetMethod) OnSetMethod(this, Instance, Prop, v.Raw);
        } else {
            throw invalid();
        }
        return;
    }
    if (!Prop->IsWritable()) throw EReadError(Format("Property %s is read-only", Prop->Name));
    switch (Prop->Kind()) {
    case tkInteger:
        if (IsIntValue(v.Type)) {
            Prop->SetOrd(Instance, v.Int);
        } else if (v.Type == vaIdent && type->IdentToInt) {
            int32_t x = 0;
            if (!type->IdentToInt(v.Raw, x)) throw invalid();
            Prop->SetOrd(Instance, x);
        } else {
            throw invalid();
        }
        break;
    case tkInt64:
        if (!IsIntValue(v.Type)) throw invalid();
        Prop->SetOrd(Instance, v.Int);
        break;
    case tkChar:
        // A byte string of at most one byte sets that byte undecoded. Wide and UTF-8 strings must
        // come to at most one byte of UTF-8, which means ASCII. An empty string sets 0.
        if (!isString || v.Raw.size() > 1 || v.Type == vaWString || v.Type == vaUTF8String) {
            if (!isString || v.Text.size() > 1) throw invalid();
            Prop->SetOrd(Instance, v.Text.empty() ? 0 : uint8_t(v.Text[0]));
        } else {
            Prop->SetOrd(Instance, v.Raw.empty() ? 0 : uint8_t(v.Raw[0]));
        }
        break;
    case tkWChar: {
        if (!isString) throw invalid();
        std::u16string w = Utf8ToUtf16(v.Text);
        // A character outside the basic plane takes two UTF-16 units and is refused.
        if (w.size() > 1) throw invalid();
        Prop->SetOrd(Instance, w.empty() ? 0 : int64_t(w[0]));
        break;
    }
    case tkEnumeration: {
        // Enumerations are stored by name; a plain number is not accepted.
        if (!isIdent) throw invalid();
        int e = GetEnumValue(type, v.Raw);
        if (e < 0) throw invalid();
        Prop->SetOrd(Instance, e);
        break;
    }
    case tkSet: {
        if (v.Type != vaSet) throw invalid();
        uint32_t bits = 0;
        for (const auto& item : v.Items) {
            int e = GetEnumValue(type->CompType, item);
            if (e < 0) throw invalid();
            bits |= 1u << e;
        }
        Prop->SetOrd(Instance, bits);
        break;
    }
    case tkFloat:
        Prop->SetFloat(Instance, ValueToFloat(v, Prop));
        break;
    case tkString:
    case tkLString:
    case tkWString:
        if (!isString) throw invalid();
        Prop->SetStr(Instance, v.Text);
        break;
    default:
        throw invalid();
    }
}

void TReader::DropFixupsUnder(TPersistent* Object) {
    // Everything reachable through published object properties that are not components: the
    // sub-objects and collection items that go away with Object.
    if (fFixups.empty()) return;
    std::vector<TObject*> all{Object};
    std::unordered_set<TObject*> seen{Object};
    // Walks by index because add appends to the vector during the loop. The seen set keeps an
    // object from being visited twice, so cycles between objects end.
    for (size_t i = 0; i < all.size(); ++i) {
        auto add = [&](TObject* o) {
            if (o && !dynamic_cast<TComponent*>(o) && seen.insert(o).second) all.push_back(o);
        };
        if (auto* coll = dynamic_cast<TCollection*>(all[i]))
            for (int k = 0; k < coll->Count(); ++k) add(coll->Items(k));
        for (const TPropInfo* p : GetPropList(all[i], KindBit(tkClass))) add(p->GetObj(all[i]));
    }
    fFixups.erase(std::remove_if(fFixups.begin(), fFixups.end(),
                                 [&](const Fixup& f) { return seen.count(f.Instance) != 0; }),
                  fFixups.end());
}

// Removes a component, and everything it owns at any depth, from the lists of loaded components
// and pending references. It has to run before the delete, both to walk the owned components and
// so that no list keeps a dangling pointer.
void TReader::Forget(TComponent* Gone) {
    std::vector<TComponent*> all{Gone};
    for (size_t i = 0; i < all.size(); ++i)
        for (int k = 0; k < all[i]->ComponentCount(); ++k) all.push_back(all[i]->Components(k));
    auto gone = [&all](TComponent* c) { return std::find(all.begin(), all.end(), c) != all.end(); };
    fLoaded.erase(std::remove_if(fLoaded.begin(), fLoaded.end(), gone), fLoaded.end());
    fFixups.erase(
        std::remove_if(fFixups.begin(), fFixups.end(), [&](const Fixup& f) { return gone(f.Component); }),
        fFixups.end());
}

// Reads one component with its header, into the given object, into an existing one for inherited
// components, or into a new one. Returns null when the class is unknown and the error handler
// accepts that; the component's data has then been skipped.
TComponent* TReader::ReadComponent(TComponent* Component) {
    DepthGuard g(this);
    TFilerFlags flags;
    int childPos;
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    TComponent* result = Component;
    bool created = false;
    if (!result) {
        if (flags & ffInherited) {
            // An inherited component is not created: it must already belong to the current owner
            // under this name.
            result = fOwner ? fOwner->FindComponent(name) : nullptr;
            if (!result) throw EReadError(Format("Ancestor for '%s' not found", name));
        } else {
            TClass cls = GetClass(className);
            if (!cls) {
                std::string msg = Format("Class %s not found", className);
                if (!Error(msg)) throw EClassNotFound(msg);
                // The prefix and both names are already consumed, so only the two lists remain to
                // be skipped.
                SkipComponent(false);
                return nullptr;
            }
            // The cast below depends on this check.
            if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->CreateWithOwner)
                throw EReadError(Format("Class %s is not a component class", className));
            result = static_cast<TComponent*>(cls->CreateWithOwner(fOwner));
            created = true;
        }
    }
    TComponent* saved = fCurrent;
    try {
        if (created) {
            if (flags & ffInline) result->SetInline(true);
            result->SetName(name);
        }
        // csReading is cleared as soon as this component has been read, while csLoading is left
        // set, since Loaded is called only when the whole tree is complete.
        result->fComponentState |= csLoading | csReading;
        if (fParent && result->HasParent()) result->SetParentComponent(fParent);
        // An inherited component may already be in the list; the test keeps Loaded from being
        // called on it twice.
        if (std::find(fLoaded.begin(), fLoaded.end(), result) == fLoaded.end()) fLoaded.push_back(result);
        fCurrent = result;
        // Has to take in the property list and the child list, as ReadData does, or the next
        // component is read from the wrong place. fCurrent must be set by now, because references
        // met on the way are filed under it.
        result->ReadState(this);
        result->fComponentState &= ~csReading;
        if ((flags & ffChildPos) && fParent) fParent->SetChildOrder(result, childPos);
    } catch (...) {
        fCurrent = saved;
        // Only a component created here is deleted, after the lists have let go of it. One that
        // existed before belongs to someone else and just loses csReading.
        if (created) {
            Forget(result);
            delete result;
        } else {
            result->fComponentState &= ~csReading;
        }
        throw;
    }
    fCurrent = saved;
    return result;
}

// Reads the two lists that follow the header, properties first.
void TReader::ReadData(TComponent* Instance) {
    while (!EndOfList()) ReadProperty(Instance);
    ReadListEnd();
    TComponent* oldOwner = fOwner;
    TComponent* oldParent = fParent;
    // Children get the parent and owner that Instance names for them, with the root as the
    // fallback owner. The old values come back on both paths, because the siblings of Instance
    // still need them.
    fParent = Instance->GetChildParent();
    fOwner = Instance->GetChildOwner();
    if (!fOwner) fOwner = fRoot;
    try {
        while (!EndOfList()) ReadComponent(nullptr);
        ReadListEnd();
    } catch (...) {
        fOwner = oldOwner;
        fParent = oldParent;
        throw;
    }
    fOwner = oldOwner;
    fParent = oldParent;
}

// Resolves the recorded names against the finished tree. "Owner" means the root, which is how
// ComponentRef writes it; a plain name is looked up in the root. In "Form1.Button1" the first part
// may be the root's own name or a component in it, and each further part is looked up in the one
// before.
void TReader::FixupReferences() {
    auto resolve = [this](const std::string& ref) -> TComponent* {
        if (SameText(ref, "Owner")) return fRoot;
        size_t dot = ref.find('.');
        if (dot == std::string::npos) return fRoot->FindComponent(ref);
        std::string first = ref.substr(0, dot), rest = ref.substr(dot + 1);
        TComponent* c = SameText(first, fRoot->Name()) ? fRoot : fRoot->FindComponent(first);
        while (c && !rest.empty()) {
            dot = rest.find('.');
            c = c->FindComponent(rest.substr(0, dot));
            rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
        }
        return c;
    };
    std::vector<Fixup> fixups;
    // Emptying the member first means that no entries stay behind if a property setter throws.
    fixups.swap(fFixups);
    for (const Fixup& f : fixups) {
        // References that do not resolve within the root stay unset.
        if (TComponent* c = resolve(f.Name)) SetObjectProp(f.Instance, f.Prop, c);
    }
}

// Entry point for a whole stream: signature, header, then the tree. With a null Root the instance
// is created from the stored class name and belongs to the caller; otherwise the given one is
// filled and renamed.
TComponent* TReader::ReadRootComponent(TComponent* Root) {
    ReadSignature();
    TFilerFlags flags;
    int childPos;
    ReadPrefix(flags, childPos);
    const std::string className = ReadStr();
    const std::string name = ReadStr();
    TComponent* result = Root;
    bool created = false;
    if (!result) {
        TClass cls = FindClass(className);
        if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->CreateWithOwner)
            throw EReadError(Format("Class %s is not a component class", className));
        result = static_cast<TComponent*>(cls->CreateWithOwner(nullptr));
        created = true;
    }
    try {
        result->SetName(name);
        // The root serves as lookup scope and owner for everything below it, and it has no parent.
        // This has to be in place before ReadState, since child components depend on it.
        fRoot = result;
        fLookupRoot = result;
        fOwner = result;
        fParent = nullptr;
        fCurrent = result;
        fLoaded.clear();
        fFixups.clear();
        fLoaded.push_back(result);
        result->fComponentState |= csLoading | csReading;
        result->ReadState(this);
        result->fComponentState &= ~csReading;
        // References come before the Loaded calls, so a component finds its links to others set
        // when it is told that loading is done.
        FixupReferences();
        std::vector<TComponent*> loaded;
        loaded.swap(fLoaded);
        for (TComponent* c : loaded) c->Loaded();
    } catch (...) {
        // Both lists may point into a tree that is about to be deleted.
        fFixups.clear();
        fLoaded.clear();
        if (created)
            delete result;
        else
            result->fComponentState &= ~(csLoading | csReading);
        throw;
    }
    return result;
}

// ---- TWriter ------------------------------------------------------------------------------------

TWriter::TWriter(TStream* Stream) : TFiler(Stream) {
    fBuf.reserve(kBufferSize);
}

// Flushes what is left but has to swallow errors, being a destructor. WriteDescendent therefore
// flushes on its own, where a write error can still reach the caller.
TWriter::~TWriter() {
    try {
        FlushBuffer();
    } catch (...) {
    }
}

// A single large write may take the buffer well past kBufferSize; it then goes out in one piece.
void TWriter::Write(const void* Buf, int64_t Count) {
    fBuf.append(static_cast<const char*>(Buf), size_t(Count));
    if (fBuf.size() >= kBufferSize) FlushBuffer();
}

void TWriter::FlushBuffer() {
    if (fBuf.empty()) return;
    std::string out;
    // The buffer is emptied before the write, so if that throws, the destructor does not send the
    // same bytes again.
    out.swap(fBuf);
    fStream->WriteBuffer(out.data(), int64_t(out.size()));
}

int64_t TWriter::Position() const {
    return fStream->Position() + int64_t(fBuf.size());
}

void TWriter::WriteValue(TValueType Value) {
    uint8_t b = Value;
    Write(&b, 1);
}

void TWriter::WriteSignature() {
    Write(kSignature, 4);
}

// Without flags nothing is written, since the reader recognises a missing prefix by the next byte.
void TWriter::WritePrefix(TFilerFlags Flags, int AChildPos) {
    if (!Flags) return;
    uint8_t b = 0xF0 | (Flags & 0x0F);
    Write(&b, 1);
    if (Flags & ffChildPos) WriteInteger(AChildPos);
}

// The length has to fit one byte; longer names are refused instead of being cut.
void TWriter::WriteRawShort(const std::string& bytes) {
    if (bytes.size() > 255) throw EWriteError("Name too long for a component stream: " + bytes.substr(0, 40));
    uint8_t len = uint8_t(bytes.size());
    Write(&len, 1);
    Write(bytes.data(), len);
}

void TWriter::WriteStr(const std::string& Value) {
    WriteRawShort(Utf8ToCp932Lossy(Value));
}

// fPropPath holds the sub-objects being written, so Size inside Font is stored as "Font.Size".
void TWriter::WritePropName(const std::string& Name) {
    WriteStr(fPropPath + Name);
}

// Picks the narrowest type that holds the value: 127 takes vaInt8, 128 takes vaInt16 and 40000
// takes vaInt32. The low bytes written are enough, as ReadInt64 extends the sign again.
void TWriter::WriteInteger(int64_t Value) {
    uint8_t b[9];
    int n;
    if (Value >= -128 && Value <= 127) {
        b[0] = vaInt8;
        n = 1;
    } else if (Value >= -32768 && Value <= 32767) {
        b[0] = vaInt16;
        n = 2;
    } else if (Value >= std::numeric_limits<int32_t>::min() && Value <= std::numeric_limits<int32_t>::max()) {
        b[0] = vaInt32;
        n = 4;
    } else {
        b[0] = vaInt64;
        n = 8;
    }
    StoreLE(b + 1, uint64_t(Value), n);
    Write(b, 1 + n);
}

void TWriter::WriteChar(char Value) {
    uint8_t b[3] = {vaString, 1, uint8_t(Value)};
    Write(b, 3);
}

void TWriter::WriteFloat(double Value) {
    uint8_t b[11];
    b[0] = vaExtended;
    DoubleToExtended(Value, b + 1);
    Write(b, 11);
}

// Size may be at most 8, as the buffer holds the tag and eight bytes.
void TWriter::WriteTagged(TValueType Type, uint64_t Bits, int Size) {
    uint8_t b[9];
    b[0] = Type;
    StoreLE(b + 1, Bits, Size);
    Write(b, 1 + Size);
}

static uint64_t DoubleBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return bits;
}

void TWriter::WriteDouble(double Value) {
    WriteTagged(vaDouble, DoubleBits(Value), 8);
}

void TWriter::WriteDate(double Value) {
    WriteTagged(vaDate, DoubleBits(Value), 8);
}

void TWriter::WriteSingle(float Value) {
    uint32_t bits;
    std::memcpy(&bits, &Value, 4);
    WriteTagged(vaSingle, bits, 4);
}

void TWriter::WriteCurrency(double Value) {
    double scaled = std::nearbyint(Value * 10000.0);
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // The upper bound is exclusive because 2^63 itself does not fit. In range, 1.23456 becomes
    // 12345.6 and is stored as 12346 in the default rounding mode.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
        throw EWriteError("Currency value out of range");
    WriteTagged(vaCurrency, uint64_t(int64_t(scaled)), 8);
}

// Uses the code page while it can hold the whole text and falls back to UTF-16 otherwise. The
// limit of 255 for the short form counts encoded bytes, not characters.
void TWriter::WriteString(const std::string& Value) {
    std::string cp;
    if (!TryUtf8ToCp932(Value, cp)) return WriteWideString(Value);
    if (cp.size() <= 255) {
        WriteValue(vaString);
        WriteRawShort(cp);
    } else {
        uint8_t b[5];
        b[0] = vaLString;
        StoreLE(b + 1, uint32_t(cp.size()), 4);
        Write(b, 5);
        Write(cp.data(), int64_t(cp.size()));
    }
}

void TWriter::WriteWideString(const std::string& Value) {
    std::u16string w = Utf8ToUtf16(Value);
    // Room for the tag and the four-byte count, then two bytes per unit.
    std::string bytes(w.size() * 2 + 5, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    p[0] = vaWString;
    StoreLE(p + 1, uint32_t(w.size()), 4);
    for (size_t i = 0; i < w.size(); ++i) StoreLE(p + 5 + 2 * i, w[i], 2);
    Write(bytes.data(), int64_t(bytes.size()));
}

void TWriter::WriteUTF8String(const std::string& Value) {
    uint8_t b[5];
    b[0] = vaUTF8String;
    StoreLE(b + 1, uint32_t(Value.size()), 4);
    Write(b, 5);
    Write(Value.data(), int64_t(Value.size()));
}

// These words have tags of their own; any other identifier is stored as vaIdent with its name.
void TWriter::WriteIdent(const std::string& Ident) {
    if (SameText(Ident, "False"))
        WriteValue(vaFalse);
    else if (SameText(Ident, "True"))
        WriteValue(vaTrue);
    else if (SameText(Ident, "nil"))
        WriteValue(vaNil);
    else if (SameText(Ident, "Null"))
        WriteValue(vaNull);
    else {
        WriteValue(vaIdent);
        WriteStr(Ident);
    }
}

void TWriter::WriteSet(const TTypeInfo* SetType, uint32_t Bits) {
    WriteValue(vaSet);
    const auto& names = SetType->CompType->EnumNames;
    // Bits without an element name are not written.
    for (size_t i = 0; i < names.size() && i < 32; ++i)
        if (Bits & (1u << i)) WriteStr(names[i]);
    // The empty name that ends the set for the reader.
    WriteStr(std::string());
}

// The caller has already written the property name. The path is set aside because names inside an
// item are relative to that item, and it is put back even when writing fails. A null collection is
// written as an empty one.
void TWriter::WriteCollection(TCollection* Collection) {
    WriteValue(vaCollection);
    std::string oldPath;
    oldPath.swap(fPropPath);
    try {
        if (Collection)
            for (int i = 0; i < Collection->Count(); ++i) {
                WriteListBegin();
                WriteProperties(Collection->Items(i));
                WriteListEnd();
            }
    } catch (...) {
        fPropPath = oldPath;
        throw;
    }
    fPropPath = oldPath;
    WriteListEnd();
}

void TWriter::DefineProperty(const std::string& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData) {
    // Without data not even the name is written, as a name with no value behind it would break the
    // stream.
    if (!HasData || !WriteData) return;
    WritePropName(Name);
    WriteData(this);
}

void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc&, const TStreamProc& WriteData,
                                   bool HasData) {
    if (!HasData || !WriteData) return;
    // The length stands before the data, so the data is collected in memory first. The name is
    // written only after that has worked and the size has been checked.
    TMemoryStream data;
    WriteData(&data);
    if (data.Size() > std::numeric_limits<int32_t>::max())
        throw EWriteError("Binary property too large: " + Name);
    WritePropName(Name);
    uint8_t b[5];
    b[0] = vaBinary;
    StoreLE(b + 1, uint32_t(data.Size()), 4);
    Write(b, 5);
    Write(data.Memory(), data.Size());
}

// Produces a name that FixupReferences can resolve: plain for components owned by the lookup root,
// "Owner" for the root itself, and "OwnerName.Name" for others. The result may be empty for an
// unnamed component, and WriteProperty then leaves the property out.
std::string TWriter::ComponentRef(TComponent* c) const {
    if (c->Owner() == fLookupRoot) return c->Name();
    if (c == fLookupRoot) return "Owner";
    if (c->Owner() && !c->Owner()->Name().empty() && !c->Name().empty())
        return c->Owner()->Name() + "." + c->Name();
    return c->Name();
}

void TWriter::WriteProperty(TPersistent* Instance, const TPropInfo* Prop) {
    if (!Prop->IsWritable()) return;
    const TTypeInfo* type = Prop->PropType;
    switch (Prop->Kind()) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration:
    case tkSet:
    case tkInt64: {
        // Defaults are left out; the test comes before the name is written, like the other early
        // returns in this method.
        if (IsDefaultPropValue(Instance, Prop)) return;
        int64_t v = Prop->GetOrd(Instance);
        WritePropName(Prop->Name);
        switch (Prop->Kind()) {
        case tkInteger: {
            std::string ident;
            if (type->IntToIdent && type->IntToIdent(int32_t(v), ident))
                WriteIdent(ident);
            else
                WriteInteger(int32_t(v));
            break;
        }
        case tkChar:
            WriteChar(char(uint8_t(v)));
            break;
        case tkWChar:
            WriteWideString(Utf16ToUtf8(std::u16string(1, char16_t(v))));
            break;
        case tkEnumeration:
            WriteIdent(GetEnumName(type, v));
            break;
        case tkSet:
            WriteSet(type, uint32_t(v));
            break;
        default:
            WriteInteger(v);
            break;
        }
        return;
    }
    case tkFloat: {
        double v = Prop->GetFloat(Instance);
        // Zero is left out, including -0.0. NaN does not compare equal to zero and is written.
        if (v == 0) return;
        // Every float kind is stored as an extended value, as the class library's writer does
        // and as every reader of the format accepts.
        WritePropName(Prop->Name);
        WriteFloat(v);
        return;
    }
    case tkString:
    case tkLString:
    case tkWString: {
        std::string v = Prop->GetStr(Instance);
        if (v.empty()) return;
        WritePropName(Prop->Name);
        WriteString(v);
        return;
    }
    case tkMethod: {
        if (!Prop->GetMethod(Instance).has_value() || !OnGetMethodName) return;
        std::string name = OnGetMethodName(Instance, Prop);
        if (name.empty()) return;
        WritePropName(Prop->Name);
        WriteIdent(name);
        return;
    }
    case tkClass: {
        TObject* obj = Prop->GetObj(Instance);
        if (!obj) return;
        // Order matters: components and collections are persistent objects too, so the general
        // case has to come last. A component is stored as a reference by name, a collection with
        // its items, and any other persistent object as its own properties under an extended path.
        if (auto* c = dynamic_cast<TComponent*>(obj)) {
            std::string ref = ComponentRef(c);
            if (ref.empty()) return;
            WritePropName(Prop->Name);
            WriteIdent(ref);
        } else if (auto* coll = dynamic_cast<TCollection*>(obj)) {
            WritePropName(Prop->Name);
            WriteCollection(coll);
        } else if (auto* p = dynamic_cast<TPersistent*>(obj)) {
            std::string oldPath = fPropPath;
            fPropPath += Prop->Name + ".";
            try {
                WriteProperties(p);
            } catch (...) {
                fPropPath = oldPath;
                throw;
            }
            fPropPath = oldPath;
        }
        return;
    }
    default:
        return;
    }
}

// Published properties come first, then those the object defines itself, which reach this writer
// through DefineProperty and DefineBinaryProperty.
void TWriter::WriteProperties(TPersistent* Instance) {
    for (const TPropInfo* p : GetPropList(Instance))
        if (IsStoredProp(Instance, p)) WriteProperty(Instance, p);
    Instance->DefineProperties(this);
}

void TWriter::WriteData(TComponent* Instance) {
    // The stored class name is what the reader uses to create the object, so a class without its
    // own information must not be written.
    if (!Instance->HasOwnClassInfo())
        throw EWriteError(
            Format("Class %s of a written component lacks its own class information", Instance->ClassName()));
    WritePrefix((Instance->ComponentState() & csInline) ? ffInline : 0, 0);
    WriteStr(Instance->ClassName());
    WriteStr(Instance->Name());
    WriteProperties(Instance);
    // Closes the property list; the child list follows and is closed even when it is empty, as
    // ReadData expects both ends.
    WriteListEnd();
    Instance->GetChildren([this](TComponent* child) { WriteComponent(child); }, fRoot);
    WriteListEnd();
}

// Sets csWriting on the component and those it owns directly while it is being written.
void TWriter::WriteComponent(TComponent* Component) {
    std::vector<TComponent*> marked{Component};
    for (int i = 0; i < Component->ComponentCount(); ++i) marked.push_back(Component->Components(i));
    std::vector<TComponentState> old;
    for (TComponent* c : marked) {
        old.push_back(c->fComponentState);
        c->fComponentState |= csWriting;
    }
    // Puts back just the csWriting bit and keeps other state changes made meanwhile. A child
    // already marked by the call for its owner stays marked when its own call ends.
    auto restore = [&] {
        for (size_t i = 0; i < marked.size(); ++i)
            marked[i]->fComponentState = (marked[i]->fComponentState & ~csWriting) | (old[i] & csWriting);
    };
    try {
        Component->WriteState(this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TWriter::WriteDescendent(TComponent* Root, TComponent* Ancestor) {
    fAncestor = Ancestor;
    fRoot = Root;
    fLookupRoot = Root;
    WriteSignature();
    WriteComponent(Root);
    FlushBuffer();
}

void TWriter::WriteRootComponent(TComponent* Root) {
    WriteDescendent(Root, nullptr);
}

// ---- String lists in component streams -----------------------------------------------------------

void TStrings::DefineProperties(TFiler* filer) {
    // One definition serves both directions: a reader uses the first callback, a writer the
    // second, and an empty list is not stored.
    filer->DefineProperty(
        "Strings",
        [this](TReader* r) {
            // Consumed before Clear, so a value that is not a list throws while the present
            // strings are still intact.
            r->ReadListBegin();
            BeginUpdate();
            try {
                Clear();
                while (!r->EndOfList()) Add(r->ReadString());
            } catch (...) {
                EndUpdate();
                throw;
            }
            EndUpdate();
            r->ReadListEnd();
        },
        [this](TWriter* w) {
            w->WriteListBegin();
            for (int i = 0; i < Count(); ++i) w->WriteString(Strings(i));
            w->WriteListEnd();
        },
        Count() > 0);
}

// ---- Stream helpers ----------------------------------------------------------------------------

void WriteComponent(TStream* Stream, TComponent* Instance) {
    TWriter w(Stream);
    w.WriteRootComponent(Instance);
}

// The reader's destructor moves the stream back to the end of the component, so further data can
// be read from there. With a null Instance the caller owns the new object.
TComponent* ReadComponent(TStream* Stream, TComponent* Instance) {
    TReader r(Stream);
    return r.ReadRootComponent(Instance);
}

// Puts a resource header in front of the component. The data size is not known until the component
// is written, so four zero bytes hold its place and are filled in afterwards; the stream must
// allow repositioning. For a name of 6 bytes the size field is at offset 12 and the data starts at
// 16.
void WriteComponentRes(TStream* Stream, const std::string& ResName, TComponent* Instance) {
    std::string name = Utf8ToCp932Lossy(UpperCase(ResName));
    std::string header;
    header += char(0xFF);
    header += char(10);
    header += char(0);
    header += name;
    header += char(0);
    header += char(0x30);
    header += char(0x10);
    const int64_t sizeAt = Stream->Position() + int64_t(header.size());
    header.append(4, '\0');
    Stream->WriteBuffer(header.data(), int64_t(header.size()));
    const int64_t start = Stream->Position();
    WriteComponent(Stream, Instance);
    const int64_t end = Stream->Position();
    if (end - start > std::numeric_limits<int32_t>::max()) throw EWriteError("Component resource too large");
    uint8_t size[4];
    StoreLE(size, uint32_t(end - start), 4);
    Stream->SetPosition(sizeAt);
    Stream->WriteBuffer(size, 4);
    // Returns to the end, so that later writes do not overwrite the component.
    Stream->SetPosition(end);
}

// Checks the header and leaves the stream at the first data byte, returning the data size. The
// name is skipped, not compared.
int64_t ReadResHeader(TStream* Stream) {
    auto bad = [] { return EReadError("Invalid stream format"); };
    uint8_t b[4];
    if (Stream->Read(b, 3) != 3 || b[0] != 0xFF || b[1] != 10 || b[2] != 0) throw bad();
    int n = 0;
    for (;;) {
        // The count includes the closing zero, so names of up to 255 bytes pass.
        if (Stream->Read(b, 1) != 1 || ++n > 256) throw bad();
        if (b[0] == 0) break;
    }
    if (Stream->Read(b, 2) != 2) throw bad();
    if (Stream->Read(b, 4) != 4) throw bad();
    int64_t size = int64_t(LoadLE(b, 4));
    if (size > Stream->Size() - Stream->Position()) throw bad();
    return size;
}

TComponent* ReadComponentRes(TStream* Stream, TComponent* Instance) {
    // Called to check and pass the header; the size is not needed, because the component data
    // marks its own end.
    ReadResHeader(Stream);
    return ReadComponent(Stream, Instance);
}

// In these members the qualified call reaches the free function, where the bare name would find
// the member itself.
void TStream::WriteComponent(TComponent* instance) {
    ::pemtrix::WriteComponent(this, instance);
}
TComponent* TStream::ReadComponent(TComponent* instance) {
    return ::pemtrix::ReadComponent(this, instance);
}
void TStream::WriteComponentRes(const std::string& resName, TComponent* instance) {
    ::pemtrix::WriteComponentRes(this, resName, instance);
}
TComponent* TStream::ReadComponentRes(TComponent* instance) {
    return ::pemtrix::ReadComponentRes(this, instance);
}

void WriteComponentResFile(const std::string& FileName, TComponent* Instance) {
    TFileStream f(FileName, fmCreate);
    // The resource in the file is named after the instance's class, which WriteComponentRes turns
    // to upper case.
    WriteComponentRes(&f, Instance->ClassName(), Instance);
}

TComponent* ReadComponentResFile(const std::string& FileName, TComponent* Instance) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadComponentRes(&f, Instance);
}

} // namespace pemtrix
