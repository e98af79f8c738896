#include "app/ZelkCorvaneApplication.h"

#include "app/AppCore.h"
#include "app/ApplicationSettings.h"
#include "app/MainWindow.h"
#include "app/Translation.h"
#include "app/ZelkCorvaneLookAndFeel.h"
#include "audio/playback/OutputDeviceWatcher.h"
#include "device/KnownDevice.h"
#include "platform/LinuxOutputDeviceList.h"
#include "platform/PortalThemeProbe.h"
#include "platform/TerminationSignalWatcher.h"
#include "platform/UserInstanceLock.h"
#include "platform/XEventQueueWatcher.h"

#include <clocale>

ZelkCorvaneApplication::ZelkCorvaneApplication() = default;

ZelkCorvaneApplication::~ZelkCorvaneApplication()
{
    deleteServices();
}

const juce::String ZelkCorvaneApplication::getApplicationName()
{
    return "Zelk Corvane";
}

const juce::String ZelkCorvaneApplication::getApplicationVersion()
{
    return ZC_APPLICATION_VERSION;
}

bool ZelkCorvaneApplication::moreThanOneInstanceAllowed()
{
    // JUCE's own lock is one file in /var/tmp for every account on the machine: one user's
    // instance would hold back every other user's. The program keeps its own lock per user.
    return true;
}

bool ZelkCorvaneApplication::keepsOneInstancePerUser()
{
    return true;
}

void ZelkCorvaneApplication::initialise (const juce::String&)
{
    // A second launch of the same user leaves the running instance as it is and ends at once.
    if (keepsOneInstancePerUser())
    {
        instanceLock = std::make_unique<UserInstanceLock> (getApplicationName() + ".lock");

        if (instanceLock->isHeldElsewhere())
        {
            quit();
            return;
        }
    }

    // The C library formats by the user's regional settings from now on, as dates and times do.
    // Set once, before any thread of the program exists (setlocale is not thread-safe).
    std::setlocale (LC_ALL, "");

    // A terminating signal takes the same road as the close button.
    terminationWatcher = std::make_unique<TerminationSignalWatcher> ([this] { systemRequestedQuit(); });

    // Without it, an area that a closed pop-up uncovers may wait for its redraw until the pointer moves.
    xEventQueueWatcher = std::make_unique<XEventQueueWatcher>();

    watcher = std::make_unique<OutputDeviceWatcher> (createOutputDeviceList());
    settings =
        std::make_unique<ApplicationSettings> (*watcher, ApplicationSettings::getStorageOptions (getSettingsHome()));

    // The words and the look of every window, before the first window exists.
    setLanguage (settings->language.get());
    lookAndFeel = std::make_unique<ZelkCorvaneLookAndFeel>();
    lookAndFeel->makeDefault();

    // Asked early, so that the desktop's first answer is usually in when the window appears.
    themeProbe = createThemeProbe();

    // The receiver row, then the transmitter row: the only products any scan accepts.
    setSupportedProducts ({receiverProductId, transmitterProductId});

    core = createCore (*settings);

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *core, *watcher, *settings, *themeProbe);
    mainWindow->setResizable (false, false);
}

void ZelkCorvaneApplication::shutdown()
{
    deleteServices();
}

void ZelkCorvaneApplication::systemRequestedQuit()
{
    quit();
}

std::unique_ptr<OutputDeviceList> ZelkCorvaneApplication::createOutputDeviceList()
{
    return std::make_unique<LinuxOutputDeviceList>();
}

std::unique_ptr<ThemeProbe> ZelkCorvaneApplication::createThemeProbe()
{
    return std::make_unique<PortalThemeProbe>();
}

juce::File ZelkCorvaneApplication::getSettingsHome()
{
    return juce::File ("~");
}

std::unique_ptr<AppCore> ZelkCorvaneApplication::createCore (ApplicationSettings& appSettings)
{
    return std::make_unique<AppCore> (appSettings);
}

void ZelkCorvaneApplication::deleteServices()
{
    // The window listens to the core, so it goes first; the reverse of creation. The look-and-feel
    // goes once no window or menu uses it. The settings write what is pending as they go, and the
    // watcher they follow goes after them.
    mainWindow.reset();
    core.reset();
    themeProbe.reset();

    if (lookAndFeel != nullptr)
        lookAndFeel->stopBeingDefault();

    lookAndFeel.reset();
    settings.reset();
    watcher.reset();
    xEventQueueWatcher.reset();
    terminationWatcher.reset();
    instanceLock.reset();
}
