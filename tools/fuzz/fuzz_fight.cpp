// Fuzz target: the fight file of --fight=. Any input ends with exit code 0 (a fight was run and
// printed) or 2 (one error line): no crash, no hang, no unbounded memory from huge round counts,
// unit lists or numbers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "scripts/battle_sim.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The printed fight is not looked at; writing it out would only slow the run down.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::scratch_dir() + "/fight.json";
    fuzz::write_bytes(path, std::string_view(reinterpret_cast<const char*>(data), size));
    const int code = run_fight_file(path);
    fuzz::require(code == 0 || code == 2, "a fight file runs or is refused");
    return 0;
}
