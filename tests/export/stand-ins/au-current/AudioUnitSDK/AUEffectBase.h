#pragma once
#include "QvAuCurrentStandIn.h"
