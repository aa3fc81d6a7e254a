#!/usr/bin/python3
"""Checks the generated almanac tables against PyEphem.

Usage: almanac_ephem_check.py <table folder> <events file>

Every new moon, solar term and equinox of 1989..2151 is computed again with PyEphem (its own
theories of the Sun and the Moon and its own Delta T), and every day of the tables is compared:
solar terms and seasonal days, moon age at noon JST, weekday, rokuyo (from a lunisolar calendar
built here from PyEphem's events), the equinox holidays of the holiday table, and the empty cells
of impossible dates. A day may differ only where PyEphem puts the deciding event within
MARGIN_MIN minutes of a JST midnight (or, for the moon age, of noon); those days are listed.
"""
import bisect
import datetime
import math
import struct
import sys

import ephem

FIRST, LAST = 1989, 2151
MARGIN_MIN = 3.0
JST = 9 / 24.0
# PyEphem dates count days from 1899-12-31 12:00 UT; Julian day = ephem date + DJD_OFFSET.
DJD_OFFSET = 2415020.0
EPOCH_ORDINAL = datetime.date(1899, 12, 31).toordinal()

failures = []


def fail(msg):
    failures.append(msg)


def jst_date(d):
    """JST civil date of an ephem date (UT)."""
    x = float(d) + 0.5 + JST  # days since 1899-12-31 00:00 JST
    return datetime.date.fromordinal(EPOCH_ORDINAL + math.floor(x))


def minutes_from_midnight(d):
    x = float(d) + 0.5 + JST
    f = x - math.floor(x)
    return min(f, 1 - f) * 1440


def sun_longitude(d):
    s = ephem.Sun(d)
    eq = ephem.Equatorial(s.g_ra, s.g_dec, epoch=d)
    return math.degrees(float(ephem.Ecliptic(eq, epoch=d).lon))


def sun_crossing(target, guess):
    d = float(guess)
    for _ in range(12):
        diff = (target - sun_longitude(d) + 180.0) % 360.0 - 180.0
        d += diff * 365.2422 / 360.0
        if abs(diff) < 1e-7:
            break
    return ephem.Date(d)


def load_table(path):
    with open(path, 'rb') as f:
        data = f.read()
    if len(data) != 121272:
        fail(f'{path}: {len(data)} bytes, not 121272')
        return [0] * 60636
    return list(struct.unpack('<60636H', data))


def cell(y, m, d):
    return (y - FIRST) * 372 + (m - 1) * 31 + (d - 1)


def read_generator_events(path):
    events = {'new-moon': [], 'solar-term': [], 'seasonal': []}
    with open(path) as f:
        for line in f:
            kind, deg, date, time, jd = line.split()
            events[kind].append((float(deg), float(jd) - DJD_OFFSET))
    return events


