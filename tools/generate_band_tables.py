#!/usr/bin/env python3
"""Writes dsp/BandMappingTables.cpp, the tuned EQ band and transformer tables.

Run from the repository root:  python3 tools/generate_band_tables.py
The output is committed; the build does not need Python.  Edit this script,
never the generated file.

Where the numbers come from
---------------------------
Most values below are tuned values, copied here verbatim as decimal strings so
that the C++ literals keep exactly the digits that were tuned.  Five quantities
were tuned on two rows per table only: the LM and MH peak f_out, the H peak
amount, Q and f_out, and the L and H shelf f_out.  Each of those tables has one
tuned row (all ten gain steps) at its lowest nominal frequency with the x1.0
multiplier ("A") and one at its highest nominal frequency with a smaller
multiplier ("B").  Every other key is filled by one rule,
`blend_from_tuned_rows`:

    value = reference(key) * (rA + t * (rB - rA))

  - reference: the nominal frequency for an f_out; for the H peak amount and
    Q, the shared peak table value (amount or Q, boost or cut) at the same
    multiplier and gain step, so the blend only carries how the H band departs
    from the other peak bands.  rA and rB are the tuned values of rows A and B
    at the same gain step divided by their own references.
  - t = clamp((u + v) / 2, 0, 1): u is the key's position between the two
    tuned frequencies in log frequency, v its position between the two tuned
    multipliers in log2 multiplier.  The tuned rows differ in both at once, so
    a key takes the mean of its two positions along the line from A to B.
    Rows A and B come out exactly (t = 0 and t = 1).
  - The result is clamped to the table's tuning range (ratio to the nominal
    frequency and absolute limits) and rounded to 0.01 Hz (f_out) or 1e-4
    (amount, Q).

Tuned rows are emitted from their decimal strings, never recomputed.
"""

import math
import os
import sys

FREQS = {
    "L": [30, 40, 50, 100, 200, 300, 400],
    "LM": [75, 150, 180, 240, 500, 700, 1000],
    "MH": [800, 1500, 3000, 5000, 8000, 10000, 12500],
    "H": [2500, 5000, 7000, 10000, 12500, 15000, 20000],
}

MULTS = ["0.25", "0.5", "1.0"]  # multiplier step 0, 1, 2
GAIN_DB = [2, 4, 6, 9, 12]  # abs(gain step) 1..5
# Column order of every ten-value row: gain steps +1..+5, then -1..-5.
GAIN_STEPS = [1, 2, 3, 4, 5, -1, -2, -3, -4, -5]


def row(text):
    return text.replace(" ", "").split(",")


# Shared 3 x 5 peak tables: rows multiplier step 0..2, columns abs(gain step) 1..5.
PEAK_TABLES = {
    "driftBoost": [row("0.03, 0.1, 0.85, 1.8, 1.82"), row("0.35, 0.6, 0.85, 1.05, 1.08"),
                   row("0.1, 0.35, 0.75, 2, 2.4")],
    "driftCut": [row("0.05, 0.07, 0.09, 1, 1.54"), row("0.44, 0.6, 0.85, 1.05, 0.9"),
                 row("0.02, 0.05, 0.12, 0.19, 0.9")],
    "amountBoost": [row("0.091, 0.142, 0.193, 0.278, 0.41"), row("0.146, 0.276, 0.417, 0.67, 1.06"),
                    row("0.276, 0.6, 1.021, 1.758, 2.895")],
    "amountCut": [row("-0.1275, -0.2539, -0.3659, -0.5512, -0.765"),
                  row("-0.289, -0.551, -0.796, -1.114, -1.482"),
                  row("-0.598, -1.083, -1.471, -1.899, -2.219")],
    "qBoost": [row("0.176, 0.2495, 0.2875, 0.3445, 0.4"), row("0.2319, 0.375, 0.4335, 0.55, 0.7006"),
               row("0.3444, 0.528, 0.71, 0.9237, 1.24")],
    "qCut": [row("0.3365, 0.2982, 0.3196, 0.337, 0.3125"), row("0.2423, 0.33, 0.3655, 0.3605, 0.3663"),
             row("0.3365, 0.3525, 0.354, 0.3574, 0.3173")],
}

