// The libFuzzer program of one target: ZC_FUZZ_TARGET, set by the build, names it (see
// targets/FuzzTarget.h). From the build folder, for example:
//   mkdir -p corpus && Tests/UggReaderFuzzer corpus ../Tests/fuzz/corpus/UggReaderFuzzer -max_total_time=600
// scripts/fuzz.sh builds and runs every target.
#include "fuzz/targets/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static const auto* target = FuzzTarget::find (ZC_FUZZ_TARGET);

    if (target == nullptr)
    {
        std::fprintf (stderr, "No fuzz target is registered as %s\n", ZC_FUZZ_TARGET);
        std::abort();
    }

    // A broken promise counts as a crash: libFuzzer stops and keeps the input.
    if (!target->run (data, size))
    {
        std::fprintf (stderr, "%s: the input broke a promise of the parser\n", ZC_FUZZ_TARGET);
        std::abort();
    }

    return 0;
}
