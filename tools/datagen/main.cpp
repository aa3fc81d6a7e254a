// Writes the data folder's generated items beside the executable.
//
//   pemtrix_datagen <program folder> [item name ...]
//
// With names, only those items run (for tests and while developing an item).
#include "tools/datagen/DataGen.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <set>
#include <system_error>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace pemtrix::datagen {

namespace {

struct TEntry {
    int Order;
    std::string Name;
    TGenItem Item;
};

std::vector<TEntry>& Items() {
    static std::vector<TEntry> items;
    return items;
}

} // namespace

bool RegisterItem(int order, const char* name, TGenItem item) {
    Items().push_back({order, name, std::move(item)});
    return true;
}

std::filesystem::path TGenContext::Data(const std::string& dataPath) const {
    std::filesystem::path p = DataDir;
    std::string elem;
    for (char c : dataPath + "\\") {
        if (c == '\\' || c == '/') {
            if (!elem.empty()) p /= elem;
            elem.clear();
        } else {
            elem += c;
        }
    }
    return p;
}

void TGenContext::WriteFile(const std::filesystem::path& path, const std::string& bytes) const {
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path tmp = path.string() + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, path);
}

} // namespace pemtrix::datagen

int main(int argc, char** argv) {
    using namespace pemtrix::datagen;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program folder> [item name ...]\n", argv[0]);
        return 2;
    }
    // Pictures are drawn with QPainter and document previews on a draw site, which need a widget
    // application; no screen is used.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qargc = 1;
    QApplication app(qargc, argv);

    TGenContext ctx;
    ctx.ProgramDir = argv[1];
    ctx.DataDir = ctx.ProgramDir / "Data";
    std::set<std::string> only(argv + 2, argv + argc);

    auto& items = Items();
    std::sort(items.begin(), items.end(), [](const TEntry& a, const TEntry& b) {
        return std::tie(a.Order, a.Name) < std::tie(b.Order, b.Name);
    });
    for (const TEntry& e : items) {
        if (!only.empty() && !only.count(e.Name)) continue;
        try {
            e.Item(ctx);
        } catch (const std::exception& ex) {
            std::fprintf(stderr, "pemtrix_datagen: item %s failed: %s\n", e.Name.c_str(), ex.what());
            return 1;
        }
    }
    return 0;
}
