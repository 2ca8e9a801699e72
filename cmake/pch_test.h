#pragma once
#include "cmake/pch_core.h"
#include <gtest/gtest.h>
