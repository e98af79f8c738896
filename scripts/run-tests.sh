#!/usr/bin/env bash
# Installs what is missing, builds the tests and runs them (GUI tests under Xvfb).
#   scripts/run-tests.sh             the normal build, in build/, every test
#   scripts/run-tests.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer, and JUCE's assertions (a
#                                    failed jassert fails its test), in build-asan/, every test
#   scripts/run-tests.sh --tsan      ThreadSanitizer, in build-tsan/, the tests whose classes cross threads
set -euo pipefail
cd "$(dirname "$0")/.."

# The suites that run a class across threads: the player, the streams and the exporter, the
# recordings scanner, the device jobs and the firmware updater, polling and transfers, the
# session, the HID bus, the application core, and the windows that drive the jobs, the session
# and the exporter. The parsers and the arithmetic run on one thread.
threaded_suites='AppCore[A-Za-z]*|AudioCallbackAllocation|Contents[A-Za-z]*|Exporter[A-Za-z]*'
threaded_suites+='|FileInputAudioStream[A-Za-z]*|FileOutput[A-Za-z]*|FilePlayer[A-Za-z]*|FirmwareUpdate[A-Za-z]*'
threaded_suites+='|HidDevices[A-Za-z]*|HidWaitForReply|LockstepClock|OutputDeviceWatcher|SessionMount|SimulatedUnitTest'
threaded_suites+='|Vel2DiskFormatter[A-Za-z]*|Vel2FactoryResetter[A-Za-z]*|Vel2Polling|Vel2Posting|Vel2FailedPoll'
threaded_suites+='|Vel2Transfers|Receiver|Transmitter|ZelkCorvaneSession|UggReader\.Concurrent[A-Za-z]*'
threaded_suites+='|FirmwareDialog[A-Za-z]*|ExportPopoverTest|ExportedFileTest|ExportSequence|MainComponentTest'
threaded_suites+='|MessagesOverlayTest|SettingsPageTest|RightPanelTest|ScenarioRunner[A-Za-z]*|ScenarioSetUpTest'

dir=build
options=()
targets=()
tests=()
case "$*" in
    "") ;;
    --sanitize)
        dir=build-asan
        options=(-DZC_SANITIZE=ON -DZC_ASSERTIONS=ON -DZC_BUILD_BENCHMARKS=OFF)
        export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
        export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
        ;;
    --tsan)
        dir=build-tsan
        options=(-DZC_TSAN=ON -DZC_BUILD_BENCHMARKS=OFF -DZC_BUILD_APP=OFF)
        targets=(-- zc_device_tests zc_audio_tests zc_app_tests)
        # The hour of resampling that checks for drift runs on one thread and would take most of the run.
        tests=(-R "(^|/)($threaded_suites)\." -E "AnHourAt48kOn44k1DoesNotDrift")
        export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
        ;;
    *)
        echo "usage: scripts/run-tests.sh [--sanitize | --tsan]" >&2
        exit 2
        ;;
esac

scripts/install-deps.sh

scripts/build.sh "$dir" "${options[@]}" "${targets[@]}"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 600 "${tests[@]}"
