#pragma once
#include "cmake/pch_gui.h"
#include <QWidget>
