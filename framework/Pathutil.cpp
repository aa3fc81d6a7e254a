/*
 * Holds two independent groups of helpers. One works on the real file system with its native
 * paths: folder tests, a recursive listing and temporary files. The other is pure text work on
 * paths separated by "\" and never touches the disk; there NormalizePath takes its input apart
 * with SplitFirstElement and puts the result together with JoinPath.
 */
#include "framework/Pathutil.h"

#include "platform/streaming/Classes.h"
#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace pemtrix {

namespace fs = std::filesystem;

bool DirExists(const std::string& Path) {
    std::error_code Ec;
    return !Path.empty() && fs::is_directory(Path, Ec);
}

void ListFilesRecursive(TStrings* List, const std::string& Folder) {
    std::error_code Ec;
    if (!fs::is_directory(Folder, Ec)) return;
    std::vector<fs::directory_entry> Entries;
    for (auto It = fs::directory_iterator(Folder, Ec); !Ec && It != fs::directory_iterator();
         It.increment(Ec))
        if (It->path().filename().string().rfind('.', 0) != 0) Entries.push_back(*It);
    // Directory iteration has no defined order; sorting by name makes the listing repeatable, with
    // a sub-folder's files appearing at that folder's place among its siblings.
    std::sort(Entries.begin(), Entries.end(),
              [](const auto& A, const auto& B) { return A.path().filename() < B.path().filename(); });
    for (auto& E : Entries) {
        std::error_code E2;
        // Tested first because is_directory follows links: a link to a parent folder would
        // otherwise send the recursion round in a circle.
        if (E.is_symlink(E2)) {
            if (E.is_regular_file(E2)) List->Add(E.path().string());
            continue;
        }
        if (E.is_directory(E2))
            ListFilesRecursive(List, E.path().string());
        else if (E.is_regular_file(E2))
            List->Add(E.path().string());
    }
}

bool EndsWithChar(const std::string& Text, char C) {
    // In UTF-8 a byte below 0x80 is always a whole character, never part of a longer one.
    return !Text.empty() && uint8_t(C) < 0x80 && Text.back() == C;
}

std::string MakeTempFileName(const std::string& Prefix) {
    std::error_code Ec;
    auto Dir = fs::temp_directory_path(Ec);
    std::string Pattern = (Ec ? fs::path("/tmp") : Dir).string() + "/" + Prefix + "XXXXXX";
    // mkostemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // buffer. The file stays on disk after the close, and removing it is up to the caller.
    std::vector<char> Buf(Pattern.begin(), Pattern.end());
    Buf.push_back(0);
    int Fd = ::mkostemp(Buf.data(), O_CLOEXEC);
    if (Fd < 0) throw EInOutError("cannot create a temporary file: " + Pattern);
    ::close(Fd);
    return Buf.data();
}

std::string AddTrailingBackslash(const std::string& Path) {
    // An empty path stays empty, so JoinPath("", "a") gives "a" and not the rooted "\a".
    if (Path.empty() || EndsWithChar(Path, '\\')) return Path;
    return Path + "\\";
}

std::string RemoveTrailingBackslash(const std::string& Path) {
    if (EndsWithChar(Path, '\\')) return Path.substr(0, Path.size() - 1);
    return Path;
}

std::string JoinPath(const std::string& A, const std::string& B) {
    return AddTrailingBackslash(A) + B;
}

std::string SplitFirstElement(std::string& Path) {
    auto P = Path.find('\\');
    std::string First;
    if (P == std::string::npos) {
        First.swap(Path);
    } else {
        First = Path.substr(0, P);
        Path.erase(0, P + 1);
    }
    return First;
}

std::vector<std::string> PathElements(const std::string& Path, std::string_view Separators) {
    std::vector<std::string> Out;
    size_t Start = 0;
    // For "a\\b" with two separators, End is 1, then 2 with nothing between, then 4, giving "a"
    // and "b"; Start becomes 5, past the size of 4, and the loop ends.
    while (Start <= Path.size()) {
        size_t End = Path.find_first_of(Separators, Start);
        if (End == std::string::npos) End = Path.size();
        if (End > Start) Out.push_back(Path.substr(Start, End - Start));
        Start = End + 1;
    }
    return Out;
}

// Base and then Name run through the same element stack: "\a\b" with "..\c" gives a, b, then drops
// b and adds c, resulting in "\a\c".
std::string NormalizePath(const std::string& Name, const std::string& Base) {
    std::vector<std::string> Elements;
    auto Take = [&](std::string P) {
        // The leading separator has to go before splitting, since SplitFirstElement would return
        // an empty first element for it.
        if (!P.empty() && P.front() == '\\') {
            Elements.clear();
            P.erase(0, 1);
        }
        if (EndsWithChar(P, '\\')) P.pop_back();
        while (!P.empty()) {
            std::string E = SplitFirstElement(P);
            if (E == ".") continue;
            if (E == "..") {
                if (Elements.empty()) throw EPathUtil("too many \"..\"");
                Elements.pop_back();
                continue;
            }
            Elements.push_back(E);
        }
    };
    Take(Base);
    Take(Name);
    std::string Out;
    for (size_t I = 0; I < Elements.size(); ++I) Out = I == 0 ? Elements[0] : JoinPath(Out, Elements[I]);
    // Take cut the root separator off Base, so it is put back here.
    if (!Base.empty() && Base.front() == '\\') Out = "\\" + Out;
    return Out;
}

} // namespace pemtrix
