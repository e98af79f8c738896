#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

class HidDevices;

/**
    The over-the-air image's way into a unit: whole 1536-byte chunks on report 7, each read from
    the offset the unit asked for last, until the unit reports its status or less than a whole
    chunk is left. Runs on the updater's thread; reply waits take their time from the transport's
    clock.
*/
class OtaUpload
{
public:
    static constexpr juce::uint8 reportId = 7;
    static constexpr int chunkSize = 1536;
    static constexpr juce::uint32 replyTimeoutMs = 2000;

    /** How an upload ended. */
    enum class Outcome
    {
        Failed,       // a write or a reply failed, or the unit reported a failure
        UnitFinished, // the unit reported that it has taken the image
        ImageSent     // less than a whole chunk was left to send
    };

    /** The chunks an image of this length counts as (a part chunk counts as one), in single precision. */
    static float countChunks (std::uint32_t imageLength);

    /** Uploads to the unit that the transport knows under this id. */
    OtaUpload (HidDevices& hid, int id);

    /** Sends the image from the offset the unit asked for; chunkSent runs after every chunk, also a failed one. */
    Outcome send (juce::InputStream& image, std::uint32_t offset, const std::function<void()>& chunkSent);

private:
    enum class Reply
    {
        None,
        Offset,
        Status
    };

    Reply waitForReply();

    HidDevices& hid;
    const int id;
    std::uint32_t offset = 0;
    juce::uint8 status = 0;

    JUCE_DECLARE_NON_COPYABLE (OtaUpload)
};
