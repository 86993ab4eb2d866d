#pragma once

// Maps a band gain step -5..5 to -12, -9, -6, -4, -2, 0, 2, 4, 6, 9, 12 dB.
int stepToGain(int step);

// Maps the EQ multiplier step 0..2 to the gain factor 0.25, 0.5, 1.0.
float stepToQ(int step);
