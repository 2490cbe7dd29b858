/*
 * Ties each fuzz target's name to its check; the whole name must match, case included.
 */
#include "fuzz/checks.h"

FuzzCheck fuzzCheckNamed(std::string_view target) {
    if (target == "fuzz_config_store") return checkConfigStore;
    if (target == "fuzz_user_codec") return checkUserCodec;
    if (target == "fuzz_key_decoder") return checkKeyDecoder;
    if (target == "fuzz_program") return checkProgram;
    return nullptr;
}
