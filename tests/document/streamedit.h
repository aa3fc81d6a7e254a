// Edits of written component streams for tests of what readers do with other streams: a property
// dropped (as older versions wrote them) or an integer property given any value (as a hostile
// document holds). Properties are found by their length-prefixed names ("Font.Size").
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace pemtrix::test {

inline size_t FindProperty(const std::string& bytes, const std::string& name) {
    const std::string key = std::string(1, char(name.size())) + name;
    const size_t at = bytes.find(key);
    if (at == std::string::npos) throw std::runtime_error("no property " + name);
    return at;
}

// The length of the value (its tag included) that starts at pos: integers and Booleans.
inline size_t ValueLength(const std::string& bytes, size_t pos) {
    switch (uint8_t(bytes.at(pos))) {
    case 2:
        return 2; // vaInt8
    case 3:
        return 3; // vaInt16
    case 4:
        return 5; // vaInt32
    case 8:       // vaFalse
    case 9:
        return 1; // vaTrue
    default:
        throw std::runtime_error("not an integer or Boolean value");
    }
}

inline std::string WithoutProperty(std::string bytes, const std::string& name) {
    const size_t at = FindProperty(bytes, name);
    const size_t value = at + 1 + name.size();
    bytes.erase(at, 1 + name.size() + ValueLength(bytes, value));
    return bytes;
}

inline std::string WithIntProperty(std::string bytes, const std::string& name, int32_t v) {
    const size_t value = FindProperty(bytes, name) + 1 + name.size();
    std::string encoded(1, char(4));
    for (int k = 0; k < 4; ++k) encoded += char(uint32_t(v) >> (8 * k));
    bytes.replace(value, ValueLength(bytes, value), encoded);
    return bytes;
}

} // namespace pemtrix::test
