// Positions of the Sun and the Moon for the almanac generator: the Sun's apparent geocentric
// longitude (truncated VSOP87 with the FK5 correction, nutation in longitude and aberration), the
// instants of new moon (mean phase with the periodic and planetary corrections) and the difference
// between dynamical and universal time.
#pragma once

namespace pemtrix::almanac {

constexpr double kJ2000 = 2451545.0;

// Julian day of a Gregorian civil date at a time of day (hours).
double JulianDay(int year, int month, int day, double hours = 0.0);
// Julian day number (the integer day starting at noon) of a Gregorian civil date, and back.
long DayNumber(int year, int month, int day);
void CivilFromDayNumber(long jdn, int& year, int& month, int& day);

// Terrestrial time minus universal time, in seconds, for a Julian day.
double DeltaTSeconds(double jd);
// Dynamical time (Julian ephemeris day) to universal time.
double EphemerisToUniversal(double jde);

// Apparent geocentric longitude of the Sun of date, in degrees 0..360, at a Julian ephemeris day.
double SunApparentLongitude(double jde);
// The Julian ephemeris day nearest to the guess at which the Sun's apparent longitude is the
// target (degrees); the guess must lie within about a month of it.
double SunLongitudeCrossing(double targetDegrees, double guessJde);

// Julian ephemeris day of new moon number k (k = 0 is the new moon of 2000-01-06).
double NewMoonJde(long k);

} // namespace pemtrix::almanac
