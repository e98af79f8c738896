/*
 * Sends an image to a unit in whole chunks, waiting after each for the unit's reply. The reply
 * either carries the offset to read next, which waitForReply stores in the shared offset member
 * for send's loop, or a status that ends the upload. The unit, not this code, decides where each
 * next chunk starts.
 */
#include "device/OtaUpload.h"

#include "device/HidDevices.h"
#include "device/Vel2.h"

#include <algorithm>
#include <cmath>

namespace
{
// Replies: 'S' and a status letter when the unit has finished, else 'A' or 'C' and the next offset.
constexpr juce::uint8 statusReply = 'S';
constexpr juce::uint8 offsetReplies[] = {'A', 'C'};
constexpr juce::uint8 successStatuses[] = {'D', 'O', 'R'};

// A linear search over a fixed letter table, so a reply letter can be checked against any of the
// tables above.
template <std::size_t size>
bool isOneOf (juce::uint8 letter, const juce::uint8 (&letters)[size])
{
    return std::find (letters, letters + size, letter) != letters + size;
}
} // namespace

// A part chunk counts whole: a 4000-byte image gives ceil(4000 / 1536) = ceil(2.60) = 3.
float OtaUpload::countChunks (std::uint32_t imageLength)
{
    return std::ceil ((float) imageLength / (float) chunkSize);
}

OtaUpload::OtaUpload (HidDevices& hidDevices, int unitId) : hid (hidDevices), id (unitId) {}

OtaUpload::Outcome
OtaUpload::send (juce::InputStream& image, std::uint32_t startOffset, const std::function<void()>& chunkSent)
{
    const auto total = (std::uint32_t) image.getTotalLength();
    juce::uint8 chunk[chunkSize] = {};
    offset = startOffset;

    // Unsigned arithmetic: with total 4000 and offset 3072, 928 bytes are left, which is less than
    // 1536, so the loop ends with ImageSent.
    while (total - offset >= (std::uint32_t) chunkSize)
    {
        // An offset past the image would read nothing real; the image's length is the normal end.
        if (offset > total || juce::Thread::currentThreadShouldExit())
            return Outcome::Failed;

        image.setPosition (offset);
        // A short read means the stream holds less than the length it reported, so no partial
        // chunk is ever written.
        if (image.read (chunk, chunkSize) != chunkSize)
            return Outcome::Failed;

        if (!hid.writeReport (id, reportId, chunk, chunkSize))
            return Outcome::Failed;

        const auto reply = waitForReply();
        // Runs before the reply is judged, so progress also advances for the chunk whose reply
        // failed.
        chunkSent();

        if (reply == Reply::None)
            return Outcome::Failed;

        if (reply == Reply::Status)
            return isOneOf (status, successStatuses) ? Outcome::UnitFinished : Outcome::Failed;
    }

    return Outcome::ImageSent;
}

// Polls the transport every millisecond of the transport's clock for up to 2 s.
OtaUpload::Reply OtaUpload::waitForReply()
{
    auto& clock = hid.getClock();
    const auto begin = clock.getMilliseconds();

    while (clock.getMilliseconds() - begin < replyTimeoutMs)
    {
        juce::uint8 reply[Vel2::commandSize] = {};

        if (hid.readReport (id, reply, Vel2::commandSize))
        {
            if (reply[0] == statusReply)
            {
                status = reply[1];
                return Reply::Status;
            }

            // Any other first letter ends the wait at once rather than being skipped.
            if (!isOneOf (reply[0], offsetReplies))
                return Reply::None;

            // The next offset is the big-endian 32-bit number in bytes 2 to 5 of the reply.
            offset = juce::ByteOrder::bigEndianInt (reply + 2);
            return Reply::Offset;
        }

        clock.sleep (1);
    }

    return Reply::None;
}