# L peak f_out by nominal frequency and multiplier step: gain steps +-1..3, +-4, +-5.
L_PEAK_FOUT = {
    30: [row("24, 24, 26"), row("28, 28, 27"), row("29, 29, 30")],
    40: [row("33, 33, 38"), row("40, 40, 40"), row("41, 43, 43")],
    50: [row("36, 36, 43"), row("45, 45, 48"), row("46, 49, 50")],
    100: [row("80, 80, 83"), row("93, 93, 96"), row("95, 100, 102")],
    200: [row("160, 160, 173"), row("187, 187, 193"), row("195, 200, 203")],
    300: [row("260, 260, 265"), row("280, 280, 285"), row("290, 295, 298")],
    400: [row("360, 360, 385"), row("405, 405, 412"), row("420, 425, 430")],
}

# Tuned rows of the derived tables: (nominal f, multiplier step, ten values).
# Bounds: (lowest ratio, highest ratio) to the nominal frequency and absolute
# (lowest, highest) values; None where a table has no such limit.
DERIVED = {
    "LM fOut": dict(
        a=(75, 2, row("75, 75, 76, 78, 79, 75, 78, 77.5, 79, 80.28")),
        b=(1000, 0, row("920, 920, 900, 940, 1000, 912, 941.98, 941.98, 972.91, 999.56")),
        ratio=(0.67, 1.14), absolute=None, reference="f", digits=2),
    "MH fOut": dict(
        a=(800, 2, row("783.2, 770.51, 758.65, 765.1, 765.4, 783.2, 770.51, 758.65, 765.1, 780.4")),
        b=(12500, 1, row("14702.18, 13595.85, 12798.66, 12274.39, 12213.47, "
                         "12679.41, 12650.31, 12608.59, 12818.68, 13194.99")),
        ratio=(0.81, 1.20), absolute=None, reference="f", digits=2),
    "H amount": dict(
        a=(2500, 2, row("0.2578, 0.5754, 0.98, 1.71, 2.8155, -0.62, -1.1075, -1.5, -1.923, -2.23")),
        b=(20000, 0, row("0.079, 0.135, 0.19, 0.28, 0.405, -0.12, -0.258, -0.3998, -0.605, -0.876")),
        ratio=None, absolute={"boost": (0.075, 2.8155), "cut": (-2.25, -0.12)}, reference="amount",
        digits=4),
    "H q": dict(
        a=(2500, 2, row("0.36, 0.5339, 0.6859, 0.9237, 1.1727, 0.288, 0.33, 0.3453, 0.3322, 0.2999")),
        b=(20000, 0, row("0.18, 0.22, 0.26, 0.327, 0.375, 0.26, 0.245, 0.259, 0.262, 0.24")),
        ratio=None, absolute={"boost": (0.18, 1.1727), "cut": (0.18, 1.1727)}, reference="q", digits=4),
    "H fOut": dict(
        a=(2500, 2, row("2380, 2370, 2356.64, 2380, 2419, 2470, 2440, 2400, 2420, 2462")),
        b=(20000, 0, row("20360, 22900, 21108.65, 20000, 20500, 22140, 22140, 22140, 22140, 25000")),
        ratio=(0.81, 1.27), absolute={"boost": (None, 25000), "cut": (None, 25000)}, reference="f",
        digits=2),
    "L shelf fOut": dict(
        a=(30, 2, row("1115.05, 1019.67, 944.78, 1125.5, 923.18, "
                      "2355.302, 2355.302, 2355.302, 2355.302, 3095.467")),
        b=(400, 0, row("39878.01, 35474.023, 30600.05, 26500.123, 19996.045, "
                       "34257.11, 34257.11, 36672.22, 34257.11, 34044.047")),
        ratio=(29, 115), absolute={"boost": (923, 39878), "cut": (923, 39878)}, reference="f", digits=2),
    "H shelf fOut": dict(
        a=(2500, 2, row("115.02, 115.02, 134, 150, 150, 95, 115.02, 113.511, 112.52, 101.1")),
        b=(20000, 0, row("550.02, 585.02, 599.004, 599.002, 770.006, "
                         "690, 700.02, 800.453, 850.102, 898.41")),
        ratio=(0.024, 0.06), absolute={"boost": (69, 1020), "cut": (69, 1020)}, reference="f", digits=2),
}

