#pragma once
#include "QvVst3StandIn.h"
