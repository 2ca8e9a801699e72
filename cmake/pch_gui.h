#pragma once
#include "cmake/pch_core.h"
#include <QColor>
#include <QImage>
#include <QPainter>
