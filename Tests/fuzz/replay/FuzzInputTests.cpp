// Every input of every fuzz target, run through the target's own entry as an ordinary test: the
// seeds and what fuzzing kept in corpus/<target>, the inputs that once crashed in
// regressions/<target>, and the target's further folders. A change that brings a crash back
// fails here, in the normal build by a broken promise and in the sanitizer build by the report.
#include "fuzz/targets/FuzzTarget.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
struct FuzzInput
{
    const FuzzTarget* target;
    juce::String folder; // where it came from: "corpus", "regressions" or the further folder's name
    juce::File file;
};

// Test output names the file rather than printing the parameter's bytes.
void PrintTo (const FuzzInput& input, std::ostream* out)
{
    *out << input.file.getFullPathName();
}

juce::File getTestsFolder()
{
    return juce::File (ZC_TEST_SOURCE_DIR);
}

void addInputs (const FuzzTarget& target,
                const juce::String& label,
                const juce::File& folder,
                std::vector<FuzzInput>& inputs)
{
    auto files = folder.findChildFiles (juce::File::findFiles, true);
    files.sort();

    for (const auto& file : files)
        if (file.getFileName() != "README.md")
            inputs.push_back ({&target, label, file});
}

std::vector<FuzzInput> listInputs()
{
    std::vector<FuzzInput> inputs;
    const auto fuzz = getTestsFolder().getChildFile ("fuzz");

    for (const auto& target : FuzzTarget::getAll())
    {
        addInputs (target, "corpus", fuzz.getChildFile ("corpus").getChildFile (target.name), inputs);
        addInputs (target, "regressions", fuzz.getChildFile ("regressions").getChildFile (target.name), inputs);

        for (const auto* folder : target.moreInputFolders)
        {
            const auto more = getTestsFolder().getChildFile (folder);
            addInputs (target, more.getFileName(), more, inputs);
        }
    }

    return inputs;
}

// "UggReaderFuzzer_corpus_codec": the target, the folder and the file, in the characters test names allow.
std::string nameOf (const ::testing::TestParamInfo<FuzzInput>& info)
{
    const auto& input = info.param;
    const auto name = juce::String (input.target->name) + "_" + input.folder + "_" + input.file.getFileName();
    std::string safe;

    for (const auto c : name)
        safe += juce::CharacterFunctions::isLetterOrDigit (c) ? (char) c : '_';

    return safe;
}

class FuzzInputs : public ::testing::TestWithParam<FuzzInput>
{
};
} // namespace

TEST_P (FuzzInputs, RunThroughTheTargetWithoutBreakingAPromise)
{
    const auto& input = GetParam();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.file.loadFileAsData (bytes)) << input.file.getFullPathName();
    EXPECT_TRUE (input.target->run (static_cast<const std::uint8_t*> (bytes.getData()), bytes.getSize()))
        << input.file.getFullPathName();
}

INSTANTIATE_TEST_SUITE_P (Inputs, FuzzInputs, ::testing::ValuesIn (listInputs()), nameOf);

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
