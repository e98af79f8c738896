/*
 * Opens the file through the registered format and copies out its metadata and rate. Every early
 * return leaves both outputs untouched.
 */
#include "audio/library/RecordingInfo.h"

#include <memory>

void readRecordingInfo (const juce::String& path,
                        juce::StringPairArray& metadata,
                        double& sampleRate,
                        juce::AudioFormatManager& formats)
{
    if (path.isEmpty())
        return;

    // A relative path resolves against the current working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto extension = file.getFileExtension();

    if (!file.existsAsFile() || (extension != ".wav" && extension != ".UGG" && extension != ".EGG"))
        return;

    auto* format = formats.findFormatForFileExtension (extension);

    if (format == nullptr)
        return;

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (!stream->openedOk())
        return;

    // The stream stays ours until a reader has taken it.
    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));

    if (reader == nullptr)
        return;

    // Once the reader exists it owns the stream. If creation fails, the unique_ptr still deletes
    // it.
    stream.release();
    metadata = reader->metadataValues;
    sampleRate = reader->sampleRate;
}
