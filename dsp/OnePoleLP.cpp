/*
 * Defaulted destructor of the DC tracker, defined here out of line.
 */
#include "dsp/OnePoleLP.h"

OnePoleLP::~OnePoleLP() = default;
