#pragma once
#include "QvAaxStandIn.h"
