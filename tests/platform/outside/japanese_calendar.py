"""Eras and weekday names by ICU's Japanese calendar, for the date-picture comparison.

Reads lines "year month day" from the file named first and prints, per date, the era's name, the
year of the era, and the long and short weekday names, separated by "|".
"""
import sys

import icu

locale = icu.Locale("ja_JP@calendar=japanese")
picture = icu.SimpleDateFormat("GGGG|y|EEEE|E", locale)
picture.setCalendar(icu.Calendar.createInstance(icu.TimeZone.getGMT(), locale))
picture.setTimeZone(icu.TimeZone.getGMT())
gregorian = icu.GregorianCalendar(icu.TimeZone.getGMT())
with open(sys.argv[1], encoding="ascii") as dates:
    for line in dates:
        year, month, day = (int(v) for v in line.split())
        gregorian.clear()
        gregorian.set(year, month - 1, day)
        print(picture.format(gregorian.getTime()))
