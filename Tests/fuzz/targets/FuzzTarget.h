#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/**
    One fuzz target: a parser of outside input driven the way the program drives it. Each target
    file registers one with a static FuzzTarget::Registration; the libFuzzer program named after
    the target (FuzzerMain.cpp) and the tests that replay every corpus and regression input
    (replay/FuzzInputTests.cpp) both run the same entry.

    The entry answers false when the parser broke a promise that the sanitizers cannot see, such
    as writing into a caller's buffer outside the samples it was asked for; the fuzzer then stops
    as on a crash and keeps the input.
*/
struct FuzzTarget
{
    using Entry = bool (*) (const std::uint8_t* data, std::size_t size);

    /** The program's name, which also names its folders under corpus/ and regressions/. */
    const char* name;
    Entry run;
    /** Further folders of inputs to replay, relative to Tests/ (damaged files found otherwise). */
    std::vector<const char*> moreInputFolders;

    /** Every registered target, in no particular order. */
    static const std::vector<FuzzTarget>& getAll();

    /** The target of this name; null when there is none. */
    static const FuzzTarget* find (const char* name);

    /** Adds a target at static initialisation. */
    struct Registration
    {
        explicit Registration (FuzzTarget target);
    };

private:
    static std::vector<FuzzTarget>& getRegistry();
};
