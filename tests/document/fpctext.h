// A fixture that turns text forms of component streams into binary streams with Free Pascal's
// ObjectTextToBinary (tests/platform/fpc/objconv.pas), for streams of classes of older versions.
#pragma once
#include "imaging/UZLIB.h"
#include "objtest.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace pemtrix::test {

// Bytes in a compressed container.
inline std::string Compressed(const std::string& Bytes) {
    TMemoryStream in, out;
    in.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
    in.SetPosition(0);
    ZLIBCompressStream(&in, &out, TCompressionLevel::clMax);
    return std::string(static_cast<const char*>(out.Memory()), size_t(out.Size()));
}

struct FpcTextStreams : ::testing::Test {
    std::string conv, dir;
    void SetUp() override {
        RegisterObjectsOnce();
        std::string why;
        conv = PascalProgram("tests/platform/fpc/objconv.pas", &why);
        ASSERT_FALSE(conv.empty()) << why;
        dir = ScratchDir();
    }
    // The binary stream of Text (ObjectTextToBinary).
    std::string Binary(const std::string& Text) { return Convert("t2b", Text); }
    // The component resource of Text (ObjectTextToResource).
    std::string Resource(const std::string& Text) { return Convert("t2r", Text); }

private:
    std::string Convert(const char* Mode, const std::string& Text) {
        const std::string in = dir + "/in", out = dir + "/out";
        std::ofstream(in, std::ios::binary) << Text;
        int rc = -1;
        const std::string log = RunProgram({conv, Mode, in, out}, &rc);
        EXPECT_EQ(rc, 0) << log;
        std::ifstream f(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

} // namespace pemtrix::test