# Shelf Q, amount and drift % by multiplier step: ten values each.
SHELF = {
    "L": {
        "q": [row("0.08, 0.072, 0.0704, 0.074, 0.0914, 0.0667, 0.0667, 0.0667, 0.0667, 0.0667"),
              row("0.09, 0.0729, 0.0729, 0.073, 0.059, 0.0667, 0.0667, 0.0667, 0.0667, 0.0667"),
              row("0.159, 0.11, 0.088, 0.0522, 0.0522, 0.0652, 0.0652, 0.0652, 0.0652, 0.0652")],
        "amount": [row("0.0078, 0.0117, 0.0171, 0.0285, 0.0591, -0.0042, -0.0081, -0.012, -0.0171, -0.0246"),
                   row("0.0135, 0.0221, 0.0356, 0.0622, 0.0901, -0.0082, -0.0145, -0.021, -0.0297, -0.04"),
                   row("0.042, 0.0674, 0.093, 0.106, 0.1803, -0.0142, -0.0251, -0.0332, -0.0435, -0.0507")],
        "drift": [row("0.001, 0.003, 0.6, 0.003, 0.003, 0.002, 0.002, 0.001, 0.002, 0.002"),
                  row("0.003, 0.004, 0.004, 0.01, 0.01, 0.004, 0.004, 0.004, 0.004, 0.004"),
                  row("0.02, 0.02, 0.02, 0.02, 0.02, 0.003, 0.003, 0.003, 0.02, 0.2")],
    },
    "H": {
        # None: the Q depends on the nominal frequency (H_SHELF_Q_BY_F).
        "q": [row("0.18, 0.156, 0.1355, 0.113, 0.1087, 0.216, 0.2, 0.2, 0.196") + [None],
              row("0.15, 0.15, 0.1191, 0.0896, 0.1, 0.216, 0.2, 0.2, 0.196") + [None],
              row("0.21, 0.1625, 0.1131, 0.0731, 0.0731, 0.214, 0.214, 0.214") + [None, None]],
        "amount": [row("0.012, 0.021, 0.029, 0.04, 0.0668, -0.011, -0.02, -0.03, -0.045, -0.06"),
                   row("0.02, 0.04, 0.055, 0.071, 0.15, -0.0225, -0.039, -0.0581, -0.08, -0.1"),
                   row("0.057, 0.091, 0.118, 0.178, 0.197, -0.04, -0.071, -0.1, -0.136, -0.153")],
        "drift": [row("0.001, 0.001, 0.001, 0.004, 0.004, 0.001, 0.001, 0.001, 0.004, 0.004"),
                  row("0.001, 0.001, 0.001, 0.004, 0.004, 0.001, 0.001, 0.001, 0.004, 0.004"),
                  row("0.001, 0.002, 0.002, 0.1, 0.2, 0.001, 0.002, 0.002, 0.15, 0.2")],
    },
}

# H shelf Q by nominal frequency for (multiplier step, gain step).
H_SHELF_Q_BY_F = {
    (2, -4): row("0.2195, 0.219, 0.22, 0.2215, 0.222, 0.223, 0.227"),
    (2, -5): row("0.21, 0.21, 0.2115, 0.213, 0.214, 0.216, 0.2195"),
    (1, -5): row("0.192, 0.192, 0.1922, 0.1925, 0.1927, 0.1937, 0.196"),
    (0, -5): row("0.192, 0.192, 0.1922, 0.1895, 0.1895, 0.189, 0.1898"),
}

