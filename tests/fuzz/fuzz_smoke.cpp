// Short deterministic run of a fuzz target: every file of the corpus folder given as the first
// argument, then mutations of them (bit flips, truncations, inserted and overwritten bytes) from a
// fixed seed, for at most a given number of mutations and seconds (third argument, 30 by default).
// Under the sanitizers this catches the crashes a real fuzzing run would find first. Like libFuzzer
// it calls the target's LLVMFuzzerInitialize where there is one, and makes no application itself,
// so a target that needs one and does not make it fails here too; it deletes the application the
// target made before it returns, so that LeakSanitizer sees only leaks of the target. A missing or empty
// corpus folder fails the run: mutations of nothing test nothing.
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

using Bytes = std::vector<uint8_t>;

static void Run(const Bytes& b) {
    LLVMFuzzerTestOneInput(b.data(), b.size());
}

int main(int argc, char** argv) {
    if (argc < 2 || !std::filesystem::is_directory(argv[1])) {
        std::cerr << "fuzz smoke: no corpus folder " << (argc > 1 ? argv[1] : "(none given)") << "\n";
        return 1;
    }
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(argv[1]))
        if (e.is_regular_file()) files.push_back(e.path());
    if (files.empty()) {
        std::cerr << "fuzz smoke: the corpus folder " << argv[1] << " has no inputs\n";
        return 1;
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> corpus;
    for (auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const int iterations = argc > 2 ? std::atoi(argv[2]) : 3000;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 30;
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    for (auto& c : corpus) Run(c);

    std::mt19937 rng(12345);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int done = 0;
    for (int i = 0; i < iterations && std::chrono::steady_clock::now() < deadline; ++i, ++done) {
        Bytes b = corpus[rng() % corpus.size()];
        int edits = 1 + rng() % 8;
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 5) {
            case 0:
                if (!b.empty()) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
                break;
            case 1:
                if (!b.empty()) b.resize(rng() % b.size());
                break;
            case 2:
                b.insert(b.begin() + (b.empty() ? 0 : rng() % b.size()), uint8_t(rng()));
                break;
            case 3:
                if (!b.empty()) b[rng() % b.size()] = uint8_t(rng() % 2 ? 0xFF : 0x00);
                break;
            case 4:
                if (b.size() >= 4) {
                    size_t at = rng() % (b.size() - 3);
                    uint32_t v = rng() % 3 == 0 ? 0xFFFFFFFFu : rng();
                    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
                }
                break;
            }
        }
        Run(b);
    }
    delete QCoreApplication::instance();
    std::cout << "fuzz smoke: " << corpus.size() << " corpus inputs, " << done << " mutations\n";
    return 0;
}
