#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/checks.h"
#include "tests/test_support.h"

namespace {

// The saved failing inputs of a fuzz target and its seed corpus.
std::vector<std::filesystem::path> savedInputs(const std::string& target) {
    const std::filesystem::path root = sourceDir();
    std::vector<std::filesystem::path> inputs;
    for (const auto& dir :
         {root / "tests" / "fuzz_regressions" / target, root / "fuzz" / "corpus" / target}) {
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(dir, missing))
            if (entry.is_regular_file() && !entry.path().filename().string().starts_with('.'))
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

class FuzzRegressions : public testing::TestWithParam<const char*> {};

TEST_P(FuzzRegressions, EverySavedInputHoldsTheChecks) {
    const FuzzCheck check = fuzzCheckNamed(GetParam());
    ASSERT_NE(check, nullptr);
    const auto inputs = savedInputs(GetParam());
    ASSERT_FALSE(inputs.empty());
    for (const auto& path : inputs) {
        ScratchDir dir;
        const std::string bytes = readFile(path);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        EXPECT_EQ(check(FuzzInput(data, bytes.size())), "")
            << path.parent_path().filename().string() << "/" << path.filename().string();
    }
}

// Each editor's entry in the whole-program check names the caption and
// place its window shows, or the check watches nothing of that editor.
TEST(FuzzProgram, TheTourOverTheSampleFindsEveryKnownEditorOpen) {
    ScratchDir dir;
    const std::string sample = readFile(sourceDir() / "sample" / "cv.cfg");
    const auto* data = reinterpret_cast<const std::uint8_t*>(sample.data());
    EXPECT_EQ(knownEditorsUnseen(FuzzInput(data, sample.size())), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions,
                         testing::Values("fuzz_config_store", "fuzz_user_codec", "fuzz_key_decoder",
                                         "fuzz_program"),
                         [](const auto& target) { return std::string(target.param); });

}  // namespace
