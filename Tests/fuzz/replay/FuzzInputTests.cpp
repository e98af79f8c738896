// Every input of every fuzz target, run through the target's own entry as an ordinary test: the
// seeds and what fuzzing kept in corpus/<target>, the inputs that once crashed in
// regressions/<target>, and the target's further folders; one test per target and folder. A
// change that brings a crash back fails here, in the normal build by a broken promise and in the
// sanitizer build by the sanitizer's report, after the name of the input it was running.
#include "fuzz/targets/FuzzTarget.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
struct InputFolder
{
    const FuzzTarget* target;
    juce::String label; // "corpus", "regressions" or the further folder's own name
    juce::File folder;
};

// Test output names the folder rather than printing the parameter's bytes.
void PrintTo (const InputFolder& input, std::ostream* out)
{
    *out << input.folder.getFullPathName();
}

juce::File getTestsFolder()
{
    return juce::File (ZC_TEST_SOURCE_DIR);
}

// The folders that exist: a target has regressions only once an input crashed it.
std::vector<InputFolder> listFolders()
{
    std::vector<InputFolder> folders;
    const auto fuzz = getTestsFolder().getChildFile ("fuzz");
    const auto add = [&] (const FuzzTarget& target, const juce::String& label, const juce::File& folder)
    {
        if (folder.isDirectory())
            folders.push_back ({&target, label, folder});
    };

    for (const auto& target : FuzzTarget::getAll())
    {
        add (target, "corpus", fuzz.getChildFile ("corpus").getChildFile (target.name));
        add (target, "regressions", fuzz.getChildFile ("regressions").getChildFile (target.name));

        for (const auto* folder : target.moreInputFolders)
        {
            const auto more = getTestsFolder().getChildFile (folder);
            add (target, more.getFileName(), more);
        }
    }

    return folders;
}

// "UggReaderFuzzer_corpus": the target and the folder, in the characters test names allow.
std::string nameOf (const ::testing::TestParamInfo<InputFolder>& info)
{
    const auto name = juce::String (info.param.target->name) + "_" + info.param.label;
    std::string safe;

    for (const auto c : name)
        safe += juce::CharacterFunctions::isLetterOrDigit (c) ? (char) c : '_';

    return safe;
}

class FuzzInputs : public ::testing::TestWithParam<InputFolder>
{
};
} // namespace

TEST_P (FuzzInputs, RunThroughTheTargetWithoutBreakingAPromise)
{
    const auto& input = GetParam();
    auto files = input.folder.findChildFiles (juce::File::findFiles, true);
    files.sort();

    for (const auto& file : files)
    {
        if (file.getFileName() == "README.md")
            continue;

        // Said before it runs, so that a sanitizer's report follows the name of its input.
        std::cerr << "Input " << file.getFullPathName() << std::endl;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        EXPECT_TRUE (input.target->run (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
            << file.getFullPathName();
    }
}

INSTANTIATE_TEST_SUITE_P (Inputs, FuzzInputs, ::testing::ValuesIn (listFolders()), nameOf);

// Targets register themselves from files that nothing else names: each must be linked in, and seeded.
TEST (FuzzTargets, EveryTargetFileRegistersASeededTarget)
{
    const auto sources =
        getTestsFolder().getChildFile ("fuzz/targets").findChildFiles (juce::File::findFiles, false, "*Fuzzer.cpp");
    ASSERT_FALSE (sources.isEmpty());
    EXPECT_EQ (FuzzTarget::getAll().size(), (size_t) sources.size());

    for (const auto& source : sources)
    {
        const auto name = source.getFileNameWithoutExtension();
        EXPECT_NE (FuzzTarget::find (name.toRawUTF8()), nullptr) << name;
        EXPECT_GE (getTestsFolder()
                       .getChildFile ("fuzz/corpus")
                       .getChildFile (name)
                       .getNumberOfChildFiles (juce::File::findFiles),
                   2)
            << name;
    }
}
