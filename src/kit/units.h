// Unit conversions shared by the numerics.
#pragma once

// Angular velocity ω (rad/s) of a rotor turning at `rpm` revolutions per minute: ω = 2π/60 × rpm.
constexpr double RpmToRadPerSec(double rpm) { return rpm * (2.0 * 3.14159265358979323846 / 60.0); }
