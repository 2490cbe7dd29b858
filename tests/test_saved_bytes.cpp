// The same keys save the same bytes on every platform: each fixture and the
// sample is edited by one key script and saved, and what the save left is
// held against digests the Linux build wrote (tests/fixtures/saved_digests.txt).
// VARNOSET_WRITE_SAVED_DIGESTS=1 writes that file anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a, 64 bits: enough to tell two saves apart.
std::string digest(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    std::ostringstream out;
    out << std::hex << hash;
    return out.str();
}

// One line per file: its name, the run's status, and each file the run
// left with its size and digest.
std::string savedLine(const std::string& name) {
    ScratchDir dir;
    dir.write("cv.cfg", fixture(name));
    // A mood typed into, a user added, the colour and echo editors passed
    // through, and the save.
    const RunResult result =
        runWholeProgram(keys({'x', key::enter, key::f(1), key::down, key::enter, "typed",
                              key::enter, key::escape, key::f(4), key::enter, key::escape,
                              key::f(6), key::escape, key::f(7), key::escape, key::escape, 'x'}));
    std::string line = name + " " + std::to_string(result.status);
    for (const auto& [file, bytes] : snapshot(dir.path()))
        line += " " + file + ":" + std::to_string(bytes.size()) + ":" + digest(bytes);
    return line;
}

}  // namespace

TEST(SavedBytes, EveryFixtureSavesTheBytesLinuxSaves) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(sourceDir() / "tests" / "fixtures"))
        if (entry.path().extension() == ".cfg") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    names.insert(names.begin(), "sample");
    std::string lines;
    for (const std::string& name : names) lines += savedLine(name) + "\n";
    const fs::path golden = sourceDir() / "tests" / "fixtures" / "saved_digests.txt";
    if (const char* write = std::getenv("VARNOSET_WRITE_SAVED_DIGESTS"); write && *write == '1') {
        std::ofstream(golden, std::ios::binary) << lines;
        GTEST_SKIP() << "wrote " << golden.string();
    }
    const std::string digests = fixture("saved_digests.txt");
    ASSERT_FALSE(digests.empty()) << "no " << golden.string();
    std::istringstream want(digests);
    std::istringstream got(lines);
    for (std::string expected, actual; std::getline(want, expected);) {
        ASSERT_TRUE(std::getline(got, actual)) << "no save for: " << expected;
        EXPECT_EQ(actual, expected);
    }
    std::string extra;
    EXPECT_FALSE(std::getline(got, extra)) << "no digest for: " << extra;
}
