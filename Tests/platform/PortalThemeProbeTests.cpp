/*
 * Checks how PortalThemeProbe turns a portal reply into a colour scheme, and whether its answer
 * reaches listeners on the message thread. The parsing cases build D-Bus method-return messages by
 * hand through FakeDesktopPortal::appendScheme, then compare parseColorScheme with the expected
 * optional, where nullopt means the reply was refused. The bus cases start a private session bus,
 * serve a fake portal on it and wait until the probe's answer changes. AnswerLog records
 * isSystemDark at each change broadcast, so the test can check that each change is told exactly
 * once. A probe given no bus, an unreachable bus or a bus without the portal is expected to stay
 * light.
 */
#include "platform/PortalThemeProbe.h"
#include "support/CaseName.h"
#include "support/MessagePump.h"
#include "support/fakes/FakeDesktopPortal.h"
#include "support/fakes/PrivateSessionBus.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using Shape = FakeDesktopPortal::Shape;

namespace
{
// One parsing case: the shape the reply is wrapped in, the scheme number it carries, and what
// parseColorScheme should return; name labels the test instance.
struct ParseCase
{
    const char* name;
    Shape shape;
    std::uint32_t scheme;
    // Empty when the reply is expected to be refused, as with three nested variants or text in
    // place of the number.
    std::optional<std::uint32_t> parsed;
};

class ColorSchemeReply : public ::testing::TestWithParam<ParseCase>
{
};

// The interval handed to each probe here, kept short so that the bus tests see changes quickly.
constexpr int fastInterval = 20;

/** What the probe answers each time it tells its listeners of a change. */
struct AnswerLog : juce::ChangeListener
{
    // Registers in the constructor and unregisters in the destructor, so the probe it refers to
    // must outlive the log.
    explicit AnswerLog (ThemeProbe& p) : probe (p) { probe.addChangeListener (this); }
    ~AnswerLog() override { probe.removeChangeListener (this); }

    // Reads the probe at the moment of the broadcast, so each entry is the answer as it stood when
    // the change was delivered.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { answers.push_back (probe.isSystemDark()); }

    ThemeProbe& probe;
    std::vector<bool> answers;
};
} // namespace

TEST_P (ColorSchemeReply, IsReadFromOneOrTwoVariants)
{
    // The test creates the message itself and releases it after parsing.
    auto* reply = dbus_message_new (DBUS_MESSAGE_TYPE_METHOD_RETURN);
    FakeDesktopPortal::appendScheme (reply, GetParam().scheme, GetParam().shape);

    EXPECT_EQ (PortalThemeProbe::parseColorScheme (reply), GetParam().parsed);
    dbus_message_unref (reply);
}

// As the case names state, 1 is dark, 0 no preference and 2 light; one or two variant layers are
// both read, while three layers or a text argument give no scheme.
INSTANTIATE_TEST_SUITE_P (Shapes,
                          ColorSchemeReply,
                          ::testing::Values (ParseCase{"one_variant_dark", Shape::oneVariant, 1, 1u},
                                             ParseCase{"two_variants_dark", Shape::twoVariants, 1, 1u},
                                             ParseCase{"two_variants_no_preference", Shape::twoVariants, 0, 0u},
                                             ParseCase{"one_variant_light", Shape::oneVariant, 2, 2u},
                                             ParseCase{"three_variants", Shape::threeVariants, 1, std::nullopt},
                                             ParseCase{"text_instead_of_number", Shape::wrongType, 1, std::nullopt}),
                          CaseName());

