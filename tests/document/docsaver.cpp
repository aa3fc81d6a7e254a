// The saver that the save tests run as a child process:
//   docsaver make <file> <sheets> <pixels>  a document of that many sheets, one noise photo of
//                                           pixels x pixels on each, saved with the name "v0"
//   docsaver save <file> <name>             opens the file, names the document, stores one label
//                                           again and saves over the file; prints "saving" before
//                                           and "saved <ms>" after the save
//   docsaver fulldisk <file> <dir> <bytes>  in a mount namespace of its own, on a file system of
//                                           that many bytes at <dir>: copies <file> there, opens
//                                           the copy, changes it and saves over it; the save must
//                                           fail with the message and keep both documents
// Exit codes: 0 done, 1 failed (the reason on stderr), 77 no file system could be mounted.
#include "docfixtures.h"
#include "document/ULabelData.h"

#include <QApplication>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace pemtrix;
using namespace pemtrix::test;

namespace {

int Fail(const std::string& Why) {
    std::fprintf(stderr, "docsaver: %s\n", Why.c_str());
    return 1;
}

void Noise(TPictureEx* Picture, int Pixels, int Seed) {
    std::mt19937 rng{uint32_t(Seed)};
    QImage image(Pixels, Pixels, QImage::Format_RGB32);
    for (int y = 0; y < Pixels; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < Pixels; ++x) row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
    TBitmap bitmap;
    bitmap.AssignImage(image);
    bitmap.SetPixelFormat(pf24bit);
    SetJpegPicture(Picture, EncodeJPEG(bitmap, 95, false, false));
}

int Make(const std::string& File, int Sheets, int Pixels) {
    TLabelData doc(nullptr);
    auto paper = PaperHooks().CreateDefaultPaper();
    doc.SetPaperInfo(paper.get());
    for (int i = 0; i < Sheets; ++i) {
        if (i) doc.AddNewSheet();
        auto photo = MakePhoto(100, 100, 1900, 1900, i, "sheet" + std::to_string(i));
        Noise(photo->Picture(), Pixels, i);
        TDOList list;
        list.Add(photo.get());
        doc.SaveLabelObjects(0, list);
    }
    doc.DataName = "v0";
    doc.SaveToFile(File);
    return 0;
}

// Opens File, names it, stores the label of one sheet again and saves over File.
void Change(TLabelData& Doc, const std::string& File, const std::string& Name) {
    Doc.LoadFromFile(File);
    Doc.DataName = Name;
    Doc.SetCurrentSheet(int(std::hash<std::string>()(Name) % size_t(Doc.GetSheetCount())));
    TDOList list;
    Doc.LoadLabelObjects(0, list, true);
    Doc.SaveLabelObjects(0, list);
    list.FreeAll();
}

int Save(const std::string& File, const std::string& Name) {
    TLabelData doc(nullptr);
    Change(doc, File, Name);
    std::printf("saving\n");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    doc.SaveToFile(File);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("saved %lld\n", static_cast<long long>(ms.count()));
    return 0;
}

bool WriteFile(const std::string& Path, const std::string& Text) {
    const int fd = ::open(Path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, Text.data(), Text.size()) == ssize_t(Text.size());
    ::close(fd);
    return ok;
}

// A private mount namespace (and, for a user who is not root, a user namespace in which the user
// is root) with a tmpfs of Bytes bytes at Dir.
bool MountSmallFileSystem(const std::string& Dir, long Bytes) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) return false;
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!WriteFile("/proc/self/setgroups", "deny") ||
            !WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(Bytes);
    return ::mount("tmpfs", Dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

std::string Bytes(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int FullDisk(const std::string& File, const std::string& Dir) {
    const std::string target = Dir + "/doc.qvd";
    std::filesystem::copy_file(File, target);
    const std::string before = Bytes(target);
    TLabelData doc(nullptr);
    Change(doc, target, "on a full disk");
    try {
        doc.SaveToFile(target);
        return Fail("the save on a full file system succeeded");
    } catch (const ELabelData& e) {
        if (std::string(e.what()) != LabelDataSaveFailed)
            return Fail(std::string("wrong message: ") + e.what());
        std::printf("message %s\ncause %s\n", e.what(), e.Cause().c_str());
    }
    if (Bytes(target) != before) return Fail("the old file changed");
    if (!doc.IsModified() || doc.DataName != "on a full disk") return Fail("the open document changed");
    TLabelData old(nullptr);
    old.LoadFromFile(target);
    if (old.DataName == "on a full disk") return Fail("the old file holds the new document");
    // Every label of the open document still loads with its picture.
    for (int i = 0; i < doc.GetSheetCount(); ++i) {
        doc.SetCurrentSheet(i);
        TDOList list;
        doc.LoadLabelObjects(0, list, true);
        const bool ok = list.Count() == 1 && dynamic_cast<TTestPhoto*>(list.Items(0))->Picture()->Graphic();
        list.FreeAll();
        if (!ok) return Fail("sheet " + std::to_string(i) + " of the open document lost its objects");
    }
    std::printf("kept\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // The namespaces come first, while the process has one thread.
    if (mode == "fulldisk" && argc == 5 && !MountSmallFileSystem(argv[3], std::atol(argv[4]))) {
        std::fprintf(stderr, "docsaver: no file system mounted: %s\n", std::strerror(errno));
        return 77;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    RegisterForDocumentTests();
    try {
        if (mode == "make" && argc == 5) return Make(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        if (mode == "save" && argc == 4) return Save(argv[2], argv[3]);
        if (mode == "fulldisk" && argc == 5) return FullDisk(argv[2], argv[3]);
    } catch (const ELabelData& e) {
        return Fail(std::string(e.what()) + ": " + e.Cause());
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
    return Fail(
        "usage: docsaver make <file> <sheets> <pixels> | save <file> <name> | fulldisk <file> <dir> <bytes>");
}