# H shelf dry gain in dB for (multiplier step, gain step): one value for every
# frequency, or one per nominal frequency (None: no record, 0 dB).
H_SHELF_DRY = {
    (2, 4): row("-2.49, -2.69, -1.53, -0.5") + [None, None, None],
    (2, 5): row("-5.65, -4.76, -1.99, -0.64, -0.36, -0.34, -0.2"),
    (2, -1): "-0.37", (2, -2): "-0.37", (2, -3): "-0.37", (2, -4): "-0.37", (2, -5): "-0.37",
    (1, -1): "-0.37", (1, -2): "-0.37",
    (1, -3): row("-0.42, -0.42, -0.42, -0.41, -0.4, -0.4, -0.4"),
    (1, -4): "-0.6", (1, -5): "-1",
    (0, -1): "-0.37", (0, -2): "-0.37", (0, -3): "-0.46", (0, -4): "-0.6", (0, -5): "-1",
}

# Transformer rows: key, TXHP Hz, Q, drift %, interval ms, TXTR Hz, Q, amount, drift %, interval ms.
TRANSFORMER = [
    row("1.0, 13.59, 0.44, 0.5, 60, 23.5, 2.2, 0.984, 0.9, 30"),
    row("0.5, 17.5, 0.4472, 0.5, 60, 23, 1.461, 1.082, 1.16, 30"),
    row("0.25, 22.99, 0.575, 0.1, 60, 18, 1.41, 1.377, 1.6, 30"),
]


def literal(text):
    """A C++ float literal with exactly the given decimal digits."""
    if "." not in text and "e" not in text:
        text += ".0"
    return text + "f"


def decimal_text(value, digits):
    text = f"{value:.{digits}f}"
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def mult_value(mult_step):
    return float(MULTS[mult_step])


def column(gain_step):
    return GAIN_STEPS.index(gain_step)


def reference(table, nominal, mult_step, gain_step):
    if table["reference"] == "f":
        return float(nominal)
    sign = "Boost" if gain_step > 0 else "Cut"
    return float(PEAK_TABLES[table["reference"] + sign][mult_step][abs(gain_step) - 1])


def blend_from_tuned_rows(name, nominal, mult_step, gain_step):
    """Value of a derived table at one key, as text; tuned rows verbatim."""
    table = DERIVED[name]
    (fa, ma, va), (fb, mb, vb) = table["a"], table["b"]
    col = column(gain_step)
    if (nominal, mult_step) == (fa, ma):
        return va[col]
    if (nominal, mult_step) == (fb, mb):
        return vb[col]

    ra = float(va[col]) / reference(table, fa, ma, gain_step)
    rb = float(vb[col]) / reference(table, fb, mb, gain_step)
    u = (math.log(nominal) - math.log(fa)) / (math.log(fb) - math.log(fa))
    v = (math.log2(mult_value(mult_step)) - math.log2(mult_value(ma))) / (
        math.log2(mult_value(mb)) - math.log2(mult_value(ma)))
    t = min(1.0, max(0.0, 0.5 * (u + v)))
    value = reference(table, nominal, mult_step, gain_step) * (ra + t * (rb - ra))

    digits = table["digits"]
    low, high = -math.inf, math.inf
    if table["ratio"] is not None:
        low, high = round(table["ratio"][0] * nominal, digits), round(table["ratio"][1] * nominal, digits)
    if table["absolute"] is not None:
        abs_low, abs_high = table["absolute"]["boost" if gain_step > 0 else "cut"]
        low = low if abs_low is None else max(low, abs_low)
        high = high if abs_high is None else min(high, abs_high)
    value = min(high, max(low, round(value, digits)))
    return decimal_text(value, digits)


def db_text(mult_step, gain_step):
    gain = GAIN_DB[abs(gain_step) - 1] * (1 if gain_step > 0 else -1)
    return decimal_text(mult_value(mult_step) * gain, 2)


def gain_db_text(gain_step):
    return str(GAIN_DB[abs(gain_step) - 1] * (1 if gain_step > 0 else -1))


def keys(band):
    for f_step, nominal in enumerate(FREQS[band]):
        for mult_step in range(3):
            for gain_step in GAIN_STEPS:
                yield f_step, nominal, mult_step, gain_step


