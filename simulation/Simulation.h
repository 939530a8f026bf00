#pragma once

// Everything a front end needs to drive the simulation.
#include "Defaults.h"
#include "Model.h"
#include "MovePersons.h"
#include "RandomSource.h"
#include "StartConfiguration.h"
#include "Step.h"
#include "UpdateStates.h"
