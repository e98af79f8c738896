#pragma once

#include <vector>

/** One point of a level table: bars of this many decibels are drawn at this height (0 to 1). */
struct LevelPoint
{
    float decibels;
    float height;
};

/** The table every waveform is drawn with: quiet sounds stay visible, loud ones fill the bar. */
extern const std::vector<LevelPoint> defaultLevelTable;

/**
    A sample value (-1 to 1) as a signed bar height through the table, which is sorted by
    decibels: below its first point 0, at or above its last point full height, linear in decibels
    in between. Without a table the value is returned as it is.
*/
float mapLevel (float value, const std::vector<LevelPoint>* table);
