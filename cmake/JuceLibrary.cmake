# JUCE, from Debian's juce-modules-source, compiled once into one static library that every
# binary links. The module targets are linked PRIVATE so their sources compile only here; their
# include directories and definitions are re-exported.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

add_library(zc_juce STATIC)
target_link_libraries(zc_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
    PUBLIC
        juce::juce_recommended_config_flags)

target_compile_definitions(zc_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_MODAL_LOOPS_PERMITTED=0
        JUCE_STANDALONE_APPLICATION=1
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_ALSA=1
        JUCE_JACK=0
        JUCE_USE_XSHM=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# The assertions (jassert, and the framework's other debug-only checks) are on in a Debug build and
# wherever ZC_ASSERTIONS asks for them, such as the sanitizer run, which keeps its optimisation.
# A failed assertion goes to juce::Logger, where the test programs make it fail the test that ran it.
if(ZC_ASSERTIONS)
    target_compile_definitions(zc_juce PUBLIC JUCE_FORCE_DEBUG=1)
endif()
target_compile_definitions(zc_juce PUBLIC $<$<OR:$<BOOL:${ZC_ASSERTIONS}>,$<CONFIG:Debug>>:JUCE_LOG_ASSERTIONS=1>)

target_include_directories(zc_juce INTERFACE $<TARGET_PROPERTY:zc_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(zc_juce INTERFACE $<TARGET_PROPERTY:zc_juce,COMPILE_DEFINITIONS>)

pkg_check_modules(ZC_JUCE_SYSTEM REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib freetype2 alsa x11 xext)
target_link_libraries(zc_juce PUBLIC PkgConfig::ZC_JUCE_SYSTEM ${CMAKE_DL_LIBS} Threads::Threads)

# JUCE's GIF reader, which decodes the X11 dragging-hand cursor, reads two bytes before its
# buffer when it starts a block (harmless: they lie inside the reader). The bounds check would end
# every sanitizer run that shows that cursor, so the graphics module goes without it.
if(ZC_SANITIZE)
    get_target_property(zc_graphics_sources juce::juce_graphics INTERFACE_SOURCES)
    list(FILTER zc_graphics_sources INCLUDE REGEX "juce_graphics\\.cpp$")
    set_source_files_properties(${zc_graphics_sources} PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()

# With assertions on, the framework also writes every X error it is sent: under Xvfb a thousand
# BadAtom lines in one session of the simulated program, enough to fill the pipe of a test that
# reads the program's output once it has ended, and so to stop the program. The errors are the
# framework's own property calls, which it ignores anyway.
get_target_property(zc_gui_sources juce::juce_gui_basics INTERFACE_SOURCES)
list(FILTER zc_gui_sources INCLUDE REGEX "juce_gui_basics\\.cpp$")
set_source_files_properties(${zc_gui_sources} PROPERTIES COMPILE_DEFINITIONS JUCE_DEBUG_XERRORS=0)
