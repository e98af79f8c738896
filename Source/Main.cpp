/*
 * Entry point: the macro makes the program start ZelkCorvaneApplication.
 */
#include "app/ZelkCorvaneApplication.h"

START_JUCE_APPLICATION (ZelkCorvaneApplication)
