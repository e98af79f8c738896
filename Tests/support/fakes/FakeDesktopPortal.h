#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

struct DBusMessage;

/** The desktop portal's settings service on a test bus, answering every Read of the colour
    scheme in the shape the test chooses, from a thread of its own. */
class FakeDesktopPortal : private juce::Thread
{
public:
    /** How a reply carries the scheme. */
    enum class Shape
    {
        oneVariant,  // v(u), as newer portals answer
        twoVariants, // v(v(u)), as the portal's older Read answers
        threeVariants,
        wrongType // v(s)
    };

    /** Serves on the bus at this address; waits until the service's name is taken. */
    FakeDesktopPortal (const juce::String& busAddress, std::uint32_t scheme, Shape shape);
    ~FakeDesktopPortal() override;

    void setScheme (std::uint32_t scheme) { currentScheme = scheme; }
    bool isServing() const { return serving; }
    int getReadCount() const { return reads; }

    /** Appends the scheme to a reply in the given shape. */
    static void appendScheme (DBusMessage* reply, std::uint32_t scheme, Shape shape);

private:
    void run() override;

    const juce::String address;
    const Shape shape;
    std::atomic<std::uint32_t> currentScheme;
    std::atomic<bool> serving{false};
    std::atomic<int> reads{0};
    juce::WaitableEvent ready;
};
