// The fixture of the tests that read the generated data folder: a frame whose program lives in a
// folder (the build's "app" by default, so "Data\..." resolves to the generated data), settings in
// a scratch folder, and a message box that records what it was asked to show.
#pragma once
#include "framework/UAppFrame.h"
#include "tests/testsupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pemtrix::test {

class TDataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { UseProgramFolder(BinaryDir() + "/app"); }
    void TearDown() override {
        Frame.reset();
        ResetFrameSystemHooks();
    }
    void UseProgramFolder(const std::string& Folder) {
        Frame.reset();
        Scratch = ScratchDir();
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Scratch + "/config"));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(Scratch + "/data"));
        ResetFrameSystemHooks();
        FrameSystemHooks().ExecutableFile = [Folder] { return Folder + "/pemtrix"; };
        FrameSystemHooks().MediaRoots = [] { return std::vector<std::string>(); };
        Frame = std::make_unique<TAppFrame>();
        Frame->AssignStoredValues();
        Frame->Loaded();
        Frame->OnMessageBox = [this](const std::string& M, const std::vector<TBitBtnKind>&, int, int) {
            Messages.push_back(M);
            return mrOk;
        };
    }
    std::unique_ptr<TAppFrame> Frame;
    std::vector<std::string> Messages;
    std::string Scratch;
};

} // namespace pemtrix::test
