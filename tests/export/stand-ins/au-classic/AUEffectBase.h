#pragma once
#include "QvAuClassicStandIn.h"
