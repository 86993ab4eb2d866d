/*
 * Maps an EQ band's stepped input to tuned filter values by looking them up in BandMappingTables
 * rather than computing them. mapBand sets the band's level to mult times gainDb and picks the
 * mode. At 0 dB it returns flat; otherwise it hands off to the shelf, high-peak or peak mapper.
 * Each mapper fills record fields only on an exact table match, and the step-indexed drift always.
 * mapTransformer scans the transformer table for one key, and neither function keeps state between
 * calls.
 */
#include "dsp/BandMapping.h"

#include "dsp/BandMappingTables.h"

#include <cstdlib>

namespace
{
using Tables = BandMappingTables;

// Keys are compared exactly: multipliers are powers of two and gains whole
// decibels, so every product is exact in single precision.
template <typename Record, size_t size>
const Record* findPeakRecord(const std::array<Record, size>& table, float nominalHz, float mult, float dB)
{
    for (const auto& record : table)
        if (record.nominalHz == nominalHz && record.mult == mult && record.dB == dB)
            return &record;

    return nullptr;
}

// Shelf records hold the multiplier as whole percent and the gain before the multiplier, so both
// are rescaled before the exact compare; e.g. multPercent 50 and gainDb 4 match mult 0.5 and dB 2.
template <typename Record, size_t size>
const Record* findShelfRecord(const std::array<Record, size>& table, float nominalHz, float mult, float dB)
{
    for (const auto& record : table)
        if (record.nominalHz == nominalHz && record.multPercent / 100.0f == mult &&
            mult * record.gainDb == dB)
            return &record;

    return nullptr;
}

int modeFor(BandMapping::Band band, bool peak)
{
    if (peak)
        return BandMapping::peakMode;

    return band == BandMapping::Band::low ? BandMapping::lowShelfMode : BandMapping::highShelfMode;
}

// L falls through to lowPeak; H would too, but mapBand sends H peaks to mapHighPeak, so only L
// reaches it.
const std::array<Tables::PeakRecord, 210>& peakTableFor(BandMapping::Band band)
{
    switch (band)
    {
    case BandMapping::Band::lowMid:
        return Tables::lowMidPeak;
    case BandMapping::Band::midHigh:
        return Tables::midHighPeak;
    case BandMapping::Band::low:
    case BandMapping::Band::high:
        break;
    }

    return Tables::lowPeak;
}

// Index into the 3 x 5 tables: row = multiplier step, column = gain step size.
// Steps outside the parameter ranges cannot come from the host; they are kept
// inside the tables rather than read past them.
size_t peakTableIndex(int multStep, int gainStep)
{
    // Example: multStep 1, gainStep -3 gives row 1, column 2, index 7; the gain's sign is dropped
    // because mapPeak picks separate boost and cut tables.
    const int row = multStep < 0 ? 0 : (multStep > 2 ? 2 : multStep);
    const int size = std::abs(gainStep);
    const int column = size < 1 ? 0 : (size > 5 ? 4 : size - 1);
    return static_cast<size_t>(row * 5 + column);
}

void mapPeak(const BandMapping::BandInput& input, BandMapping::BandSettings& settings)
{
    settings.kind = BandMapping::Kind::peak;

    // A miss leaves hasRecord false and frequency 0, yet drift, amount and Q below are still
    // filled from the step tables.
    if (const auto* record =
            findPeakRecord(peakTableFor(input.band), input.nominalHz, input.mult, settings.dB))
    {
        settings.hasRecord = true;
        settings.frequency = record->fOut;
    }

    const auto index = peakTableIndex(input.multStep, input.gainStep);
    // dB is never 0 here, since mapBand returns first at 0 dB, so not boost means a cut.
    const bool boost = settings.dB > 0.0f;
    settings.driftPercent = (boost ? Tables::driftBoost : Tables::driftCut)[index];
    settings.amount = (boost ? Tables::amountBoost : Tables::amountCut)[index];
    settings.q = (boost ? Tables::qBoost : Tables::qCut)[index];
}

void mapHighPeak(const BandMapping::BandInput& input, BandMapping::BandSettings& settings)
{
    settings.kind = BandMapping::Kind::highPeak;

    // For H the record supplies amount and Q too, so only drift comes from the step tables.
    if (const auto* record = findPeakRecord(Tables::highPeak, input.nominalHz, input.mult, settings.dB))
    {
        settings.hasRecord = true;
        settings.amount = record->amount;
        settings.q = record->q;
        settings.frequency = record->fOut;
    }

    const auto index = peakTableIndex(input.multStep, input.gainStep);
    settings.driftPercent = (settings.dB > 0.0f ? Tables::driftBoost : Tables::driftCut)[index];

    // The dry path belongs to the shelf: a peak always runs it at unity, so the
    // band sounds the same whether or not it was a shelf before.
    settings.writesDryGain = true;
    settings.dryDb = 0.0f;
}

void mapShelf(const BandMapping::BandInput& input, BandMapping::BandSettings& settings)
{
    settings.kind = BandMapping::Kind::shelf;
    const bool high = input.band == BandMapping::Band::high;

    if (const auto* record = findShelfRecord(high ? Tables::highShelf : Tables::lowShelf, input.nominalHz,
                                             input.mult, settings.dB))
    {
        settings.hasRecord = true;
        settings.frequency = record->fOut;
        settings.q = record->q;
        settings.amount = record->amount;
        settings.driftPercent = record->driftPercent;
    }

    // Only the high shelf writes a dry gain, falling back to 0 dB when no dry-gain entry matches.
    if (high)
    {
        settings.writesDryGain = true;
        const auto* dry = findShelfRecord(Tables::highShelfDryGain, input.nominalHz, input.mult, settings.dB);
        settings.dryDb = dry != nullptr ? dry->dryDb : 0.0f;
    }
}
} // namespace

BandMapping::BandSettings BandMapping::mapBand(const BandInput& input)
{
    BandSettings settings;
    settings.eqMultiplier = input.mult;
    // This product is the exact key the lookups compare; e.g. mult 0.5 with gainDb 6 gives 3.
    settings.dB = input.mult * input.gainDb;

    const bool hasShape = input.band == Band::low || input.band == Band::high;
    // LM and MH have no shape switch, so they are always peaks and never write a mode.
    const bool peak = input.peak || !hasShape;
    settings.writesMode = hasShape;
    settings.mode = modeFor(input.band, peak);

    // At 0 dB the kind stays flat, but the multiplier and mode are still returned for the caller
    // to apply.
    if (settings.dB == 0.0f)
        return settings;

    if (!peak)
        mapShelf(input, settings);
    else if (input.band == Band::high)
        mapHighPeak(input, settings);
    else
        mapPeak(input, settings);

    return settings;
}

BandMapping::TransformerSettings BandMapping::mapTransformer(float key)
{
    TransformerSettings settings;

    // No break: rows sharing a key leave the last one's values. No match leaves found false and
    // every value 0.
    for (const auto& row : Tables::transformer)
    {
        if (row.key != key)
            continue;

        settings.found = true;
        settings.txhpHz = row.txhpHz;
        settings.txhpQ = row.txhpQ;
        settings.txhpDriftPercent = row.txhpDriftPercent;
        settings.txhpIntervalMs = row.txhpIntervalMs;
        settings.txtrHz = row.txtrHz;
        settings.txtrQ = row.txtrQ;
        settings.txtrAmount = row.txtrAmount;
        settings.txtrDriftPercent = row.txtrDriftPercent;
        settings.txtrIntervalMs = row.txtrIntervalMs;
    }

    return settings;
}
