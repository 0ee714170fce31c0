// A stand-in for libFuzzer's main in the ordinary test build: runs the target over every file of the
// folders (or the files) given, in name order, each whole and cut short at up to 64 points, as a reply
// that stops mid-body would be. A crash, a sanitizer finding or an exception leaving the target fails the
// run; so does finding no input at all, which would otherwise pass unnoticed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional, as with libFuzzer.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr std::size_t kCutsPerInput = 64;

std::vector<std::filesystem::path> Inputs(int argc, char** argv)
{
    std::vector<std::filesystem::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        std::error_code error;
        if (!std::filesystem::is_directory(given, error)) {
            inputs.push_back(given);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(given, error)) {
            if (entry.is_regular_file(error))
                inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

bool Read(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

int main(int argc, char** argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    const std::vector<std::filesystem::path> inputs = Inputs(argc, argv);
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs: give corpus folders or files\n");
        return 2;
    }
    std::size_t runs = 0;
    std::vector<std::uint8_t> bytes;
    for (const std::filesystem::path& input : inputs) {
        if (!Read(input, bytes)) {
            std::fprintf(stderr, "%s: cannot be read\n", input.c_str());
            return 2;
        }
        // Whole, then cut short; each a copy of exactly that length, so a read past its end is a finding.
        std::vector<std::size_t> lengths{bytes.size()};
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / kCutsPerInput);
        for (std::size_t cut = 0; cut < bytes.size(); cut += step)
            lengths.push_back(cut);
        for (const std::size_t length : lengths) {
            const std::vector<std::uint8_t> piece(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
            LLVMFuzzerTestOneInput(piece.data(), piece.size());
            ++runs;
        }
    }
    std::printf("%zu inputs, %zu runs\n", inputs.size(), runs);
    return 0;
}
