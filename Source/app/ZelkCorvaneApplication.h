#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AppCore;
class ApplicationSettings;
class OutputDeviceList;
class OutputDeviceWatcher;
class TerminationSignalWatcher;
class ThemeProbe;
class UserInstanceLock;
class XEventQueueWatcher;
class ZelkCorvaneLookAndFeel;

/** The program: builds the services in a fixed order at start and deletes them in reverse. */
class ZelkCorvaneApplication : public juce::JUCEApplication
{
public:
    class MainWindow;

    ZelkCorvaneApplication();
    ~ZelkCorvaneApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    /** Always: JUCE's lock is one for the whole machine. keepsOneInstancePerUser() decides instead. */
    bool moreThanOneInstanceAllowed() final;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

protected:
    /** Whether a launch ends at once while another instance of the same user runs: the program's rule. */
    virtual bool keepsOneInstancePerUser();

    /** The sound outputs that the program follows: the machine's. */
    virtual std::unique_ptr<OutputDeviceList> createOutputDeviceList();

    /** What the desktop says about light and dark windows: the desktop portal's answer. */
    virtual std::unique_ptr<ThemeProbe> createThemeProbe();

    /** The folder whose ".config/Zelk" keeps the settings: the user's home. */
    virtual juce::File getSettingsHome();

    /** The core, on the machine's units, drives and sound outputs. */
    virtual std::unique_ptr<AppCore> createCore (ApplicationSettings& appSettings);

private:
    void deleteServices();

    std::unique_ptr<UserInstanceLock> instanceLock; // held until the program ends
    std::unique_ptr<TerminationSignalWatcher> terminationWatcher;
    std::unique_ptr<XEventQueueWatcher> xEventQueueWatcher;
    std::unique_ptr<OutputDeviceWatcher> watcher;
    std::unique_ptr<ApplicationSettings> settings;
    std::unique_ptr<ZelkCorvaneLookAndFeel> lookAndFeel;
    std::unique_ptr<ThemeProbe> themeProbe;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<AppCore> core;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZelkCorvaneApplication)
};
