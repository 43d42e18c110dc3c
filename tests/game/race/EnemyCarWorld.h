#pragma once

#include "game/race/Bike.h"
#include "game/race/EnemyCar.h"
#include "game/race/EnemyLines.h"
#include "tests/game/race/RaceImages.h"

#include <cstddef>

// A race world with the bike at its start, the formation lines, a straight route up the middle of
// the screen and the pictures of the cars, shots and their effects.
struct TEnemyCarWorld : TRaceImages
{
    TPlayer* Bike = nullptr;
    TEnemyLines* Lines = nullptr;

    void SetUp() override
    {
        TRaceImages::SetUp();
        AddImage("car1", 46, 84, 5, 1);
        AddImage("car2", 50, 92, 5, 1);
        AddImage("car3", 58, 96, 5, 1);
        AddImage("car4", 48, 92, 5, 1);
        AddImage("car5", 56, 100, 5, 1);
        AddImage("trucks", 60, 136, 4, 1);
        AddImage("policecar", 50, 94, 2, 1);
        AddImage("pula1", 4, 12);
        AddImage("pula1_2", 4, 7);
        AddImage("pula1_3", 8, 24);
        AddImage("pula2", 4, 12);
        AddImage("pula2_2", 6, 14);
        AddImage("pula2_3", 8, 26);
        AddImage("plamya1", 64, 64, 3, 3);
        AddImage("policelights", 35, 35, 2, 1);
        PlaceBikeAndLines();
        // Route point k lies on x 400, 300 pixels above point k - 1; point 1 at y 450.
        Route.RoutePointCount = 40;
        for (int32_t k = 1; k <= Route.RoutePointCount; ++k)
        {
            Route.RoutePoints[static_cast<size_t>(k)] = {400, 450 - 300.0 * (k - 1), k, 0};
        }
    }

    // The bike at its start and the formation lines.
    void PlaceBikeAndLines()
    {
        Bike = StartBike();
        Lines = new TEnemyLines(&Engine, 400, 0);
        Race.EnemyLines = Lines;
    }

    // An opponent of a chosen kind and paint in a slot, centred on (x, y) whatever lane it drew.
    TEnemyCar* Place(int32_t slot, TEnemyChoice choice, double x = 400, double y = 200, int32_t target = 3)
    {
        auto* car = new TEnemyCar(&Engine, x, y, choice, slot, -90, target, 0, 0);
        car->SetX(static_cast<float>(x - car->Width / 2.0));
        car->SetY(static_cast<float>(y - car->Height / 2.0));
        car->UpdateCorners();
        car->UpdateSensors();
        Race.Opponents[static_cast<size_t>(slot)] = car;
        Race.OpponentAlive[static_cast<size_t>(slot)] = 1;
        return car;
    }
};
