// The properties the fuzz targets hold Varnoset to. The same functions run
// under libFuzzer and, over the saved inputs, in the regular test suite.
// Each returns an empty text when every property held, or what went wrong.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using FuzzInput = std::span<const std::uint8_t>;

// Any bytes as cv.cfg, through the real load and save in the current
// directory.
std::string checkConfigStore(FuzzInput data);
// The user block codec over a table built from the bytes.
std::string checkUserCodec(FuzzInput data);
// The terminal key decoder over bytes interleaved with time steps.
std::string checkKeyDecoder(FuzzInput data);
// The whole program on a scripted keyboard over a fuzzed cv.cfg, in the
// current directory.
std::string checkProgram(FuzzInput data);

// The captions of the editors checkProgram's tour over this cv.cfg never
// found open where the check looks for them (and what went wrong, if the
// tour itself failed): a new editor's table entry is proved by it.
std::vector<std::string> knownEditorsUnseen(FuzzInput config);

// The input of checkProgram: a cv.cfg, this separator, then the key script
// (one byte a key, see programKeys). Without the separator the whole input is
// the cv.cfg and a fixed tour of every editor is typed.
constexpr std::string_view programKeysMark = "\n=KEYS=\n";

// Looks a check up by its fuzz target's name; null for an unknown name.
using FuzzCheck = std::string (*)(FuzzInput);
FuzzCheck fuzzCheckNamed(std::string_view target);
