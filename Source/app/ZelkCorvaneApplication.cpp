#include "app/ZelkCorvaneApplication.h"

#include "app/AppCore.h"
#include "app/ApplicationSettings.h"
#include "app/MainWindow.h"
#include "audio/OutputDeviceWatcher.h"
#include "device/KnownDevice.h"
#include "platform/LinuxOutputDeviceList.h"
#include "platform/TerminationSignalWatcher.h"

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
    return "1.1.3";
}

bool ZelkCorvaneApplication::moreThanOneInstanceAllowed()
{
    return false;
}

void ZelkCorvaneApplication::initialise (const juce::String&)
{
    // A terminating signal takes the same road as the close button.
    terminationWatcher = std::make_unique<TerminationSignalWatcher> ([this] { systemRequestedQuit(); });

    watcher = std::make_unique<OutputDeviceWatcher> (createOutputDeviceList());
    settings =
        std::make_unique<ApplicationSettings> (*watcher, ApplicationSettings::getStorageOptions (getSettingsHome()));

    // The receiver row, then the transmitter row: the only products any scan accepts.
    setSupportedProducts ({receiverProductId, transmitterProductId});

    core = createCore (*settings);

    mainWindow = std::make_unique<MainWindow> (getApplicationName(), *core);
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
    // The window listens to the core, so it goes first; the reverse of creation. The settings
    // write what is pending as they go, and the watcher they follow goes after them.
    mainWindow.reset();
    core.reset();
    settings.reset();
    watcher.reset();
    terminationWatcher.reset();
}
