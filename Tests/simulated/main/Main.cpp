// The simulated program's entry point: the real application on simulated units (test-only, never shipped).
#include "simulated/SimulatedApplication.h"

START_JUCE_APPLICATION (SimulatedApplication)
