// A fixture that turns text forms of component streams into binary streams with Free Pascal's
// ObjectTextToBinary (tests/platform/fpc/objconv.pas), for streams of classes of older versions.
#pragma once
#include "objtest.h"
#include "tests/cupsfixture.h"
#include "tests/testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace pemtrix::test {

struct FpcTextStreams : ::testing::Test {
    std::string conv, dir;
    void SetUp() override {
        RegisterObjectsOnce();
        std::string why;
        conv = PascalProgram("tests/platform/fpc/objconv.pas", &why);
        ASSERT_FALSE(conv.empty()) << why;
        dir = ScratchDir();
    }
    std::string Binary(const std::string& Text) {
        const std::string in = dir + "/in", out = dir + "/out";
        std::ofstream(in, std::ios::binary) << Text;
        int rc = -1;
        const std::string log = RunProgram({conv, "t2b", in, out}, &rc);
        EXPECT_EQ(rc, 0) << log;
        std::ifstream f(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
};

} // namespace pemtrix::test
