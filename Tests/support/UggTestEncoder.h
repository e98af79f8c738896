#pragma once

#include "audio/UggCodec.h"

#include <cstdint>
#include <vector>

/**
    A closed-loop encoder for the transmitter's sample codec, for test recordings: for each sample
    it tries the 16 codes through the decoder's own step, from a copy of the state and of the
    shared noise register, and keeps the one whose decoded sample comes closest. A decoder that
    starts from the same state and noise register therefore decodes exactly what encodeFrame
    reports. Each frame's step and coefficient bytes repeat the decoder's own values.
*/
class UggTestEncoder
{
public:
    explicit UggTestEncoder (std::uint32_t sampleRate = 48000);

    /** Encodes up to 204 samples as one frame appended to the packet, and appends to decoded what
        a decoder makes of it. A frame of fewer samples must end its packet; an odd count sets the
        flag that leaves the last byte with one code. Flag bit 0 restarts the frame counter. */
    void encodeFrame (const std::int32_t* samples,
                      int numSamples,
                      bool restartCounter,
                      std::vector<std::uint8_t>& packet,
                      std::vector<std::int32_t>& decoded);

    const zelk::UggDecoderState& getState() const { return state; }

private:
    int encodeSample (std::uint32_t wordWithoutCode, std::uint8_t flags, std::int32_t target, std::int32_t& decoded);

    zelk::UggDecoderState state;
};