TEST (ColorSchemeReplyShape, ErrorsAndEmptyRepliesGiveNoScheme)
{
    // A null reply, a reply with no arguments and an error message all give nullopt; the error
    // carries a well-formed scheme, so only its message type can cause the refusal.
    EXPECT_EQ (PortalThemeProbe::parseColorScheme (nullptr), std::nullopt);

    auto* empty = dbus_message_new (DBUS_MESSAGE_TYPE_METHOD_RETURN);
    EXPECT_EQ (PortalThemeProbe::parseColorScheme (empty), std::nullopt);
    dbus_message_unref (empty);

    auto* error = dbus_message_new (DBUS_MESSAGE_TYPE_ERROR);
    dbus_message_set_error_name (error, "org.freedesktop.portal.Error.NotFound");
    FakeDesktopPortal::appendScheme (error, 1, Shape::oneVariant);
    EXPECT_EQ (PortalThemeProbe::parseColorScheme (error), std::nullopt);
    dbus_message_unref (error);
}

class PortalOnTheBus : public ::testing::TestWithParam<Shape>
{
protected:
    PrivateSessionBus bus;
};

TEST_P (PortalOnTheBus, DarkSchemeReachesTheMessageThreadAndSoDoesTheWayBack)
{
    // An empty address means the private bus did not come up, and nothing below can run without
    // it.
    ASSERT_TRUE (bus.getAddress().isNotEmpty()) << "dbus-daemon did not start";
    // The fake portal starts out answering scheme 1, in the reply shape under test.
    FakeDesktopPortal portal (bus.getAddress(), 1, GetParam());
    ASSERT_TRUE (portal.isServing());

    PortalThemeProbe probe (bus.getAddress(), fastInterval);
    AnswerLog log (probe);
    // Right after construction the probe must still say light, because the answer has not yet been
    // handed over to the message thread.
    EXPECT_FALSE (probe.isSystemDark()) << "light until the answer has been handed over";
    EXPECT_TRUE (MessagePump::runUntil ([&probe] { return probe.isSystemDark(); }));

    portal.setScheme (2);
    EXPECT_TRUE (MessagePump::runUntil ([&probe] { return !probe.isSystemDark(); }));

    // Scheme 0 gives the same light answer as 2, so there is no change to wait for; instead the
    // test lets the portal be read more than three more times, dispatches what is pending and
    // checks that nothing further was broadcast.
    portal.setScheme (0);
    const auto readsBefore = portal.getReadCount();
    MessagePump::runUntil ([&portal, readsBefore] { return portal.getReadCount() > readsBefore + 3; });
    MessagePump::dispatchPending();
    EXPECT_FALSE (probe.isSystemDark()) << "no preference is light";
    // Exactly two broadcasts are expected: dark from the first reply and light from scheme 2; the
    // switch from 2 to 0 must add none.
    EXPECT_EQ (log.answers, (std::vector<bool>{true, false})) << "each change told once, as it was handed over";
}

// Only the one and two variant shapes are served, since the parser refuses the others.
INSTANTIATE_TEST_SUITE_P (ReplyShapes,
                          PortalOnTheBus,
                          ::testing::Values (Shape::oneVariant, Shape::twoVariants),
                          [] (const auto& info)
                          { return std::string (info.param == Shape::oneVariant ? "one_variant" : "two_variants"); });

TEST (PortalMissing, BusWithoutPortalOrNoBusAtAllIsLight)
{
    PrivateSessionBus bus;
    ASSERT_TRUE (bus.getAddress().isNotEmpty());

    // Three failure routes: a bus with nothing serving the portal, no address at all, and an
    // address whose socket path does not exist.
    PortalThemeProbe withoutPortal (bus.getAddress(), fastInterval);
    PortalThemeProbe withoutBus ({}, fastInterval);
    PortalThemeProbe unreachable ("unix:path=/nonexistent/zelk-corvane-test-bus", fastInterval);

    // Gives each probe time for several polls at the short interval before checking that none of
    // them turned dark.
    MessagePump::runFor (300);

    EXPECT_FALSE (withoutPortal.isSystemDark());
    EXPECT_FALSE (withoutBus.isSystemDark());
    EXPECT_FALSE (unreachable.isSystemDark());
}