def record(fields):
    return "    { " + ", ".join(literal(f) for f in fields) + " },"


def peak_records(band):
    lines = []
    for f_step, nominal, mult_step, gain_step in keys(band):
        if band == "L":
            f_out = L_PEAK_FOUT[nominal][mult_step][max(0, abs(gain_step) - 3)]
        else:
            f_out = blend_from_tuned_rows(band + " fOut", nominal, mult_step, gain_step)
        lines.append(record([str(nominal), MULTS[mult_step], db_text(mult_step, gain_step), f_out]))
    return lines


def high_peak_records():
    lines = []
    for f_step, nominal, mult_step, gain_step in keys("H"):
        fields = [str(nominal), MULTS[mult_step], db_text(mult_step, gain_step)]
        fields += [blend_from_tuned_rows(name, nominal, mult_step, gain_step)
                   for name in ("H amount", "H q", "H fOut")]
        lines.append(record(fields))
    return lines


def shelf_records(band):
    lines = []
    shelf = SHELF[band]
    for f_step, nominal, mult_step, gain_step in keys(band):
        col = column(gain_step)
        q = shelf["q"][mult_step][col]
        if q is None:
            q = H_SHELF_Q_BY_F[(mult_step, gain_step)][f_step]
        fields = [gain_db_text(gain_step), str(nominal), str(int(mult_value(mult_step) * 100)),
                  blend_from_tuned_rows(band + " shelf fOut", nominal, mult_step, gain_step), q,
                  shelf["amount"][mult_step][col], shelf["drift"][mult_step][col]]
        lines.append(record(fields))
    return lines


def dry_gain_records():
    lines = []
    for f_step, nominal, mult_step, gain_step in keys("H"):
        entry = H_SHELF_DRY.get((mult_step, gain_step))
        dry = entry[f_step] if isinstance(entry, list) else entry
        if dry is not None:
            lines.append(record([gain_db_text(gain_step), str(nominal),
                                 str(int(mult_value(mult_step) * 100)), dry]))
    return lines


def array(type_name, name, lines):
    return [f"const std::array<BandMappingTables::{type_name}, {len(lines)}> BandMappingTables::{name} {{{{"] + \
        lines + ["}};", ""]


def peak_table(name, rows):
    lines = [f"const BandMappingTables::PeakTable BandMappingTables::{name} {{{{"]
    lines += ["    " + ", ".join(literal(v) for v in values) + "," for values in rows]
    return lines + ["}};", ""]


def generate():
    out = [
        "// Generated by tools/generate_band_tables.py: edit the script and run it again,",
        "// never this file. Tuned values keep their decimal digits; how the rest are",
        "// derived is described at the top of the script.",
        "",
        '#include "dsp/BandMappingTables.h"',
        "",
        "// clang-format off",
        "",
    ]
    for name, rows in PEAK_TABLES.items():
        out += peak_table(name, rows)
    out += array("PeakRecord", "lowPeak", peak_records("L"))
    out += array("PeakRecord", "lowMidPeak", peak_records("LM"))
    out += array("PeakRecord", "midHighPeak", peak_records("MH"))
    out += array("HighPeakRecord", "highPeak", high_peak_records())
    out += array("ShelfRecord", "lowShelf", shelf_records("L"))
    out += array("ShelfRecord", "highShelf", shelf_records("H"))
    out += array("DryGainRecord", "highShelfDryGain", dry_gain_records())
    out += array("TransformerRow", "transformer", [record(r) for r in TRANSFORMER])
    out += ["// clang-format on"]
    return "\n".join(out).rstrip("\n") + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = os.path.join(root, "dsp", "BandMappingTables.cpp")
    text = generate()
    if "--check" in sys.argv:
        with open(path, encoding="utf-8") as existing:
            if existing.read() != text:
                sys.exit(f"{path} is out of date: run {sys.argv[0]}")
        return
    with open(path, "w", encoding="utf-8", newline="\n") as target:
        target.write(text)


if __name__ == "__main__":
    main()
