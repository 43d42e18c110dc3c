#pragma once

#include "engine/TavixRoadPieces.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The fixed tables of the race. Numbers here are the game's tuning: change them only on purpose.

// One vehicle type: the handling numbers a car copies when it is created.
struct TCarType
{
    double MaxSpeed;
    double Acceleration;
    double TurnRate;
    double Grip;
};

// Row Kind + 1 belongs to a car of that Kind: row 0 the bike, rows 1..5 "car1".."car5",
// row 6 the truck, row 7 the police car.
inline constexpr std::array<TCarType, 8> CarTypes{{
    {9.0, 0.03, 0.5, 0.7},
    {7.0, 0.09, 0.5, 0.85},
    {7.0, 0.09, 0.38, 0.9},
    {7.0, 0.09, 0.42, 0.82},
    {7.0, 0.09, 0.65, 0.8},
    {7.0, 0.09, 0.45, 0.84},
    {7.0, 0.09, 0.45, 0.84},
    {10.0, 0.09, 0.45, 0.84},
}};

// The lane table has room for eleven kinds; only the seven road piece kinds are used.
constexpr int kLaneTableKinds = 11;
constexpr int kLaneCount = 6;

using TLaneTable = std::array<std::array<int32_t, kLaneTableKinds>, kLaneCount>;

// X offsets from a route point by [lane][piece kind]. Lanes 0 and 1 lie right of the centre,
// 2 and 3 left of it, 4 is the right road edge and 5 the left one.
inline constexpr TLaneTable kLaneTable{{
    {42, 60, 167, 45, 45, 40, 60},
    {42, 170, 250, 85, 85, 110, 100},
    {-42, -60, -167, -45, -45, -40, -60},
    {-42, -170, -250, -85, -85, -110, -100},
    {160, 290, 360, 290, 290, 360, 360},
    {-160, -290, -360, -290, -290, -360, -360},
}};

// Half-width of the drivable band of each piece kind.
inline constexpr std::array<double, kPieceKindCount> kDriveHalfWidths{150, 270, 340, 270, 270, 340, 340};

// Every road piece is this tall and runs straight up the screen.
constexpr double kPieceHeight = 300;

// The bike's weapons, the rows of kWeapons; a player shot's kind is the weapon that fired it.
constexpr int32_t kGun = 0;
constexpr int32_t kShotgun = 1;
constexpr int32_t kRifle = 2;
constexpr int32_t kBazooka = 3;
constexpr int kWeaponCount = 4;

// One of the bike's weapons and what a pull of the trigger makes.
struct TWeapon
{
    const char* Name;
    const char* FiringPicture;
    const char* Sound;
    double MuzzleAngle;
    int32_t FireInterval;
    // Frames the weapon lasts once picked up; 0 means permanent.
    int32_t WeaponFrames;
    int32_t ShotKind;
    int32_t ShotCount;
    // Angle of each shot relative to Heading; the rifle adds its random spread on top.
    std::array<double, 4> ShotAngles;
};

inline constexpr std::array<TWeapon, kWeaponCount> kWeapons{{
    {"gun", "biker2", "gun", 105, 60, 0, kGun, 1, {0, 0, 0, 0}},
    {"shotgun", "biker3", "shotgun", 102, 80, 800, kShotgun, 4, {4, -4, 10, -10}},
    {"rifle", "biker4", "rifle", 102, 20, 1000, kRifle, 1, {-2.6, 0, 0, 0}},
    {"bazooka", "biker5", "bazooka", 103, 120, 1000, kBazooka, 1, {0, 0, 0, 0}},
}};

// The rifle's spread: the shot angle gains Random(kRifleSpreadDraw) / 10 degrees.
constexpr int32_t kRifleSpreadDraw = 52;

// Where the muzzle sits for a weapon and a lean pattern: an angle offset and a distance.
struct TMuzzleOffset
{
    double A;
    double D;
};

constexpr int kLeanPatternCount = 7;

// [lean pattern][weapon]
inline constexpr std::array<std::array<TMuzzleOffset, kWeaponCount>, kLeanPatternCount> kMuzzleOffsets{{
    {{{26, 47}, {23, 57}, {19, 63}, {28, 48}}},
    {{{18, 40}, {14, 50}, {10, 55}, {24, 45}}},
    {{{13, 40}, {10, 50}, {8, 55}, {15, 45}}},
    {{{0, 40}, {0, 50}, {0, 55}, {0, 45}}},
    {{{-13, 40}, {-10, 50}, {-10, 55}, {-15, 45}}},
    {{{-18, 40}, {-14, 50}, {-14, 55}, {-24, 45}}},
    {{{-27, 40}, {-23, 50}, {-23, 55}, {-30, 45}}},
}};

constexpr TMuzzleOffset MuzzleOffset(int32_t weapon, int32_t patternIndex)
{
    return kMuzzleOffsets.at(static_cast<std::size_t>(patternIndex)).at(static_cast<std::size_t>(weapon));
}