def main():
    table_dir, events_path = sys.argv[1], sys.argv[2]
    moon_age = load_table(f'{table_dir}/MoonAge.tbl')
    w6z24 = load_table(f'{table_dir}/W6Z24.tbl')
    gen = read_generator_events(events_path)

    start, end = ephem.Date('1988/9/1'), ephem.Date('2153/3/1')

    # New moons by PyEphem, paired with the generator's.
    moons = []
    d = ephem.next_new_moon(start)
    while d < end:
        moons.append(d)
        d = ephem.next_new_moon(d + 1)
    gen_moons = [jd for _, jd in gen['new-moon']]
    if len(gen_moons) != len(moons):
        fail(f'{len(gen_moons)} new moons generated, PyEphem finds {len(moons)}')
    worst_moon = 0.0
    for ours, theirs in zip(gen_moons, moons):
        diff = abs(ours - float(theirs)) * 86400
        worst_moon = max(worst_moon, diff)
        if diff > 600:
            fail(f'new moon {ephem.Date(theirs)} UT differs by {diff:.0f} s')

    # Sun: every 15 degrees and the seasonal longitudes, found by PyEphem on its own from the
    # first day on; then paired with the generator's events.
    seasonal_degrees = (297.0, 27.0, 80.0, 100.0, 117.0, 207.0)
    sun_events = []  # (degrees, ephem date, is a 15-degree term)
    lon0 = sun_longitude(start)
    target = math.ceil(lon0 / 15.0) * 15.0 % 360.0
    guess = float(start) + ((target - lon0) % 360.0) * 365.2422 / 360.0
    while True:
        d = sun_crossing(target, guess)
        if d > end:
            break
        sun_events.append((target, d, True))
        for sd in seasonal_degrees:
            ahead = (sd - target) % 360.0
            if 0 < ahead < 15:
                sun_events.append((sd, sun_crossing(sd, float(d) + ahead * 365.2422 / 360.0), False))
        target = (target + 15.0) % 360.0
        guess = float(d) + 15.0 * 365.2422 / 360.0
    terms = {}      # (year, index) -> ephem date, index 0 = 0 degrees
    term_days = {}  # JST date -> term index
    seasonal_points = {}
    for deg, d, is_term in sun_events:
        day = jst_date(d)
        if is_term:
            term_days[day] = int(round(deg / 15)) % 24
            terms[(day.year, int(round(deg / 15)) % 24)] = d
        else:
            seasonal_points[day] = (deg, d)
    ours = sorted((deg, jd) for deg, jd in gen['solar-term'] + gen['seasonal'])
    theirs = sorted((deg, float(d)) for deg, d, _ in sun_events)
    if len(ours) != len(theirs):
        fail(f'{len(ours)} Sun events generated, PyEphem finds {len(theirs)}')
    worst_sun = max(abs(a[1] - b[1]) * 86400 for a, b in zip(ours, theirs))
    if worst_sun > 120:
        fail(f'the Sun differs from PyEphem by up to {worst_sun:.0f} s')

    # Equinoxes and solstices by PyEphem's own search agree with the longitude crossings.
    for y in range(FIRST, LAST + 1):
        for finder, idx in ((ephem.next_vernal_equinox, 0), (ephem.next_summer_solstice, 6),
                            (ephem.next_autumnal_equinox, 12), (ephem.next_winter_solstice, 18)):
            e = finder(str(y))
            if abs(float(e) - float(terms[(y, idx)])) * 86400 > 30:
                fail(f'{y}: PyEphem equinox/solstice {e} disagrees with the longitude crossing')

    # Seasonal days from PyEphem's events: the first day of each period, with the event that
    # decides the day.
    seasonal_days = {}
    numbers = {297.0: 1, 27.0: 4, 80.0: 6, 100.0: 7, 117.0: 8, 207.0: 11}
    for day, (deg, d) in seasonal_points.items():
        seasonal_days[day] = (numbers[deg], d)
    one_day = datetime.timedelta(days=1)
    for (y, idx), d in terms.items():
        day = jst_date(d)
        if idx == 21:  # risshun
            seasonal_days[day - one_day] = (2, d)
            seasonal_days[day + 87 * one_day] = (5, d)
            seasonal_days[day + 209 * one_day] = (9, d)
        elif idx == 0:
            seasonal_days[day - 3 * one_day] = (3, d)
        elif idx == 12:
            seasonal_days[day - 3 * one_day] = (10, d)
    term_events = {}  # JST date -> ephem date of the term on it
    for (y, idx), d in terms.items():
        term_events[jst_date(d)] = d

    # Lunisolar months from PyEphem's events.
    moon_days = [jst_date(m) for m in moons]
    principal = sorted((jst_date(d), d) for (y, idx), d in terms.items() if idx % 2 == 0)
    principal_days = [p[0] for p in principal]
    solstices = sorted(jst_date(d) for (y, idx), d in terms.items() if idx == 18)

    def month_of(day):
        return bisect.bisect_right(moon_days, day) - 1

    def has_principal(i):
        k = bisect.bisect_left(principal_days, moon_days[i])
        return k < len(principal_days) and principal_days[k] < moon_days[i + 1]

    lunar = {}  # month index -> (number, leap, first month index of its year, of the next year)
    m11 = [month_of(ws) for ws in solstices]
    for a, b in zip(m11, m11[1:]):
        leap = None
        if b - a == 13:
            leap = next(i for i in range(a + 1, b) if not has_principal(i))
        n = 11
        lunar[a] = (11, False, a, b)
        for i in range(a + 1, b):
            if i == leap:
                lunar[i] = (n, True, a, b)
            else:
                n = n % 12 + 1
                lunar[i] = (n, False, a, b)

    def judge(day, ok, msg, deciding):
        """A mismatch is model-dependent when PyEphem puts a deciding event near midnight."""
        if ok:
            return
        if callable(deciding):
            deciding = deciding()
        close = [d for d in deciding if d is not None and minutes_from_midnight(d) < MARGIN_MIN]
        if close:
            model_dependent.append(f'{day}: {msg} (PyEphem event at {ephem.Date(float(close[0]) + JST)} JST)')
        else:
            fail(f'{day}: {msg}')

    model_dependent = []
    moon_floats = [float(m) for m in moons]
    day = datetime.date(FIRST, 1, 1)
    last = datetime.date(LAST, 12, 31)
    while day <= last:
        y, m, d = day.year, day.month, day.day
        c = w6z24[cell(y, m, d)]
        weekday, rokuyo, zassetsu, term = c & 7, (c >> 3) & 7, (c >> 6) & 15, (c >> 10) & 31
        if weekday != (day.isoweekday() % 7) + 1:
            fail(f'{day}: weekday field {weekday}')
        near = [term_events.get(day + k * one_day) for k in (-1, 0, 1)]
        want = term_days.get(day)
        judge(day, term == (0 if want is None else want + 1), f'solar term field {term}, PyEphem {want}', near)
        want_z = seasonal_days.get(day)
        near = [seasonal_days.get(day + k * one_day, (0, None))[1] for k in (-1, 0, 1)]
        judge(day, zassetsu == (0 if want_z is None else want_z[0]),
              f'seasonal-day field {zassetsu}, PyEphem {want_z and want_z[0]}', near)
        i = month_of(day)
        number, leap, a, b = lunar[i]
        lunar_day = (day - moon_days[i]).days + 1
        def deciding():
            return [moons[i], moons[i + 1]] + [pd for dd, pd in principal if moon_days[a] <= dd <= moon_days[b]]
        judge(day, rokuyo == (number + lunar_day + 4) % 6 + 1,
              f'rokuyo field {rokuyo}, PyEphem month {number}{"(leap)" if leap else ""} day {lunar_day}', deciding)
        # Moon age at noon JST (03:00 UT), in 1/1024 day; a new moon close to noon may fall on
        # either side of it.
        noon = float(ephem.Date(datetime.datetime(y, m, d, 3, 0, 0)))
        k = bisect.bisect_right(moon_floats, noon) - 1
        want_age = round((noon - moon_floats[k]) * 1024)
        got = moon_age[cell(y, m, d)]
        if abs(got - want_age) > 2:
            gap = min(noon - moon_floats[k], moon_floats[k + 1] - noon) * 1440
            if gap < MARGIN_MIN:
                model_dependent.append(f'{day}: moon age {got}, PyEphem {want_age} (new moon near noon)')
            else:
                fail(f'{day}: moon age {got}, PyEphem {want_age}')
        day += one_day

    # Impossible dates have empty cells.
    for y in range(FIRST, LAST + 1):
        for m in range(1, 13):
            for d in range(1, 32):
                try:
                    datetime.date(y, m, d)
                except ValueError:
                    if w6z24[cell(y, m, d)] or moon_age[cell(y, m, d)]:
                        fail(f'{y}-{m}-{d}: impossible date has data')

    # Equinox holidays of the holiday table.
    raw = open(f'{table_dir}/Holiday.tbl', 'rb').read()
    try:
        text = raw.decode('utf-8')
    except UnicodeDecodeError:
        text = raw.decode('cp932')
    names, defs, section = {}, [], None
    for line in text.splitlines():
        if line.lower() == '[holidayname]':
            section = 'name'
        elif line.lower() == '[holidaydef]':
            section = 'def'
        elif section == 'name' and ',' in line:
            i, name = line.split(',', 1)
            names[name] = int(i)
        elif section == 'def' and ';' in line:
            defs.append(line.split(';'))
        else:
            section = None
    equinox_days = {}
    for years, months, days, idx in defs:
        if int(idx) in (names['春分の日'], names['秋分の日']):
            y1, _, y2 = years.partition('-')
            for y in range(int(y1), int(y2 or y1) + 1):
                equinox_days[(y, int(idx))] = datetime.date(y, int(months), int(days))
    for y in range(FIRST + 1, LAST):
        for idx, term_idx in ((names['春分の日'], 0), (names['秋分の日'], 12)):
            ev = terms[(y, term_idx)]
            judge(y, equinox_days.get((y, idx)) == jst_date(ev),
                  f'equinox holiday {equinox_days.get((y, idx))}, PyEphem {jst_date(ev)}', [ev])

    print(f'largest difference from PyEphem: new moons {worst_moon:.1f} s, Sun {worst_sun:.1f} s')
    for msg in model_dependent:
        print('model-dependent:', msg)
    for msg in failures:
        print('FAIL', msg)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
