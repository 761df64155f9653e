#!/usr/bin/env python3
"""Writes the example working directory examples/: one test site, 129
reference sites, 124 families and 231 genera, all made up.

Usage: python3 scripts/generate_examples.py [OUTPUT_DIR]
(default: the repository's examples/ folder). The output depends on nothing but this file:
a fixed seed, a generator of its own and only the four basic operations
and square roots, which IEEE arithmetic rounds the same everywhere, so
every run on every machine writes the same bytes.

The reference sites are the test site plus noise. Each site draws one noise
scale, from very close to far, and every predictor moves by that scale
divided by the largest weight that predictor has in any score function, so
that each predictor shifts the scores by comparable amounts; values are kept
inside the range the predictor can take. The scales are dealt out to the
site numbers in a shuffled order, so the nearest sites are scattered through
the files as they would be in a real survey.
"""

import math
import os
import sys

SEED = 0x5EED2024
SITE_COUNT = 129
FAMILY_COUNT = 124
GENUS_COUNT = 231


class Generator:
    """splitmix64: small, exact in integer arithmetic, the same everywhere."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self):
        """In [0, 1), with 53 random bits."""
        return (self.next64() >> 11) / 9007199254740992.0

    def below(self, n):
        return self.next64() % n

    def normal(self):
        """Roughly standard normal: the sum of twelve uniforms, less six."""
        return sum(self.uniform() for _ in range(12)) - 6.0

    def choice(self, items):
        return items[self.below(len(items))]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


# The 23 predictors: column name, test-site value, lowest and highest value
# it can take, decimals written (None: a whole number, written as integer),
# and the largest magnitude of its coefficient in any score function (0 for
# the four predictors that enter none; they vary by their own spread).
PREDICTORS = [
    ("Width", 6.4, 0.3, 40.0, 1, 0.0),
    ("LogAlk", 0.872, 0.0, 3.2, 3, 0.84),
    ("Altitude", 185.0, 2.0, 1400.0, 0, 0.0001008),
    ("DistSource", 23.6, 0.5, 320.0, 1, 0.000152),
    ("Slope", 3.8, 0.1, 60.0, 2, 0.0146),
    ("Easting", 438250, 10000, 990000, None, 9.15e-07),
    ("Northing", 287640, 10000, 990000, None, 4.0e-08),
    ("Depth", 34.0, 2.0, 100.0, 1, 0.00262),
    ("Boulders", 18.0, 0.0, 100.0, 0, 0.0037),
    ("Riffle", 0.0, 0.0, 100.0, 0, 0.0),
    ("Gravel", 27.0, 0.0, 100.0, 0, 0.002),
    ("Sand", 12.0, 0.0, 100.0, 0, 0.0021),
    ("Silt", 9.0, 0.0, 100.0, 0, 0.0048),
    ("Shade", 41.0, 0.0, 100.0, 0, 0.0),
    ("Conduct", 11.85, 0.4, 30.0, 2, 0.1021),
    ("Hardness", 57.3, 1.0, 99.0, 1, 0.0),
    ("TempMean", 10.62, 2.0, 22.0, 2, 0.0651),
    ("Macrophyte", 22.0, 0.0, 100.0, 0, 0.00169),
    ("pHMean", 7.41, 4.2, 9.2, 2, 0.466),
    ("TempRange", 9.35, 1.0, 25.0, 2, 0.17),
    ("Oxygen", 88.4, 30.0, 130.0, 1, 0.0425),
    ("CatchArea", 52600.0, 10000.0, 99000.0, 0, 1.24e-06),
    ("MeanFlow", 31800.0, 10000.0, 99000.0, 0, 1.83e-06),
]

# Predictors that a second visit finds unchanged.
FROM_THE_MAP = {"Altitude", "DistSource", "Slope", "Easting", "Northing", "CatchArea", "MeanFlow"}

# Spread of the predictors that enter no score function, per unit of scale.
UNUSED_SPREAD = {"Width": 9.0, "Riffle": 30.0, "Shade": 35.0, "Hardness": 25.0}


def format_value(value, decimals):
    if decimals is None:
        return str(int(value))
    if decimals == 0:
        return "%d" % round(value)
    return "%.*f" % (decimals, value)


def quantise(value, decimals):
    if decimals is None or decimals == 0:
        return float(round(value))
    return round(value, decimals)


def noisy_value(rng, predictor, centre, scale):
    name, _, low, high, decimals, coefficient = predictor
    if coefficient > 0:
        # A predictor of little weight cannot move far enough to matter for
        # far sites; it then spreads over its range instead.
        spread = min(scale / coefficient, 0.3 * (high - low))
        value = centre + rng.normal() * spread
    else:
        value = centre + rng.normal() * UNUSED_SPREAD[name] * min(1.0, 4.0 * scale)
    value = min(high, max(low, value))
    return quantise(value, decimals)


def site_scales(rng):
    """One noise scale per site: a few very near the test site, most far."""
    scales = []
    for rank in range(1, SITE_COUNT + 1):
        base = 0.0045 * rank
        scales.append(base * (0.8 + 0.4 * rng.uniform()))
    rng.shuffle(scales)
    return scales


# --- names --------------------------------------------------------------

ONSETS = ["b", "c", "d", "g", "h", "l", "m", "n", "p", "r", "s", "t", "v",
          "ph", "th", "ch", "tr", "br", "cr", "st", "pl", "gl"]
VOWELS = ["a", "e", "i", "o", "u", "a", "e", "i", "o", "ae", "y", "ei"]
CODAS = ["", "", "", "", "", "n", "r", "s", "l", "m"]
PREFIXES = ["Pseudo", "Para", "Neo", "Micro", "Hydro", "Proto", "Eury", "Steno"]
GENUS_ENDINGS = ["us", "a", "ella", "ia", "ops", "odes", "ina", "ix", "on", "ura",
                 "ites", "omyia", "ocera", "ulus", "opsis", "anthus"]


def stem(rng, syllables):
    text = ""
    for index in range(syllables):
        text += rng.choice(ONSETS) + rng.choice(VOWELS)
        if index < syllables - 1:
            text += rng.choice(CODAS)
    return text


def join_ending(text, ending):
    # Latin endings that begin with a vowel replace the stem's last vowels.
    if ending[0] in "aeiouy":
        while len(text) > 2 and text[-1] in "aeiouy":
            text = text[:-1]
    return (text + ending).capitalize()


def family_name(rng):
    if rng.uniform() < 0.15:
        text = rng.choice(PREFIXES).lower() + stem(rng, 3 + rng.below(2))
    else:
        text = stem(rng, 2 + rng.below(2))
    return join_ending(text, "idae")


def genus_name(rng):
    if rng.uniform() < 0.12:
        text = rng.choice(PREFIXES).lower() + stem(rng, 4 + rng.below(3))
    else:
        text = stem(rng, 1 + rng.below(3))
    return join_ending(text, rng.choice(GENUS_ENDINGS))


def unique_names(rng, count, make, width, special):
    """Names whose first `width` characters are unique, with a few longer
    than `width`; `special` (quoted names) go in at fixed places."""
    names = []
    seen = set()
    while len(names) < count:
        position = len(names)
        if position in special:
            name = special[position]
        else:
            name = make(rng)
        key = name.strip("'")[:width]
        if key in seen:
            continue
        seen.add(key)
        names.append(name)
    return names


# --- taxa ---------------------------------------------------------------

def taxon_kinds(rng, count):
    """Per taxon: how it is recorded and how common it is. Presence (0/1)
    and counts for most, a few in cover per cent with decimals, and a few
    never found at any reference site."""
    kinds = []
    for _ in range(count):
        draw = rng.uniform()
        if draw < 0.45:
            kind = "presence"
        elif draw < 0.85:
            kind = "count"
        elif draw < 0.96:
            kind = "cover"
        else:
            kind = "absent"
        u = rng.uniform()
        prevalence = 0.03 + 0.9 * u * math.sqrt(u)
        u = rng.uniform()
        typical = 1.0 + 30.0 * u * u
        kinds.append((kind, prevalence, typical))
    return kinds


def taxon_value(rng, kind, prevalence, typical, scale):
    # Near sites look more like the test site, where the common taxa live.
    chance = prevalence * (1.15 if scale < 0.1 else 0.9)
    present = rng.uniform() < chance
    if kind == "absent" or not present:
        return "0"
    if kind == "presence":
        return "1"
    amount = typical * (0.3 + 1.4 * rng.uniform())
    if kind == "count":
        return str(max(1, min(99, int(round(amount)))))
    return "%.1f" % max(0.1, min(95.0, amount))


# --- files --------------------------------------------------------------

def write(path, text):
    with open(path, "w", newline="") as handle:
        handle.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples")
    os.makedirs(out, exist_ok=True)
    rng = Generator(SEED)

    test_site = [quantise(predictor[1], predictor[4]) for predictor in PREDICTORS]
    texts = [format_value(v, predictor[4]) for v, predictor in zip(test_site, PREDICTORS)]
    write(os.path.join(out, "testsitepre.txt"), " ".join(texts) + "\n")

    ids = ["RS%03d" % number for number in range(1, SITE_COUNT + 1)]
    scales = site_scales(rng)
    survey = []
    for site in range(SITE_COUNT):
        survey.append([noisy_value(rng, predictor, centre, scales[site])
                       for predictor, centre in zip(PREDICTORS, test_site)])

    # The S file is the spring survey; the R file the same sites visited
    # again in autumn: what the map gives stays, what is measured in the
    # water moves, as a second visit would find it.
    header = "SiteID\tSeason\t" + "\t".join(predictor[0] for predictor in PREDICTORS) + "\r\n"
    resurvey = []
    for values in survey:
        again = []
        for value, predictor in zip(values, PREDICTORS):
            name, _, low, high, decimals, coefficient = predictor
            if name in FROM_THE_MAP:
                moved = value
            elif coefficient > 0:
                moved = value + rng.normal() * min(0.03 / coefficient, 0.1 * (high - low))
            else:
                moved = value + rng.normal() * 0.5
            again.append(quantise(min(high, max(low, moved)), decimals))
        resurvey.append(again)
    for file_name, season, table in (("referencepre_S.txt", "Spring", survey),
                                     ("referencepre_R.txt", "Autumn", resurvey)):
        lines = [header]
        for site, values in enumerate(table):
            fields = [ids[site], season] + [format_value(v, predictor[4])
                                            for v, predictor in zip(values, PREDICTORS)]
            lines.append("\t".join(fields) + "\r\n")
        write(os.path.join(out, file_name), "".join(lines))

    # Aggregates of two taxa and unnamed forms, quoted for their blanks and
    # slashes, as biologists record them.
    families = unique_names(rng, FAMILY_COUNT, family_name, 17,
                            {40: "'Thalmeridae/Corvinidae'"})
    genera = unique_names(rng, GENUS_COUNT, genus_name, 23,
                          {17: "'Velarix sp. A'", 118: "'Pentella/Orumbiella agg.'",
                           201: "'Gen. indet.'"})
    for file_name, names in (("referencefamily.txt", families),
                             ("referencegenus.txt", genera)):
        kinds = taxon_kinds(rng, len(names))
        lines = ["SiteID\tSeason\t" + "\t".join(names) + "\n"]
        for site in range(SITE_COUNT):
            values = [taxon_value(rng, kind, prevalence, typical, scales[site])
                      for kind, prevalence, typical in kinds]
            lines.append(ids[site] + "\tSpring\t" + "\t".join(values) + "\n")
        write(os.path.join(out, file_name), "".join(lines))


if __name__ == "__main__":
    main()
